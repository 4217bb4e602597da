#pragma once

#include "workspace/BrowserProfile.h"

#include <QByteArray>
#include <QList>
#include <QString>

// Readers of the two profile lists browsers keep: Chromium's "Local State" and Firefox's
// "profiles.ini". They touch no file; anything malformed gives fewer profiles, or none.
namespace ProfileLists {

// At most this many profiles are taken from one list.
inline constexpr qsizetype maxProfiles = 100;

// The profiles of a Chromium-family "Local State" JSON text in `folder`: "profile.info_cache"
// maps each profile directory to its details ("name"). Listed in "profile.profiles_order", then
// the others by directory name. A directory name that is not one plain file name is skipped.
QList<BrowserProfile> fromLocalState(const QByteArray& json, const QString& folder);

// The profiles of a Firefox-family "profiles.ini" text in `folder`, in the file's order: each
// [ProfileN] group with a Path= (relative to `folder` when IsRelative=1, or when not absolute).
// A profile is named by its Name=; one without a usable name by its Path= value, and then
// launched by its folder.
QList<BrowserProfile> fromProfilesIni(const QByteArray& text, const QString& folder);

} // namespace ProfileLists
