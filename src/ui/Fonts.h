// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>

// The settings window's type: the desktop's user-interface font family at fixed pixel sizes and
// weights (light 300, regular 400, medium 500, semibold 600).
namespace Fonts {

QFont ui(int pixelSize, QFont::Weight weight = QFont::Normal);

// The size of a standard control's text (buttons, fields without a size of their own).
inline constexpr int kControlSize = 13;

} // namespace Fonts
