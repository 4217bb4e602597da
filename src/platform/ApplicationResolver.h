#pragma once

#include "platform/ProcessInfo.h"
#include "workspace/RunningApplication.h"

#include <QHash>
#include <QString>

#include <optional>

// Names the application a process belongs to, from the evidence ProcessInfo read, in this order:
// the Flatpak sandbox's application ID; the snap of its cgroup; GIO_LAUNCHED_DESKTOP_FILE when
// GIO_LAUNCHED_DESKTOP_FILE_PID is the process itself; its executable matched with the TryExec
// and Exec programs of the installed entries (only when exactly one application uses that
// program); the systemd app unit of its cgroup, unless the unit is Corvane's own.
//
// A resolver indexes the installed entries when it first needs them; make a new one to see
// entries installed later.
class ApplicationResolver final {
public:
    explicit ApplicationResolver(QString ownID);

    std::optional<QString> applicationID(const ProcessInfo& process) const;
    // The running-application record of the process `pid` of application `id`: its entry's
    // location and name, Regular for a visible entry, Accessory for a NoDisplay one, Prohibited
    // without an entry or an ID.
    static RunningApplication describe(qint64 pid, const std::optional<QString>& id);

private:
    std::optional<QString> fromExecutable(const QString& executable) const;

    QString m_ownID;
    // Program path -> application ID; an empty ID marks a program more than one entry runs.
    mutable std::optional<QHash<QString, QString>> m_programs;
};
