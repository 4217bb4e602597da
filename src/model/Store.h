#pragma once

#include "app/RunningApplication.h"
#include "model/AppRule.h"
#include "model/Browser.h"
#include "model/RouteDecision.h"
#include "model/SiteRule.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <optional>

class QSettings;
class Workspace;

// The one holder of Corvane's state: the installed browsers, whether Corvane is the default
// browser, the fallback browser, the app rules and the site rules.
//
// Every assignment of an observable field, whether or not the value changes, emits that field's
// change signal and then writes the field to the settings at once (and syncs them), so a killed
// process loses nothing. Signals are emitted synchronously on the main thread; views redraw from
// the Store on them and keep no copy of the lists.
class Store final : public QObject {
    Q_OBJECT

public:
    // Loads the persisted state from `settings`, scans the browsers through `workspace` and picks
    // an initial default browser when none is stored. Both must outlive the Store.
    Store(Workspace& workspace, QSettings& settings, QObject* parent = nullptr);
    ~Store() override;

    // The process-wide instance, created on first use over the workspace given to
    // setSharedWorkspace() and the user's settings file ($XDG_CONFIG_HOME/corvane/corvane.conf).
    static Store& shared();
    // Must be called once, before the first shared(), by the program's entry point.
    static void setSharedWorkspace(Workspace& workspace);

    // The probe used to ask which applications handle web links; it is never opened.
    static QUrl probeURL();

    const QList<Browser>& browsers() const { return m_browsers; }
    bool isDefaultBrowser() const { return m_isDefaultBrowser; }
    const std::optional<QString>& defaultBrowserID() const { return m_defaultBrowserID; }
    const QList<AppRule>& rules() const { return m_rules; }
    const QList<SiteRule>& siteRules() const { return m_siteRules; }

    // The default-browser picker's write.
    void setDefaultBrowserID(const std::optional<QString>& browserID);

    // Routing: site rules (longest matching domain), then app rules (first match), then the
    // default browser, then the first installed browser. Only the winning rule of a stage is
    // consulted; when its browser is not installed the decision moves on to the next stage.
    // route() also says which stage decided; browserFor() gives only the browser.
    RouteDecision route(const QUrl& url, const std::optional<QString>& sourceBundleID) const;
    std::optional<Browser> browserFor(const QUrl& url,
                                      const std::optional<QString>& sourceBundleID) const;
    std::optional<Browser> browserFor(const std::optional<QString>& sourceBundleID) const;
    // The installed browser with exactly this id.
    std::optional<Browser> browser(const std::optional<QString>& id) const;

    // Rebuilds `browsers` and `isDefaultBrowser` from the workspace's current answers.
    void refresh();
    // Asks the system to make Corvane the handler of http, then https, then refreshes on the main
    // thread. Returns at once.
    void makeDefaultBrowser();

    // Rule edits. Each change is published and saved at once.
    void addRule(const QUrl& forAppAt);
    void setBrowser(const QString& browserID, const AppRule& rule);
    void remove(const AppRule& rule);
    bool addSiteRule(const QString& domain, const QString& browserID);
    void setBrowser(const QString& browserID, const SiteRule& rule);
    void remove(const SiteRule& rule);

    // Running, user-facing applications that are not Corvane, not a browser and have no app rule
    // yet, one per application, sorted by name. Computed on every call.
    QList<RunningApplication> runningCandidates() const;

    Workspace& workspace() const { return m_workspace; }

Q_SIGNALS:
    void browsersChanged();
    void isDefaultBrowserChanged();
    void defaultBrowserIDChanged();
    void rulesChanged();
    void siteRulesChanged();

private:
    void setBrowsers(const QList<Browser>& browsers);
    void setIsDefaultBrowser(bool isDefault);
    void setRules(const QList<AppRule>& rules);
    void setSiteRules(const QList<SiteRule>& siteRules);
    void saveRules();
    void saveSiteRules();
    void chooseInitialDefaultBrowser();
    RouteDecision routeFrom(const std::optional<QString>& sourceBundleID) const;

    Workspace& m_workspace;
    QSettings& m_defaults;

    QList<Browser> m_browsers;
    bool m_isDefaultBrowser = false;
    std::optional<QString> m_defaultBrowserID;
    QList<AppRule> m_rules;
    QList<SiteRule> m_siteRules;
    // Routing indexes, rebuilt with each list: a rule's domain (app ID) -> the index of the first
    // rule with it, so a decision looks up the host's suffixes (the source's prefixes) instead of
    // reading every rule.
    QHash<QString, qsizetype> m_siteRuleIndex;
    QHash<QString, qsizetype> m_ruleIndex;
};
