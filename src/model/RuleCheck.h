// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

class AppRule;
class SiteRule;
class Store;

// What keeps a rule (or the default browser) from doing what it says.
struct RuleProblem {
    enum class Kind {
        BrowserMissing, // the browser it names is not installed
        ProfileMissing, // its browser is installed but no longer has the profile it names
        AppMissing,     // no installed application has the app rule's ID
        Overruled,      // an earlier rule for the same site or app always decides instead
    };
    enum class Target { Default, Site, App };

    Kind kind;
    Target target;
    // The site rule's domain or the app rule's application ID; empty for the default browser.
    QString rule;
    // What the problem is and where the links go instead, as a sentence.
    QString detail;

    // The word `corvane check` prints for the kind ("browser-missing", ...).
    QString kindName() const;
    // How `corvane check` names the rule: "site DOMAIN", "app APP-ID" or "default".
    QString ruleName() const;

    friend bool operator==(const RuleProblem&, const RuleProblem&) = default;
};

// Finds the rules of a Store that cannot do what they say, reading only what the Store and its
// workspace know now (installed browsers and applications, browser profiles). An "ask" rule names
// no browser and needs none; an app rule without a browser means the default browser.
//
// One check reads each browser's profiles and the installed applications at most once, so
// checking every rule of a large store costs one pass over it. Main thread, as the Store.
class RuleCheck final {
public:
    explicit RuleCheck(const Store& store);

    // The problem of one rule of the Store, the one at `index` in its list, if any: of two rules
    // alike in every field, only the place tells the one that decides. An overruled rule has only
    // that one; else its browser, then its profile, then (an app rule) its app is looked at.
    std::optional<RuleProblem> of(const SiteRule& rule, qsizetype index);
    std::optional<RuleProblem> of(const AppRule& rule, qsizetype index);
    // Every problem, in the order: the default browser, the site rules, the app rules, each list
    // in its own order. Of two rules alike in every field, the later is overruled.
    QList<RuleProblem> all();

private:
    std::optional<RuleProblem> siteProblem(const SiteRule& rule, qsizetype first);
    std::optional<RuleProblem> appProblem(const AppRule& rule, qsizetype first);
    std::optional<RuleProblem> browserProblem(RuleProblem::Target target, const QString& rule,
                                              const QString& browserId, const QString& profile,
                                              const QString& instead);
    bool hasProfile(const QString& browserId, const QString& profile);
    bool isInstalled(const AppRule& rule);

    const Store& m_store;
    // Whether a browser has a profile ("BROWSER-ID:PROFILE"), read once per check.
    QHash<QString, bool> m_profiles;
    // The IDs of the installed applications, read on first need.
    std::optional<QSet<QString>> m_installed;
};
