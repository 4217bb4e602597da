#include "model/AppRule.h"

#include "model/JsonList.h"

#include <QJsonValue>

#include <utility>

using namespace Qt::StringLiterals;

AppRule::AppRule(QString applicationId, QString name, QString desktopEntry, QString browserId,
                 QString profile)
    : m_applicationId(std::move(applicationId)), m_name(std::move(name)),
      m_desktopEntry(std::move(desktopEntry)), m_browserId(std::move(browserId)),
      m_profile(std::move(profile))
{}

QJsonObject AppRule::toJson() const
{
    QJsonObject object{
        {u"bundleID"_s, m_applicationId},
        {u"name"_s, m_name},
        {u"path"_s, m_desktopEntry},
        {u"browserID"_s, m_browserId},
    };
    JsonList::insertProfile(object, m_profile);
    return object;
}

std::optional<AppRule> AppRule::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const QJsonValue applicationId = object.value(u"bundleID"_s);
    const QJsonValue name = object.value(u"name"_s);
    const QJsonValue path = object.value(u"path"_s);
    const QJsonValue browserId = object.value(u"browserID"_s);
    const std::optional<QString> profile = JsonList::profileOf(object);
    if (!applicationId.isString() || !name.isString() || !path.isString() ||
        !browserId.isString() || !profile)
        return std::nullopt;
    return AppRule(applicationId.toString(), name.toString(), path.toString(), browserId.toString(),
                   *profile);
}

QByteArray AppRule::encodeList(const QList<AppRule>& rules)
{
    return JsonList::encode(rules);
}

std::optional<QList<AppRule>> AppRule::decodeList(const QByteArray& json)
{
    return JsonList::decode<AppRule>(json);
}

size_t qHash(const AppRule& rule, size_t seed) noexcept
{
    return qHashMulti(seed, rule.applicationId(), rule.name(), rule.desktopEntry(),
                      rule.browserId(), rule.profile());
}
