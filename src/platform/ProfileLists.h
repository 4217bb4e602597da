// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "workspace/BrowserProfile.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

// Readers of the two profile lists browsers keep: Chromium's "Local State" and Firefox's
// "profiles.ini". They touch no file; anything malformed gives fewer profiles, or none.
namespace ProfileLists {

// At most this many profiles are taken from one list: the first ones `keep` accepts.
inline constexpr qsizetype maxProfiles = 100;

// Whether a profile read is one to keep (its folder is there); without one, every profile is.
using Keep = std::function<bool(const BrowserProfile& profile)>;

// The profiles of a Chromium-family "Local State" JSON text in `folder`: "profile.info_cache"
// maps each profile directory to its details ("name"). Listed in "profile.profiles_order", then
// the others by directory name. A directory name that is not one plain file name is skipped.
QList<BrowserProfile> fromLocalState(const QByteArray& json, const QString& folder,
                                     const Keep& keep = {});

// The profiles of a Firefox-family "profiles.ini" text in `folder`, in the file's order: each
// [ProfileN] group with a Path= (relative to `folder` when IsRelative=1, or when not absolute).
// A profile is named by its Name=; one without a usable name by its Path= value, and then
// launched by its folder.
QList<BrowserProfile> fromProfilesIni(const QByteArray& text, const QString& folder,
                                      const Keep& keep = {});

} // namespace ProfileLists
