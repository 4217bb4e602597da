#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>

// One plain-text label in a given font and colour. Text is never read as markup, so names of
// applications and sites show exactly as written.
class TextLabel final : public QLabel {
    Q_OBJECT

public:
    TextLabel(const QString& text, const QFont& font, const QColor& colour,
              QWidget* parent = nullptr);

    void setColour(const QColor& colour);
    QColor colour() const;
};
