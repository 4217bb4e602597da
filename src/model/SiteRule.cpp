#include "model/SiteRule.h"

#include "model/JsonList.h"

#include <QJsonValue>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

bool isHyphenatedUuid(const QString& text)
{
    if (text.size() != 36)
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        const bool hex =
            (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        if (hyphen ? c != u'-' : !hex)
            return false;
    }
    return true;
}

bool isDomainCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'.' || u == u'-';
}

} // namespace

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

    if (!text.contains(u'.') || text.startsWith(u'.') || text.endsWith(u'.'))
        return std::nullopt;
    if (!std::all_of(text.cbegin(), text.cend(), isDomainCharacter))
        return std::nullopt;
    return text;
}

QJsonObject SiteRule::toJson() const
{
    QJsonObject object{
        {u"id"_s, m_id.toString(QUuid::WithoutBraces).toUpper()},
        {u"domain"_s, m_domain},
        {u"browserID"_s, m_browserId},
    };
    JsonList::insertProfile(object, m_profile);
    return object;
}

std::optional<SiteRule> SiteRule::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const QJsonValue id = object.value(u"id"_s);
    const QJsonValue domain = object.value(u"domain"_s);
    const QJsonValue browserId = object.value(u"browserID"_s);
    const std::optional<QString> profile = JsonList::profileOf(object);
    if (!id.isString() || !domain.isString() || !browserId.isString() || !profile)
        return std::nullopt;
    const QString idText = id.toString();
    if (!isHyphenatedUuid(idText))
        return std::nullopt;
    return SiteRule(QUuid::fromString(idText), domain.toString(), browserId.toString(), *profile);
}

QByteArray SiteRule::encodeList(const QList<SiteRule>& rules)
{
    return JsonList::encode(rules);
}

std::optional<QList<SiteRule>> SiteRule::decodeList(const QByteArray& json)
{
    return JsonList::decode<SiteRule>(json);
}

size_t qHash(const SiteRule& rule, size_t seed) noexcept
{
    return qHashMulti(seed, rule.id(), rule.domain(), rule.browserId(), rule.profile());
}
