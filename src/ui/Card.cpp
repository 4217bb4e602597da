// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Card.h"

#include "ui/Palette.h"

#include <QPainter>
#include <QVBoxLayout>

Card::Card(QWidget* content, QWidget* parent) : ShadowCaster(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setContent(content);
}

// Passing null leaves the card empty. A replaced view stays the card's child, so it can be put
// back later and otherwise goes when the card does. The constructor makes the layout before
// calling this, since layout() must exist here.
void Card::setContent(QWidget* content)
{
    if (content == m_content)
        return;
    if (m_content) {
        layout()->removeWidget(m_content);
        m_content->hide();
    }
    m_content = content;
    if (m_content) {
        layout()->addWidget(m_content);
        m_content->show();
    }
}

// Built afresh from the current rectangle on each call, so a resized card has no stored geometry
// to bring up to date.
DropShadow Card::dropShadow() const
{
    DropShadow shadow;
    shadow.shape = rect();
    shadow.radius = kRadius;
    shadow.colour = Palette::cardShadow();
    shadow.blur = 2;
    shadow.offset = QPointF(0, 1);
    shadow.outline = Palette::hairline();
    return shadow;
}

void Card::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    dropShadow().paintShape(painter, Palette::card());
}
