// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/FocusRing.h"

#include "ui/Palette.h"

#include <QPainter>
#include <QStyleOption>

namespace FocusRing {

namespace {

// The corners of a push button's ring, and of a check box's.
constexpr qreal kButtonRadius = 4;
constexpr qreal kBoxRadius = 3;

} // namespace

// Draws with the painter's state saved and restored, so a caller can go on painting with its own
// pen, brush and opacity.
void paint(QPainter& painter, const QRectF& bounds, qreal radius)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // An opacity set by the caller would fade the ring.
    painter.setOpacity(1);
    painter.setPen(QPen(Palette::accent(), kLineWidth));
    painter.setBrush(Qt::NoBrush);
    // A pen is centred on its path, so half its width, 0.75 px, is taken off each side to keep the
    // line inside the bounds.
    const qreal inset = kLineWidth / 2;
    painter.drawRoundedRect(bounds.adjusted(inset, inset, -inset, -inset), radius, radius);
    painter.restore();
}

// The proxy style takes ownership of the base style.
Style::Style(QStyle* base) : QProxyStyle(base) {}

void Style::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                          const QWidget* widget) const
{
    // The base style draws first, so the ring lies on top of the control.
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    // State_HasFocus is also set after a mouse click; the second flag limits the ring to focus
    // moved by the keyboard.
    const bool keyboardFocus =
        (option->state & State_HasFocus) && (option->state & State_KeyboardFocusChange);
    if (!keyboardFocus)
        return;
    if (element == PE_PanelButtonCommand)
        paint(*painter, option->rect, kButtonRadius);
    else if (element == PE_IndicatorCheckBox)
        paint(*painter, option->rect, kBoxRadius);
}

} // namespace FocusRing
