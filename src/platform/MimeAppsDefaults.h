// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// The default applications the desktop's settings name: the [Default Applications] groups of the
// mimeapps.list files, read in the order of the XDG MIME Applications specification. For each of
// $XDG_CONFIG_HOME, $XDG_CONFIG_DIRS, $XDG_DATA_HOME/applications and
// $XDG_DATA_DIRS/applications, first "<desktop>-mimeapps.list" for each desktop
// XDG_CURRENT_DESKTOP names, then "mimeapps.list"; the first listed entry that is installed wins.
//
// GIO's default for a type falls back to a guess (the first installed handler) when nothing is
// set; this tells a setting from that guess.
namespace MimeAppsDefaults {

// The application ID ("firefox" for firefox.desktop) set as the default for `mimeType`, or
// nothing when no file sets an installed one. `alsoCounted`, when not empty, is an application
// ID that counts as installed even where GIO does not list it.
std::optional<QString> defaultFor(const QString& mimeType, const QString& alsoCounted = QString());

// The desktop-file IDs ("firefox.desktop") one mimeapps.list text lists as defaults for
// `mimeType`, in its order, as GIO reads them.
QStringList listed(const QByteArray& mimeApps, const QString& mimeType);

// Files larger than this are not read: no real mimeapps.list comes near it.
inline constexpr qint64 kMaxFileSize = 1024 * 1024;

} // namespace MimeAppsDefaults
