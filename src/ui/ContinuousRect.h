// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPainterPath>
#include <QRectF>

// Rounded rectangles with smoothed ("continuous") corners: each corner's curve starts further
// along the edges than a circular arc and meets them without a jump in curvature. When the
// rectangle is too small for that, the corners become circular; a radius of half the shorter
// side gives a capsule.
namespace ContinuousRect {

QPainterPath path(const QRectF& rect, qreal radius);
// A capsule: the short sides fully rounded.
QPainterPath capsule(const QRectF& rect);

} // namespace ContinuousRect
