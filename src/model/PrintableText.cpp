// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/PrintableText.h"

namespace {

bool needsEscape(QChar c)
{
    const char16_t u = c.unicode();
    return u < 0x20 || (u >= 0x7f && u <= 0x9f) || u == 0x2028 || u == 0x2029;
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
