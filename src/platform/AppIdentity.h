#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// Pure functions that read an application's identity out of the evidence a process carries:
// its cgroup path, its sandbox's metadata and its command line. They touch no file; ProcessInfo
// reads the evidence and ApplicationResolver puts the answers together.
namespace AppIdentity {

// Undoes systemd's unit-name escaping: every "\xNN" becomes the byte NN (the bytes are read as
// UTF-8). A malformed escape is kept as written.
QString unescapeUnitName(const QString& unit);

// Escapes `text` for use inside a systemd unit name as systemd does: every byte of its UTF-8 form
// outside [A-Za-z0-9:_.], and a leading ".", becomes "\xNN" (lower-case hex).
QString escapeUnitName(const QString& text);

// The transient scope a launched application's process is placed in: "app-corvane-ID-PID.scope",
// the ID escaped, so that applicationIDFromUnit() gives the ID back. Nothing when the ID is
// empty, the process identifier is not above 0, or the name would be longer than systemd allows.
std::optional<QString> launchScopeName(const QString& applicationID, qint64 pid);

// The application ID a systemd user unit was started for, as desktops and launchers name them:
// "app[-LAUNCHER]-ID[-RANDOM].scope" and "app[-LAUNCHER]-ID[@RANDOM].service". Dashes inside the
// ID are escaped ("\x2d"), so plain dashes separate the parts; a launcher name has no dot. The
// ID's escapes are undone. Nothing for other units.
std::optional<QString> applicationIDFromUnit(const QString& unit);

// The innermost systemd unit (".scope" or ".service") of the unified hierarchy ("0::" line) of a
// /proc/PID/cgroup text, or of the "name=systemd" line on a legacy hierarchy. Nothing when there
// is none.
std::optional<QString> unitFromCgroup(const QByteArray& cgroup);

// The application ID of the innermost unit of a /proc/PID/cgroup text, unless it is `ownID`.
std::optional<QString> applicationIDFromCgroup(const QByteArray& cgroup, const QString& ownID);

// The desktop-file ID of a snap application from its cgroup ("snap.NAME.APP-UUID.scope",
// "snap.NAME.APP.service"): "NAME_APP", as snapd names the exported desktop entry. Nothing for
// processes outside a snap and for snap hooks.
std::optional<QString> snapApplicationID(const QByteArray& cgroup);

// The Flatpak application ID from a sandbox's /.flatpak-info text ("[Application] name=").
std::optional<QString> flatpakApplicationID(const QByteArray& flatpakInfo);

// The application ID of a desktop entry file path or desktop-file ID: the file name without
// ".desktop". Nothing when the name does not end in ".desktop".
std::optional<QString> applicationIDFromDesktopFile(const QString& path);

// Whether a process is a launcher helper that merely passes a link on (xdg-open, gio, kde-open,
// exo-open, env, setsid, ...), judged by its executable and its command line. A shell counts as
// a helper when the script it runs, or the first word of its "-c" command, is one.
bool isLauncherHelper(const QString& executable, const QStringList& arguments);

} // namespace AppIdentity
