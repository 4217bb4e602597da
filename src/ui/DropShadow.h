// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QPointF>
#include <QRectF>

class QPainter;

// What a rounded shape lays on the surface behind it: a soft drop shadow and, optionally, the
// outer half of its border (the half that lies outside the shape, where the shape's own widget
// cannot paint).
struct DropShadow {
    QRectF shape;     // the shape's rectangle, in the coordinates it is painted in
    qreal radius = 0; // its continuous corner radius
    QColor colour;    // shadow colour; transparent for none
    qreal blur = 0;   // blur radius: the shadow fades out over this distance either side
    QPointF offset;   // shadow offset
    QColor outline;   // border colour; invalid for none
    qreal outlineWidth = 1;

    // The area the shadow and the border cover.
    QRectF bounds() const;
    // What the surface paints: the shadow and the outer half of the border.
    void paint(QPainter& painter) const;
    // What the shape's own widget paints over it: an opaque `fill` and the inner half of the
    // border, so that the border ends up centred on the outline.
    void paintShape(QPainter& painter, const QColor& fill) const;
};
