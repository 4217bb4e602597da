// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/SetupBanner.h"

#include "ui/ContinuousRect.h"
#include "ui/Fonts.h"
#include "ui/Palette.h"
#include "ui/PillButtonStyle.h"
#include "ui/SymbolView.h"
#include "ui/TextLabel.h"

#include "model/Store.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Lays out the notice as a row of symbol, two-line text and button, and splits its painting in
// two: paintEvent tints the inside, while dropShadow describes the border for the ancestor
// ShadowSurface to draw. Both use this radius, so fill and border follow the same corners. A click
// goes straight to the Store; the banner keeps no state of its own about the default browser.
constexpr qreal kRadius = 12;

} // namespace

SetupBanner::SetupBanner(Store& store, QWidget* parent)
    : ShadowCaster(parent), m_button(new QPushButton(tr("Make Default"), this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 14);
    // Explicit gaps: 12 after the symbol, and 12 + at least 8 + 12 before the button, where the
    // text's column takes up the free space.
    layout->setSpacing(0);
    layout->addWidget(new SymbolView(u"exclamationmark.circle.fill"_s, 17, QFont::Normal,
                                     Palette::accent(), this),
                      0, Qt::AlignVCenter);
    layout->addSpacing(12);

    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    auto* title = new TextLabel(tr("Corvane isn't your default browser yet"),
                                Fonts::ui(13, QFont::DemiBold), Palette::ink(), this);
    auto* detail = new TextLabel(tr("Links only get routed once your desktop sends them here."),
                                 Fonts::ui(12), Palette::muted(), this);
    // Both labels wrap, so a longer translation grows the banner in height instead of forcing the
    // row wider.
    title->setWordWrap(true);
    detail->setWordWrap(true);
    text->addWidget(title);
    text->addWidget(detail);
    layout->addLayout(text, 1);
    layout->addSpacing(12 + 8 + 12);

    PillButtonStyle::apply(m_button);
    m_button->setAutoDefault(false);
    layout->addWidget(m_button, 0, Qt::AlignVCenter);
    connect(m_button, &QPushButton::clicked, &store, &Store::makeDefaultBrowser);
}

DropShadow SetupBanner::dropShadow() const
{
    DropShadow shadow;
    // In the banner's own coordinates and read afresh on each call, so it follows a resize;
    // ShadowSurface moves it into its own coordinates.
    shadow.shape = rect();
    shadow.radius = kRadius;
    // No visible shadow is cast: only the outline, the accent at 18 % opacity, is left to see.
    shadow.colour = Qt::transparent;
    shadow.outline = Palette::withOpacity(Palette::accent(), 0.18);
    return shadow;
}

void SetupBanner::paintEvent(QPaintEvent*)
{
    // The tinted fill; the fill is translucent, so the surface behind paints the whole border.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(ContinuousRect::path(rect(), kRadius),
                     Palette::withOpacity(Palette::accent(), 0.07));
}
