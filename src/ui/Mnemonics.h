// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Menu and button texts treat "&" as the marker of a mnemonic; names shown there are written as
// they are.
namespace Mnemonics {

// `text` with every "&" doubled, so it shows as written.
QString escaped(QString text);

} // namespace Mnemonics
