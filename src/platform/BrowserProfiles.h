// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/FileStamp.h"
#include "platform/KnownBrowsers.h"
#include "workspace/BrowserProfile.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class DesktopEntry;

// The profiles of an installed browser, read from the browser's own profile list at the folders
// KnownBrowsers names for it, under the current $HOME and $XDG_CONFIG_HOME. A profile whose
// folder is gone is left out. An unknown browser, or a list that is missing, not a regular file,
// unreadable, too large or malformed, has no profiles.
namespace BrowserProfiles {

// "Local State" files above this size are not read.
inline constexpr qint64 maxLocalStateSize = 4 * 1024 * 1024;
// Nor "profiles.ini" files above this one.
inline constexpr qint64 maxProfilesIniSize = 256 * 1024;

// Where a browser keeps its profile list now: the first of its folders whose list is a regular
// file, and how that file was when looked at.
struct ListFile {
    QString path;
    QString folder;
    ProfileStore::Format format;
    FileStamp stamp;
};

// The list file of the browser entry `desktopId` whose Exec line is `exec` (split into words).
std::optional<ListFile> listFile(const QString& desktopId, const QStringList& exec);
// The same for the browser `entry`.
std::optional<ListFile> listFile(const DesktopEntry& entry);
// The profiles in `list`, when its path still names the file of its stamp: opened without
// waiting (a FIFO or device put in its place is never waited on) and read no further than its
// size cap. Nothing when the path names another file by now.
std::optional<QList<BrowserProfile>> read(const ListFile& list);

// The profiles of the browser entry `desktopId` whose Exec line is `exec`, read now.
QList<BrowserProfile> find(const QString& desktopId, const QStringList& exec);
// The profiles of the browser `entry`, read now.
QList<BrowserProfile> find(const DesktopEntry& entry);

// What to watch to hear of changes to the profile lists of every browser KnownBrowsers knows:
// each list that is there, else its folder when that is there.
QStringList watchedPaths();

} // namespace BrowserProfiles
