#include "model/Routing.h"

#include <algorithm>
#include <utility>

Routing::Routing(QList<Browser> browsers, std::optional<QString> defaultBrowserId,
                 QList<AppRule> appRules, QList<SiteRule> siteRules, QString defaultBrowserProfile)
    : m_browsers(std::move(browsers)), m_defaultBrowserId(std::move(defaultBrowserId)),
      m_appRules(std::move(appRules)), m_siteRules(std::move(siteRules)),
      m_defaultBrowserProfile(std::move(defaultBrowserProfile))
{
    // Filled from the back, so the first rule with a key is the one kept.
    for (qsizetype i = m_siteRules.size() - 1; i >= 0; --i)
        m_siteRuleIndex.insert(m_siteRules.at(i).domain(), i);
    for (qsizetype i = m_appRules.size() - 1; i >= 0; --i)
        m_appRuleIndex.insert(m_appRules.at(i).applicationId(), i);
}

std::optional<Browser> Routing::browser(const std::optional<QString>& id) const
{
    if (!id)
        return std::nullopt;
    for (const Browser& candidate : m_browsers) {
        if (candidate.id() == *id)
            return candidate;
    }
    return std::nullopt;
}

RouteDecision Routing::route(const LinkText& link,
                             const std::optional<QString>& applicationId) const
{
    // Local files and what is not a web link are the default browser's.
    if (link.kind() != LinkText::Kind::Web)
        return routeToDefault();
    // A rule for D matches the host itself and every host ending in "." + D: look up the host
    // and each suffix after a dot, longest first; the first found is the longest match.
    const QString& host = link.host();
    for (qsizetype start = 0; start < host.size();) {
        const QString suffix = QString::fromRawData(host.constData() + start, host.size() - start);
        if (const auto found = m_siteRuleIndex.constFind(suffix); found != m_siteRuleIndex.cend()) {
            const SiteRule& winner = m_siteRules.at(*found);
            if (std::optional<Browser> chosen = browser(winner.browserId()))
                return {std::move(chosen), RouteDecision::Reason::SiteRule, winner.domain(),
                        winner.profile()};
            break;
        }
        const qsizetype dot = host.indexOf(u'.', start);
        if (dot < 0)
            break;
        start = dot + 1;
    }
    return route(applicationId);
}

RouteDecision Routing::route(const std::optional<QString>& applicationId) const
{
    // A rule for B matches B itself and every source beginning with B + ".": look up the source
    // and each prefix before a dot; the earliest rule in the list wins.
    if (applicationId) {
        const QString& source = *applicationId;
        qsizetype first = -1;
        for (qsizetype end = source.size(); end >= 0; end = source.lastIndexOf(u'.', end - 1)) {
            const QString prefix = QString::fromRawData(source.constData(), end);
            if (const auto found = m_appRuleIndex.constFind(prefix); found != m_appRuleIndex.cend())
                first = first < 0 ? *found : std::min(first, *found);
            if (end == 0)
                break;
        }
        if (first >= 0) {
            const AppRule& rule = m_appRules.at(first);
            if (std::optional<Browser> chosen = browser(rule.browserId()))
                return {std::move(chosen), RouteDecision::Reason::AppRule, rule.applicationId(),
                        rule.profile()};
        }
    }
    return routeToDefault();
}

RouteDecision Routing::routeToDefault() const
{
    if (std::optional<Browser> fallback = browser(m_defaultBrowserId))
        return {std::move(fallback), RouteDecision::Reason::DefaultBrowser, QString(),
                m_defaultBrowserProfile};
    if (!m_browsers.isEmpty())
        return {m_browsers.first(), RouteDecision::Reason::FirstBrowser, QString(), QString()};
    return {};
}
