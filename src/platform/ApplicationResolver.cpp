#include "platform/ApplicationResolver.h"

#include "platform/AppIdentity.h"
#include "platform/DesktopEntry.h"

#include <QUrl>

#include <utility>

ApplicationResolver::ApplicationResolver(QString ownID) : m_ownID(std::move(ownID)) {}

std::optional<QString> ApplicationResolver::applicationID(const ProcessInfo& process) const
{
    if (!process.flatpakInfo.isEmpty()) {
        if (std::optional<QString> id = AppIdentity::flatpakApplicationID(process.flatpakInfo))
            return id;
    }
    if (std::optional<QString> id = AppIdentity::snapApplicationID(process.cgroup))
        return id;
    if (!process.launchedDesktopFile.isEmpty() && process.launchedDesktopFilePid == process.pid) {
        if (std::optional<QString> id =
                AppIdentity::applicationIDFromDesktopFile(process.launchedDesktopFile))
            return id;
    }
    if (std::optional<QString> id = fromExecutable(process.executable))
        return id;
    return AppIdentity::applicationIDFromCgroup(process.cgroup, m_ownID);
}

std::optional<QString> ApplicationResolver::fromExecutable(const QString& executable) const
{
    if (executable.isEmpty())
        return std::nullopt;
    if (!m_programs) {
        QHash<QString, QString> programs;
        for (const DesktopEntry& entry : DesktopEntry::all()) {
            const QString id = entry.id();
            for (const QString& program : entry.programs()) {
                const auto found = programs.constFind(program);
                if (found == programs.cend())
                    programs.insert(program, id);
                else if (*found != id)
                    programs.insert(program, QString());
            }
        }
        m_programs = std::move(programs);
    }
    const QString id = m_programs->value(executable);
    if (id.isEmpty())
        return std::nullopt;
    return id;
}

RunningApplication ApplicationResolver::describe(qint64 pid, const std::optional<QString>& id)
{
    RunningApplication app;
    app.pid = pid;
    if (!id || id->isEmpty())
        return app;
    app.applicationId = id;
    if (const std::optional<DesktopEntry> entry = DesktopEntry::withID(*id)) {
        app.desktopEntry = QUrl::fromLocalFile(entry->path());
        app.name = entry->displayName();
        app.entryKind = entry->isNoDisplay() ? RunningApplication::EntryKind::NoDisplay
                                             : RunningApplication::EntryKind::Visible;
    }
    return app;
}
