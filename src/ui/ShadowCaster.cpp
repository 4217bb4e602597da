// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/ShadowCaster.h"

#include "ui/ShadowSurface.h"

#include <QEvent>

ShadowCaster::ShadowCaster(QWidget* parent) : QWidget(parent) {}

namespace {

// What moves a widget's shadow: the widget, or an ancestor that takes it along without telling
// it, moved, resized, shown or hidden.
bool movesTheShadow(const QEvent* event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        return true;
    default:
        return false;
    }
}

} // namespace

bool ShadowCaster::event(QEvent* event)
{
    if (movesTheShadow(event))
        updateSurface();
    return QWidget::event(event);
}

bool ShadowCaster::eventFilter(QObject* watched, QEvent* event)
{
    if (movesTheShadow(event))
        updateSurface();
    return QWidget::eventFilter(watched, event);
}

void ShadowCaster::updateSurface()
{
    ShadowSurface* surface = nullptr;
    for (QWidget* w = parentWidget(); w && !surface; w = w->parentWidget()) {
        surface = qobject_cast<ShadowSurface*>(w);
        if (!surface)
            w->installEventFilter(this); // installed once, however often asked
    }
    if (!surface)
        return;
    // Both where the shadow was and where it is now.
    const QRect now =
        dropShadow().bounds().translated(mapTo(surface, QPoint(0, 0))).toAlignedRect();
    surface->update(m_painted | now);
    m_painted = now;
}
