// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProxyStyle>

class QAbstractButton;

// The look of the window's one prominent action: the label in 12 px semibold white, padded 12 px
// left and right and 6 px top and bottom, on an accent capsule drawn at full opacity, or at 80 %
// while the button is pressed. There is no separate hover or disabled look.
class PillButtonStyle final : public QProxyStyle {
    Q_OBJECT

public:
    // Gives `button` this look; the style belongs to the button.
    static void apply(QAbstractButton* button);

    // The capsule's fill opacity in the given pressed state.
    static qreal fillOpacity(bool pressed) { return pressed ? 0.8 : 1.0; }

    void polish(QWidget* widget) override;
    using QProxyStyle::polish;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;

private:
    PillButtonStyle();
};
