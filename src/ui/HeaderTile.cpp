// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/HeaderTile.h"

#include "ui/ContinuousRect.h"
#include "ui/Palette.h"
#include "ui/Symbol.h"

#include <QLinearGradient>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace {

// Paints a gradient tile with a symbol in its middle and describes the shadow that belongs under
// it. paintEvent() draws the tile alone; dropShadow() only returns the shadow's values, built from
// the same rectangle and radius so that both follow one outline.
constexpr int kSymbolSize = 19;

} // namespace

HeaderTile::HeaderTile(QWidget* parent) : ShadowCaster(parent)
{
    // The gradient and the symbol's box are computed from the widget's size, which is fixed here.
    setFixedSize(kSize, kSize);
}

DropShadow HeaderTile::dropShadow() const
{
    DropShadow shadow;
    shadow.shape = rect();
    shadow.radius = kRadius;
    shadow.colour = Palette::withOpacity(Palette::accent(), 0.25);
    shadow.blur = 6;
    shadow.offset = QPointF(0, 3);
    return shadow;
}

void HeaderTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, Palette::accentLight());
    gradient.setColorAt(1, Palette::accent());
    painter.fillPath(ContinuousRect::path(rect(), kRadius), gradient);
    // Dividing by 2.0 keeps the half pixel: (42 - 19) / 2.0 is 11.5, where integer division would
    // give 11 and set the symbol off centre.
    const QRectF box((width() - kSymbolSize) / 2.0, (height() - kSymbolSize) / 2.0, kSymbolSize,
                     kSymbolSize);
    Symbol::paint(painter, box, u"arrow.triangle.branch"_s, QFont::DemiBold, Palette::onAccent());
}
