// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/AppRule.h"
#include "model/Browser.h"
#include "model/LinkText.h"
#include "model/RouteDecision.h"
#include "model/SiteRule.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// Which browser opens a link. A value built from the installed browsers, the default browser and
// both rule lists, answering without reading anything else; the Store rebuilds it whenever one of
// them changes. Copies are cheap and may be read from any thread.
//
// The decision for a web link: the longest matching site rule of its host, then the first app rule
// covering the source, then the default browser, then the first installed browser. Only the
// winning rule of a stage is consulted; when its browser is not installed the decision moves on
// to the next stage, and names that rule as passed over. Every other link (a local file, a link
// that is not a web link) has no host and skips the site rules: the app rules decide, then the
// default browser, then the first installed browser. A stage
// that says to ask decides too, and carries what the later stages would choose.
class Routing final {
public:
    // The browser id of "Ask each time": a rule or default with it asks the user on each link.
    static QString askId();

    Routing() = default;
    Routing(QList<Browser> browsers, std::optional<QString> defaultBrowserId,
            QList<AppRule> appRules, QList<SiteRule> siteRules,
            QString defaultBrowserProfile = QString());

    // The decision for `link` clicked in the application `applicationId`, and which stage made it;
    // it points into this value.
    RouteDecision route(const LinkText& link, const std::optional<QString>& applicationId) const;
    // The same without a site: app rules, the default browser, the first browser.
    RouteDecision route(const std::optional<QString>& applicationId) const;
    // The installed browser with exactly this id.
    std::optional<Browser> browser(const std::optional<QString>& id) const;
    // The index of the first site rule for exactly `domain`, which is the one that decides for
    // it; -1 for none.
    qsizetype firstSiteRule(const QString& domain) const;
    // The index of the first app rule covering the source `applicationId` (a rule for it, or for
    // a prefix of it before a "."), which is the one that decides for it; -1 for none.
    qsizetype firstAppRule(const QString& applicationId) const;

private:
    RouteDecision routeToDefault() const;
    const Browser* find(const std::optional<QString>& id) const;

    QList<Browser> m_browsers;
    std::optional<QString> m_defaultBrowserId;
    QList<AppRule> m_appRules;
    QList<SiteRule> m_siteRules;
    QString m_defaultBrowserProfile;
    // A rule's domain (app ID) -> the index of the first rule with it, so a decision looks up the
    // host's suffixes (the source's prefixes) instead of reading every rule.
    QHash<QString, qsizetype> m_siteRuleIndex;
    QHash<QString, qsizetype> m_appRuleIndex;
};
