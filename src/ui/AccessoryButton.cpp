// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/AccessoryButton.h"

#include "ui/FocusRing.h"
#include "ui/Fonts.h"
#include "ui/Palette.h"
#include "ui/Symbol.h"

#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QtMath>

using namespace Qt::StringLiterals;

namespace {

constexpr int kGap = 4;
// Room at the sides for the focus ring, its line and its corners.
constexpr int kFocusMargin = 4;
constexpr qreal kFocusRadius = 5;

} // namespace

AccessoryButton::AccessoryButton(const QString& title, QWidget* parent) : QAbstractButton(parent)
{
    setText(title);
    setFont(Fonts::ui(Fonts::kControlSize));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::TabFocus);
    // Room for the focus ring: the section's title row lets it reach into its own padding.
    setContentsMargins(kFocusMargin, 1, kFocusMargin, 1);
}

int AccessoryButton::symbolSize() const
{
    // The symbol at the label's cap height plus a little, as a text symbol sits in its line.
    return qRound(fontMetrics().capHeight() * 1.25);
}

QSize AccessoryButton::sizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    const QMargins ring = contentsMargins();
    return {ring.left() + symbolSize() + kGap + metrics.horizontalAdvance(text()) + ring.right(),
            ring.top() + metrics.height() + ring.bottom()};
}

void AccessoryButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (isDown())
        painter.setOpacity(0.5);
    const QFontMetrics metrics = fontMetrics();
    const int baseline = (height() - metrics.height()) / 2 + metrics.ascent();
    const int side = symbolSize();
    // Symbol, then title, from the leading edge.
    const QRect content = contentsRect();
    const qreal top = baseline - metrics.capHeight() / 2.0 - side / 2.0;
    const QRect symbol = QStyle::visualRect(layoutDirection(), rect(),
                                            QRect(content.left(), qFloor(top), side, side));
    const QRect title = QStyle::visualRect(
        layoutDirection(), rect(),
        QRect(content.left() + side + kGap, 0, content.width() - side - kGap, height()));
    // The symbol centred on the text's capitals.
    Symbol::paint(painter, QRectF(symbol.left(), top, side, side), u"plus"_s, QFont::Medium,
                  Palette::accent());
    painter.setPen(Palette::accent());
    painter.drawText(QPoint(title.left(), baseline), text());
    if (hasFocus()) {
        // The keyboard's mark around symbol and title.
        FocusRing::paint(painter, rect(), kFocusRadius);
    }
}

void AccessoryButton::keyPressEvent(QKeyEvent* event)
{
    // Return acts as Space does, as on the window's other buttons.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        !(event->modifiers() & ~Qt::KeypadModifier)) {
        event->accept();
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}
