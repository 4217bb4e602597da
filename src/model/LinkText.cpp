// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/LinkText.h"

#include "model/WebHost.h"

#include <QByteArray>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype kExcerptLength = 200;

// White space around a link: the C0 controls and space browsers strip, and Unicode spaces.
bool isTrimmed(QChar c)
{
    return c.unicode() <= 0x20 || c.isSpace();
}

QStringView trimmed(QStringView text)
{
    while (!text.isEmpty() && isTrimmed(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && isTrimmed(text.back()))
        text.chop(1);
    return text;
}

bool isAsciiAlpha(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
}

bool isSchemeCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return isAsciiAlpha(c) || (u >= u'0' && u <= u'9') || u == u'+' || u == u'-' || u == u'.';
}

// The length of the scheme `text` starts with (before its ":"), or 0.
qsizetype schemeLength(QStringView text)
{
    if (text.isEmpty() || !isAsciiAlpha(text.front()))
        return 0;
    for (qsizetype i = 1; i < text.size(); ++i) {
        if (text.at(i) == u':')
            return i;
        if (!isSchemeCharacter(text.at(i)))
            return 0;
    }
    return 0;
}

bool standsInAUrl(QChar c)
{
    return c.unicode() > 0x20 && c.unicode() < 0x7f;
}

// Percent-encodes what cannot stand in a URL: controls, space, DEL and non-ASCII (as UTF-8).
QString encoded(QStringView text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    if (std::all_of(text.begin(), text.end(), standsInAUrl))
        return text.toString();
    const QByteArray bytes = text.toUtf8();
    QByteArray out;
    out.reserve(bytes.size());
    for (const char byte : bytes) {
        const auto value = static_cast<unsigned char>(byte);
        if (value <= 0x20 || value >= 0x7f) {
            out.append('%').append(kHex[value >> 4]).append(kHex[value & 0xf]);
        } else {
            out.append(byte);
        }
    }
    return QString::fromLatin1(out);
}

QString withoutTabsAndLineBreaks(QStringView text)
{
    if (std::none_of(text.begin(), text.end(),
                     [](QChar c) { return c == u'\t' || c == u'\n' || c == u'\r'; }))
        return text.toString();
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        if (c != u'\t' && c != u'\n' && c != u'\r')
            result.append(c);
    }
    return result;
}

QString excerptOf(QStringView text)
{
    QString excerpt = text.first(std::min(text.size(), kExcerptLength)).toString();
    for (QChar& c : excerpt) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c.category() == QChar::Other_Format)
            c = u'?';
    }
    if (text.size() > kExcerptLength)
        excerpt.append(u'…');
    return excerpt;
}

// Where the host of an http or https URL stands, read as browsers read it: any run of slashes
// and backslashes after the scheme's ":" (or none), then the authority up to the next slash,
// backslash, "?" or "#"; the host follows the last "@" and ends at a ":" outside brackets.
// Nothing when the authority is not one browsers accept.
struct HostSpan {
    qsizetype start = 0;
    qsizetype end = 0;
    qsizetype authorityEnd = 0;
};

std::optional<HostSpan> webHostSpan(QStringView url, qsizetype afterScheme)
{
    qsizetype start = afterScheme;
    while (start < url.size() && (url.at(start) == u'/' || url.at(start) == u'\\'))
        ++start;
    qsizetype end = start;
    while (end < url.size() && url.at(end) != u'/' && url.at(end) != u'\\' && url.at(end) != u'?' &&
           url.at(end) != u'#')
        ++end;
    const QStringView authority = url.sliced(start, end - start);
    const qsizetype at = authority.lastIndexOf(u'@');
    const qsizetype hostStart = start + at + 1;
    qsizetype hostEnd = hostStart;
    bool inBrackets = false;
    for (; hostEnd < end; ++hostEnd) {
        const QChar c = url.at(hostEnd);
        if (c == u'[')
            inBrackets = true;
        else if (c == u']')
            inBrackets = false;
        else if (c == u':' && !inBrackets)
            break;
    }
    if (hostEnd == hostStart)
        return std::nullopt;
    // A port is decimal digits (leading zeros allowed) up to 65535, or nothing.
    int port = 0;
    for (qsizetype i = hostEnd + 1; i < end; ++i) {
        const char16_t c = url.at(i).unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        port = port * 10 + (c - u'0');
        if (port > 65535)
            return std::nullopt;
    }
    return HostSpan{hostStart, hostEnd, end};
}

// A file: URL is local with no host, or with "localhost", as browsers read it; any other host is
// another machine's.
LinkText::Kind fileKind(QStringView afterScheme)
{
    const auto isSlash = [](QChar c) { return c == u'/' || c == u'\\'; };
    if (afterScheme.size() < 2 || !isSlash(afterScheme.at(0)) || !isSlash(afterScheme.at(1)))
        return LinkText::Kind::File;
    const QStringView rest = afterScheme.sliced(2);
    qsizetype end = 0;
    while (end < rest.size() && !isSlash(rest.at(end)) && rest.at(end) != u'?' &&
           rest.at(end) != u'#')
        ++end;
    const QStringView host = rest.first(end);
    return host.isEmpty() || host.compare(u"localhost", Qt::CaseInsensitive) == 0
               ? LinkText::Kind::File
               : LinkText::Kind::RemoteFile;
}

} // namespace

LinkText LinkText::read(QStringView given)
{
    LinkText link;
    link.m_givenLength = given.size();
    const QStringView text = trimmed(given);
    if (text.isEmpty())
        return link;
    if (text.size() > kMaxLength) {
        link.m_kind = Kind::TooLong;
        link.m_excerpt = excerptOf(text);
        return link;
    }

    if (text.front() == u'/') {
        // An absolute path: every character that is not literal in a URL's path escaped.
        link.m_kind = Kind::File;
        link.m_scheme = u"file"_s;
        link.m_text = u"file://"_s + QString::fromLatin1(QUrl::toPercentEncoding(text.toString(),
                                                                                 "/!$&'()*+,;=:@"));
    } else if (schemeLength(text) > 0) {
        // Tabs and line breaks are taken out of a URL as browsers do, but only after its scheme:
        // text whose scheme they split is no URL.
        const QString url = withoutTabsAndLineBreaks(text);
        const qsizetype colon = schemeLength(url);
        link.m_scheme = url.first(colon).toLower();
        link.m_kind =
            link.m_scheme == u"file"_s ? fileKind(QStringView(url).sliced(colon + 1)) : Kind::Other;
        link.m_text = encoded(url);
        if (link.m_scheme == u"http"_s || link.m_scheme == u"https"_s) {
            const std::optional<HostSpan> span = webHostSpan(url, colon + 1);
            const QStringView written =
                span ? QStringView(url).sliced(span->start, span->end - span->start)
                     : QStringView();
            // A host of a single dot is no name at all once its trailing dot is dropped.
            const std::optional<QString> host = span ? WebHost::read(written) : std::nullopt;
            if (host && *host != u"."_s) {
                link.m_kind = Kind::Web;
                link.m_host = host->endsWith(u'.') ? host->chopped(1) : *host;
                // A host outside ASCII is written the way DNS knows it.
                if (std::any_of(written.begin(), written.end(),
                                [](QChar c) { return c.unicode() >= 0x80; }))
                    link.m_text = encoded(url.first(span->start)) + *host +
                                  encoded(QStringView(url).sliced(span->end));
                // Encoding changed no delimiter: the authority ends where it ended.
                if (const std::optional<HostSpan> again = webHostSpan(link.m_text, colon + 1))
                    link.m_authorityEnd = again->authorityEnd;
            }
        }
    } else {
        // No URL at all: nothing a browser could be given.
        link.m_kind = Kind::NotALink;
        link.m_excerpt = excerptOf(text);
        return link;
    }

    if (link.m_kind == Kind::RemoteFile) {
        link.m_excerpt = excerptOf(link.m_text);
        link.m_text.clear();
        return link;
    }
    if (link.m_text.size() > kMaxLength) {
        link.m_kind = Kind::TooLong;
        link.m_host.clear();
        link.m_authorityEnd = 0;
        link.m_excerpt = excerptOf(text);
        link.m_text.clear();
        return link;
    }
    link.m_excerpt = excerptOf(link.m_text);
    return link;
}
