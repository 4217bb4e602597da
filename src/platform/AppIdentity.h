// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// Pure functions that read an application's identity out of the evidence a process carries:
// its cgroup path, its sandbox's metadata and its command line. They touch no file; ProcessInfo
// reads the evidence and ApplicationResolver puts the answers together.
namespace AppIdentity {

// Escapes `text` for use inside a systemd unit name as systemd does: every byte of its UTF-8 form
// outside [A-Za-z0-9:_.], and a leading ".", becomes "\xNN" (lower-case hex).
QString escapeUnitName(const QString& text);

// The exact inverse of escapeUnitName(): every "\xNN" becomes the byte NN and the bytes are read
// as UTF-8. Nothing for text escapeUnitName() never makes: a backslash that starts no escape, a
// NUL byte ("\x00"), bytes that are not UTF-8, or a character it would have escaped.
std::optional<QString> unescapeUnitName(const QString& unit);

// The transient scope a launched application's process is placed in: "app-corvane-ID-PID.scope",
// the ID escaped, so that applicationIdFromUnit() gives the ID back. Nothing when the ID is
// empty, the process identifier is not above 0, or the name would be longer than systemd allows.
std::optional<QString> launchScopeName(const QString& applicationId, qint64 pid);

// The application ID a systemd user unit was started for, as desktops and launchers name them:
// "app[-LAUNCHER]-ID[-RANDOM].scope", "app[-LAUNCHER]-ID[@RANDOM].service", and dbus-broker's
// units for the services it activates, "dbus-:1.N-ID[@N].service". Dashes inside the ID are
// escaped ("\x2d"), so plain dashes separate the parts; a launcher name has no dot. The ID's
// escapes are undone. Nothing for other units, and for names that fit no form exactly (an
// unescaped dash inside the ID, a malformed escape).
std::optional<QString> applicationIdFromUnit(const QString& unit);

// The innermost systemd unit (".scope" or ".service") of the unified hierarchy ("0::" line) of a
// /proc/PID/cgroup text, or of the "name=systemd" line on a legacy hierarchy. Nothing when there
// is none.
std::optional<QString> unitFromCgroup(const QByteArray& cgroup);

// The unit of a /proc/PID/cgroup text when the process runs in that unit's own cgroup (the unit
// unitFromCgroup() finds is the last component of its path) and the unit is one of its own, not
// one that holds a whole login session ("session-N.scope"), the user's manager ("init.scope") or
// the bus and what it starts without systemd ("dbus.service", "dbus-broker.service").
std::optional<QString> ownUnitFromCgroup(const QByteArray& cgroup);

// The application ID of the innermost unit of a /proc/PID/cgroup text, unless it is `ownId`.
std::optional<QString> applicationIdFromCgroup(const QByteArray& cgroup, const QString& ownId);

// The desktop-file ID of a snap application from its cgroup ("snap.NAME.APP-UUID.scope",
// "snap.NAME.APP.service"): "NAME_APP", as snapd names the exported desktop entry. Nothing for
// processes outside a snap and for snap hooks.
std::optional<QString> snapApplicationId(const QByteArray& cgroup);

// The Flatpak application ID from a sandbox's /.flatpak-info text ("[Application] name=").
std::optional<QString> flatpakApplicationId(const QByteArray& flatpakInfo);

// The application ID of a desktop entry file path or desktop-file ID: its path below an
// "applications" folder without ".desktop", subfolders joined with "-" ("kde4/foo.desktop" is
// "kde4-foo"), else its file name without ".desktop". Nothing when it does not end in ".desktop".
std::optional<QString> applicationIdFromDesktopFile(const QString& path);

// How far the time in a KDE startup ID may be from the moment Corvane was started with it.
inline constexpr qint64 kStartupIdSeconds = 5;

// The process that asked for a startup notification, from the startup ID it made, when that is
// one of the X11 forms that carry it, names the host `hostName` and was made for launching
// Corvane at `launchedAt` (seconds since the epoch): GTK's
// "PRGNAME-PID-HOST-PROGRAM-SEQUENCE_TIMEstamp" whose PROGRAM is "corvane", and KDE's
// "HOST;SECONDS;MICROSECONDS;PID_TIMEstamp" made within kStartupIdSeconds of `launchedAt`. An ID
// made for launching another program, which a process hands on to what it runs (a terminal to
// everything run in it, a program with no toolkit that never clears it), names that launch's
// launcher: nothing. Nothing either for other forms: libstartup-notification's
// "LAUNCHER/LAUNCHEE/PID-SEQUENCE-HOST_TIMEstamp" names the launcher too, and Wayland activation
// tokens are opaque.
std::optional<qint64> pidFromStartupId(const QString& startupId, const QString& hostName,
                                       qint64 launchedAt);

// Whether the executable is a language's interpreter (python3.11, perl, ruby, node, sh, bash,
// java, ...): the program it runs, not the interpreter, tells the application.
bool isInterpreter(const QString& executable);

// The script an interpreter's command line runs (its first argument that is no option; the jar of
// "java -jar"); empty when it runs code given inline or a module ("-c", "-e", "-m") or nothing.
QString interpreterScript(const QStringList& arguments);

// Whether a process is a launcher helper that merely passes a link on (xdg-open, gio, kde-open,
// exo-open, env, setsid, ...), judged by its resolved executable, never by the name it was
// started as alone (a busybox applet excepted). An interpreter counts as a helper when the script
// it runs, or for a shell the first word of its "-c" command, is one.
bool isLauncherHelper(const QString& executable, const QStringList& arguments);

} // namespace AppIdentity
