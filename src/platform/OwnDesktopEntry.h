// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Corvane's own desktop entry. An installed Corvane brings org.corvane.Corvane.desktop; a build
// run from its tree has none, and writes a user-level one for its executable before it asks to
// become the default browser, since desktops only accept an installed entry as a handler.
//
// Such a written entry carries X-Corvane-Generated=true. It never stays in front of an installed
// entry, nor once its program is gone: either would send links to a program that is not the
// one installed, or to none.
namespace OwnDesktopEntry {

// Corvane's application ID.
QString id();
// Where the user-level entry lives: $XDG_DATA_HOME/applications/org.corvane.Corvane.desktop.
QString userPath();
// Where a written entry's Exec points when the executable's own path would need quoting:
// $XDG_DATA_HOME/corvane/bin/corvane, a symbolic link to the executable.
QString linkPath();

// Whether `path` can stand unquoted in an Exec line: no character the desktop entry format
// reserves, no '%'. Such a line is read alike by GIO and by openers that split it at spaces.
bool isPlainPath(const QString& path);
// One argument of an Exec line, quoted as the desktop entry format asks: in double quotes, with
// '"', '`', '$' and '\' escaped by a backslash, and '%' doubled.
QString quoteExecArgument(const QString& argument);
// The user-level entry for `program`: "Exec=PROGRAM -- %U" (PROGRAM quoted only when it is not
// plain), a handler of http, https and web pages. Not D-Bus activatable: a tree build has no
// service file.
QByteArray text(const QString& program);

// Whether the entry at `path` is one Corvane wrote (also one an earlier build wrote, before the
// marker: not D-Bus activatable, with that build's Comment).
bool isGenerated(const QString& path);
// The installed entry: a user-level one Corvane did not write, else the first in the system
// data folders.
std::optional<QString> installedPath();

// Makes Corvane's entry ready for becoming the default browser: with an installed entry, removes
// a written one; without, writes the user-level entry for `executable` (through linkPath() when
// its path is not plain) unless the one there already runs it. Refreshes that folder's
// mimeinfo.cache after a change. Returns an error description on failure.
std::optional<QString> settle(const QString& executable);
// Removes a written user-level entry that stands in front of an installed one or whose program
// is gone; keeps everything else.
void removeStale();

} // namespace OwnDesktopEntry
