// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QWidget>

// One line of plain text that never wraps: when it does not fit, characters go from its middle
// (or where `mode` says), and its tooltip shows the whole text.
class ElidedLabel final : public QWidget {
    Q_OBJECT

public:
    ElidedLabel(const QFont& font, const QColor& colour, QWidget* parent = nullptr,
                Qt::TextElideMode mode = Qt::ElideMiddle);

    void setText(const QString& text);
    const QString& text() const { return m_text; }
    // The text as it is drawn at the current width.
    QString displayedText() const;
    const QColor& colour() const { return m_colour; }
    void setColour(const QColor& colour);

    // `text` shortened to `width` by the end of its first part, keeping its last `keep`
    // characters (a browser's name loses its end and keeps " — Work"), unless that leaves no room.
    static QString elidedKeepingEnd(const QFontMetrics& metrics, const QString& text, int width,
                                    qsizetype keep);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateToolTip();

    QString m_text;
    QColor m_colour;
    Qt::TextElideMode m_mode;
};
