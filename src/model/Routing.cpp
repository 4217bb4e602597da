// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/Routing.h"

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// The decision of a stage that asks: the reason is that stage's, the browser the fallback's. A rule
// the fallback passed over played no part in it.
RouteDecision asking(RouteDecision fallback, RouteDecision::Reason reason, const QString& matched)
{
    fallback.passedAppRule = nullptr;
    fallback.reason = reason;
    fallback.matched = matched;
    fallback.ask = true;
    return fallback;
}

} // namespace

Routing::Routing(QList<Browser> browsers, std::optional<QString> defaultBrowserId,
                 QList<AppRule> appRules, QList<SiteRule> siteRules, QString defaultBrowserProfile)
    : m_browsers(std::move(browsers)), m_defaultBrowserId(std::move(defaultBrowserId)),
      m_appRules(std::move(appRules)), m_siteRules(std::move(siteRules)),
      m_defaultBrowserProfile(std::move(defaultBrowserProfile))
{
    // Filled from the back, so the first rule with a key is the one kept.
    m_siteRuleIndex.reserve(m_siteRules.size());
    m_appRuleIndex.reserve(m_appRules.size());
    for (qsizetype i = m_siteRules.size() - 1; i >= 0; --i)
        m_siteRuleIndex.insert(m_siteRules.at(i).domain(), i);
    for (qsizetype i = m_appRules.size() - 1; i >= 0; --i)
        m_appRuleIndex.insert(m_appRules.at(i).applicationId(), i);
}

QString Routing::askId()
{
    return u"ask"_s;
}

std::optional<Browser> Routing::browser(const std::optional<QString>& id) const
{
    if (const Browser* found = find(id))
        return *found;
    return std::nullopt;
}

const Browser* Routing::find(const std::optional<QString>& id) const
{
    if (!id)
        return nullptr;
    for (const Browser& candidate : m_browsers) {
        if (candidate.id() == *id)
            return &candidate;
    }
    return nullptr;
}

RouteDecision Routing::route(const LinkText& link,
                             const std::optional<QString>& applicationId) const
{
    // A link without a host (a local file, a mailto: link) has no site: app rules and the
    // default browser decide.
    if (link.kind() != LinkText::Kind::Web)
        return route(applicationId);
    // A rule for D matches the host itself and every host ending in "." + D: look up the host
    // and each suffix after a dot, longest first; the first found is the longest match.
    const QString& host = link.host();
    for (qsizetype start = 0; start < host.size();) {
        const QString suffix = QString::fromRawData(host.constData() + start, host.size() - start);
        if (const auto found = m_siteRuleIndex.constFind(suffix); found != m_siteRuleIndex.cend()) {
            const SiteRule& winner = m_siteRules.at(*found);
            if (winner.browserId() == askId())
                return asking(route(applicationId), RouteDecision::Reason::SiteRule,
                              winner.domain());
            if (const Browser* chosen = find(winner.browserId()))
                return {chosen, RouteDecision::Reason::SiteRule, winner.domain(), winner.profile()};
            RouteDecision next = route(applicationId);
            next.passedSiteRule = &winner;
            return next;
        }
        const qsizetype dot = host.indexOf(u'.', start);
        if (dot < 0)
            break;
        start = dot + 1;
    }
    return route(applicationId);
}

qsizetype Routing::firstSiteRule(const QString& domain) const
{
    return m_siteRuleIndex.value(domain, -1);
}

qsizetype Routing::firstAppRule(const QString& source) const
{
    // Looks up the source and each prefix before a dot; the earliest rule in the list wins.
    qsizetype first = -1;
    for (qsizetype end = source.size(); end >= 0; end = source.lastIndexOf(u'.', end - 1)) {
        const QString prefix = QString::fromRawData(source.constData(), end);
        if (const auto found = m_appRuleIndex.constFind(prefix); found != m_appRuleIndex.cend())
            first = first < 0 ? *found : std::min(first, *found);
        if (end == 0)
            break;
    }
    return first;
}

RouteDecision Routing::route(const std::optional<QString>& applicationId) const
{
    // A rule for B matches B itself and every source beginning with B + ".".
    if (applicationId) {
        if (const qsizetype first = firstAppRule(*applicationId); first >= 0) {
            const AppRule& rule = m_appRules.at(first);
            if (rule.browserId() == askId())
                return asking(routeToDefault(), RouteDecision::Reason::AppRule,
                              rule.applicationId());
            if (const Browser* chosen = find(rule.browserId()))
                return {chosen, RouteDecision::Reason::AppRule, rule.applicationId(),
                        rule.profile()};
            // An app rule without a browser means the default browser.
            if (!rule.browserId().isEmpty()) {
                RouteDecision next = routeToDefault();
                next.passedAppRule = &rule;
                return next;
            }
        }
    }
    return routeToDefault();
}

RouteDecision Routing::routeToDefault() const
{
    if (const Browser* fallback = find(m_defaultBrowserId))
        return {fallback, RouteDecision::Reason::DefaultBrowser, QString(),
                m_defaultBrowserProfile};
    RouteDecision first;
    if (!m_browsers.isEmpty())
        first = {&m_browsers.first(), RouteDecision::Reason::FirstBrowser, QString(), QString()};
    if (m_defaultBrowserId == askId())
        return asking(std::move(first), RouteDecision::Reason::DefaultBrowser, QString());
    return first;
}
