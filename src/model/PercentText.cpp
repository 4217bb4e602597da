// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/PercentText.h"

#include "model/HexDigit.h"

namespace PercentText {

QString decoded(QStringView text)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The -1 near the end of the text keeps both digit reads in range.
        const int high = i + 2 < text.size() ? hexDigitValue(text.at(i + 1).unicode()) : -1;
        const int low = high >= 0 ? hexDigitValue(text.at(i + 2).unicode()) : -1;
        // A first digit below 8 keeps the value within ASCII: "%7E" gives 7 * 16 + 14 = 126, "~",
        // while "%C3" starts with 12 and is copied.
        if (text.at(i) == u'%' && low >= 0 && high < 8) {
            result.append(QChar(char16_t(high * 16 + low)));
            i += 2;
        } else {
            result.append(text.at(i));
        }
    }
    return result;
}

} // namespace PercentText
