#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>

// One plain-text label in a given font and colour. Text is never read as markup, so names of
// applications and sites show exactly as written. Wrapped text (setWordWrap) is balanced: it
// takes the lines it needs at the label's width, each as even as the words allow, so the last
// line never holds one word where a fuller one would fit.
class TextLabel final : public QLabel {
    Q_OBJECT

public:
    TextLabel(const QString& text, const QFont& font, const QColor& colour,
              QWidget* parent = nullptr);

    void setColour(const QColor& colour);
    QColor colour() const;

    // The width wrapped text is laid out in when the label has `width` for it: the narrowest
    // that needs no more lines than `width` does.
    int balancedWidth(int width) const;

protected:
    void paintEvent(QPaintEvent* event) override;
};
