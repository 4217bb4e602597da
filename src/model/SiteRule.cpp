// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/SiteRule.h"

#include "model/HexDigit.h"

#include "model/JsonList.h"
#include "model/RuleLimits.h"

#include <QJsonValue>

#include <array>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// A hyphenated UUID in either case, read in one pass (QUuid::fromString reads other forms too).
std::optional<QUuid> hyphenatedUuid(QStringView text)
{
    // The fixed length keeps text[i + 1] below in range. With hyphens at 8, 13, 18 and 23 the
    // groups are 8, 4, 4, 4 and 12 digits long, all even, so a pair never straddles a hyphen or
    // the end, and the 32 digits fill the 16 bytes exactly.
    if (text.size() != 36)
        return std::nullopt;
    std::array<char, 16> bytes{};
    std::size_t count = 0;
    for (qsizetype i = 0; i < text.size();) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != u'-')
                return std::nullopt;
            ++i;
            continue;
        }
        const int high = hexDigitValue(text[i].unicode());
        const int low = hexDigitValue(text[i + 1].unicode());
        if (high < 0 || low < 0)
            return std::nullopt;
        // The first digit of a pair is the high half: "a" and "f" give 10 << 4 | 15, which is 175.
        bytes[count++] = char(high << 4 | low);
        i += 2;
    }
    return QUuid::fromRfc4122(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
}

// ASCII only, and no capitals: normalize() lower-cases before it asks. An international name
// passes only in its "xn--" form.
bool isDomainCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'.' || u == u'-';
}

} // namespace

// Since == compares ids too, two rules made here from the same values are not equal.
SiteRule::SiteRule(QString domain, QString browserId, QString profile)
    : SiteRule(QUuid::createUuid(), std::move(domain), std::move(browserId), std::move(profile))
{}

SiteRule::SiteRule(QUuid id, QString domain, QString browserId, QString profile)
    : m_id(id), m_domain(std::move(domain)), m_browserId(std::move(browserId)),
      m_profile(std::move(profile))
{}

std::optional<QString> SiteRule::normalize(const QString& typed)
{
    // White space and line breaks in the Unicode sense, then full lower-casing.
    QString text = typed.trimmed().toLower();

    // A scheme separator only counts where it comes before any path, query or fragment, so
    // "example.com/go?to=ftp://other.example.org" stays a rule for example.com.
    const qsizetype scheme = text.indexOf(u"://"_s);
    if (scheme >= 0) {
        const QStringView head = QStringView(text).first(scheme);
        if (!head.contains(u'/') && !head.contains(u'?') && !head.contains(u'#'))
            text.remove(0, scheme + 3);
    }

    // Cut before the searches for "@" and ":" below, which run from the end: in "example.com/a@b"
    // they would otherwise keep "b".
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'/' || c == u'?' || c == u'#') {
            text.truncate(i);
            break;
        }
    }

    if (const qsizetype at = text.lastIndexOf(u'@'); at >= 0)
        text.remove(0, at + 1);
    if (const qsizetype colon = text.lastIndexOf(u':'); colon >= 0)
        text.truncate(colon);
    if (text.startsWith(u"*."_s))
        text.remove(0, 2);
    if (text.startsWith(u"www."_s))
        text.remove(0, 4);

    if (text.size() > RuleLimits::kMaximumDomainLength || !text.contains(u'.') ||
        text.startsWith(u'.') || text.endsWith(u'.'))
        return std::nullopt;
    if (!std::all_of(text.cbegin(), text.cend(), isDomainCharacter))
        return std::nullopt;
    return text;
}

QJsonObject SiteRule::toJson() const
{
    // QUuid writes lower-case digits, hence toUpper().
    QJsonObject object{
        {u"id"_s, m_id.toString(QUuid::WithoutBraces).toUpper()},
        {u"domain"_s, m_domain},
        {u"browserID"_s, m_browserId},
    };
    JsonList::insertProfile(object, m_profile);
    return object;
}

Result<SiteRule> SiteRule::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return Result<SiteRule>::failure(RuleLimits::notAnObject());
    return fromMembers(JsonList::JsonMembers(value.toObject()));
}

Result<SiteRule> SiteRule::fromPlain(const JsonList::PlainObject& object)
{
    return fromMembers(object);
}

// One set of checks for both forms of input, so a rule is accepted or refused alike whichever
// reader supplied its members.
template <typename Members> Result<SiteRule> SiteRule::fromMembers(const Members& members)
{
    const std::optional<QString> id = members.string("id"_L1);
    std::optional<QString> domain = members.string("domain"_L1);
    std::optional<QString> browserId = members.string("browserID"_L1);
    std::optional<QString> profile = JsonList::profileOf(members);
    if (!id || !domain || !browserId || !profile)
        return Result<SiteRule>::failure(RuleLimits::missingMember());
    const std::optional<QUuid> uuid = hyphenatedUuid(*id);
    if (!uuid)
        return Result<SiteRule>::failure(u"its id is not a UUID"_s);
    // Within the bounds of every rule, as the window and an import make them: a hand-edited
    // domain must still be a site, and no longer than one.
    if (!RuleLimits::isPlainText(*domain, RuleLimits::kMaximumDomainLength) || !normalize(*domain))
        return Result<SiteRule>::failure(u"its domain is not a site of at most %1 characters"_s.arg(
            RuleLimits::kMaximumDomainLength));
    if (!RuleLimits::isUsableChoice({*browserId, *profile}))
        return Result<SiteRule>::failure(RuleLimits::unusableChoice());
    // The domain goes in as stored: the result of normalize() above served only as a check.
    return SiteRule(*uuid, std::move(*domain), std::move(*browserId), std::move(*profile));
}

QByteArray SiteRule::encodeList(const QList<SiteRule>& rules)
{
    return JsonList::encode(rules);
}

std::optional<JsonList::Reading<SiteRule>> SiteRule::readList(const QByteArray& json)
{
    return JsonList::read<SiteRule>(json, RuleLimits::kMaximumRules);
}

std::optional<QList<SiteRule>> SiteRule::decodeList(const QByteArray& json)
{
    return JsonList::wholeList(readList(json));
}

// Covers the same four members as ==, so equal rules hash alike. Setting the browser or profile
// changes the hash, so a rule must not be altered while it is a key in a hashed container.
size_t qHash(const SiteRule& rule, size_t seed) noexcept
{
    return qHashMulti(seed, rule.id(), rule.domain(), rule.browserId(), rule.profile());
}
