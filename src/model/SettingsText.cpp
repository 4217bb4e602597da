// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/SettingsText.h"

#include "model/HexDigit.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringDecoder>
#include <QVariant>

#include <algorithm>
#include <array>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

constexpr QByteArrayView kByteArrayStart = "@ByteArray(";
constexpr QByteArrayView kUtf8Bom = "\xef\xbb\xbf";

bool isKeyCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.';
}

// The character of the escape at the start of `text` (just after its backslash) and its length;
// nothing for an escape QSettings does not write.
std::optional<std::pair<char16_t, qsizetype>> escape(QByteArrayView text)
{
    if (text.isEmpty())
        return std::nullopt;
    // The one-letter escapes, and the character each stands for.
    static constexpr std::array<std::pair<char, char16_t>, 9> kSimple{{{'"', u'"'},
                                                                       {'\\', u'\\'},
                                                                       {'a', u'\a'},
                                                                       {'b', u'\b'},
                                                                       {'f', u'\f'},
                                                                       {'n', u'\n'},
                                                                       {'r', u'\r'},
                                                                       {'t', u'\t'},
                                                                       {'v', u'\v'}}};
    const char first = text.front();
    for (const auto& [letter, character] : kSimple) {
        if (first == letter)
            return std::pair{character, qsizetype(1)};
    }
    if (first == '0') {
        // QSettings writes a NUL so that no octal digit follows.
        if (text.size() > 1 && text[1] >= '0' && text[1] <= '7')
            return std::nullopt;
        return std::pair{u'\0', qsizetype(1)};
    }
    if (first != 'x')
        return std::nullopt;
    // QSettings takes every hex digit that follows: more than four would overflow.
    char16_t value = 0;
    qsizetype digits = 0;
    while (1 + digits < text.size() && hexDigitValue(uchar(text[1 + digits])) >= 0) {
        if (++digits > 4)
            return std::nullopt;
        value = char16_t(value << 4 | hexDigitValue(uchar(text[digits])));
    }
    if (digits == 0)
        return std::nullopt;
    return std::pair{value, 1 + digits};
}

// What stops a run of bytes copied as they are: a backslash, a quote, a control character; in an
// unquoted value a comma or semicolon too; in a byte array any byte past ASCII.
enum Stop : unsigned char { Always = 1, Unquoted = 2, InBytes = 4 };

constexpr std::array<unsigned char, 256> kStops = [] {
    std::array<unsigned char, 256> stops{};
    for (int c = 0; c < 0x20; ++c)
        stops[c] = Always;
    stops['\\'] = stops['"'] = Always;
    stops[','] = stops[';'] = Unquoted;
    for (int c = 0x80; c < 0x100; ++c)
        stops[c] = InBytes;
    return stops;
}();

// A byte array's text after its "@ByteArray(": only ASCII and escapes of Latin-1 characters. With
// `keep` false it is only checked, and an empty QVariant is given for it.
std::optional<QVariant> byteArray(QByteArrayView content, unsigned char stops, bool keep)
{
    // Decoded in place: it is never longer than its text.
    QByteArray result;
    char* out = nullptr;
    if (keep) {
        result.resize(content.size());
        out = result.data();
    }
    const auto* const in = reinterpret_cast<const unsigned char*>(content.data());
    char16_t last = 0;
    for (qsizetype i = 0; i < content.size();) {
        qsizetype end = i;
        while (end < content.size() && !(kStops[in[end]] & stops))
            ++end;
        if (end > i) {
            last = in[end - 1];
            if (out)
                out = std::copy(content.data() + i, content.data() + end, out);
            i = end;
            continue;
        }
        const auto escaped = in[i] == '\\' ? escape(content.sliced(i + 1)) : std::nullopt;
        if (!escaped || escaped->first > 0xff)
            return std::nullopt;
        last = escaped->first;
        if (out)
            *out++ = char(last);
        i += 1 + escaped->second;
    }
    // What does not end in ")" is a string to QSettings.
    if (last != u')')
        return std::nullopt;
    if (!keep)
        return QVariant();
    result.truncate(out - result.constData() - 1);
    return QVariant(std::move(result));
}

// A string's text: runs of UTF-8 between escapes.
std::optional<QVariant> text(QByteArrayView content, unsigned char stops)
{
    // Decoded in place: it never has more characters than its text has bytes.
    QString result(content.size(), Qt::Uninitialized);
    QChar* out = result.data();
    QStringDecoder utf8(QStringDecoder::Utf8);
    const auto* const in = reinterpret_cast<const unsigned char*>(content.data());
    for (qsizetype i = 0; i < content.size();) {
        qsizetype end = i;
        while (end < content.size() && !(kStops[in[end]] & stops))
            ++end;
        if (end > i) {
            const QByteArrayView run = content.sliced(i, end - i);
            if (!run.isValidUtf8() || run.contains(kUtf8Bom))
                return std::nullopt;
            out = utf8.appendToBuffer(out, run);
            i = end;
            continue;
        }
        const auto escaped = in[i] == '\\' ? escape(content.sliced(i + 1)) : std::nullopt;
        if (!escaped)
            return std::nullopt;
        *out++ = QChar(escaped->first);
        i += 1 + escaped->second;
    }
    result.truncate(out - result.constData());
    // "@@" stands for a text starting with "@"; any other "@" names a type.
    if (result.startsWith(u'@')) {
        if (!result.startsWith(u"@@"_s))
            return std::nullopt;
        result.remove(0, 1);
    }
    return QVariant(std::move(result));
}

// The value of one line (the text after its "="), as QSettings reads it; nothing for a form it does
// not write. With `keep` false a byte array is only checked.
std::optional<QVariant> value(QByteArrayView raw, bool keep)
{
    const bool quoted = raw.startsWith('"');
    QByteArrayView body = raw;
    if (quoted) {
        if (raw.size() < 2 || !raw.endsWith('"'))
            return std::nullopt;
        body = raw.sliced(1, raw.size() - 2);
    } else if (raw.startsWith(' ') || raw.endsWith(' ')) {
        return std::nullopt; // QSettings trims these
    }
    const unsigned char stops = Always | (quoted ? 0 : Unquoted);
    if (body.startsWith(kByteArrayStart))
        return byteArray(body.sliced(kByteArrayStart.size()), stops | InBytes, keep);
    return text(body, stops);
}

std::optional<QVariantHash> readText(QByteArrayView text, const QStringList* keys)
{
    QVariantHash values;
    QSet<QString> seen;
    bool headed = false;
    for (qsizetype start = 0; start < text.size();) {
        qsizetype end = text.indexOf('\n', start);
        if (end < 0)
            end = text.size();
        const QByteArrayView line = text.sliced(start, end - start);
        start = end + 1;
        if (line.isEmpty())
            continue;
        if (line == "[General]") {
            if (headed)
                return std::nullopt;
            headed = true;
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (equals <= 0)
            return std::nullopt;
        const QByteArrayView rawKey = line.first(equals);
        if (!std::all_of(rawKey.begin(), rawKey.end(), isKeyCharacter))
            return std::nullopt;
        const QString key = QString::fromLatin1(rawKey);
        if (seen.contains(key))
            return std::nullopt;
        seen.insert(key);
        const bool keep = !keys || keys->contains(key);
        std::optional<QVariant> decoded = value(line.sliced(equals + 1), keep);
        if (!decoded)
            return std::nullopt;
        if (keep)
            values.insert(key, std::move(*decoded));
    }
    return values;
}

} // namespace

namespace SettingsText {

std::optional<QVariantHash> read(QByteArrayView text)
{
    return readText(text, nullptr);
}

std::optional<QVariantHash> read(QByteArrayView text, const QStringList& keys)
{
    return readText(text, &keys);
}

} // namespace SettingsText
