#include "ui/AccessoryButton.h"

#include "ui/Fonts.h"
#include "ui/Palette.h"
#include "ui/Symbol.h"

#include <QPainter>

using namespace Qt::StringLiterals;

namespace {

constexpr int kGap = 4;

} // namespace

AccessoryButton::AccessoryButton(const QString& title, QWidget* parent) : QAbstractButton(parent)
{
    setText(title);
    setFont(Fonts::ui(Fonts::kControlSize));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::TabFocus);
}

int AccessoryButton::symbolSize() const
{
    // The symbol at the label's cap height plus a little, as a text symbol sits in its line.
    return qRound(fontMetrics().capHeight() * 1.25);
}

QSize AccessoryButton::sizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    return {symbolSize() + kGap + metrics.horizontalAdvance(text()), metrics.height()};
}

void AccessoryButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (isDown())
        painter.setOpacity(0.5);
    const QFontMetrics metrics = fontMetrics();
    const int baseline = (height() - metrics.height()) / 2 + metrics.ascent();
    const int side = symbolSize();
    // The symbol centred on the text's capitals.
    const qreal top = baseline - metrics.capHeight() / 2.0 - side / 2.0;
    Symbol::paint(painter, QRectF(0, top, side, side), u"plus"_s, QFont::Medium, Palette::accent());
    painter.setPen(Palette::accent());
    painter.drawText(QPoint(side + kGap, baseline), text());
    if (hasFocus()) {
        painter.setOpacity(0.5);
        painter.drawLine(side + kGap, baseline + 2, width(), baseline + 2);
    }
}
