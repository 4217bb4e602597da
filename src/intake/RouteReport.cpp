// SPDX-License-Identifier: GPL-3.0-or-later
#include "intake/RouteReport.h"

#include "model/BrowserChoice.h"
#include "model/LinkRoute.h"
#include "model/Routing.h"
#include "model/Store.h"

using namespace Qt::StringLiterals;

namespace {

// Puts an already resolved LinkRoute into words, changing nothing in it. The decision's reason
// picks the deciding stage, and stage() adds in brackets the matching rules that named a browser
// not installed. reason() extends that text into one line, while explanation() spreads the route
// over records; both go through stage(), so they word the rule alike. The Store is asked only for
// a profile's display name.
QString decidingStage(const LinkRoute& route)
{
    const RouteDecision& decision = route.decision;
    switch (decision.reason) {
    case RouteDecision::Reason::SiteRule:
        return u"site rule "_s + decision.matched;
    case RouteDecision::Reason::AppRule:
        return u"app rule "_s + decision.matched;
    case RouteDecision::Reason::DefaultBrowser:
        // The kind is that of the link as received, so what unwrapping made of it has no say here.
        if (route.received.kind() == LinkText::Kind::File)
            return u"default browser (local file)"_s;
        if (route.received.kind() == LinkText::Kind::Other)
            return u"default browser (not a web link)"_s;
        return u"default browser"_s;
    case RouteDecision::Reason::FirstBrowser:
    case RouteDecision::Reason::NoBrowser:
        break;
    }
    return u"first browser"_s;
}

// "site rule docs.example.com names firefox, which is not installed"
QString passedOver(const QString& rule, const QString& browserId, const QString& profile)
{
    return rule + u" names "_s + BrowserChoice{browserId, profile}.toString() +
           u", which is not installed"_s;
}

// The stage that decided, and in brackets the rules the link matched that could not.
QString stage(const LinkRoute& route)
{
    const RouteDecision& decision = route.decision;
    QStringList passed;
    // Both rules can be set at once; the site rule is then named first, and "; " parts the two.
    if (const SiteRule* rule = decision.passedSiteRule)
        passed << passedOver(u"site rule "_s + rule->domain(), rule->browserId(), rule->profile());
    if (const AppRule* rule = decision.passedAppRule)
        passed << passedOver(u"app rule "_s + rule->applicationId(), rule->browserId(),
                             rule->profile());
    const QString deciding = decidingStage(route);
    return passed.isEmpty() ? deciding : deciding + u" ("_s + passed.join(u"; "_s) + u')';
}

QString listOrNone(const QStringList& items, const QString& separator)
{
    return items.isEmpty() ? u"none"_s : items.join(separator);
}

} // namespace

namespace RouteReport {

QStringList browserFields(const LinkRoute& route, const Store& store)
{
    // Tested before the browser, since a decision that asks may hold a browser as well.
    if (route.decision.ask)
        return {Routing::askId(), u"Ask each time"_s};
    // Two empty strings, so that the result has two fields in every case.
    if (!route.decision.browser)
        return {QString(), QString()};
    const Browser& browser = *route.decision.browser;
    const QString& profile = route.decision.profile;
    if (profile.isEmpty())
        return {browser.id(), browser.name()};
    // A profile the Store does not find is shown by its id in place of its name.
    const std::optional<BrowserProfile> known = store.profile(browser, profile);
    return {BrowserChoice{browser.id(), profile}.toString(),
            BrowserChoice::displayName(browser.name(), known ? known->name() : profile)};
}

QString reason(const LinkRoute& route)
{
    QString text = stage(route);
    // With wrappers a and b and x dropped, the line ends ", unwrapped from a > b, dropped x".
    if (!route.wrappers.isEmpty())
        text += u", unwrapped from "_s + route.wrappers.join(u" > "_s);
    if (!route.dropped.isEmpty())
        text += u", dropped "_s + route.dropped.join(u' ');
    return text;
}

QList<QStringList> explanation(const LinkRoute& route, const Store& store,
                               const std::optional<QString>& source, const QString& evidence)
{
    QStringList browser = browserFields(route, store);
    // The browser the link goes to when the choice cannot be requested; the record then has four
    // fields instead of three.
    if (route.decision.ask && route.decision.browser)
        browser << u"(without a window: "_s + route.decision.browser->id() + u')';
    // `evidence` counts only with a source: without one the last two records read "unknown" and
    // "none", whatever was passed.
    return {
        {u"received"_s, route.received.text()},
        {u"wrappers"_s, listOrNone(route.wrappers, u" > "_s)},
        {u"unwrapped"_s, route.unwrapped.text()},
        {u"rule"_s, stage(route)},
        {u"dropped"_s, listOrNone(route.dropped, u" "_s)},
        {u"opened"_s, route.opened.text()},
        QStringList{u"browser"_s} + browser,
        {u"profile"_s, route.decision.profile.isEmpty() ? u"none"_s : route.decision.profile},
        {u"source"_s, source.value_or(u"unknown"_s)},
        {u"evidence"_s, source ? evidence : u"none"_s},
    };
}

} // namespace RouteReport
