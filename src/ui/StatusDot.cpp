// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/StatusDot.h"

#include <QPainter>

// Draws a circle that fills a fixed square, repainting only when setColour brings a different
// colour.
StatusDot::StatusDot(int diameter, QWidget* parent) : QWidget(parent)
{
    setFixedSize(diameter, diameter);
}

void StatusDot::setColour(const QColor& colour)
{
    if (colour == m_colour)
        return;
    m_colour = colour;
    update();
}

void StatusDot::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // With the painter's default pen the circle would get an outline in another colour.
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_colour);
    painter.drawEllipse(QRectF(rect()));
}
