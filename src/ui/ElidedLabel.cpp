// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/ElidedLabel.h"

#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace {

// Read as a text, named by all of it, however little of it shows.
QAccessibleInterface* accessibleText(const QString& className, QObject* object)
{
    // Answers for this class alone; null for any other object lets Qt go on to its other
    // factories.
    if (className == QLatin1StringView(ElidedLabel::staticMetaObject.className()) &&
        object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::StaticText);
    return nullptr;
}

} // namespace

ElidedLabel::ElidedLabel(const QFont& font, const QColor& colour, QWidget* parent,
                         Qt::TextElideMode mode)
    : QWidget(parent), m_colour(colour), m_mode(mode)
{
    // The static local runs this once per process, with the first label; otherwise each label
    // would add the factory again.
    [[maybe_unused]] static const bool installed = [] {
        QAccessible::installFactory(accessibleText);
        return true;
    }();
    setFont(font);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ElidedLabel::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(text);
    // The size hint depends on the text, so the layout has to ask for it again.
    updateGeometry();
    updateToolTip();
    update();
}

void ElidedLabel::setColour(const QColor& colour)
{
    if (colour == m_colour)
        return;
    m_colour = colour;
    update();
}

QString ElidedLabel::displayedText() const
{
    return fontMetrics().elidedText(m_text, m_mode, width());
}

QString ElidedLabel::elidedKeepingEnd(const QFontMetrics& metrics, const QString& text, int width,
                                      qsizetype keep)
{
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    // Keeps the split below within the text, even for a negative `keep` or one longer than the
    // text.
    keep = std::clamp<qsizetype>(keep, 0, text.size());
    const QString end = text.right(keep);
    // The end is paid for first: with a width of 100 and an end of 45, the first part is shortened
    // to 55.
    const QString start = metrics.elidedText(text.left(text.size() - keep), Qt::ElideRight,
                                             width - metrics.horizontalAdvance(end));
    // With nothing left of the first part, the end alone would not say what it belongs to, so the
    // whole text is shortened as one and may lose the end too.
    if (keep == 0 || start.isEmpty())
        return metrics.elidedText(text, Qt::ElideRight, width);
    return start + end;
}

QSize ElidedLabel::sizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    return {metrics.horizontalAdvance(m_text), metrics.height()};
}

QSize ElidedLabel::minimumSizeHint() const
{
    // A least width of zero lets a layout squeeze the label below its hint; displayedText() then
    // shortens the text to whatever width it gets.
    return {0, fontMetrics().height()};
}

void ElidedLabel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A new width can start or end the shortening, and with it the need for a tooltip.
    updateToolTip();
}

void ElidedLabel::updateToolTip()
{
    // The empty string removes a tooltip left from a narrower width.
    setToolTip(displayedText() == m_text ? QString() : m_text);
}

void ElidedLabel::paintEvent(QPaintEvent*)
{
    // At the window's leading edge, in the text's own direction: an English name in a
    // right-to-left window keeps its full stop and its ellipsis at its end.
    QPainter painter(this);
    painter.setPen(m_colour);
    const QString text = displayedText();
    painter.setLayoutDirection(text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    const Qt::Alignment leading =
        layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft;
    painter.drawText(rect(), int(leading | Qt::AlignVCenter), text);
}
