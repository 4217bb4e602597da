// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

// Where application and browser icons are looked up. A desktop session names its icon theme; a
// session without one (no XDG_CURRENT_DESKTOP, a bare window manager, the offscreen platform)
// leaves Qt with no theme at all, and every icon would be the generic glyph although the themes
// are installed. Then the first installed of Adwaita, Breeze and hicolor is used, with hicolor,
// where applications install their own icons, as the fallback, searched in every XDG data folder.
namespace IconTheme {

// Called once at start-up, after the application object exists.
void install();
// Whether `file`, a path inside a theme ("hicolor/index.theme"), is in one of the `searchPaths`.
// Looked for as a file: nothing reads the themes' indexes for it.
bool hasFile(const QStringList& searchPaths, const QString& file);

} // namespace IconTheme
