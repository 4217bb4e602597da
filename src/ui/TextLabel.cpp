#include "ui/TextLabel.h"

#include <QPainter>
#include <QStyle>

namespace {

constexpr int kUnbounded = QWIDGETSIZE_MAX;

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
    const QFontMetrics metrics = fontMetrics();
    const int flags = Qt::TextWordWrap | int(alignment() & Qt::AlignHorizontal_Mask);
    const auto heightAt = [&](int w) {
        return metrics.boundingRect(QRect(0, 0, w, kUnbounded), flags, text()).height();
    };
    const int height = heightAt(width);
    if (height <= heightAt(kUnbounded))
        return width; // one line, or only the breaks the text has itself
    // The narrowest width with no more lines: fewer lines never come from less room.
    int low = 1;
    int high = width;
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (heightAt(middle) <= height)
            high = middle;
        else
            low = middle + 1;
    }
    return high;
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
