// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QRectF>
#include <QString>

class QPainter;

// The program's own monochrome symbols ("globe", "plus", "xmark.circle.fill",
// "exclamationmark.circle.fill", "square.stack.3d.up", "arrow.triangle.branch"), drawn from small
// SVG files and tinted when drawn. A symbol set at a text size fills a square of that many pixels;
// the weight thickens its strokes like a font's. Nothing is cached: each call draws afresh. Qt's
// SVG image plugin draws them, so the SVG renderer loads with the first symbol, not the program.
namespace Symbol {

// Whether `name` is one of the symbols.
bool exists(const QString& name);

// Draws `name` into `box` (a square) in `colour`.
void paint(QPainter& painter, const QRectF& box, const QString& name, QFont::Weight weight,
           const QColor& colour);

// `name` on a transparent square of `pixelSize` logical pixels, for `devicePixelRatio`.
QPixmap pixmap(const QString& name, int pixelSize, QFont::Weight weight, const QColor& colour,
               qreal devicePixelRatio);

// `name` as an icon at the usual icon sizes, for buttons, menus and the tray.
QIcon icon(const QString& name, const QColor& colour, QFont::Weight weight = QFont::DemiBold);

} // namespace Symbol
