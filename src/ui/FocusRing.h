// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProxyStyle>

class QPainter;
class QRectF;

// The one mark of the keyboard focus in the window: an accent ring, 1.5 px, just inside the
// control's outline. The window's own controls paint it; FocusRing::Style paints it on the
// style's push buttons (the pickers) and check boxes.
namespace FocusRing {

constexpr qreal kLineWidth = 1.5;

// The ring inside `bounds`, its corners rounded by `radius`.
void paint(QPainter& painter, const QRectF& bounds, qreal radius);

// Another style, with the ring on its push buttons and check box indicators while they have
// the focus from the keyboard.
class Style final : public QProxyStyle {
    Q_OBJECT

public:
    explicit Style(QStyle* base);

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
};

} // namespace FocusRing
