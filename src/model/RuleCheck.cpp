// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/RuleCheck.h"

#include "model/AppRule.h"
#include "model/BrowserChoice.h"
#include "model/Routing.h"
#include "model/SiteRule.h"
#include "model/Store.h"
#include "workspace/Workspace.h"

#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

// Where the decision `decision` sends a link, as a detail names it.
QString destination(const RouteDecision& decision)
{
    // An asking decision can still carry a fallback browser, or a null one, so this test comes
    // first: with "ask" as the default and nothing installed, the answer is the chooser and not
    // "no browser".
    if (decision.ask)
        return u"the chooser"_s;
    // The name is read through this pointer just below, so null has to leave here.
    if (!decision.browser)
        return u"no browser (none is installed)"_s;
    const QString& name = decision.browser->name();
    switch (decision.reason) {
    case RouteDecision::Reason::DefaultBrowser:
        return u"the default browser, "_s + name;
    case RouteDecision::Reason::FirstBrowser:
        return u"the first browser, "_s + name;
    default:
        return name;
    }
}

} // namespace

// The switch has no default label, so a compiler that checks enum switches can point out a Kind
// added without a word here.
QString RuleProblem::kindName() const
{
    switch (kind) {
    case Kind::BrowserMissing:
        return u"browser-missing"_s;
    case Kind::ProfileMissing:
        return u"profile-missing"_s;
    case Kind::AppMissing:
        return u"app-missing"_s;
    case Kind::Overruled:
        break;
    }
    return u"overruled"_s;
}

QString RuleProblem::ruleName() const
{
    switch (target) {
    case Target::Site:
        return u"site "_s + rule;
    case Target::App:
        return u"app "_s + rule;
    case Target::Default:
        break;
    }
    return u"default"_s;
}

// Keeps a reference, so the Store must outlive the check. What the check has read is never
// dropped: after a change in the Store or the workspace, make a new one.
RuleCheck::RuleCheck(const Store& store) : m_store(store) {}

// Remembers both answers, yes and no, under the joined key. The key is unambiguous only because an
// ID holds no ":"; otherwise ID "a" with profile "b:c" and ID "a:b" with profile "c" would share
// "a:b:c".
bool RuleCheck::hasProfile(const QString& browserId, const QString& profile)
{
    const QString key = BrowserChoice{browserId, profile}.toString();
    if (const auto known = m_profiles.constFind(key); known != m_profiles.cend())
        return *known;
    const std::optional<Browser> browser = m_store.browser(browserId);
    const bool there = browser && m_store.profile(*browser, profile).has_value();
    m_profiles.insert(key, there);
    return there;
}

// `instead` ends the sentence only for a missing browser. A missing profile does not move the
// links to another stage, so that detail names the same browser.
std::optional<RuleProblem> RuleCheck::browserProblem(RuleProblem::Target target,
                                                     const QString& rule, const QString& browserId,
                                                     const QString& profile, const QString& instead)
{
    // Neither value names a browser that could be looked up, so both leave before the lookup can
    // report them as missing.
    if (browserId == Routing::askId() || browserId.isEmpty())
        return std::nullopt;
    const std::optional<Browser> browser = m_store.browser(browserId);
    if (!browser)
        return RuleProblem{RuleProblem::Kind::BrowserMissing, target, rule,
                           browserId + u" is not installed; "_s + instead};
    if (!profile.isEmpty() && !hasProfile(browserId, profile))
        return RuleProblem{RuleProblem::Kind::ProfileMissing, target, rule,
                           browser->name() + u" has no profile \""_s + profile +
                               u"\"; the links open in "_s + browser->name() + u" without it"_s};
    return std::nullopt;
}

bool RuleCheck::isInstalled(const AppRule& rule)
{
    const Workspace& workspace = m_store.workspace();
    // The entry the rule was made from is the usual answer, and one file to look at.
    if (!rule.desktopEntry().isEmpty()) {
        // The file must still give the rule's own ID. An entry that is gone, or now belongs to
        // another application, proves nothing, and the full list below decides.
        const std::optional<ApplicationInfo> info =
            workspace.applicationInfo(QUrl::fromLocalFile(rule.desktopEntry()));
        if (info && info->applicationId == rule.applicationId())
            return true;
    }
    // An unset optional means "not read yet", an empty set "read, none found". Setting it before
    // the loop keeps a system without applications from being read again for each rule.
    if (!m_installed) {
        m_installed.emplace();
        for (const QUrl& location : workspace.installedApplications()) {
            if (const std::optional<ApplicationInfo> info = workspace.applicationInfo(location))
                m_installed->insert(info->applicationId);
        }
    }
    return m_installed->contains(rule.applicationId());
}

// `first` is the index of the rule that decides in place of this one, or -1 when this one decides
// itself.
std::optional<RuleProblem> RuleCheck::siteProblem(const SiteRule& rule, qsizetype first)
{
    // Returns before the browser is looked at, since the browser of a rule that never decides has
    // no effect. Rules are counted from 1 in the text, so index 0 reads "site rule 1".
    if (first >= 0)
        return RuleProblem{
            RuleProblem::Kind::Overruled, RuleProblem::Target::Site, rule.domain(),
            u"site rule %1 for the same domain comes first and always wins"_s.arg(first + 1)};
    // The source of a future link is unknown here, so the app rules are mentioned only in general
    // and the decision without a source supplies the end of the sentence.
    const RouteDecision instead = m_store.routing().route(std::nullopt);
    return browserProblem(RuleProblem::Target::Site, rule.domain(), rule.browserId(),
                          rule.profile(),
                          u"its links go by the app rules, else to "_s + destination(instead));
}

std::optional<RuleProblem> RuleCheck::appProblem(const AppRule& rule, qsizetype first)
{
    if (first >= 0) {
        // The deciding rule may be a broader one: with "org.example" at index 0, a later rule for
        // "org.example.mail" gets "app rule 1 for org.example, which covers this app, comes first
        // and always wins".
        const QString& earlier = m_store.appRules().at(first).applicationId();
        const QString which = earlier == rule.applicationId()
                                  ? u"for the same app"_s
                                  : u"for "_s + earlier + u", which covers this app,"_s;
        return RuleProblem{
            RuleProblem::Kind::Overruled, RuleProblem::Target::App, rule.applicationId(),
            u"app rule %1 %2 comes first and always wins"_s.arg(first + 1).arg(which)};
    }
    // Routing goes straight from an app rule whose browser is missing to the default stage, with
    // no second app rule tried. Routing without a source gives that same destination.
    const RouteDecision instead = m_store.routing().route(std::nullopt);
    if (std::optional<RuleProblem> problem =
            browserProblem(RuleProblem::Target::App, rule.applicationId(), rule.browserId(),
                           rule.profile(), u"its links go to "_s + destination(instead)))
        return problem;
    // Reached by rules that ask or name no browser too, as those pass the browser check without a
    // problem.
    if (!isInstalled(rule))
        return RuleProblem{RuleProblem::Kind::AppMissing, RuleProblem::Target::App,
                           rule.applicationId(),
                           u"no installed application has this ID; no link comes from it"_s};
    return std::nullopt;
}

std::optional<RuleProblem> RuleCheck::of(const SiteRule& rule, qsizetype index)
{
    // The first rule for its domain decides; a later one never does.
    const qsizetype first = m_store.routing().firstSiteRule(rule.domain());
    // With rules for one domain at 1 and 4, `first` is 1 for both: the rule at 1 gets -1 and is
    // checked in full, the one at 4 gets 1 and is overruled.
    return siteProblem(rule, first < 0 || first == index ? -1 : first);
}

std::optional<RuleProblem> RuleCheck::of(const AppRule& rule, qsizetype index)
{
    // The first rule for its app, or for one that covers it, decides.
    const qsizetype first = m_store.routing().firstAppRule(rule.applicationId());
    // Order matters as well as coverage: with "org.example.mail" at 0 and "org.example" at 1, each
    // is the first for its own ID, so neither is overruled. In the reverse order the narrower rule
    // is.
    return appProblem(rule, first < 0 || first == index ? -1 : first);
}

QList<RuleProblem> RuleCheck::all()
{
    QList<RuleProblem> problems;
    const std::optional<QString>& defaultId = m_store.defaultBrowserId();
    const Routing& routing = m_store.routing();
    // An unset default is no problem in itself, and one that asks drops out in browserProblem().
    if (defaultId) {
        // Without its browser, the default's links go to the first browser.
        if (std::optional<RuleProblem> problem =
                browserProblem(RuleProblem::Target::Default, QString(), *defaultId,
                               m_store.defaultBrowserProfile(),
                               u"links go to "_s + destination(routing.route(std::nullopt))))
            problems.append(*problem);
    }
    const QList<SiteRule>& siteRules = m_store.siteRules();
    // The position goes along with the rule, as of() compares it with the index of the deciding
    // rule.
    for (qsizetype i = 0; i < siteRules.size(); ++i) {
        if (std::optional<RuleProblem> problem = of(siteRules.at(i), i))
            problems.append(*problem);
    }
    const QList<AppRule>& appRules = m_store.appRules();
    for (qsizetype i = 0; i < appRules.size(); ++i) {
        if (std::optional<RuleProblem> problem = of(appRules.at(i), i))
            problems.append(*problem);
    }
    return problems;
}
