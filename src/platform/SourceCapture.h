// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/ProcessInfo.h"

#include <QList>
#include <QString>

#include <optional>

// The evidence of which application asked Corvane to open a link, read from /proc (the user's
// own processes, no desktop entry) while the processes that carry it still run: a forwarding
// `corvane` keeps its parents alive by waiting for the instance's answer.
//
// A walk goes up from a process past launcher helpers (xdg-open, the shell running it, gio,
// kde-open, exo-open, env, setsid, ..., or a Corvane process forwarding links) and keeps the
// first few other processes, nearest first: when the nearest has no evidence of its own (a shell
// in a terminal), the resolver looks at the ones above it. A walk ends at PID 1, the user's
// systemd, or a process that has ended or is another user's.
//
// The sender's walk comes first. Where a chain was cut (a double fork, an opener that exits at
// once), the evidence that survives names other processes to walk from: the startup ID the
// opener passed, and the process GIO launched that the sender inherited its launch variables
// from.
struct SourceCapture {
    enum class Origin {
        Sender,    // the process that asked
        StartupId, // the process an X11 startup ID names
        Launched,  // the process GIO launched, named by inherited launch variables
    };
    struct Walk {
        Origin origin = Origin::Sender;
        // The process the walk started from.
        qint64 pid = 0;
        // The processes at or above it that are no launcher helpers, nearest first.
        QList<ProcessInfo> chain;
    };

    QList<Walk> walks;
    // The sender itself as read first, for what it inherited (its cgroup) when its walk names
    // no application.
    std::optional<ProcessInfo> sender;

    // Reads the evidence for a request from `pid` (a bus caller, or this process) that came with
    // `startupId` (platform data's "desktop-startup-id" or "activation-token", may be empty).
    static SourceCapture fromProcess(qint64 pid, const QString& startupId = QString());

    // "sender", "startup ID", "inherited GIO launch": for the source log.
    static QString originName(Origin origin);
};
