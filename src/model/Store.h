#pragma once

#include "model/AppRule.h"
#include "model/Browser.h"
#include "model/RouteDecision.h"
#include "model/Routing.h"
#include "model/SiteRule.h"
#include "workspace/Result.h"
#include "workspace/RunningApplication.h"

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

    // The probe used to ask which applications handle web links; it is never opened.
    static QUrl probeURL();

    const QList<Browser>& browsers() const { return m_browsers; }
    bool isDefaultBrowser() const { return m_isDefaultBrowser; }
    const std::optional<QString>& defaultBrowserId() const { return m_defaultBrowserId; }
    const QList<AppRule>& appRules() const { return m_appRules; }
    const QList<SiteRule>& siteRules() const { return m_siteRules; }

    // The default-browser picker's write.
    void setDefaultBrowserId(const std::optional<QString>& browserId);

    // The routing of the current browsers, default and rules (see Routing). route() also says
    // which stage decided; browserFor() gives only the browser.
    const Routing& routing() const { return m_routing; }
    RouteDecision route(const QUrl& url, const std::optional<QString>& applicationId) const;
    std::optional<Browser> browserFor(const QUrl& url,
                                      const std::optional<QString>& applicationId) const;
    std::optional<Browser> browserFor(const std::optional<QString>& applicationId) const;
    // The installed browser with exactly this id.
    std::optional<Browser> browser(const std::optional<QString>& id) const;

    // Rebuilds `browsers` and `isDefaultBrowser` from the workspace's current answers.
    void refresh();
    // Asks the system to make Corvane the handler of http, then https, then refreshes on the main
    // thread and emits makeDefaultBrowserFinished(). Returns at once.
    void makeDefaultBrowser();

    // Rule edits. Each change is published and saved at once.
    void addAppRule(const QUrl& forAppAt);
    void setBrowser(const QString& browserId, const AppRule& rule);
    void remove(const AppRule& rule);
    bool addSiteRule(const QString& domain, const QString& browserId);
    void setBrowser(const QString& browserId, const SiteRule& rule);
    void remove(const SiteRule& rule);

    // Running, user-facing applications that are not Corvane, not a browser and have no app rule
    // yet, one per application, sorted by name. Computed on every call.
    QList<RunningApplication> runningCandidates() const;

    Workspace& workspace() const { return m_workspace; }

Q_SIGNALS:
    void browsersChanged();
    void isDefaultBrowserChanged();
    void defaultBrowserIdChanged();
    void appRulesChanged();
    void siteRulesChanged();
    // The end of a makeDefaultBrowser() request, after the refresh: done, or the first error.
    void makeDefaultBrowserFinished(const Result<>& outcome);

private:
    void setBrowsers(const QList<Browser>& browsers);
    void setIsDefaultBrowser(bool isDefault);
    void setAppRules(const QList<AppRule>& rules);
    void setSiteRules(const QList<SiteRule>& siteRules);
    void saveAppRules();
    void saveSiteRules();
    void chooseInitialDefaultBrowser();
    void rebuildRouting();

    Workspace& m_workspace;
    QSettings& m_settings;

    QList<Browser> m_browsers;
    bool m_isDefaultBrowser = false;
    std::optional<QString> m_defaultBrowserId;
    QList<AppRule> m_appRules;
    QList<SiteRule> m_siteRules;
    Routing m_routing;
};
