// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/ProofpointLink.h"

#include "model/HexDigit.h"
#include "model/PercentText.h"

#include <QByteArray>
#include <QStringDecoder>

#include <string>

using namespace Qt::StringLiterals;

namespace {

// How many hidden characters "**" and `letter` stand for; 0 for a letter that is not one.
qsizetype runLength(QChar letter)
{
    const char16_t u = letter.unicode();
    // The ranges join without a gap: "Z" is 2 + 25 = 27, "a" is 28, "z" is 53, "0" is 54 and "9"
    // is 63.
    if (u >= u'A' && u <= u'Z')
        return 2 + (u - u'A');
    if (u >= u'a' && u <= u'z')
        return 28 + (u - u'a');
    if (u >= u'0' && u <= u'9')
        return 54 + (u - u'0');
    if (u == u'-')
        return 64;
    if (u == u'_')
        return 65;
    return 0;
}

// The characters the token hides, counted in code points as the encoding counts them.
std::optional<std::u32string> tokenCharacters(QStringView token)
{
    // Without the abort flag Qt skips characters outside the alphabet, and damaged input would
    // pass as a shorter token.
    const auto decoded = QByteArray::fromBase64Encoding(
        token.toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    // Stateless makes a sequence cut off at the end an error instead of a state kept for a next
    // call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The conversion runs when the result becomes a QString, so the type must be spelled out here
    // for hasError() to see its outcome.
    const QString text = utf8(*decoded);
    if (utf8.hasError())
        return std::nullopt;
    // A character beyond U+FFFF takes two QString units but one element here, so the counts taken
    // from the stars match.
    return text.toStdU32String();
}

} // namespace

namespace ProofpointLink {

std::optional<QString> decodeVersion2(QStringView parameter)
{
    QString escaped;
    escaped.reserve(parameter.size());
    for (qsizetype i = 0; i < parameter.size(); ++i) {
        const QChar c = parameter.at(i);
        if (c == u'-') {
            if (i + 2 >= parameter.size() || hexDigitValue(parameter.at(i + 1).unicode()) < 0 ||
                hexDigitValue(parameter.at(i + 2).unicode()) < 0)
                return std::nullopt;
            escaped += u'%';
        } else if (c == u'_') {
            escaped += u'/';
        } else if (c == u'%') {
            // A "%" the encoding never writes: the text was changed on the way.
            return std::nullopt;
        } else {
            escaped += c;
        }
    }
    return PercentText::decoded(escaped);
}

std::optional<QString> decodeVersion3(QStringView pathAndQuery)
{
    const QStringView prefix = u"/v3/__";
    if (!pathAndQuery.startsWith(prefix))
        return std::nullopt;
    const QStringView body = pathAndQuery.sliced(prefix.size());
    const qsizetype end = body.indexOf(u"__;");
    // Covers both a missing end mark and an empty original.
    if (end <= 0)
        return std::nullopt;
    const QStringView afterOriginal = body.sliced(end + 3);
    const qsizetype bang = afterOriginal.indexOf(u'!');
    if (bang < 0)
        return std::nullopt;
    const std::optional<std::u32string> hidden = tokenCharacters(afterOriginal.first(bang));
    if (!hidden)
        return std::nullopt;

    const QString original = PercentText::decoded(body.first(end));
    QString result;
    result.reserve(original.size() + qsizetype(hidden->size()));
    qsizetype next = 0;
    for (qsizetype i = 0; i < original.size(); ++i) {
        if (original.at(i) != u'*') {
            result += original.at(i);
            continue;
        }
        qsizetype count = 1;
        // "**B" takes three hidden characters. A "**" with nothing after it fails the bounds test
        // and counts as two single stars.
        if (i + 2 < original.size() && original.at(i + 1) == u'*') {
            count = runLength(original.at(i + 2));
            if (count == 0)
                return std::nullopt;
            // Steps over the second star and the letter; the loop's own step passes the first.
            i += 2;
        }
        // Checked before the read below, so `next` never passes the end of the hidden characters.
        if (count > qsizetype(hidden->size()) - next)
            return std::nullopt;
        result += QString::fromUcs4(hidden->data() + next, count);
        next += count;
    }
    return result;
}

} // namespace ProofpointLink
