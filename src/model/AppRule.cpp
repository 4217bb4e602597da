// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/AppRule.h"

#include "model/JsonList.h"
#include "model/RuleLimits.h"

#include <QJsonValue>

#include <utility>

using namespace Qt::StringLiterals;

// Turns app rules into JSON and back. Both readers of a single rule, from a JSON value and from a
// plain object, end in the template fromMembers, so the same checks hold for either form. The list
// functions leave the array handling to JsonList, and decodeList builds on what readList returns.
// This constructor checks nothing itself; the limits are applied in fromMembers.
AppRule::AppRule(QString applicationId, QString name, QString desktopEntry, QString browserId,
                 QString profile)
    : m_applicationId(std::move(applicationId)), m_name(std::move(name)),
      m_desktopEntry(std::move(desktopEntry)), m_browserId(std::move(browserId)),
      m_profile(std::move(profile))
{}

QJsonObject AppRule::toJson() const
{
    // These keys must match the ones fromMembers looks up: were "path" renamed here alone, each
    // rule written would be refused on reading for a missing member.
    QJsonObject object{
        {u"bundleID"_s, m_applicationId},
        {u"name"_s, m_name},
        {u"path"_s, m_desktopEntry},
        {u"browserID"_s, m_browserId},
    };
    JsonList::insertProfile(object, m_profile);
    return object;
}

Result<AppRule> AppRule::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return Result<AppRule>::failure(RuleLimits::notAnObject());
    return fromMembers(JsonList::JsonMembers(value.toObject()));
}

Result<AppRule> AppRule::fromPlain(const JsonList::PlainObject& object)
{
    return fromMembers(object);
}

template <typename Members> Result<AppRule> AppRule::fromMembers(const Members& members)
{
    std::optional<QString> applicationId = members.string("bundleID"_L1);
    std::optional<QString> name = members.string("name"_L1);
    std::optional<QString> path = members.string("path"_L1);
    std::optional<QString> browserId = members.string("browserID"_L1);
    std::optional<QString> profile = JsonList::profileOf(members);
    // This must come before the checks below, which dereference the optionals. A rule without a
    // profile is still valid, so profileOf has to give a value for it.
    if (!applicationId || !name || !path || !browserId || !profile)
        return Result<AppRule>::failure(RuleLimits::missingMember());
    // Within the bounds of every rule, as the window and an import make them.
    if (!RuleLimits::isUsableApplicationId(*applicationId))
        return Result<AppRule>::failure(
            u"its application ID is empty, longer than %1 characters or has a control character"_s
                .arg(RuleLimits::kMaximumIdLength));
    if (!RuleLimits::isPlainText(*name, RuleLimits::kMaximumNameLength))
        return Result<AppRule>::failure(
            u"its name is longer than %1 characters or has a control character"_s.arg(
                RuleLimits::kMaximumNameLength));
    if (!RuleLimits::isUsableChoice({*browserId, *profile}, true))
        return Result<AppRule>::failure(RuleLimits::unusableChoice());
    // The strings are moved out only here, after the last check that reads them.
    return AppRule(std::move(*applicationId), std::move(*name), std::move(*path),
                   std::move(*browserId), std::move(*profile));
}

QByteArray AppRule::encodeList(const QList<AppRule>& rules)
{
    return JsonList::encode(rules);
}

std::optional<JsonList::Reading<AppRule>> AppRule::readList(const QByteArray& json)
{
    return JsonList::read<AppRule>(json, RuleLimits::kMaximumRules);
}

std::optional<QList<AppRule>> AppRule::decodeList(const QByteArray& json)
{
    return JsonList::wholeList(readList(json));
}

// Covers the same five fields that the defaulted equality compares, so equal rules hash alike.
// Equality takes in a new member by itself; this list does not.
size_t qHash(const AppRule& rule, size_t seed) noexcept
{
    return qHashMulti(seed, rule.applicationId(), rule.name(), rule.desktopEntry(),
                      rule.browserId(), rule.profile());
}
