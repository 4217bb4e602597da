// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/FieldFrame.h"

#include "ui/Palette.h"

#include <QEvent>
#include <QPainter>
#include <QVBoxLayout>

// Puts a field in a padded frame and draws the frame's border according to the field's focus.
// dropShadow() works out the shape afresh from hasFocus() on each call, paintEvent() draws it, and
// the event filter asks for a repaint when the focus comes or goes, so no focus state is stored.
// The field must not be null.
FieldFrame::FieldFrame(QWidget* field, QWidget* parent) : ShadowCaster(parent), m_field(field)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 8, 10, 8);
    layout->addWidget(field);
    field->installEventFilter(this);
}

DropShadow FieldFrame::dropShadow() const
{
    const bool focused = m_field->hasFocus();
    DropShadow shape;
    shape.shape = rect();
    shape.radius = 8;
    // No shadow is cast: the shape is used for its fill and outline only.
    shape.colour = Qt::transparent;
    shape.outline = focused ? Palette::withOpacity(Palette::accent(), 0.7) : Palette::hairline();
    shape.outlineWidth = focused ? 2 : 1;
    return shape;
}

bool FieldFrame::eventFilter(QObject* watched, QEvent* event)
{
    // The border shows whether the field has the keyboard: its outer half lies on the surface.
    if (watched == m_field &&
        (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        update();
        // update() covers this widget's own rectangle only. The strip of 2 px around it belongs to
        // the parent, which must repaint too, or part of the wide border would stay behind when
        // the focus leaves.
        if (QWidget* surface = parentWidget())
            surface->update(geometry().adjusted(-2, -2, 2, 2));
    }
    return ShadowCaster::eventFilter(watched, event);
}

void FieldFrame::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    dropShadow().paintShape(painter, Palette::canvas());
}
