// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/RemoveButton.h"

#include "ui/FocusRing.h"
#include "ui/Palette.h"
#include "ui/Symbol.h"

#include <QPainter>

using namespace Qt::StringLiterals;

namespace {

constexpr int kSize = 14;
// Room around the symbol for the focus ring.
constexpr int kFocusMargin = 2;

} // namespace

RemoveButton::RemoveButton(QWidget* parent) : QAbstractButton(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::TabFocus);
    setToolTip(tr("Remove rule"));
}

void RemoveButton::setHovering(bool hovering)
{
    if (hovering == m_hovering)
        return;
    m_hovering = hovering;
    update();
}

QSize RemoveButton::sizeHint() const
{
    return {kSize + 2 * kFocusMargin, kSize + 2 * kFocusMargin};
}

void RemoveButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRectF symbol((width() - kSize) / 2.0, (height() - kSize) / 2.0, kSize, kSize);
    if (hasFocus()) {
        // The keyboard's mark: the ring, round, around the symbol, which then shows as on hover.
        const QRectF ring =
            symbol.adjusted(-kFocusMargin, -kFocusMargin, kFocusMargin, kFocusMargin);
        FocusRing::paint(painter, ring, ring.width() / 2);
    }
    painter.setOpacity(symbolOpacity());
    Symbol::paint(painter, symbol, u"xmark.circle.fill"_s, QFont::Normal, Palette::muted());
}
