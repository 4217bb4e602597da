// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/SymbolView.h"

#include "ui/Symbol.h"

#include <QPainter>

// Shows one symbol in a widget of fixed size. That size is the symbol's own until setDisc replaces
// it with the disc's diameter, and paintEvent centres the symbol in whichever holds. An invalid
// m_disc stands for no disc.
SymbolView::SymbolView(const QString& name, int pixelSize, QFont::Weight weight,
                       const QColor& colour, QWidget* parent)
    : QWidget(parent), m_name(name), m_pixelSize(pixelSize), m_weight(weight), m_colour(colour)
{
    setFixedSize(pixelSize, pixelSize);
}

void SymbolView::setDisc(int diameter, const QColor& colour)
{
    m_disc = colour;
    setFixedSize(diameter, diameter);
    update();
}

void SymbolView::setColour(const QColor& colour)
{
    if (colour == m_colour)
        return;
    m_colour = colour;
    update();
}

void SymbolView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_disc.isValid()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_disc);
        painter.drawEllipse(rect());
    }
    // A 14 px symbol on a 30 px disc starts at (30 - 14) / 2 = 8; without a disc the offset is 0.
    const QRectF box((width() - m_pixelSize) / 2.0, (height() - m_pixelSize) / 2.0, m_pixelSize,
                     m_pixelSize);
    Symbol::paint(painter, box, m_name, m_weight, m_colour);
}
