// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/ContinuousRect.h"

#include <algorithm>

namespace ContinuousRect {

namespace {

// How far along each edge a corner's curve reaches, and where its control points lie, as
// multiples of the radius. The curve passes the corner's diagonal where a circular arc would.
constexpr qreal kExtent = 1.528;
constexpr qreal kControl = 0.2717;

} // namespace

QPainterPath path(const QRectF& rect, qreal radius)
{
    QPainterPath result;
    const qreal shorter = std::min(rect.width(), rect.height());
    if (radius <= 0 || shorter <= 0) {
        result.addRect(rect);
        return result;
    }
    const qreal extent = radius * kExtent;
    if (extent > shorter / 2) {
        const qreal r = std::min(radius, shorter / 2);
        result.addRoundedRect(rect, r, r);
        return result;
    }
    const qreal c = radius * kControl;
    const qreal l = rect.left();
    const qreal t = rect.top();
    const qreal r = rect.right();
    const qreal b = rect.bottom();

    result.moveTo(l + extent, t);
    result.lineTo(r - extent, t);
    result.cubicTo(r - c, t, r, t + c, r, t + extent);
    result.lineTo(r, b - extent);
    result.cubicTo(r, b - c, r - c, b, r - extent, b);
    result.lineTo(l + extent, b);
    result.cubicTo(l + c, b, l, b - c, l, b - extent);
    result.lineTo(l, t + extent);
    result.cubicTo(l, t + c, l + c, t, l + extent, t);
    result.closeSubpath();
    return result;
}

QPainterPath capsule(const QRectF& rect)
{
    const qreal r = std::min(rect.width(), rect.height()) / 2;
    QPainterPath result;
    result.addRoundedRect(rect, r, r);
    return result;
}

} // namespace ContinuousRect
