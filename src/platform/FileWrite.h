// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Writes the files Corvane keeps in the desktop's folders (its desktop entries, the desktops'
// browser settings). A file is replaced whole or not at all, and a write that failed anywhere on
// the way, a full disk included, is reported, naming the place.
namespace FileWrite {

// Creates `folder` with the folders above it that are missing. Returns an error description
// naming the folder when it could not.
std::optional<QString> makeFolder(const QString& folder);
// Puts `contents` at `path` (making its folder): written beside it, synced, then renamed over it.
// Returns an error description naming `path` when any step failed; the file is then as it was.
std::optional<QString> replace(const QString& path, const QByteArray& contents);

} // namespace FileWrite
