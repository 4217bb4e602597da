// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FreedesktopWorkspace.h"

#include "platform/AppIdentity.h"
#include "platform/ApplicationResolver.h"
#include "platform/DefaultBrowserPlaces.h"
#include "platform/DesktopBrowserSettings.h"
#include "platform/DesktopEntry.h"
#include "platform/GioPtr.h"
#include "platform/GioSessionBus.h"
#include "platform/HeldKeys.h"
#include "platform/MimeAppsDefaults.h"
#include "platform/OwnDesktopEntry.h"
#include "platform/ProcessInfo.h"
#include "platform/ReplacedBrowsers.h"
#include "platform/SystemdScope.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMutexLocker>

#include <gio/gdesktopappinfo.h>

#include <chrono>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

using namespace Qt::StringLiterals;

// Per link, the source found and the evidence that decided it; off unless asked for
// (QT_LOGGING_RULES="corvane.source.debug=true", or `corvane --verbose`).
Q_LOGGING_CATEGORY(lcSource, "corvane.source", QtWarningMsg)

namespace {

// The comparison is exact, so "HTTPS" would not count as a web scheme. QUrl::scheme() gives lower
// case, but a scheme handed to setDefaultApplication() is used just as it comes.
bool isWebScheme(const QString& scheme)
{
    return scheme == u"http"_s || scheme == u"https"_s;
}

QString contentTypeFor(const QString& scheme)
{
    return u"x-scheme-handler/"_s + scheme;
}

QUrl locationOf(const DesktopEntry& entry)
{
    return QUrl::fromLocalFile(entry.path());
}

// The types a default web browser is the handler of, as `xdg-settings set default-web-browser`
// sets them: its scheme and the web page types.
QStringList contentTypesFor(const QString& scheme)
{
    // "https" gives x-scheme-handler/https, text/html and application/xhtml+xml; "mailto" gives
    // x-scheme-handler/mailto alone.
    QStringList types{contentTypeFor(scheme)};
    if (isWebScheme(scheme))
        types << u"text/html"_s << u"application/xhtml+xml"_s;
    return types;
}

// Only the file name is compared, whatever the folder, so the installed entry and the user-level
// one both count.
bool isOwnEntry(const QString& path)
{
    return QFileInfo(path).fileName() == OwnDesktopEntry::id() + u".desktop"_s;
}

// GIO notices a changed entry through a file monitor; give it a moment to see the one at `path`
// as Corvane's.
void waitForEntry(const QString& path)
{
    // Sleeps for about a second at most (50 times 20 ms) and reports nothing when the time is up:
    // makeDefault() then looks the entry up itself and returns the error.
    for (int attempt = 0; attempt < 50; ++attempt) {
        // The path is compared as well as the id: until the change is noticed, the id may still
        // lead to an entry in another folder.
        if (const std::optional<DesktopEntry> entry = DesktopEntry::withId(OwnDesktopEntry::id());
            entry && entry->path() == path)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

std::optional<QString> setDefaultFor(const DesktopEntry& entry, const QString& contentType)
{
    const QByteArray type = contentType.toUtf8();
    GError* rawError = nullptr;
    // The result is not needed, since GIO fills in the error when the call fails. GErrorPtr takes
    // the error over and frees it on return.
    g_app_info_set_as_default_for_type(G_APP_INFO(entry.info()), type.constData(), &rawError);
    if (const GErrorPtr error(rawError); error)
        return QString::fromUtf8(error->message);
    return std::nullopt;
}

// Works in a fixed order: settle our own entry if that is the one asked for, load it, record what
// is about to be replaced, set the content types, then the desktop's setting. The first error ends
// it, and types set by then stay set.
std::optional<QString> makeDefault(const QString& application, const QString& scheme,
                                   const QString& executable)
{
    QString path = application;
    if (isOwnEntry(path)) {
        if (std::optional<QString> error = OwnDesktopEntry::settle(executable))
            return error;
        // Settling can change which entry is in force, so the path asked for gives way to the
        // installed entry's, or to the user-level one where none is installed.
        path = OwnDesktopEntry::installedPath().value_or(OwnDesktopEntry::userPath());
        waitForEntry(path);
    }
    const std::optional<DesktopEntry> entry = DesktopEntry::atPath(path);
    if (!entry && isOwnEntry(path) && QFileInfo::exists(path))
        return u"the desktop does not list Corvane's entry "_s + path +
               u": the program its Exec names is not on PATH"_s;
    if (!entry)
        return u"no application at "_s + path;
    // What another browser held is remembered first, so that it can be given back.
    const bool own = entry->id() == OwnDesktopEntry::id();
    ReplacedBrowsers::Places replaced;
    // Recorded only when the new default is our own entry and the current one is not. If
    // other.desktop holds text/html, the record gets text/html with other.desktop; a type we
    // already hold adds nothing, as our own id would be no browser to return to.
    for (const QString& contentType : contentTypesFor(scheme)) {
        if (const std::optional<QString> current = MimeAppsDefaults::defaultFor(contentType);
            own && current && *current != entry->id())
            replaced.insert(contentType, *current);
    }
    const DesktopBrowserSettings desktop;
    if (own && isWebScheme(scheme))
        replaced.insert(desktop.replacedBy(*entry));
    // Written before any default changes, so when the record cannot be saved the associations are
    // still as they were. With nothing replaced, as when we are made the default a second time,
    // the record is not touched.
    if (!replaced.isEmpty()) {
        if (std::optional<QString> error = ReplacedBrowsers::remember(replaced))
            return error;
    }
    for (const QString& contentType : contentTypesFor(scheme)) {
        if (std::optional<QString> error = setDefaultFor(*entry, contentType))
            return error;
    }
    // Other schemes end with the associations. A web scheme needs this step too, because
    // defaultApplicationToOpen() names a browser only when the desktop's setting agrees with GIO.
    if (isWebScheme(scheme))
        return desktop.setBrowser(*entry);
    return std::nullopt;
}

// Gives each web type and desktop setting that names Corvane back to what it named before, or
// to the application at `fallback` where that is not known.
std::optional<QString> restoreDefault(const QString& fallbackPath)
{
    // Read once, before anything is changed; the same record then serves the content types and the
    // desktop's setting.
    const ReplacedBrowsers::Places remembered = ReplacedBrowsers::read();
    const std::optional<DesktopEntry> fallback =
        fallbackPath.isEmpty() ? std::nullopt : DesktopEntry::atPath(fallbackPath);
    const QString ownId = OwnDesktopEntry::id();
    for (const QString& type : DefaultBrowserPlaces::webTypes()) {
        // A type with no default, or with another application's, is left alone. That also lets a
        // second attempt after an error pass over the types already given back.
        if (MimeAppsDefaults::defaultFor(type) != ownId)
            continue;
        std::optional<DesktopEntry> back;
        // Corvane itself (a record edited by hand, or older than its entry) gives nothing back.
        if (const auto it = remembered.constFind(type); it != remembered.cend() && *it != ownId)
            back = DesktopEntry::withId(*it);
        // Reached as well when the remembered id no longer loads, for example because that browser
        // was uninstalled.
        if (!back)
            back = fallback;
        if (!back)
            return u"no browser to give "_s + type + u" back to"_s;
        if (std::optional<QString> error = setDefaultFor(*back, type))
            return error;
    }
    // The desktop's setting is restored only while our own entry can still be loaded, since
    // restore() is given it to work with.
    if (const std::optional<DesktopEntry> own = DesktopEntry::withId(ownId)) {
        if (std::optional<QString> error =
                DesktopBrowserSettings().restore(remembered, *own, fallback))
            return error;
    }
    // Forgotten last: each error above returns earlier and so keeps the record for another
    // attempt.
    return ReplacedBrowsers::forget();
}

// Runs `request`, which changes the desktop's settings, on a thread of its own.
void inBackground(std::function<void()> request)
{
    try {
        // The thread gets a copy, so `request` is still whole for the fallback below. Since the
        // thread is detached and nobody waits for it, a request must own what it uses or share it,
        // and never hold the workspace's `this`.
        std::thread(request).detach();
    } catch (const std::system_error&) {
        request(); // no thread to be had: done here, a moment late
    }
}

// What a desktop entry of Corvane's own runs: the `corvane` link forwarder beside this program
// when there is one, else this program.
QString entryExecutable()
{
    // Needs the QCoreApplication to exist, so the workspace has to be constructed after it.
    const QString self = QCoreApplication::applicationFilePath();
    const QString forwarder = QFileInfo(self).absolutePath() + u"/corvane"_s;
    return QFileInfo(forwarder).isExecutable() ? forwarder : self;
}

// "1234 bash, 1200 xterm; startup ID: 900 gedit", the processes a capture walked.
QString describeWalks(const SourceCapture& capture)
{
    QStringList walks;
    for (const SourceCapture::Walk& walk : capture.walks) {
        QStringList processes;
        for (const ProcessInfo& process : walk.chain)
            processes.append(QString::number(process.pid) + u' ' +
                             QFileInfo(process.executable).fileName());
        walks.append(SourceCapture::originName(walk.origin) + u": "_s +
                     (processes.isEmpty() ? u"none"_s : processes.join(u", "_s)));
    }
    return walks.join(u"; "_s);
}

} // namespace

FreedesktopWorkspace::FreedesktopWorkspace()
    : m_executable(entryExecutable()), m_handlers(std::make_shared<HandlerCache>())
{
    OwnDesktopEntry::removeStale();
}

const ApplicationResolver& FreedesktopWorkspace::resolver() const
{
    // Called with m_resolverMutex held.
    // Its index of the programs entries run is kept until the installed entries change.
    const quint64 generation = m_handlers->generation();
    // The generation was read before the resolver is built. A change counted during the building
    // therefore leaves the stored number behind, and the next call builds a new one.
    if (!m_resolver || generation != m_resolverGeneration) {
        m_resolver.emplace(OwnDesktopEntry::id());
        m_resolverGeneration = generation;
    }
    // The reference is good only while the caller holds the mutex, because a later call may
    // replace the resolver in place.
    return *m_resolver;
}

std::optional<QString> FreedesktopWorkspace::ownApplicationId() const
{
    return OwnDesktopEntry::id();
}

QUrl FreedesktopWorkspace::ownDesktopEntry() const
{
    return QUrl::fromLocalFile(
        OwnDesktopEntry::installedPath().value_or(OwnDesktopEntry::userPath()));
}

QList<QUrl> FreedesktopWorkspace::applicationsToOpen(const QUrl& url) const
{
    // Only the scheme counts: links that differ in host or path get the same list.
    return m_handlers->locationsForType(contentTypeFor(url.scheme()));
}

std::optional<QUrl> FreedesktopWorkspace::defaultApplicationToOpen(const QUrl& url) const
{
    const std::optional<DesktopEntry> entry = m_handlers->defaultForScheme(url.scheme());
    if (!entry)
        return std::nullopt;
    // For web links the answer must be a setting: with none, GIO guesses the first handler it
    // finds, which a desktop does not treat as the default browser.
    if (isWebScheme(url.scheme()) &&
        (MimeAppsDefaults::defaultFor(contentTypeFor(url.scheme())) != entry->id() ||
         !DesktopBrowserSettings().agreeWith(*entry)))
        return std::nullopt;
    return locationOf(*entry);
}

QList<DefaultBrowserSetting> FreedesktopWorkspace::defaultBrowserSettings() const
{
    return DefaultBrowserPlaces::read(*m_handlers);
}

// Two checks spare reading the entry again. A record from the current generation is returned
// without touching the file; otherwise one stat(2) decides, and only a changed stamp makes the
// entry load again.
std::optional<FreedesktopWorkspace::EntryFacts>
FreedesktopWorkspace::factsAt(const QUrl& location) const
{
    if (!location.isLocalFile())
        return std::nullopt;
    const QString path = location.toLocalFile();
    // An entry GIO named is read again only once GIO has seen a change; GIO watches the
    // applications folders themselves, not the folders within them.
    const qsizetype slash = path.lastIndexOf(u'/');
    // /usr/share/applications/a.desktop counts as watched; /usr/share/applications/sub/a.desktop
    // does not, as its folder ends in "/sub". The latter gets a stat(2) on every call.
    const bool watched = slash > 0 && QStringView(path).first(slash).endsWith(u"/applications");
    const std::optional<quint64> named =
        watched ? m_handlers->generationNaming(path) : std::nullopt;
    if (named) {
        const QMutexLocker lock(&m_mutex);
        if (const auto known = m_entries.constFind(path);
            known != m_entries.cend() && known->generation == named)
            return *known;
    }
    // Taken before the file is looked at, so a change counted after this point leaves the record
    // out of date rather than wrongly current.
    const quint64 generation = named.value_or(m_handlers->generation());
    // One stat(2), the file's own times as they are: no time zone, no QDateTime.
    struct stat status {};
    // stat(2) follows symbolic links, so the stamp is that of the file a link leads to. It runs
    // with m_mutex released.
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    const std::optional<FileStamp> regular = FileStamp::ofRegular(status);
    if (!regular)
        return std::nullopt;
    const FileStamp stamp = *regular;
    const QMutexLocker lock(&m_mutex);
    // The same file, unchanged: moving the record to this generation is enough, and for an entry
    // GIO names the next call can stop at the first check.
    if (auto known = m_entries.find(path); known != m_entries.end() && known->stamp == stamp) {
        known->generation = generation;
        return *known;
    }
    // A file that GIO does not load is recorded too, with neither info nor icon, so it is not
    // parsed again on each call.
    EntryFacts facts{stamp, generation, std::nullopt, QString()};
    if (const std::optional<DesktopEntry> entry = DesktopEntry::atPath(path)) {
        facts.info = ApplicationInfo{entry->id(), entry->displayName()};
        facts.icon = entry->icon();
    }
    m_entries.insert(path, facts);
    return facts;
}

std::optional<ApplicationInfo> FreedesktopWorkspace::applicationInfo(const QUrl& location) const
{
    const std::optional<EntryFacts> facts = factsAt(location);
    return facts ? facts->info : std::nullopt;
}

bool FreedesktopWorkspace::isLaunchable(const QUrl& location) const
{
    // GIO loads an entry only while the program its Exec (and TryExec) names is there.
    if (location.isLocalFile() && DesktopEntry::atPath(location.toLocalFile()))
        return true;
    // The kept handler answers may still name an entry that has stopped loading, so a failed check
    // drops them. The entry itself is loaded anew each time, not taken from factsAt().
    m_handlers->invalidate();
    return false;
}

QString FreedesktopWorkspace::iconName(const QUrl& location) const
{
    const std::optional<EntryFacts> facts = factsAt(location);
    return facts ? facts->icon : QString();
}

QList<QUrl> FreedesktopWorkspace::installedApplications() const
{
    QList<QUrl> locations;
    for (const DesktopEntry& entry : DesktopEntry::all()) {
        if (entry.shouldShow())
            locations.append(locationOf(entry));
    }
    return locations;
}

void FreedesktopWorkspace::setDefaultApplication(const QUrl& application, const QString& scheme,
                                                 Completion completion)
{
    // The request copies its values and shares the handler cache, so it can finish even after the
    // workspace is gone.
    auto request = [path = application.toLocalFile(), scheme, executable = m_executable,
                    handlers = m_handlers, completion = std::move(completion)] {
        const std::optional<QString> error = makeDefault(path, scheme, executable);
        // Done after a failure too, since some types may have been set before the error, and ahead
        // of the completion, so that questions asked from there do not get the old answers.
        handlers->invalidate();
        completion(error ? Result<>::failure(*error) : success());
    };
    inBackground(std::move(request));
}

void FreedesktopWorkspace::restoreDefaultBrowser(const QUrl& fallback, Completion completion)
{
    // An empty fallback URL becomes an empty path, which restoreDefault() takes as no fallback.
    auto request = [path = fallback.toLocalFile(), handlers = m_handlers,
                    completion = std::move(completion)] {
        const std::optional<QString> error = restoreDefault(path);
        handlers->invalidate();
        completion(error ? Result<>::failure(*error) : success());
    };
    inBackground(std::move(request));
}

QList<BrowserProfile> FreedesktopWorkspace::profiles(const QUrl& application) const
{
    const std::optional<DesktopEntry> entry =
        application.isLocalFile() ? DesktopEntry::atPath(application.toLocalFile()) : std::nullopt;
    return entry ? m_profiles.profiles(*entry) : QList<BrowserProfile>();
}

void FreedesktopWorkspace::open(const QString& text, const QUrl& application,
                                const QStringList& arguments, const QString& activationToken,
                                Completion completion, const LaunchClaim& claim)
{
    // The browser gets the text as it is; what could pass for an option never reaches it.
    const QByteArray uri = text.toUtf8();
    if (!application.isLocalFile() || uri.isEmpty() || uri.startsWith('-')) {
        // The claim is taken even though nothing will be launched, so that only its holder reports
        // the failure. Either way the completion runs right here, before open() returns.
        if (!claim.take()) {
            completion(success());
            return;
        }
        completion(Result<>::failure(!application.isLocalFile()
                                         ? u"no application at "_s + application.toString()
                                         : u"not a link"_s));
        return;
    }
    m_launches.submit(
        {application.toLocalFile(), arguments, uri, activationToken, std::move(completion), claim});
}

QList<RunningApplication> FreedesktopWorkspace::runningApplications() const
{
    // Held for the whole loop, since each round uses the resolver reference.
    const QMutexLocker lock(&m_resolverMutex);
    const ApplicationResolver& resolver = this->resolver();
    QList<RunningApplication> running;
    for (const qint64 pid : ProcessInfo::userProcesses()) {
        const std::optional<ProcessInfo> process = ProcessInfo::read(pid);
        // A process can end between being listed and being read, and a zombie has an empty command
        // line; both are passed over. The result has one item per process, so an application with
        // three processes can appear three times.
        if (!process || process->arguments.isEmpty())
            continue;
        running.append(ApplicationResolver::describe(pid, resolver.applicationId(*process)));
    }
    return running;
}

std::optional<RunningApplication> FreedesktopWorkspace::runningApplication(qint64 pid) const
{
    // This check also ends a circle: for such a pid captureSource() returns bare evidence, which
    // resolveSource() would send straight back here.
    if (pid <= 0)
        return std::nullopt;
    return resolveSource(*captureSource(pid, QString()));
}

namespace {

// Keeps what was read of the processes at capture time, so that resolveSource() can work from it
// later, when they may be gone. It tells this type from bare evidence by a dynamic_cast.
struct CapturedSource final : SourceEvidence {
    CapturedSource(qint64 pid, SourceCapture source)
        : SourceEvidence(pid), capture(std::move(source))
    {}
    SourceCapture capture;
};

} // namespace

void FreedesktopWorkspace::prepare() const
{
    // The answers are dropped; asking is what fills the handler cache. Resolving our own process,
    // which is sure to exist, then builds the resolver.
    m_handlers->locationsForType(contentTypeFor(u"https"_s));
    m_handlers->defaultForScheme(u"https"_s);
    runningApplication(::getpid());
    // Held from now on: every launch shares it (GioSessionBus).
    GioSessionBus::connection();
}

std::shared_ptr<const SourceEvidence>
FreedesktopWorkspace::captureSource(qint64 pid, const QString& startupId) const
{
    // The result is never null: a pid of 0 or less gives bare evidence with pid 0, which resolves
    // to nothing.
    if (pid <= 0)
        return std::make_shared<const SourceEvidence>(0);
    return std::make_shared<const CapturedSource>(pid, SourceCapture::fromProcess(pid, startupId));
}

bool FreedesktopWorkspace::shareOwnUnit(qint64 pid, qint64 otherPid) const
{
    const QByteArray cgroup = ProcessInfo::cgroupOf(pid);
    // Two empty answers would compare equal, so emptiness is ruled out first. A cgroup that is
    // also this process's own does not count, even with both pids in it.
    return !cgroup.isEmpty() && cgroup == ProcessInfo::cgroupOf(otherPid) &&
           cgroup != ProcessInfo::cgroupOf(::getpid()) &&
           AppIdentity::ownUnitFromCgroup(cgroup).has_value();
}

std::optional<QString> FreedesktopWorkspace::gioLaunchedEntry(qint64 pid) const
{
    const QHash<QByteArray, QByteArray> launch = ProcessInfo::environmentOf(
        pid, {"GIO_LAUNCHED_DESKTOP_FILE", "GIO_LAUNCHED_DESKTOP_FILE_PID"});
    bool isNumber = false;
    const qint64 launched = launch.value("GIO_LAUNCHED_DESKTOP_FILE_PID").toLongLong(&isNumber);
    // Children inherit both variables, so the recorded pid must be the process's own. If GIO
    // started 4200 and that started 4300, both carry 4200, and only 4200 gets an answer. A missing
    // pid variable fails as a number.
    if (!isNumber || launched != pid || !launch.contains("GIO_LAUNCHED_DESKTOP_FILE"))
        return std::nullopt;
    return QString::fromLocal8Bit(launch.value("GIO_LAUNCHED_DESKTOP_FILE"));
}

std::optional<RunningApplication>
FreedesktopWorkspace::resolveSource(const SourceEvidence& evidence) const
{
    const auto* captured = dynamic_cast<const CapturedSource*>(&evidence);
    if (!captured)
        return runningApplication(evidence.pid);
    const SourceCapture& capture = captured->capture;
    const qint64 pid = evidence.pid;
    const QMutexLocker lock(&m_resolverMutex);
    const std::optional<ApplicationResolver::Source> source = resolver().source(capture);
    if (!source) {
        if (lcSource().isDebugEnabled())
            qCDebug(lcSource, "link from %lld: no source; looked at %s", pid,
                    qUtf8Printable(describeWalks(capture)));
        // The process found, known to be no application.
        const QList<ProcessInfo>& chain = capture.walks.first().chain;
        // The first walk has to exist, though its chain may be empty. An empty chain means no
        // process was found at all, which is a different answer from a process without an
        // application.
        if (chain.isEmpty())
            return std::nullopt;
        return ApplicationResolver::describe(chain.first().pid, std::nullopt);
    }
    // qCDebug() evaluates its arguments only while the category is on, so the evidence is not put
    // into words otherwise.
    qCDebug(lcSource, "link from %lld: %s (%s)", pid,
            qUtf8Printable(source->identity.applicationId),
            qUtf8Printable(ApplicationResolver::describeEvidence(*source)));
    // With inherited evidence the process is not known to be the application's own, so the caller
    // gets the application with no process to point at.
    return ApplicationResolver::describe(source->inherited ? 0 : source->pid,
                                         source->identity.applicationId);
}

std::optional<Qt::KeyboardModifiers> FreedesktopWorkspace::heldModifiers() const
{
    return HeldKeys::read();
}
