// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/PillButtonStyle.h"

#include "ui/ContinuousRect.h"
#include "ui/Fonts.h"
#include "ui/Palette.h"

#include <QAbstractButton>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOptionButton>

using namespace Qt::StringLiterals;

namespace {

// Both paddings count twice in the button's size: a label 60 px wide in a font 15 px high gives 84
// by 27 px.
constexpr int kHorizontalPadding = 12;
constexpr int kVerticalPadding = 6;

} // namespace

PillButtonStyle::PillButtonStyle() : QProxyStyle(QStyleFactory::create(u"Fusion"_s)) {}

void PillButtonStyle::apply(QAbstractButton* button)
{
    // A widget does not take ownership of a style set on it. As the button's child the style goes
    // away with the button.
    auto* style = new PillButtonStyle;
    style->setParent(button);
    button->setStyle(style);
}

void PillButtonStyle::polish(QWidget* widget)
{
    // The base style goes first, so nothing it sets on the widget can undo the font and fixed size
    // given below.
    QProxyStyle::polish(widget);
    widget->setFont(Fonts::ui(12, QFont::DemiBold));
    widget->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize PillButtonStyle::sizeFromContents(ContentsType type, const QStyleOption* option,
                                        const QSize& size, const QWidget* widget) const
{
    if (type != CT_PushButton)
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    const QFontMetrics metrics = widget ? widget->fontMetrics() : option->fontMetrics;
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
    const QString text = button ? button->text : QString();
    // The incoming size is ignored. The & of a mnemonic adds no width, in keeping with the flag
    // drawControl() draws the text with.
    return {metrics.size(Qt::TextShowMnemonic, text).width() + 2 * kHorizontalPadding,
            metrics.height() + 2 * kVerticalPadding};
}

void PillButtonStyle::drawControl(ControlElement element, const QStyleOption* option,
                                  QPainter* painter, const QWidget* widget) const
{
    // CE_PushButton stands for the whole button: by not passing it on, the base style's bevel,
    // label and focus frame stay out of the picture.
    if (element != CE_PushButton) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
    const bool pressed = option->state & State_Sunken;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillPath(ContinuousRect::capsule(option->rect),
                      Palette::withOpacity(Palette::accent(), fillOpacity(pressed)));
    if (option->state & State_HasFocus) {
        // The keyboard's mark: a white ring just inside the capsule's edge.
        painter->setPen(QPen(Palette::withOpacity(Palette::onAccent(), 0.85), 1.5));
        // The 1.5 px pen is centred on an outline inset by 2 px, so the ring covers 1.25 to 2.75
        // px from the edge.
        painter->drawPath(ContinuousRect::capsule(QRectF(option->rect).adjusted(2, 2, -2, -2)));
    }
    painter->setPen(Palette::onAccent());
    if (widget)
        painter->setFont(widget->font());
    if (button)
        painter->drawText(option->rect, Qt::AlignCenter | Qt::TextShowMnemonic, button->text);
    painter->restore();
}
