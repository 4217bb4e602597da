// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Mnemonics.h"

using namespace Qt::StringLiterals;

namespace Mnemonics {

// Works on its own copy of the text: "A & B" becomes "A && B". Escaping a text twice would double
// the marks again.
QString escaped(QString text)
{
    return text.replace(u'&', u"&&"_s);
}

} // namespace Mnemonics
