#pragma once

#include "workspace/BrowserProfile.h"

#include <QList>
#include <QString>
#include <QStringList>

class DesktopEntry;

// The profiles of an installed browser, read from the browser's own profile list at the folders
// KnownBrowsers names for it, under the current $HOME and $XDG_CONFIG_HOME. A profile whose
// folder is gone is left out. An unknown browser, or a list that is missing, unreadable, too
// large or malformed, has no profiles.
namespace BrowserProfiles {

// "Local State" files above this size are not read.
inline constexpr qint64 maxLocalStateSize = 4 * 1024 * 1024;
// Nor "profiles.ini" files above this one.
inline constexpr qint64 maxProfilesIniSize = 256 * 1024;

// The profiles of the browser entry `desktopID` whose Exec line is `exec` (split into words).
QList<BrowserProfile> find(const QString& desktopID, const QStringList& exec);
// The profiles of the browser `entry`.
QList<BrowserProfile> find(const DesktopEntry& entry);

} // namespace BrowserProfiles
