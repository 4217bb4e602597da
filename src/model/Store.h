// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/AppRule.h"
#include "model/Browser.h"
#include "model/BrowserScan.h"
#include "model/LinkHandling.h"
#include "model/RouteDecision.h"
#include "model/Routing.h"
#include "model/RulesDocument.h"
#include "model/SettingsFile.h"
#include "model/SiteRule.h"
#include "workspace/BrowserProfile.h"
#include "workspace/Result.h"
#include "workspace/RunningApplication.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

class QFileSystemWatcher;
class QSettings;
class QTimer;
class Workspace;

// The one holder of Corvane's state: the installed browsers, whether Corvane is the default
// browser, the fallback browser, the app rules and the site rules, and the link handling (its
// options, the recent links).
//
// Reading never writes: creating the Store, listing, routing and showing the window leave the
// settings file as it is, but for one key. An initial default browser, picked when none is
// stored, is saved at once (its key only, in a file that reads), so that the next start keeps it
// even once Corvane is the system's default; where it cannot be saved it is kept in memory, and
// saved before Corvane makes itself the default browser.
// A rule the file holds past the bounds of one (RuleLimits) is left out with a line in the system
// log, and the rest of its list is used; the next save writes the list without it, once the file
// is kept aside (SettingsFile::write()).
// Every edit is a read-modify-write of the settings file as it is at that moment, under the
// file's lock (SettingsFile), so edits made at the same time by other programs are kept: the
// Store first takes in what others wrote, then makes its change, publishes it and saves it at
// once. A save that fails is reported (the edit's Result and editFailed()) and the Store goes back
// to what the file holds. Signals are emitted synchronously on the main thread;
// views redraw from the Store on them and keep no copy of the lists.
class Store final : public QObject {
    Q_OBJECT

public:
    // Loads the persisted state from the file of `settings`, scans the browsers through
    // `workspace` and picks an initial default browser when none is stored. Both must outlive the
    // Store.
    Store(Workspace& workspace, QSettings& settings, QObject* parent = nullptr);
    // The same with the browsers of `scan`, made beforehand (off the main thread): the Store
    // then asks the workspace nothing while it is made.
    Store(Workspace& workspace, QSettings& settings, const BrowserScan& scan,
          QObject* parent = nullptr);
    ~Store() override;

    // The probe used to ask which applications handle web links; it is never opened.
    static QUrl probeURL();

    const QList<Browser>& browsers() const { return m_browsers; }
    bool isDefaultBrowser() const { return m_isDefaultBrowser; }
    const std::optional<QString>& defaultBrowserId() const { return m_defaultBrowserId; }
    // The default browser's profile (BrowserProfile::id()); empty for none.
    const QString& defaultBrowserProfile() const { return m_defaultBrowserProfile; }
    const QList<AppRule>& appRules() const { return m_appRules; }
    const QList<SiteRule>& siteRules() const { return m_siteRules; }

    // The default-browser picker's write: a browser, and one of its profiles or none. Both are
    // published by defaultBrowserIdChanged(). The first form names no profile.
    Result<> setDefaultBrowserId(const std::optional<QString>& browserId);
    Result<> setDefaultBrowser(const std::optional<QString>& browserId, const QString& profile);

    // The routing of the current browsers, default and rules (see Routing). route() also says
    // which stage decided; browserFor() gives only the browser. Both point into the routing and
    // are read before the Store changes.
    const Routing& routing() const { return m_routing; }
    RouteDecision route(const LinkText& link, const std::optional<QString>& applicationId) const;
    const Browser* browserFor(const LinkText& link,
                              const std::optional<QString>& applicationId) const;
    const Browser* browserFor(const std::optional<QString>& applicationId) const;
    // The installed browser with exactly this id.
    std::optional<Browser> browser(const std::optional<QString>& id) const;
    // The profiles to offer for `browser`, as the last scan of the browsers found them (the
    // browsers are scanned again when a profile list changes): none unless it has more than one
    // (a browser with a single profile is offered as a browser alone).
    QList<BrowserProfile> profiles(const Browser& browser) const;
    // The profile `id` of `browser` as the last scan found it, even its only one; nothing when it
    // has gone.
    std::optional<BrowserProfile> profile(const Browser& browser, const QString& id) const;

    // Rebuilds `browsers` and `isDefaultBrowser` from the workspace's current answers.
    void refresh();
    // The same from answers read before.
    void apply(const BrowserScan& scan);
    // Asks the system to make Corvane the handler of http, then https, then refreshes on the main
    // thread and emits makeDefaultBrowserFinished(). Returns at once. An initial default browser
    // held in memory is saved first.
    void makeDefaultBrowser();
    // Asks the system to give the places making Corvane the default changed back to the
    // browsers they named before (to the default browser picked here where that is not known),
    // then refreshes on the main thread and emits restoreDefaultBrowserFinished(). Returns at once.
    void restoreDefaultBrowser();

    // Rule edits. Each change is published and saved at once; a rule is named by all its fields,
    // so of two rules that share an id only the one given changes. An edit that cannot be made
    // (text that is not a site, a rule that is gone, an application with no ID, anything beyond
    // RuleLimits) changes nothing and says why; an app rule takes its entry's name fitted to them.
    // A browser given without a profile names none; a new app rule takes the default browser and
    // its profile.
    Result<> addAppRule(const QUrl& desktopEntry);
    Result<> setBrowser(const QString& browserId, const AppRule& rule);
    Result<> setBrowser(const QString& browserId, const QString& profile, const AppRule& rule);
    Result<> remove(const AppRule& rule);
    Result<> addSiteRule(const QString& domain, const QString& browserId,
                         const QString& profile = QString());
    Result<> setBrowser(const QString& browserId, const SiteRule& rule);
    Result<> setBrowser(const QString& browserId, const QString& profile, const SiteRule& rule);
    Result<> remove(const SiteRule& rule);

    // Takes in a rules document as one edit. Merging, a rule for a domain or an application that
    // has one re-points it and the others are appended, and the document's default browser, when
    // it names one, becomes the default; replacing, the document's default and lists are all
    // there is. Browsers that are not installed here are kept as named. An added app rule gets
    // the desktop entry of the application installed here with its ID, if any. A document with a
    // rule for Corvane itself, or one that would leave more rules in a list than RuleLimits
    // allows, changes nothing.
    enum class Import { Merge, Replace };
    Result<> importRules(const RulesDocument& document, Import mode);
    // The default browser and both rule lists, as a document for another machine.
    RulesDocument exportRules() const;

    // Reads the settings file again and publishes what changed in it.
    void reload();
    // From now on, changes other programs write to the settings file are read and published as
    // they happen (the running instance does this).
    void followSettingsFile();

    // Running, user-facing applications that are not Corvane, not a browser and have no app rule
    // yet, one per application, sorted by name. Computed on every call.
    QList<RunningApplication> runningCandidates() const;

    Workspace& workspace() const { return m_workspace; }
    // The link options, the recent links and the hand-off of links that ask for a browser.
    LinkHandling& linkHandling() { return m_linkHandling; }
    const LinkHandling& linkHandling() const { return m_linkHandling; }

Q_SIGNALS:
    void browsersChanged();
    void isDefaultBrowserChanged();
    void defaultBrowserIdChanged();
    void appRulesChanged();
    void siteRulesChanged();
    // The end of a makeDefaultBrowser() request, after the refresh: done, or the first error.
    void makeDefaultBrowserFinished(const Result<>& outcome);
    // The end of a restoreDefaultBrowser() request, after the refresh.
    void restoreDefaultBrowserFinished(const Result<>& outcome);
    // An edit could not be saved; the Store holds what the settings file holds.
    void editFailed(const QString& error);

private:
    void setBrowsers(const QList<Browser>& browsers);
    void setIsDefaultBrowser(bool isDefault);
    // The change an edit makes to the state as the file holds it now; nothing changes nothing.
    struct Change {
        std::optional<std::optional<QString>> defaultBrowserId;
        // With defaultBrowserId.
        QString defaultBrowserProfile;
        std::optional<QList<AppRule>> appRules;
        std::optional<QList<SiteRule>> siteRules;
    };
    // Makes every part of `change`, then publishes each, so a slot sees the whole of it.
    void apply(const Change& change);
    // Reads the settings file and publishes what changed in it.
    void takeInFile();
    using Edit = std::function<Result<Change>()>;
    Result<> commit(const Edit& edit);
    std::optional<QString> initialDefaultBrowser() const;
    // A workspace completion that refreshes the Store on the main thread, then emits `finished`.
    std::function<void(const Result<>&)> finishing(void (Store::*finished)(const Result<>&));
    // Saves the initial default browser held in memory, if any, unless the file holds one now or
    // could not be read.
    void keepInitialChoice();
    void rebuildRouting();

    Workspace& m_workspace;
    SettingsFile m_file;
    // Whether the default browser is the stored one (else the initial choice, in memory only).
    bool m_defaultStored = false;
    // Whether the settings file held something that could not be read when last read.
    bool m_fileDamaged = false;
    // Whether the default the file held when last read was past the bounds of one.
    bool m_storedDefaultUnusable = false;
    // What was logged last of the rules the file holds past the bounds of one.
    QStringList m_leftOutReport;
    // How many edits are under way: more than one when a slot edits while an edit publishes.
    int m_commitDepth = 0;
    QFileSystemWatcher* m_watcher = nullptr;
    QTimer* m_reloadTimer = nullptr;

    QList<Browser> m_browsers;
    // By browser ID, as last scanned.
    QHash<QString, QList<BrowserProfile>> m_profiles;
    bool m_isDefaultBrowser = false;
    // The application the system opens web links with, as last scanned.
    std::optional<QString> m_systemDefaultId;
    std::optional<QString> m_defaultBrowserId;
    QString m_defaultBrowserProfile;
    QList<AppRule> m_appRules;
    QList<SiteRule> m_siteRules;
    Routing m_routing;
    LinkHandling m_linkHandling{m_file};
};
