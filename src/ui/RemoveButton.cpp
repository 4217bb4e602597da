#include "ui/RemoveButton.h"

#include "ui/Palette.h"
#include "ui/Symbol.h"

#include <QPainter>

using namespace Qt::StringLiterals;

namespace {

constexpr int kSize = 14;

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
    return {kSize, kSize};
}

void RemoveButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setOpacity(symbolOpacity());
    Symbol::paint(painter, QRectF((width() - kSize) / 2.0, (height() - kSize) / 2.0, kSize, kSize),
                  u"xmark.circle.fill"_s, QFont::Normal, Palette::muted());
}
