// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ApplicationResolver.h"

#include "platform/AppIdentity.h"
#include "platform/DesktopEntry.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Whether the file at `path` is a script its kernel runs through an interpreter ("#!").
bool isScriptFile(const QString& path)
{
    // A file that can't be opened counts as no script, so index() files it as a plain program. The
    // check matters because the kernel starts a "#!" file through its interpreter: the running
    // process then shows the interpreter as its executable, and only the script path can lead back
    // to the entry.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(2) == "#!";
}

// Adds `key` -> `id`; a key two applications share names neither.
void insertUnique(QHash<QString, QString>& index, const QString& key, const QString& id)
{
    // canonical() gives an empty string for a relative or missing path; stored, that would become
    // one key shared by unrelated entries.
    if (key.isEmpty())
        return;
    const auto found = index.constFind(key);
    // The empty mark is lasting: after "a" and then "b" for one key the value is "", and a later
    // "a" still differs from "", so the key stays ambiguous whatever the order. The same ID twice
    // changes nothing.
    if (found == index.cend())
        index.insert(key, id);
    else if (*found != id)
        index.insert(key, QString());
}

QString canonical(const QString& path)
{
    // A relative path would be resolved against Corvane's own working directory, not the other
    // process's, so it gives nothing. canonicalFilePath() is also empty for a file that doesn't
    // exist.
    return path.startsWith(u'/') ? QFileInfo(path).canonicalFilePath() : QString();
}

std::optional<ApplicationResolver::Identity>
identity(std::optional<QString> id, ApplicationResolver::Evidence evidence, const QString& detail)
{
    // An empty ID is how a failed QHash::value() lookup and an ambiguous index key both arrive
    // here, so this one test turns either into "no identity".
    if (!id || id->isEmpty())
        return std::nullopt;
    return ApplicationResolver::Identity{*id, evidence, detail};
}

} // namespace

ApplicationResolver::ApplicationResolver(QString ownId) : m_ownId(std::move(ownId)) {}

std::optional<ApplicationResolver::Identity>
ApplicationResolver::identify(const ProcessInfo& process) const
{
    if (!process.flatpakInfo.isEmpty()) {
        if (auto found = identity(AppIdentity::flatpakApplicationId(process.flatpakInfo),
                                  Evidence::Sandbox, u"flatpak"_s))
            return found;
    }
    if (auto found =
            identity(AppIdentity::snapApplicationId(process.cgroup), Evidence::Sandbox, u"snap"_s))
        return found;
    if (auto found = fromUnit(process.cgroup))
        return found;
    // Worked out before the launch is looked at, because an inherited launch is weighed against it
    // below.
    const std::optional<Identity> program = fromProgram(process);
    if (process.launchedHere && isInstalledEntry(process.launchedDesktopFile)) {
        const std::optional<QString> id =
            AppIdentity::applicationIdFromDesktopFile(process.launchedDesktopFile);
        // A launch made for an ancestor is inherited: an application it started (a launcher's,
        // a terminal's) that its own program names is that application.
        const bool inherited = process.launchedDesktopFilePid != process.pid;
        // Say a terminal launched as "term" has process 100 and runs an editor as process 200: the
        // launch is inherited, and if the program index says "editor", that answer wins. If the
        // index knows nothing of 200, "term" stands. In process 100 itself the launch wins even
        // over a differing program.
        if (id != m_ownId && !(inherited && program && program->applicationId != id))
            return identity(id, Evidence::Launch, process.launchedDesktopFile);
    }
    return program;
}

std::optional<ApplicationResolver::Identity>
ApplicationResolver::fromUnit(const QByteArray& cgroup) const
{
    const std::optional<QString> id = AppIdentity::applicationIdFromCgroup(cgroup, m_ownId);
    if (!id)
        return std::nullopt;
    return identity(id, Evidence::Unit, AppIdentity::unitFromCgroup(cgroup).value_or(QString()));
}

std::optional<ApplicationResolver::Identity>
ApplicationResolver::fromProgram(const ProcessInfo& process) const
{
    if (process.executable.isEmpty())
        return std::nullopt;
    // Must come before either map is read: it fills m_scripts and gives m_programs the value
    // dereferenced below.
    index();
    if (AppIdentity::isInterpreter(process.executable)) {
        // Both sides of the script lookup are canonical paths, so a symlink to the script still
        // matches. A script named relatively, as in "python3 tool.py", gives no identity, and the
        // interpreter itself is never looked up instead.
        const QString script = canonical(AppIdentity::interpreterScript(process.arguments));
        return identity(script.isEmpty() ? std::nullopt : std::optional(m_scripts.value(script)),
                        Evidence::Script, script);
    }
    return identity(m_programs->value(process.executable), Evidence::Executable,
                    process.executable);
}

std::optional<QString> ApplicationResolver::applicationId(const ProcessInfo& process) const
{
    const std::optional<Identity> found = identify(process);
    return found ? std::optional(found->applicationId) : std::nullopt;
}

std::optional<ApplicationResolver::Source>
ApplicationResolver::source(const SourceCapture& capture) const
{
    // Walks and the processes in them are tried in the capture's order, and the first identity
    // found ends the search.
    for (const SourceCapture::Walk& walk : capture.walks) {
        for (const ProcessInfo& process : walk.chain) {
            if (std::optional<Identity> found = identify(process))
                return Source{process.pid, *found, walk.origin, false};
        }
        // What the sender inherited from whoever started it, when its own walk found nothing.
        if (walk.origin == SourceCapture::Origin::Sender && capture.sender) {
            // Tried right after the sender's walk, so it comes ahead of any walk that follows.
            // Only the cgroup of capture.sender is used here, not its program or launch.
            if (auto found = fromUnit(capture.sender->cgroup))
                return Source{capture.sender->pid, *found, walk.origin, true};
        }
    }
    return std::nullopt;
}

void ApplicationResolver::index() const
{
    // m_programs doubles as the "already built" flag for both maps, which is why it is assigned
    // last, from a finished local hash.
    if (m_programs)
        return;
    QHash<QString, QString> programs;
    for (const DesktopEntry& entry : DesktopEntry::all()) {
        // Helpers and tray parts are no application a link is clicked in.
        if (entry.isNoDisplay())
            continue;
        const QString id = entry.id();
        for (const QString& program : entry.programs()) {
            // An interpreter is never indexed as a program, or one entry running "python3
            // /opt/x/tool.py" would claim every Python process; its script is the key instead.
            if (AppIdentity::isInterpreter(program))
                insertUnique(m_scripts, canonical(entry.script()), id);
            else if (isScriptFile(program))
                insertUnique(m_scripts, program, id);
            else
                insertUnique(programs, program, id);
        }
    }
    m_programs = std::move(programs);
}

bool ApplicationResolver::isInstalledEntry(const QString& path) const
{
    const std::optional<QString> id = AppIdentity::applicationIdFromDesktopFile(path);
    if (!id || !path.startsWith(u'/'))
        return false;
    // The ID alone proves little: /tmp/applications/foo.desktop also yields "foo". The path must
    // lead to the very file the lookup by ID finds, with symlinks resolved. The empty check keeps
    // two missing files from comparing as equal.
    const std::optional<DesktopEntry> entry = DesktopEntry::withId(*id);
    const QString file = QFileInfo(path).canonicalFilePath();
    return entry && !file.isEmpty() && QFileInfo(entry->path()).canonicalFilePath() == file;
}

RunningApplication ApplicationResolver::describe(qint64 pid, const std::optional<QString>& id)
{
    RunningApplication app;
    app.pid = pid;
    if (!id || id->isEmpty())
        return app;
    // The ID is kept even when no entry is found for it; the name, location and kind then keep
    // their defaults.
    app.applicationId = id;
    if (const std::optional<DesktopEntry> entry = DesktopEntry::withId(*id)) {
        app.desktopEntry = QUrl::fromLocalFile(entry->path());
        app.name = entry->displayName();
        app.entryKind = entry->isNoDisplay() ? RunningApplication::EntryKind::NoDisplay
                                             : RunningApplication::EntryKind::Visible;
    }
    return app;
}

QString ApplicationResolver::describeEvidence(const Source& source)
{
    // Indexed by the value of Evidence, so the order must match the enum (Launch is 2, "GIO
    // launch"). A new enumerator needs a string here, or the lookup runs past the end.
    static const char* const kinds[] = {"sandbox", "unit", "GIO launch", "script", "executable"};
    QString text = QString::fromLatin1(kinds[int(source.identity.evidence)]) + u' ' +
                   source.identity.detail + u" of "_s + QString::number(source.pid) + u", "_s +
                   SourceCapture::originName(source.origin);
    if (source.inherited)
        text += u" (inherited)"_s;
    return text;
}
