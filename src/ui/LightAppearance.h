// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPalette>

class QApplication;
class QWidget;

// The settings window always looks light: the Fusion style with a fixed light palette, whatever
// the desktop's theme.
namespace LightAppearance {

// The fixed light palette; every role is set, so a desktop theme change alters none of them.
QPalette palette();

// Makes the Fusion style (with the window's focus ring, FocusRing) and the light palette the whole
// application's, including menus and dialogs, gives menus the window's type size and finds an icon
// theme (IconTheme); called once at start-up, before any window is made.
void install(QApplication& application);

// Gives one widget tree (a window's content, a menu, a dialog) the light palette.
void apply(QWidget* widget);

} // namespace LightAppearance
