// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/DropShadow.h"

#include "ui/ContinuousRect.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

QRectF DropShadow::bounds() const
{
    // One pixel more than the blur leaves room for smoothed edges. A 100 by 50 shape at the origin
    // with blur 2 and offset (0, 1) covers -3 to 103 across and -2 to 54 down.
    const qreal spread = blur + 1;
    QRectF area = shape.translated(offset).adjusted(-spread, -spread, spread, spread);
    if (outline.isValid())
        area |= shape.adjusted(-outlineWidth, -outlineWidth, outlineWidth, outlineWidth);
    return area;
}

void DropShadow::paint(QPainter& painter) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    if (colour.alpha() > 0) {
        // A blur approximated by stacked layers, grown from -blur to +blur around the shape, each
        // carrying an equal part of the opacity: the shadow fades linearly across the edge.
        const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        // About one layer for each device pixel of the fading band: blur 2 gives 4 layers at ratio
        // 1 and 8 at ratio 2. Without blur a single layer has a hard edge.
        const int layers =
            blur > 0 ? std::max(4, static_cast<int>(std::ceil(2 * blur * ratio))) : 1;
        const QRectF base = shape.translated(offset);
        QColor layer = colour;
        // Layers overlap; pick the per-layer opacity whose composite equals the given opacity.
        layer.setAlphaF(static_cast<float>(1.0 - std::pow(1.0 - colour.alphaF(), 1.0 / layers)));
        painter.setBrush(layer);
        for (int i = 0; i < layers; ++i) {
            // Blur 2 with 4 layers grows the shape by 1.5, 0.5, -0.5 and -1.5. The negative steps
            // can use up a small shape, hence the size check below.
            const qreal grow = layers == 1 ? 0 : blur * (1.0 - 2.0 * (i + 0.5) / layers);
            const QRectF r = base.adjusted(-grow, -grow, grow, grow);
            if (r.width() > 0 && r.height() > 0)
                painter.drawPath(ContinuousRect::path(r, std::max<qreal>(0, radius + grow)));
        }
    }
    if (outline.isValid() && outline.alpha() > 0) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(outline, outlineWidth));
        // The pen straddles the edge and so paints both halves; the inner one disappears under the
        // opaque fill of paintShape().
        painter.drawPath(ContinuousRect::path(shape, radius));
    }
    painter.restore();
}

void DropShadow::paintShape(QPainter& painter, const QColor& fill) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(ContinuousRect::path(shape, radius), fill);
    if (outline.isValid()) {
        // A pen of half the width, centred a quarter inside the edge, covers just the inner half:
        // for width 1, from 0 to 0.5 px inwards. The radius shrinks by the same quarter to stay
        // parallel.
        const qreal half = outlineWidth / 2;
        const qreal quarter = outlineWidth / 4;
        painter.setPen(QPen(outline, half));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(ContinuousRect::path(shape.adjusted(quarter, quarter, -quarter, -quarter),
                                              std::max<qreal>(0, radius - quarter)));
    }
    painter.restore();
}
