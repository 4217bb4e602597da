// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/TextLabel.h"

#include <QPainter>
#include <QStyle>
#include <QTextLayout>

#include <algorithm>

namespace {

constexpr int kUnbounded = QWIDGETSIZE_MAX;
// How finely the room for balanced lines is narrowed.
constexpr int kStep = 2;
// The last line of wrapped text is at least this share (its inverse) of the widest.
constexpr int kLastLineShare = 3;

} // namespace

TextLabel::TextLabel(const QString& text, const QFont& font, const QColor& colour, QWidget* parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setFont(font);
    setColour(colour);
    setText(text);
}

void TextLabel::setColour(const QColor& colour)
{
    QPalette p = palette();
    p.setColor(QPalette::WindowText, colour);
    p.setColor(QPalette::Text, colour);
    setPalette(p);
}

QColor TextLabel::colour() const
{
    return palette().color(QPalette::WindowText);
}

int TextLabel::balancedWidth(int width) const
{
    if (!wordWrap() || width <= 0)
        return width;
    // Worked out once for each width, text and font it is drawn with.
    if (m_balanced && m_balanced->width == width && m_balanced->text == text() &&
        m_balanced->font == font())
        return m_balanced->result;
    const int result = narrowedWidth(width);
    m_balanced = Balanced{width, text(), font(), result};
    return result;
}

int TextLabel::narrowedWidth(int width) const
{
    const QFontMetrics metrics = fontMetrics();
    const int flags = Qt::TextWordWrap | int(alignment() & Qt::AlignHorizontal_Mask);
    const auto bounds = [&](int w) {
        return metrics.boundingRect(QRect(0, 0, w, kUnbounded), flags, text()).size();
    };
    const QSize full = bounds(width);
    if (full.height() <= bounds(kUnbounded).height())
        return width; // one line, or only the breaks the text has itself
    // The widest room, up to all there is, whose lines are as many and whose last line is at
    // least a third as wide as the widest: lines use the width, and no word is left alone.
    const QString last = lastLine(width);
    if (kLastLineShare * metrics.horizontalAdvance(last) >= full.width())
        return width;
    for (int w = width - kStep; w > 0; w -= kStep) {
        const QSize size = bounds(w);
        if (size.height() > full.height())
            break;
        if (kLastLineShare * metrics.horizontalAdvance(lastLine(w)) >= size.width())
            return std::min(w, size.width()); // the same lines, no wider than they are
    }
    // No such width: the narrowest with no more lines.
    int low = 1;
    int high = width;
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (bounds(middle).height() <= full.height())
            high = middle;
        else
            low = middle + 1;
    }
    return high;
}

QString TextLabel::lastLine(int width) const
{
    QTextLayout layout(text(), font());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    QTextLine previous;
    while (line.isValid()) {
        line.setLineWidth(width);
        previous = line;
        line = layout.createLine();
    }
    layout.endLayout();
    if (!previous.isValid())
        return QString();
    return text().mid(previous.textStart(), previous.textLength()).trimmed();
}

void TextLabel::paintEvent(QPaintEvent* event)
{
    if (!wordWrap()) {
        QLabel::paintEvent(event);
        return;
    }
    // As QLabel draws plain text, in the balanced width placed as the alignment says. The lines
    // are as many as QLabel's own, so its height for a width still holds. Like QLabel, the text's
    // own direction, not the window's, decides which side leading is.
    QPainter painter(this);
    const QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    const Qt::LayoutDirection direction =
        this->text().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
    const Qt::Alignment horizontal = alignment() & Qt::AlignHorizontal_Mask;
    const QRect text = QStyle::alignedRect(direction, horizontal,
                                           QSize(balancedWidth(room.width()), room.height()), room);
    const int flags =
        int(QStyle::visualAlignment(direction, alignment())) | Qt::TextWordWrap |
        (direction == Qt::RightToLeft ? Qt::TextForceRightToLeft : Qt::TextForceLeftToRight);
    style()->drawItemText(&painter, text, flags, palette(), isEnabled(), this->text(),
                          foregroundRole());
}
