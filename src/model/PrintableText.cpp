// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/PrintableText.h"

#include <algorithm>

namespace {

// The marks and overrides that reorder the text around them: shown as they are, they would let
// a name or a link read as something else.
bool isBidiControl(char16_t u)
{
    return u == 0x061c || u == 0x200e || u == 0x200f || (u >= 0x202a && u <= 0x202e) ||
           (u >= 0x2066 && u <= 0x2069);
}

bool needsEscape(QChar c)
{
    const char16_t u = c.unicode();
    return u < 0x20 || (u >= 0x7f && u <= 0x9f) || u == 0x2028 || u == 0x2029 || isBidiControl(u);
}

} // namespace

namespace PrintableText {

QString escaped(QStringView text)
{
    if (std::none_of(text.begin(), text.end(), needsEscape))
        return text.toString();
    static constexpr char16_t kHex[] = u"0123456789abcdef";
    QString result;
    result.reserve(text.size() + 8);
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (!needsEscape(c)) {
            result.append(c);
        } else if (u <= 0xff) {
            result.append(u"\\x").append(QChar(kHex[u >> 4])).append(QChar(kHex[u & 0xf]));
        } else {
            result.append(u"\\u");
            for (int shift = 12; shift >= 0; shift -= 4)
                result.append(QChar(kHex[(u >> shift) & 0xf]));
        }
    }
    return result;
}

} // namespace PrintableText
