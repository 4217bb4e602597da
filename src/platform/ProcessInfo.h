// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// What /proc tells about one of the user's own processes. Every field is read when the record is
// made (or, for one made with Detail::Identity, when readEvidence() is called), so the record
// stays usable after the process has exited. Processes of other users are never read.
struct ProcessInfo {
    enum class Detail {
        Full,
        // The parent, the executable and the command line: enough to tell a launcher helper.
        Identity,
    };

    qint64 pid = 0;
    qint64 parentPid = 0;
    // The resolved executable (/proc/PID/exe), empty when it cannot be read.
    QString executable;
    // The command line, one element per argument.
    QStringList arguments;
    // /proc/PID/cgroup as it is.
    QByteArray cgroup;
    // The sandbox metadata /.flatpak-info inside the process's root, empty outside Flatpak.
    QByteArray flatpakInfo;
    // GIO_LAUNCHED_DESKTOP_FILE and GIO_LAUNCHED_DESKTOP_FILE_PID from its environment.
    QString launchedDesktopFile;
    qint64 launchedDesktopFilePid = 0;
    // Whether that PID is this process or one of its ancestors while it was read: the launch
    // GIO made is this process's own, not one inherited from a launcher it has left.
    bool launchedHere = false;
    // DESKTOP_STARTUP_ID from its environment (X11's startup IDs can name a process; Wayland's
    // activation tokens name none).
    QString startupId;

    // Whether the fields after `arguments` have been read.
    bool evidenceRead = false;

    // Reads the process `pid`; nothing when it does not exist or belongs to another user.
    static std::optional<ProcessInfo> read(qint64 pid, Detail detail = Detail::Full);
    // Reads the cgroup, the sandbox metadata and the environment of a record made with
    // Detail::Identity (empty when the process has gone since).
    void readEvidence();
    // The cgroup of `pid` alone, empty when unknown.
    static QByteArray cgroupOf(qint64 pid);
    // The parent of `pid` without reading anything else; 0 when unknown.
    static qint64 parentOf(qint64 pid);
    // The variables among `names` that the environment of `pid`, one of the user's own processes,
    // sets to a value that is not empty (each at most 4 KiB), by name.
    static QHash<QByteArray, QByteArray> environmentOf(qint64 pid, const QList<QByteArray>& names);
    // The process IDs of the user's own processes, in ascending order.
    static QList<qint64> userProcesses();
};
