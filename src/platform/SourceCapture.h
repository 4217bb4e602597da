#pragma once

#include <QString>

#include <optional>

// The evidence of which application asked Corvane to open a link, captured at once, before the
// processes that carry it exit. Reads only /proc (the user's own processes), no desktop entry,
// so it is cheap enough for a process that forwards a link and exits.
//
// Resolve it with FreedesktopWorkspace::resolve() while the captured process still runs (a
// forwarder keeps its parents alive by waiting for the resident instance's reply).
struct SourceCapture {
    // The first process, from the start upwards, that is not a launcher helper (xdg-open, the
    // shell running it, gio, kde-open, exo-open, env, setsid, ..., or a Corvane process
    // forwarding links); 0 when the walk reached PID 1
    // or the user's systemd first, or a process that has ended or is another user's.
    qint64 processID = 0;
    // When processID is 0: the application ID the evidence process inherited from whoever
    // started it (its systemd app unit, else GIO_LAUNCHED_DESKTOP_FILE), never Corvane's own.
    std::optional<QString> inheritedApplicationID;

    // Walks up from `pid` (a bus caller); the inherited evidence is read from `pid` itself.
    static SourceCapture fromProcess(qint64 pid, const QString& ownID);
    // For a process forwarding a link it was started with: walks up from its parent; the
    // inherited evidence is read from the calling process itself, which inherited the cgroup
    // and the environment of its launcher.
    static SourceCapture forThisProcess(const QString& ownID);

    // The walk alone: the first process at or above `pid` that is no launcher helper, or 0.
    static qint64 firstNonHelper(qint64 pid);

    friend bool operator==(const SourceCapture&, const SourceCapture&) = default;
};
