// SPDX-License-Identifier: GPL-3.0-or-later
#include "intake/LinkBytes.h"

#include <cstring>

namespace {

// The high four bits come first: 0xE9 becomes "%E9".
void appendEscaped(std::string& out, unsigned char byte)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    out += '%';
    out += kHex[byte >> 4];
    out += kHex[byte & 0xf];
}

// What stays as it is in the path of a file: URL (unreserved characters and the sub-delimiters
// a path may hold).
bool standsInAPath(unsigned char byte)
{
    if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
        (byte >= '0' && byte <= '9'))
        return true;
    // strchr also finds the string's own terminator, so byte 0 has to be ruled out first. A
    // percent sign is not listed and becomes "%25" in a path.
    return byte != 0 && std::strchr("-._~/!$&'()*+,;=:@", byte) != nullptr;
}

} // namespace

namespace LinkBytes {

bool isUtf8(std::string_view given)
{
    std::size_t i = 0;
    while (i < given.size()) {
        const auto lead = static_cast<unsigned char>(given[i]);
        std::size_t length = 1;
        char32_t value = lead;
        // The lead byte gives the length and the first value bits. Stray continuation bytes, 0xc0
        // and 0xc1 (always overlong) and anything above 0xf4 fall through to the refusal.
        if (lead >= 0xf0 && lead <= 0xf4) {
            length = 4;
            value = lead & 0x07;
        } else if (lead >= 0xe0 && lead <= 0xef) {
            length = 3;
            value = lead & 0x0f;
        } else if (lead >= 0xc2 && lead <= 0xdf) {
            length = 2;
            value = lead & 0x1f;
        } else if (lead >= 0x80) {
            return false;
        }
        // A sequence cut off by the end of the text is refused before the loop below could read
        // past it.
        if (given.size() - i < length)
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(given[i + k]);
            if ((next & 0xc0) != 0x80)
                return false;
            // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
            value = (value << 6) | (next & 0x3f);
        }
        // Two-byte overlong forms are already excluded by the lead range. E0 80 AF would give
        // 0x2F, below 0x800, and is refused here.
        const bool overlong = (length == 3 && value < 0x800) || (length == 4 && value < 0x10000);
        if (overlong || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff))
            return false;
        i += length;
    }
    return true;
}

std::string asUtf8(std::string_view given)
{
    return isUtf8(given) ? std::string(given) : escaped(given);
}

std::string escaped(std::string_view given)
{
    std::string out;
    out.reserve(given.size() + 16);
    const bool path = !given.empty() && given.front() == '/';
    if (path)
        out = "file://";
    for (const char c : given) {
        const auto byte = static_cast<unsigned char>(c);
        if (path ? standsInAPath(byte) : byte < 0x80)
            out += c;
        else
            appendEscaped(out, byte);
    }
    return out;
}

} // namespace LinkBytes
