// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>

// The settings window's colours: the six named ones, and the few fixed colours single pieces
// use. They are constants: none of them follows the desktop's light or dark theme. Each is built
// once, on first use, and shared from then on.
namespace Palette {

// Window background; the discs behind row icons; the add-site field's background.
const QColor& canvas();
// Fill of every card.
const QColor& card();
// Card borders, separators between rows, the add-site field's border.
const QColor& hairline();
// Primary text: names, headings.
const QColor& ink();
// Secondary text, section titles, footnotes, secondary icons.
const QColor& muted();
// The program's blue: pill buttons, the header tile, the set-up banner, highlights.
const QColor& accent();

// Text and symbols on the accent: pill button labels, the header tile's symbol.
const QColor& onAccent();
// The top of the header tile's gradient, which ends in the accent.
const QColor& accentLight();
// The system green: the footer's dot while Corvane is the default browser.
const QColor& ready();
// The add-site sheet's error message.
const QColor& error();
// The shadow under each card.
const QColor& cardShadow();

// `colour` at `opacity` times its own opacity.
QColor withOpacity(const QColor& colour, qreal opacity);

} // namespace Palette
