// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/WebHost.h"

#include <QByteArray>
#include <QList>
#include <QUrl>

#include <array>

using namespace Qt::StringLiterals;

namespace {

bool isAscii(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// What may not stand in a host name once escapes are decoded.
bool isForbiddenInDomain(char16_t c)
{
    static constexpr std::u16string_view kForbidden = u" #%/:<>?@[\\]^|";
    return c < 0x20 || c == 0x7f || kForbidden.find(c) != std::u16string_view::npos;
}

// The value of an ASCII digit in `radix` (8, 10 or 16), or -1.
int digitValue(QChar c, int radix)
{
    const char16_t u = c.unicode();
    int value = -1;
    if (u >= u'0' && u <= u'9')
        value = u - u'0';
    else if (u >= u'a' && u <= u'f')
        value = u - u'a' + 10;
    else if (u >= u'A' && u <= u'F')
        value = u - u'A' + 10;
    return value < radix ? value : -1;
}

bool isNumber(QStringView digits, int radix)
{
    return std::all_of(digits.begin(), digits.end(),
                       [radix](QChar c) { return digitValue(c, radix) >= 0; });
}

bool hasHexPrefix(QStringView part)
{
    return part.size() >= 2 && part.at(0) == u'0' && (part.at(1) == u'x' || part.at(1) == u'X');
}

// "%" and two hex digits decoded; any other "%" stays as it is.
QByteArray percentDecoded(const QByteArray& text)
{
    QByteArray decoded;
    decoded.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int high = i + 2 < text.size() ? digitValue(QLatin1Char(text.at(i + 1)), 16) : -1;
        const int low = high >= 0 ? digitValue(QLatin1Char(text.at(i + 2)), 16) : -1;
        if (text.at(i) == '%' && low >= 0) {
            decoded.append(char(high * 16 + low));
            i += 2;
        } else {
            decoded.append(text.at(i));
        }
    }
    return decoded;
}

// A name whose last label is a number is an IPv4 address (or nothing).
bool endsInNumber(const QList<QStringView>& labels)
{
    QStringView last = labels.last();
    if (last.isEmpty() && labels.size() > 1)
        last = labels.at(labels.size() - 2);
    if (!last.isEmpty() && isNumber(last, 10))
        return true;
    return hasHexPrefix(last) && isNumber(last.sliced(2), 16);
}

// One part of an IPv4 address: decimal, 0x-prefixed hex, or 0-prefixed octal. Values above
// 2^32 are kept at 2^32, which no part may reach.
std::optional<quint64> ipv4Part(QStringView part)
{
    constexpr quint64 kCeiling = quint64(1) << 32;
    if (part.isEmpty())
        return std::nullopt;
    int radix = 10;
    if (hasHexPrefix(part)) {
        radix = 16;
        part = part.sliced(2);
    } else if (part.size() >= 2 && part.at(0) == u'0') {
        radix = 8;
        part = part.sliced(1);
    }
    quint64 value = 0;
    for (const QChar c : part) {
        const int digit = digitValue(c, radix);
        if (digit < 0)
            return std::nullopt;
        value = std::min(value * quint64(radix) + quint64(digit), kCeiling);
    }
    return value;
}

std::optional<QString> ipv4(QList<QStringView> parts)
{
    if (parts.size() > 1 && parts.last().isEmpty())
        parts.removeLast();
    if (parts.size() > 4)
        return std::nullopt;
    std::array<quint64, 4> numbers{};
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const std::optional<quint64> number = ipv4Part(parts.at(i));
        if (!number || (i + 1 < parts.size() && *number > 255))
            return std::nullopt;
        numbers[size_t(i)] = *number;
    }
    const qsizetype count = parts.size();
    // The last part fills the bytes the others leave.
    if (numbers[size_t(count - 1)] >= (quint64(1) << (8 * (5 - count))))
        return std::nullopt;
    quint64 address = numbers[size_t(count - 1)];
    for (qsizetype i = 0; i + 1 < count; ++i)
        address += numbers[size_t(i)] << (8 * (3 - i));
    return u"%1.%2.%3.%4"_s.arg(address >> 24)
        .arg((address >> 16) & 0xff)
        .arg((address >> 8) & 0xff)
        .arg(address & 0xff);
}

std::optional<QString> ipv6(QStringView written)
{
    if (!written.endsWith(u']'))
        return std::nullopt;
    // Hex digits, colons and the dots of an IPv4 tail; QUrl checks their order.
    const QStringView address = written.sliced(1, written.size() - 2);
    if (!std::all_of(address.begin(), address.end(),
                     [](QChar c) { return c == u':' || c == u'.' || digitValue(c, 16) >= 0; }))
        return std::nullopt;
    QUrl url;
    url.setHost(address.toString(), QUrl::StrictMode);
    const QString host = url.host();
    if (!url.isValid() || !host.contains(u':'))
        return std::nullopt;
    return u'[' + host.toLower() + u']';
}

// Internationalised labels one by one: an ASCII label is only lower-cased, so the hyphen and
// length checks of IDNA, which browsers leave out, apply to no label that is already ASCII.
std::optional<QString> toAscii(QString domain)
{
    // The full stops IDNA maps to ".".
    for (const char16_t stop : {u'\u3002', u'\uff0e', u'\uff61'})
        domain.replace(QChar(stop), u'.');
    QStringList labels = domain.split(u'.');
    for (QString& label : labels) {
        if (isAscii(label)) {
            label = label.toLower();
            continue;
        }
        label = QString::fromLatin1(QUrl::toAce(label, QUrl::IgnoreIDNWhitelist));
        if (label.isEmpty())
            return std::nullopt;
    }
    return labels.join(u'.');
}

} // namespace

namespace WebHost {

std::optional<QString> read(QStringView written)
{
    if (written.startsWith(u'['))
        return ipv6(written);
    const QString decoded = QString::fromUtf8(percentDecoded(written.toUtf8()));
    const std::optional<QString> domain = isAscii(decoded) ? decoded.toLower() : toAscii(decoded);
    if (!domain || domain->isEmpty())
        return std::nullopt;
    if (std::any_of(domain->begin(), domain->end(),
                    [](QChar c) { return isForbiddenInDomain(c.unicode()); }))
        return std::nullopt;
    const QList<QStringView> labels = QStringView(*domain).split(u'.');
    if (endsInNumber(labels))
        return ipv4(labels);
    return domain;
}

} // namespace WebHost
