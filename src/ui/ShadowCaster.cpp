#include "ui/ShadowCaster.h"

#include "ui/ShadowSurface.h"

#include <QEvent>

ShadowCaster::ShadowCaster(QWidget* parent) : QWidget(parent) {}

bool ShadowCaster::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        updateSurface();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

bool ShadowCaster::eventFilter(QObject* watched, QEvent* event)
{
    // An ancestor that moves takes the widget along without telling it.
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        updateSurface();
        break;
    default:
        break;
    }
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
