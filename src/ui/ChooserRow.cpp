// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/ChooserRow.h"

#include "ui/ElidedLabel.h"
#include "ui/Palette.h"

#include <QEnterEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>

using namespace Qt::StringLiterals;

ChooserRow::ChooserRow(const QIcon& icon, const QString& name, const QString& key,
                       int maximumTextWidth, qsizetype keep, QWidget* parent)
    : QAbstractButton(parent), m_key(key)
{
    setIcon(icon);
    setIconSize(QSize(kIconSize, kIconSize));
    setText(name);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    // Shortened once, with the font the row has at this point: sizeHint() and paintEvent() both
    // reuse m_shown instead of measuring the name again.
    m_shown = ElidedLabel::elidedKeepingEnd(fontMetrics(), name, maximumTextWidth, keep);
    if (m_shown != name)
        setToolTip(name);
    // Screen readers hear the browser's name, and its key apart from it.
    setAccessibleName(name);
    if (!key.isEmpty())
        setAccessibleDescription(tr("Key %1").arg(key));
}

int ChooserRow::keyColumnWidth() const
{
    // As wide as the widest digit, whichever row holds which.
    int width = 0;
    for (char16_t digit = u'0'; digit <= u'9'; ++digit)
        width = std::max(width, fontMetrics().horizontalAdvance(QChar(digit)));
    return width;
}

QRect ChooserRow::keyArea() const
{
    // The rectangle is laid out as for left to right and then mirrored if need be: with digits 7
    // px wide in a row of 200, the key starts at 8, or at 185 right to left.
    return QStyle::visualRect(layoutDirection(), rect(),
                              QRect(kPadding, 0, keyColumnWidth(), height()));
}

QRect ChooserRow::iconArea() const
{
    // With digits 7 px wide the icon starts at 8 + 7 + 8 = 23, whether or not this row has a key.
    const int left = kPadding + keyColumnWidth() + kPadding;
    return QStyle::visualRect(layoutDirection(), rect(),
                              QRect(left, (height() - kIconSize) / 2, kIconSize, kIconSize));
}

QRect ChooserRow::textArea() const
{
    // Continuing that example, the name starts at 23 + 20 + 8 = 51, and a row of 300 leaves it 300
    // - 51 - 8 = 241.
    const int left = kPadding + keyColumnWidth() + kPadding + kIconSize + kPadding;
    return QStyle::visualRect(layoutDirection(), rect(),
                              QRect(left, 0, width() - left - kPadding, height()));
}

QSize ChooserRow::sizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    // The same sum as in textArea(), plus the trailing padding, so at this width the text area is
    // exactly as wide as m_shown. Change the two together.
    const int width = kPadding + keyColumnWidth() + kPadding + kIconSize + kPadding +
                      metrics.horizontalAdvance(m_shown) + kPadding;
    // Six pixels above and below the taller of icon and text: a font 17 px high gives 20 + 12 =
    // 32.
    return {width, std::max(kIconSize, metrics.height()) + 2 * 6};
}

void ChooserRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Drawn one pixel in, because the 1.5-px ring reaches 0.75 px to either side of its path and
    // would be cut off at the widget's edge.
    const QRectF area = QRectF(rect()).adjusted(1, 1, -1, -1);
    if (hasFocus() || isDown()) {
        painter.setPen(QPen(Palette::accent(), 1.5));
        painter.setBrush(Palette::withOpacity(Palette::accent(), 0.16));
        painter.drawRoundedRect(area, 6, 6);
    } else if (m_hovered) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette::withOpacity(Palette::accent(), 0.10));
        painter.drawRoundedRect(area, 6, 6);
    }

    painter.setPen(Palette::muted());
    painter.drawText(keyArea(), Qt::AlignCenter, m_key);
    icon().paint(&painter, iconArea());
    painter.setPen(Palette::ink());
    // The painter mirrors the leading alignment itself, right to left.
    painter.drawText(textArea(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_shown);
}

void ChooserRow::keyPressEvent(QKeyEvent* event)
{
    // Up and Down move along the rows, as the chooser says; a button would move through every
    // button of the window, and round.
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
        // An ignored key event travels on to the parent widget, which can then move the focus.
        event->ignore();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void ChooserRow::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ChooserRow::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}
