#pragma once

#include "platform/ProcessInfo.h"

#include <QString>

#include <optional>

// The evidence of which application asked Corvane to open a link: the process that asked, or the
// first one above it that does more than pass links on. Reads only /proc (the user's own
// processes), no desktop entry. Read it while the asking process still runs: a forwarding
// `corvane` keeps its parents alive by waiting for the instance's answer.
struct SourceCapture {
    // The first process, from the start upwards, that is not a launcher helper (xdg-open, the
    // shell running it, gio, kde-open, exo-open, env, setsid, ..., or a Corvane process
    // forwarding links), as read during the walk; nothing when the walk reached PID 1 or the
    // user's systemd first, or a process that has ended or is another user's.
    std::optional<ProcessInfo> process;
    // Without such a process: the application ID the starting process inherited from whoever
    // started it (its systemd app unit, else GIO_LAUNCHED_DESKTOP_FILE), never Corvane's own.
    std::optional<QString> inheritedApplicationID;

    // Walks up from `pid` (a bus caller, or this process); the inherited evidence is read from
    // `pid` itself.
    static SourceCapture fromProcess(qint64 pid, const QString& ownID);

    // The walk alone: the first process at or above `pid` that is no launcher helper, or 0.
    static qint64 firstNonHelper(qint64 pid);
};
