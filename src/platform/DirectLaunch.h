// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>

#include <optional>
#include <string>

typedef struct _GDesktopAppInfo GDesktopAppInfo;

// Starts a desktop entry's program with one link the way GIO would, without GIO's fork of the
// whole process and its gio-launch-desktop helper: the command line is GIO's Exec line, expanded
// as GIO expands it (the link shell-quoted into the line, then split as GIO splits it), and the
// process is made with clone(CLONE_VM | CLONE_VFORK), as posix_spawn makes one, so that nothing
// of this process's memory is copied. The child takes the link's claim before it runs the
// program. The started program gets the environment GIO gives it, GIO_LAUNCHED_DESKTOP_FILE_PID
// included.
namespace DirectLaunch {

struct Command {
    std::string program; // the program found on PATH
    QList<QByteArray> arguments;
};

// Whether `entry` says true for the boolean `key`. Without the error (and its translated text)
// GIO makes of a key the entry does not have, as most entries lack most of them.
bool isTrue(GDesktopAppInfo* entry, const char* key);

// What GIO would run for `entry` with the link `uri`; nothing where GIO has to launch it itself:
// a D-Bus activatable entry, one run in a terminal or in a folder of its own, an Exec line without
// %u or %U (or with a code for a local file: %f, %d, %n and theirs for lists), a file: link (GIO
// hands over a local path), an Exec line that does not parse, or a program not on PATH.
std::optional<Command> commandFor(GDesktopAppInfo* entry, const QByteArray& uri);

struct Started {
    // The process, or 0 when none runs: see `declined` and `error`.
    qint64 pid = 0;
    // The claim was gone: the child ended without running anything (it is reaped already).
    bool declined = false;
    // errno of a start that failed (the claim, when there was one, is taken).
    int error = 0;
};

// Runs `command` with `environment` (VARIABLE=value each). With `claimPath`, the child removes
// that file first and, when it cannot, ends without running the program. The process is the
// caller's child, for it to reap.
Started spawn(const Command& command, const QList<QByteArray>& environment, const char* claimPath);

// Tells the session, as GIO does for each of its launches (org.gtk.gio.DesktopAppInfo.Launched on
// GIO's connection), that `pid` was started from `entry` with `uri`; `startupId` is the startup
// notification it was given, if any. Sends and does not wait.
void announce(GDesktopAppInfo* entry, qint64 pid, const QByteArray& uri,
              const QByteArray& startupId);

} // namespace DirectLaunch
