// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/MenuIconStyle.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleFactory>
#include <QStyleOptionMenuItem>

using namespace Qt::StringLiterals;

namespace {

// The check mark's box, centred in its column.
constexpr qreal kCheckSide = 10;

// A row of a menu that has checkable rows: it gets the check mark's column.
const QStyleOptionMenuItem* checkColumnRow(const QStyleOption* option)
{
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (!item || !item->menuHasCheckableItems ||
        item->menuItemType == QStyleOptionMenuItem::Separator)
        return nullptr;
    return item;
}

// A check mark in the row's check column, in the colour of the row's text.
void drawCheckMark(const QStyleOptionMenuItem& item, QPainter* painter)
{
    const QRect column = QStyle::visualRect(
        item.direction, item.rect,
        QRect(item.rect.left(), item.rect.top(), MenuIconStyle::kCheckColumn, item.rect.height()));
    QRectF box(0, 0, kCheckSide, kCheckSide);
    box.moveCenter(QRectF(column).center());
    QPainterPath tick;
    tick.moveTo(box.left(), box.top() + box.height() * 0.55);
    tick.lineTo(box.left() + box.width() * 0.38, box.bottom() - box.height() * 0.1);
    tick.lineTo(box.right(), box.top() + box.height() * 0.1);

    const bool enabled = item.state & QStyle::State_Enabled;
    const bool selected = item.state & QStyle::State_Selected && enabled;
    const QPalette::ColorGroup group = enabled ? QPalette::Normal : QPalette::Disabled;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(
        QPen(item.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text), 1.75,
             Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(tick);
    painter->restore();
}

} // namespace

MenuIconStyle::MenuIconStyle(int iconSize)
    : QProxyStyle(QStyleFactory::create(u"Fusion"_s)), m_iconSize(iconSize)
{}

int MenuIconStyle::pixelMetric(PixelMetric metric, const QStyleOption* option,
                               const QWidget* widget) const
{
    if (metric == PM_SmallIconSize)
        return m_iconSize;
    return QProxyStyle::pixelMetric(metric, option, widget);
}

QSize MenuIconStyle::sizeFromContents(ContentsType type, const QStyleOption* option,
                                      const QSize& size, const QWidget* widget) const
{
    QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
    if (type == CT_MenuItem && checkColumnRow(option))
        result.rwidth() += kCheckColumn;
    return result;
}

void MenuIconStyle::drawControl(ControlElement element, const QStyleOption* option,
                                QPainter* painter, const QWidget* widget) const
{
    const QStyleOptionMenuItem* item = element == CE_MenuItem ? checkColumnRow(option) : nullptr;
    if (!item) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    const bool selected = item->state & State_Selected && item->state & State_Enabled;
    // The whole row's highlight first: Fusion's row with nothing on it.
    QStyleOptionMenuItem ground = *item;
    ground.text.clear();
    ground.icon = QIcon();
    ground.checkType = QStyleOptionMenuItem::NotCheckable;
    ground.menuItemType = QStyleOptionMenuItem::Normal;
    QProxyStyle::drawControl(element, &ground, painter, widget);

    if (item->checked)
        drawCheckMark(*item, painter);

    // Then Fusion's icon and text beside the column, as on a row that checks nothing, in the
    // colours of the highlight it already has.
    QStyleOptionMenuItem body = *item;
    body.rect = visualRect(item->direction, item->rect, item->rect.adjusted(kCheckColumn, 0, 0, 0));
    body.checkType = QStyleOptionMenuItem::NotCheckable;
    body.checked = false;
    if (selected) {
        body.state &= ~State_Selected;
        body.palette.setColor(QPalette::Text, item->palette.color(QPalette::HighlightedText));
    }
    QProxyStyle::drawControl(element, &body, painter, widget);
}
