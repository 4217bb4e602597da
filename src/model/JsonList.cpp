// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/JsonList.h"

#include <algorithm>

namespace JsonList {

namespace {

// The end of the string whose opening quote is at `from`, past its closing quote; -1 when it is
// not plain: an escape, a control character, a missing closing quote.
qsizetype plainStringEnd(QByteArrayView json, qsizetype from)
{
    // The bounds check comes first, so a caller may pass an index just past the last byte.
    if (from >= json.size() || json[from] != '"')
        return -1;
    for (qsizetype i = from + 1; i < json.size(); ++i) {
        // Unsigned, because where char is signed the bytes of a non-ASCII character are negative
        // and would count as control characters below.
        const auto c = uchar(json[i]);
        if (c == '"')
            return i + 1;
        if (c == '\\' || c < 0x20)
            return -1;
    }
    return -1;
}

} // namespace

std::optional<QString> PlainObject::string(QLatin1StringView key) const
{
    for (const auto& [name, value] : m_members) {
        if (name == QByteArrayView(key.data(), key.size()))
            return QString::fromUtf8(value);
    }
    return std::nullopt;
}

bool PlainObject::contains(QLatin1StringView key) const
{
    return std::any_of(m_members.cbegin(), m_members.cend(), [key](const auto& member) {
        return member.first == QByteArrayView(key.data(), key.size());
    });
}

bool PlainObject::add(QByteArrayView name, QByteArrayView value)
{
    if (std::any_of(m_members.cbegin(), m_members.cend(),
                    [name](const auto& member) { return member.first == name; }))
        return false;
    // Only views are kept, so the object is usable no longer than the bytes it was read from.
    m_members.append({name, value});
    return true;
}

bool readPlain(QByteArrayView json, const std::function<bool(const PlainObject&)>& take)
{
    // '[' then objects separated by ',' then ']', and nothing else, not even white space.
    if (!json.startsWith('[') || !json.endsWith(']') || !json.isValidUtf8())
        return false;
    qsizetype i = 1;
    const qsizetype end = json.size() - 1;
    if (i == end)
        return true;
    while (true) {
        // In range even after a trailing comma: `i` is then at most `end`, where the "]" stands,
        // and "[{},]" is refused here.
        if (json[i] != '{')
            return false;
        ++i;
        PlainObject object;
        if (i < end && json[i] == '}') {
            ++i;
        } else {
            while (true) {
                const qsizetype nameEnd = plainStringEnd(json, i);
                if (nameEnd < 0 || nameEnd >= end || json[nameEnd] != ':')
                    return false;
                const qsizetype valueEnd = plainStringEnd(json, nameEnd + 1);
                if (valueEnd < 0 || valueEnd >= end)
                    return false;
                // The offsets cut off the quotes. In [{"a":"b"}] `i` is 2, nameEnd 5 and valueEnd
                // 9: the name is 1 byte from 3, the value 1 byte from 7.
                if (!object.add(json.sliced(i + 1, nameEnd - i - 2),
                                json.sliced(nameEnd + 2, valueEnd - nameEnd - 3)))
                    return false;
                i = valueEnd + 1;
                if (json[valueEnd] == '}')
                    break;
                if (json[valueEnd] != ',')
                    return false;
            }
        }
        // Objects are handed over before the rest of the text is checked, so a caller must discard
        // what it took when the result is false.
        if (!take(object))
            return false;
        if (i == end)
            return true;
        if (json[i] != ',')
            return false;
        ++i;
    }
}

} // namespace JsonList
