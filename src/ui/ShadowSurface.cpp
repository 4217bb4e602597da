// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/ShadowSurface.h"

#include "ui/ShadowCaster.h"

#include <QPainter>
#include <QPaintEvent>

// Paints one flat background and, on top of it, the shadows of the ShadowCaster descendants. Child
// widgets paint after their parent, so each caster then covers what lies beneath it. Casters are
// looked up at every paint, so none has to register or sign off.
ShadowSurface::ShadowSurface(const QColor& background, QWidget* parent)
    : QWidget(parent), m_background(background)
{
    // Qt no longer clears the area before a paint, so paintEvent must first fill the whole dirty
    // rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ShadowSurface::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), m_background);
    const QRectF dirty = event->rect();
    const QList<ShadowCaster*> casters = findChildren<ShadowCaster*>();
    for (const ShadowCaster* caster : casters) {
        if (!caster->isVisibleTo(this))
            continue;
        DropShadow shadow = caster->dropShadow();
        shadow.shape.translate(caster->mapTo(this, QPoint(0, 0)));
        if (!shadow.bounds().intersects(dirty))
            continue;
        shadow.paint(painter);
    }
}
