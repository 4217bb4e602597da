/*
 * Draws a separator line in the hairline colour that stretches with its container's width, stays
 * one pixel high and leaves its inset on the layout direction's leading side.
 */
#include "ui/Divider.h"

#include "ui/Palette.h"

#include <QPainter>

Divider::Divider(int inset, QWidget* parent) : QWidget(parent), m_inset(inset)
{
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void Divider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect line = rect().adjusted(layoutDirection() == Qt::LeftToRight ? m_inset : 0, 0,
                                       layoutDirection() == Qt::LeftToRight ? 0 : -m_inset, 0);
    painter.fillRect(line, Palette::hairline());
}
