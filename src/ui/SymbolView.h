// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>

// One symbol at a text size, weight and colour, optionally centred on a disc.
class SymbolView final : public QWidget {
    Q_OBJECT

public:
    SymbolView(const QString& name, int pixelSize, QFont::Weight weight, const QColor& colour,
               QWidget* parent = nullptr);

    // Centres the symbol on a disc of `diameter` filled with `colour`; the view takes its size.
    void setDisc(int diameter, const QColor& colour);
    void setColour(const QColor& colour);

    const QString& name() const { return m_name; }
    const QColor& colour() const { return m_colour; }
    int pixelSize() const { return m_pixelSize; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_name;
    int m_pixelSize;
    QFont::Weight m_weight;
    QColor m_colour;
    QColor m_disc;
};
