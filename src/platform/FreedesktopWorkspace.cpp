#include "platform/FreedesktopWorkspace.h"

#include "platform/ApplicationResolver.h"
#include "platform/BrowserProfiles.h"
#include "platform/DefaultBrowserPlaces.h"
#include "platform/DesktopBrowserSettings.h"
#include "platform/DesktopEntry.h"
#include "platform/GioPtr.h"
#include "platform/MimeAppsDefaults.h"
#include "platform/OwnDesktopEntry.h"
#include "platform/ProcessInfo.h"
#include "platform/SystemdScope.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>

#include <gio/gdesktopappinfo.h>

#include <chrono>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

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
    QStringList types{contentTypeFor(scheme)};
    if (isWebScheme(scheme))
        types << u"text/html"_s << u"application/xhtml+xml"_s;
    return types;
}

bool isOwnEntry(const QString& path)
{
    return QFileInfo(path).fileName() == OwnDesktopEntry::id() + u".desktop"_s;
}

// GIO notices a changed entry through a file monitor; give it a moment to see the one at `path`
// as Corvane's.
void waitForEntry(const QString& path)
{
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (const std::optional<DesktopEntry> entry = DesktopEntry::withID(OwnDesktopEntry::id());
            entry && entry->path() == path)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

std::optional<QString> makeDefault(const QString& application, const QString& scheme,
                                   const QString& executable)
{
    QString path = application;
    if (isOwnEntry(path)) {
        if (std::optional<QString> error = OwnDesktopEntry::settle(executable))
            return error;
        path = OwnDesktopEntry::installedPath().value_or(OwnDesktopEntry::userPath());
        waitForEntry(path);
    }
    const std::optional<DesktopEntry> entry = DesktopEntry::atPath(path);
    if (!entry)
        return u"no application at "_s + path;
    for (const QString& contentType : contentTypesFor(scheme)) {
        const QByteArray type = contentType.toUtf8();
        GError* rawError = nullptr;
        g_app_info_set_as_default_for_type(G_APP_INFO(entry->info()), type.constData(), &rawError);
        if (const GErrorPtr error(rawError); error)
            return QString::fromUtf8(error->message);
    }
    if (isWebScheme(scheme))
        return DesktopBrowserSettings().setBrowser(*entry);
    return std::nullopt;
}

struct LaunchState {
    bool done = false;
    std::optional<QString> error;
    // The process GIO started, 0 when it started none (a D-Bus activated application).
    qint64 pid = 0;
};

void launched(GAppLaunchContext*, GAppInfo*, GVariant* platformData, gpointer data)
{
    gint32 pid = 0;
    if (g_variant_lookup(platformData, "pid", "i", &pid))
        static_cast<LaunchState*>(data)->pid = pid;
}

void launchFinished(GObject* source, GAsyncResult* result, gpointer data)
{
    auto* state = static_cast<LaunchState*>(data);
    GError* rawError = nullptr;
    if (!g_app_info_launch_uris_finish(G_APP_INFO(source), result, &rawError)) {
        const GErrorPtr error(rawError);
        state->error = error ? QString::fromUtf8(error->message) : u"launch failed"_s;
    }
    state->done = true;
}

// Launches `entry` with `uri` on the calling thread, iterating a main context of its own until
// GIO reports the outcome.
LaunchState launch(const DesktopEntry& entry, const QByteArray& uri, const QString& token)
{
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    const GObjectPtr<GAppLaunchContext> launchContext(g_app_launch_context_new());
    if (!token.isEmpty()) {
        const QByteArray value = token.toUtf8();
        g_app_launch_context_setenv(launchContext.get(), "XDG_ACTIVATION_TOKEN", value.constData());
        g_app_launch_context_setenv(launchContext.get(), "DESKTOP_STARTUP_ID", value.constData());
    }
    // GIO names the entry a process was started from only when it read the entry from a file;
    // a copy carrying extra arguments names the file it was made from.
    if (!g_desktop_app_info_get_filename(entry.info())) {
        const QByteArray file = QFile::encodeName(entry.path());
        g_app_launch_context_setenv(launchContext.get(), "GIO_LAUNCHED_DESKTOP_FILE",
                                    file.constData());
    }
    GList uris{};
    uris.data = const_cast<char*>(uri.constData());
    LaunchState state;
    g_signal_connect(launchContext.get(), "launched", G_CALLBACK(&launched), &state);
    g_app_info_launch_uris_async(G_APP_INFO(entry.info()), &uris, launchContext.get(), nullptr,
                                 &launchFinished, &state);
    while (!state.done)
        g_main_context_iteration(context, TRUE);
    g_signal_handlers_disconnect_by_data(launchContext.get(), &state);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
    return state;
}

// What a desktop entry of Corvane's own runs: the `corvane` link forwarder beside this program
// when there is one, else this program.
QString entryExecutable()
{
    const QString self = QCoreApplication::applicationFilePath();
    const QString forwarder = QFileInfo(self).absolutePath() + u"/corvane"_s;
    return QFileInfo(forwarder).isExecutable() ? forwarder : self;
}

} // namespace

FreedesktopWorkspace::FreedesktopWorkspace()
    : m_executable(entryExecutable()), m_handlers(std::make_shared<HandlerCache>())
{
    OwnDesktopEntry::removeStale();
}

const ApplicationResolver& FreedesktopWorkspace::resolver() const
{
    // Its index of the programs entries run is kept until the installed entries change.
    const quint64 generation = m_handlers->generation();
    if (!m_resolver || generation != m_resolverGeneration) {
        m_resolver.emplace(OwnDesktopEntry::id());
        m_resolverGeneration = generation;
    }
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
    QList<QUrl> locations;
    for (const DesktopEntry& entry : m_handlers->forType(contentTypeFor(url.scheme())))
        locations.append(locationOf(entry));
    return locations;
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

std::optional<FreedesktopWorkspace::EntryFacts>
FreedesktopWorkspace::factsAt(const QUrl& location) const
{
    if (!location.isLocalFile())
        return std::nullopt;
    const QString path = location.toLocalFile();
    const QFileInfo file(path);
    if (!file.isFile())
        return std::nullopt;
    const QDateTime modified = file.lastModified();
    const QMutexLocker lock(&m_mutex);
    if (const auto known = m_entries.constFind(path);
        known != m_entries.cend() && known->modified == modified && known->size == file.size())
        return *known;
    EntryFacts facts{modified, file.size(), std::nullopt, QString()};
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
    std::thread([path = application.toLocalFile(), scheme, executable = m_executable,
                 handlers = m_handlers, completion = std::move(completion)] {
        const std::optional<QString> error = makeDefault(path, scheme, executable);
        handlers->invalidate();
        completion(error ? Result<>::failure(*error) : success());
    }).detach();
}

QList<BrowserProfile> FreedesktopWorkspace::profiles(const QUrl& application) const
{
    const std::optional<DesktopEntry> entry =
        application.isLocalFile() ? DesktopEntry::atPath(application.toLocalFile()) : std::nullopt;
    return entry ? BrowserProfiles::find(*entry) : QList<BrowserProfile>();
}

void FreedesktopWorkspace::open(const QString& text, const QUrl& application,
                                const QStringList& arguments, const QString& activationToken,
                                Completion completion)
{
    // The browser gets the text as it is; what could pass for an option never reaches it.
    const QByteArray uri = text.toUtf8();
    const std::optional<DesktopEntry> entry =
        application.isLocalFile() ? DesktopEntry::atPath(application.toLocalFile()) : std::nullopt;
    if (!entry || uri.isEmpty() || uri.startsWith('-')) {
        const QString error =
            !entry ? u"no application at "_s + application.toString() : u"not a link"_s;
        std::thread([completion = std::move(completion), error] {
            completion(Result<>::failure(error));
        }).detach();
        return;
    }
    // Extra arguments go into a copy of the entry; one whose Exec line cannot take them still
    // opens the link.
    std::optional<DesktopEntry> launched = *entry;
    if (!arguments.isEmpty())
        launched = entry->withArguments(arguments).value_or(*entry);
    std::thread([entry = *launched, uri, token = activationToken,
                 completion = std::move(completion)] {
        const LaunchState outcome = launch(entry, uri, token);
        completion(outcome.error ? Result<>::failure(*outcome.error) : success());
        // After the completion: the launch never waits for systemd.
        if (!outcome.error && outcome.pid > 0)
            SystemdScope::place(entry.id(), outcome.pid);
    }).detach();
}

QList<RunningApplication> FreedesktopWorkspace::runningApplications() const
{
    const ApplicationResolver& resolver = this->resolver();
    QList<RunningApplication> running;
    for (const qint64 pid : ProcessInfo::userProcesses()) {
        const std::optional<ProcessInfo> process = ProcessInfo::read(pid);
        if (!process || process->arguments.isEmpty())
            continue;
        running.append(ApplicationResolver::describe(pid, resolver.applicationID(*process)));
    }
    return running;
}

std::optional<RunningApplication> FreedesktopWorkspace::runningApplication(qint64 pid) const
{
    if (pid <= 0)
        return std::nullopt;
    return resolve(SourceCapture::fromProcess(pid, OwnDesktopEntry::id()));
}

std::optional<RunningApplication> FreedesktopWorkspace::resolve(const SourceCapture& source) const
{
    if (source.process)
        return ApplicationResolver::describe(source.process->pid,
                                             resolver().applicationID(*source.process));
    if (source.inheritedApplicationID)
        return ApplicationResolver::describe(0, source.inheritedApplicationID);
    return std::nullopt;
}
