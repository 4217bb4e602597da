// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QUrl>

class Workspace;

// Draws an application's icon: the icon its desktop entry names (a theme name or an absolute
// file), else the theme's generic application icon, else a drawn generic glyph, scaled into a
// square of exactly `size` logical pixels. Nothing is cached: each call draws afresh.
namespace AppIcon {

QPixmap image(const Workspace& workspace, const QUrl& location, int size, qreal devicePixelRatio);
// The same as an icon holding that one image.
QIcon icon(const Workspace& workspace, const QUrl& location, int size, qreal devicePixelRatio);

} // namespace AppIcon
