// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Palette.h"

namespace Palette {

// Supplies the window's colours from one place. Each named colour is a static local, made on the
// first call and returned by const reference, so there is no order of initialisation to mind
// between source files. withOpacity() works on a copy, so a fainter variant leaves the shared
// colour as it is.
const QColor& canvas()
{
    static const QColor colour = QColor::fromRgbF(0.965f, 0.965f, 0.972f);
    return colour;
}

const QColor& card()
{
    static const QColor colour = QColor::fromRgbF(1.0f, 1.0f, 1.0f);
    return colour;
}

const QColor& hairline()
{
    // Black at 7 % opacity rather than a fixed grey, so the line darkens whatever lies beneath it.
    static const QColor colour = QColor::fromRgbF(0.0f, 0.0f, 0.0f, 0.07f);
    return colour;
}

const QColor& ink()
{
    static const QColor colour = QColor::fromRgbF(0.11f, 0.11f, 0.12f);
    return colour;
}

const QColor& muted()
{
    static const QColor colour = QColor::fromRgbF(0.43f, 0.43f, 0.47f);
    return colour;
}

const QColor& accent()
{
    static const QColor colour = QColor::fromRgbF(0.2f, 0.4f, 0.98f);
    return colour;
}

const QColor& onAccent()
{
    static const QColor colour = QColor::fromRgbF(1.0f, 1.0f, 1.0f);
    return colour;
}

const QColor& accentLight()
{
    static const QColor colour = QColor::fromRgbF(0.36f, 0.55f, 1.0f);
    return colour;
}

const QColor& ready()
{
    // This constructor takes whole numbers from 0 to 255, unlike fromRgbF() with its fractions
    // from 0 to 1.
    static const QColor colour = QColor(52, 199, 89);
    return colour;
}

const QColor& error()
{
    static const QColor colour = QColor::fromRgbF(0.85f, 0.25f, 0.2f);
    return colour;
}

const QColor& cardShadow()
{
    static const QColor colour = QColor::fromRgbF(0.0f, 0.0f, 0.0f, 0.04f);
    return colour;
}

// Multiplies the colour's own alpha instead of replacing it: 0.5 on the hairline's 0.07 gives
// 0.035, while on an opaque colour the result is the opacity itself.
QColor withOpacity(const QColor& colour, qreal opacity)
{
    QColor result = colour;
    result.setAlphaF(static_cast<float>(colour.alphaF() * opacity));
    return result;
}

} // namespace Palette
