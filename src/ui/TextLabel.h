// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>

#include <optional>

// One plain-text label in a given font and colour. Text is never read as markup, so names of
// applications and sites show exactly as written. Wrapped text (setWordWrap) is balanced: it
// takes the lines it needs at the label's width, as wide as the room allows while the last line
// holds at least a third as much as the widest, so it never holds one word where a fuller one fits.
class TextLabel final : public QLabel {
    Q_OBJECT

public:
    TextLabel(const QString& text, const QFont& font, const QColor& colour,
              QWidget* parent = nullptr);

    void setColour(const QColor& colour);
    QColor colour() const;

    // The width wrapped text is laid out in when the label has `width` for it: the widest up to
    // `width` that needs no more lines and leaves no short last line.
    int balancedWidth(int width) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int narrowedWidth(int width) const;
    // The last of the lines the text wraps into at `width`.
    QString lastLine(int width) const;

    struct Balanced {
        int width;
        QString text;
        QFont font;
        int result;
    };
    mutable std::optional<Balanced> m_balanced;
};
