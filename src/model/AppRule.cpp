#include "model/AppRule.h"

#include "model/JsonList.h"

#include <QJsonValue>

#include <utility>

using namespace Qt::StringLiterals;

AppRule::AppRule(QString bundleID, QString name, QString path, QString browserID)
    : m_bundleID(std::move(bundleID)), m_name(std::move(name)), m_path(std::move(path)),
      m_browserID(std::move(browserID))
{}

QJsonObject AppRule::toJson() const
{
    return QJsonObject{
        {u"bundleID"_s, m_bundleID},
        {u"name"_s, m_name},
        {u"path"_s, m_path},
        {u"browserID"_s, m_browserID},
    };
}

std::optional<AppRule> AppRule::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const QJsonValue bundleID = object.value(u"bundleID"_s);
    const QJsonValue name = object.value(u"name"_s);
    const QJsonValue path = object.value(u"path"_s);
    const QJsonValue browserID = object.value(u"browserID"_s);
    if (!bundleID.isString() || !name.isString() || !path.isString() || !browserID.isString())
        return std::nullopt;
    return AppRule(bundleID.toString(), name.toString(), path.toString(), browserID.toString());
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
    return qHashMulti(seed, rule.bundleID(), rule.name(), rule.path(), rule.browserID());
}
