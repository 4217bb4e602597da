// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/Store.h"

#include "workspace/Workspace.h"

#include "model/RuleLimits.h"
#include "model/SystemLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHash>
#include <QPointer>
#include <QScopeGuard>
#include <QSet>
#include <QSettings>
#include <QTimer>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// The browser preferred for a first start when the system's own default is not usable.
const QString kPreferredBrowserId = u"google-chrome"_s;

// Settings other programs write are read this long after the file last changed.
constexpr int kReloadDelayMs = 50;

Result<> notABrowser(const QString& browserId, const QString& profile)
{
    return Result<>::failure(u"not a browser ID: "_s +
                             BrowserChoice{browserId, profile}.toString());
}

// Nothing when `rules` stay within the limit of each list, else why not.
template <typename Rule>
std::optional<QString> overLimit(const QList<Rule>& rules, const QString& kind)
{
    if (rules.size() <= RuleLimits::kMaximumRules)
        return std::nullopt;
    return u"at most %1 %2 rules can be kept"_s.arg(RuleLimits::kMaximumRules).arg(kind);
}

} // namespace

Store::Store(Workspace& workspace, QSettings& settings, QObject* parent)
    : Store(workspace, settings, BrowserScan::of(workspace), parent)
{}

Store::Store(Workspace& workspace, QSettings& settings, const BrowserScan& scan, QObject* parent)
    : QObject(parent), m_workspace(workspace), m_file(settings.fileName())
{
    // The browsers first: the initial default browser is chosen among them. An undecodable list
    // starts empty; the file stays as it is until the next edit.
    apply(scan);
    takeInFile();
    keepInitialChoice();
}

Store::~Store() = default;

QUrl Store::probeURL()
{
    return BrowserScan::probeUrl();
}

void Store::setBrowsers(const QList<Browser>& browsers)
{
    if (browsers != m_browsers)
        m_linkHandling.forgetWarnings();
    m_browsers = browsers;
    rebuildRouting();
    Q_EMIT browsersChanged();
}

void Store::setIsDefaultBrowser(bool isDefault)
{
    m_isDefaultBrowser = isDefault;
    Q_EMIT isDefaultBrowserChanged();
}

void Store::apply(const Change& change)
{
    if (change.defaultBrowserId) {
        m_defaultBrowserId = *change.defaultBrowserId;
        m_defaultBrowserProfile = m_defaultBrowserId ? change.defaultBrowserProfile : QString();
    }
    if (change.appRules)
        m_appRules = *change.appRules;
    if (change.siteRules)
        m_siteRules = *change.siteRules;
    if (!change.defaultBrowserId && !change.appRules && !change.siteRules)
        return;
    rebuildRouting();
    if (change.defaultBrowserId)
        Q_EMIT defaultBrowserIdChanged();
    if (change.appRules)
        Q_EMIT appRulesChanged();
    if (change.siteRules)
        Q_EMIT siteRulesChanged();
}

// Persistence ------------------------------------------------------------------------------------

void Store::reload()
{
    // During an edit the file has been read under its lock already, and what the edit publishes
    // is not saved yet.
    if (m_commitDepth == 0) {
        takeInFile();
        keepInitialChoice();
    }
}

void Store::takeInFile()
{
    const StoredSettings stored = m_file.read(LinkHandling::settingsKeys());
    // A hand-edited default past the bounds of one is not taken, as it would export to a rules
    // file that does not import: the file counts as damaged (SettingsFile), and the next edit
    // writes the default over it.
    m_storedDefaultUnusable =
        stored.defaultBrowserId &&
        !RuleLimits::isUsableChoice({*stored.defaultBrowserId, stored.defaultBrowserProfile});
    m_fileDamaged = stored.damaged;
    // Once for each state of the file, not at each of its reads.
    if (QStringList report = stored.leftOutReport(); report != m_leftOutReport) {
        for (const QString& line : std::as_const(report))
            SystemLog::write(line);
        m_leftOutReport = std::move(report);
    }
    m_linkHandling.takeIn(stored.others);
    Change change;
    const QList<AppRule> appRules = stored.appRules.value_or(QList<AppRule>());
    if (appRules != m_appRules)
        change.appRules = appRules;
    const QList<SiteRule> siteRules = stored.siteRules.value_or(QList<SiteRule>());
    if (siteRules != m_siteRules)
        change.siteRules = siteRules;
    if (stored.defaultBrowserId && !m_storedDefaultUnusable) {
        if (stored.defaultBrowserId != m_defaultBrowserId ||
            stored.defaultBrowserProfile != m_defaultBrowserProfile) {
            change.defaultBrowserId = stored.defaultBrowserId;
            change.defaultBrowserProfile = stored.defaultBrowserProfile;
        }
        m_defaultStored = true;
    } else if (m_defaultStored || !m_defaultBrowserId) {
        // None stored: the initial choice, held in memory only.
        m_defaultStored = false;
        const std::optional<QString> chosen = initialDefaultBrowser();
        if (chosen != m_defaultBrowserId || !m_defaultBrowserProfile.isEmpty())
            change.defaultBrowserId = chosen;
    }
    apply(change);
}

void Store::followSettingsFile()
{
    if (m_watcher)
        return;
    // The file is replaced, not rewritten, on every save: its folder is watched too.
    m_watcher = new QFileSystemWatcher(this);
    m_reloadTimer = new QTimer(this);
    m_reloadTimer->setSingleShot(true);
    m_reloadTimer->setInterval(kReloadDelayMs);
    connect(m_reloadTimer, &QTimer::timeout, this, &Store::reload);
    const QFileInfo info(m_file.path());
    QDir().mkpath(info.absolutePath());
    m_watcher->addPath(info.absolutePath());
    if (info.exists())
        m_watcher->addPath(info.absoluteFilePath());
    const auto changed = [this, info] {
        if (!m_watcher->files().contains(info.absoluteFilePath()) && QFile::exists(info.filePath()))
            m_watcher->addPath(info.absoluteFilePath());
        m_reloadTimer->start();
    };
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, changed);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, changed);
}

Result<> Store::commit(const Edit& edit)
{
    const auto failed = [this](const QString& error) {
        Q_EMIT editFailed(error);
        return Result<>::failure(error);
    };
    // An edit made by a slot while another edit publishes runs under that edit's lock.
    std::optional<Result<SettingsFile::Lock>> lock;
    if (m_commitDepth == 0) {
        lock.emplace(m_file.lock());
        if (!*lock)
            return failed(lock->error());
    }
    ++m_commitDepth;
    const auto done = qScopeGuard([this] { --m_commitDepth; });
    // What other programs wrote since, so this edit is made on top of it.
    if (lock)
        takeInFile();
    const Result<Change> change = edit();
    if (!change)
        return Result<>::failure(change.error());

    const bool writeDefault = change->defaultBrowserId || m_storedDefaultUnusable;
    if (change->defaultBrowserId)
        m_defaultStored = change->defaultBrowserId->has_value();
    apply(change.value());
    if (writeDefault)
        m_defaultStored = m_defaultBrowserId.has_value();
    // Saved as the Store holds it now, with what slots edited while it was published.
    QList<SettingsFile::Value> values;
    if (writeDefault) {
        values.append(
            {QString::fromLatin1(SettingsFile::kDefaultBrowserKey),
             m_defaultBrowserId ? std::optional<QVariant>(*m_defaultBrowserId) : std::nullopt});
        // Written only when there is one, so that a file without profiles stays as it was.
        values.append({QString::fromLatin1(SettingsFile::kDefaultBrowserProfileKey),
                       m_defaultBrowserProfile.isEmpty()
                           ? std::nullopt
                           : std::optional<QVariant>(m_defaultBrowserProfile)});
    }
    if (change->appRules)
        values.append({QString::fromLatin1(SettingsFile::kAppRulesKey),
                       QVariant(AppRule::encodeList(m_appRules))});
    if (change->siteRules)
        values.append({QString::fromLatin1(SettingsFile::kSiteRulesKey),
                       QVariant(SiteRule::encodeList(m_siteRules))});
    if (const Result<> saved = m_file.write(values); !saved) {
        // What the file holds, not what could not be saved.
        takeInFile();
        return failed(saved.error());
    }
    m_storedDefaultUnusable = false;
    return success();
}

// Routing ----------------------------------------------------------------------------------------

void Store::rebuildRouting()
{
    m_routing =
        Routing(m_browsers, m_defaultBrowserId, m_appRules, m_siteRules, m_defaultBrowserProfile);
}

std::optional<Browser> Store::browser(const std::optional<QString>& id) const
{
    return m_routing.browser(id);
}

QList<BrowserProfile> Store::profiles(const Browser& browser) const
{
    QList<BrowserProfile> found = m_profiles.value(browser.id());
    if (found.size() < 2)
        found.clear();
    return found;
}

std::optional<BrowserProfile> Store::profile(const Browser& browser, const QString& id) const
{
    for (const BrowserProfile& known : m_profiles.value(browser.id())) {
        if (known.id() == id)
            return known;
    }
    return std::nullopt;
}

RouteDecision Store::route(const LinkText& link, const std::optional<QString>& applicationId) const
{
    return m_routing.route(link, applicationId);
}

const Browser* Store::browserFor(const LinkText& link,
                                 const std::optional<QString>& applicationId) const
{
    return m_routing.route(link, applicationId).browser;
}

const Browser* Store::browserFor(const std::optional<QString>& applicationId) const
{
    return m_routing.route(applicationId).browser;
}

// Discovery --------------------------------------------------------------------------------------

void Store::refresh()
{
    apply(BrowserScan::of(m_workspace));
}

void Store::apply(const BrowserScan& scan)
{
    m_systemDefaultId = scan.systemDefaultId;
    m_profiles = scan.profiles;
    setBrowsers(scan.browsers);
    setIsDefaultBrowser(scan.isDefaultBrowser);
}

std::optional<QString> Store::initialDefaultBrowser() const
{
    // The system's current default plays the part of the platform's own browser, unless it is
    // Corvane itself; then the preferred browser; then the first by name.
    std::optional<QString> chosen;
    if (const std::optional<Browser> found = browser(m_systemDefaultId))
        chosen = found->id();
    if (!chosen) {
        if (const std::optional<Browser> preferred = browser(kPreferredBrowserId))
            chosen = preferred->id();
    }
    if (!chosen && !m_browsers.isEmpty())
        chosen = m_browsers.first().id();
    return chosen;
}

void Store::keepInitialChoice()
{
    // Made again at the next start, the choice could fall elsewhere: the system's default it was
    // taken from may be Corvane by then.
    if (m_defaultStored || !m_defaultBrowserId || m_fileDamaged)
        return;
    const Result<SettingsFile::Lock> lock = m_file.lock();
    if (!lock)
        return;
    ++m_commitDepth;
    const auto done = qScopeGuard([this] { --m_commitDepth; });
    // What other programs wrote since: they may have chosen already.
    takeInFile();
    if (m_defaultStored || !m_defaultBrowserId || m_fileDamaged)
        return;
    if (m_file.write({{QString::fromLatin1(SettingsFile::kDefaultBrowserKey),
                       QVariant(*m_defaultBrowserId)}}))
        m_defaultStored = true;
}

void Store::makeDefaultBrowser()
{
    // An initial choice taken from the system's default could not be made again once Corvane is
    // the default: it is saved first, so links keep going to the browser the user had.
    if (!m_defaultStored && m_defaultBrowserId) {
        const std::optional<QString> initial = m_defaultBrowserId;
        const QString profile = m_defaultBrowserProfile;
        setDefaultBrowser(initial, profile);
    }
    Workspace& workspace = m_workspace;
    const QUrl own = m_workspace.ownDesktopEntry();
    // Both requests are made even when the first fails; the first error is the one reported.
    const auto finished = finishing(&Store::makeDefaultBrowserFinished);
    workspace.setDefaultApplication(
        own, u"http"_s, [&workspace, own, finished](const Result<>& http) {
            workspace.setDefaultApplication(
                own, u"https"_s,
                [http, finished](const Result<>& https) { finished(http ? https : http); });
        });
}

void Store::restoreDefaultBrowser()
{
    // Where the browser Corvane replaced is not known, the default browser picked in Corvane
    // takes its place (the first installed one when it asks each time).
    const Browser* chosen = browserFor(std::nullopt);
    if (!chosen && !m_browsers.isEmpty())
        chosen = &m_browsers.first();
    m_workspace.restoreDefaultBrowser(chosen ? chosen->desktopEntry() : QUrl(),
                                      finishing(&Store::restoreDefaultBrowserFinished));
}

std::function<void(const Result<>&)> Store::finishing(void (Store::*finished)(const Result<>&))
{
    // The completion holds the Store only weakly and touches it only on the main thread.
    return [self = QPointer<Store>(this), finished](const Result<>& outcome) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, finished, outcome] {
                if (!self)
                    return;
                self->refresh();
                Q_EMIT(self->*finished)(outcome);
            },
            Qt::QueuedConnection);
    };
}

// Editing ----------------------------------------------------------------------------------------

Result<> Store::setDefaultBrowserId(const std::optional<QString>& browserId)
{
    return setDefaultBrowser(browserId, QString());
}

Result<> Store::setDefaultBrowser(const std::optional<QString>& browserId, const QString& profile)
{
    if (browserId && !RuleLimits::isUsableChoice({*browserId, profile}))
        return notABrowser(*browserId, profile);
    return commit([&]() -> Result<Change> {
        Change change;
        change.defaultBrowserId = browserId;
        change.defaultBrowserProfile = profile;
        return change;
    });
}

Result<> Store::addAppRule(const QUrl& desktopEntry)
{
    const std::optional<ApplicationInfo> info = m_workspace.applicationInfo(desktopEntry);
    if (!info || !RuleLimits::isUsableApplicationId(info->applicationId))
        return Result<>::failure(u"no application ID for "_s + desktopEntry.toString());
    if (const std::optional<QString> ownId = m_workspace.ownApplicationId();
        ownId && *ownId == info->applicationId)
        return Result<>::failure(u"links from Corvane itself are not routed"_s);
    return commit([&]() -> Result<Change> {
        Change change;
        const bool exists =
            std::any_of(m_appRules.cbegin(), m_appRules.cend(),
                        [&](const AppRule& r) { return r.applicationId() == info->applicationId; });
        if (exists)
            return change;
        QString browserId;
        QString profile;
        if (m_defaultBrowserId) {
            browserId = *m_defaultBrowserId;
            profile = m_defaultBrowserProfile;
        } else if (!m_browsers.isEmpty()) {
            browserId = m_browsers.first().id();
        }
        QList<AppRule> rules = m_appRules;
        rules.append(AppRule(info->applicationId, RuleLimits::fittedName(info->name),
                             desktopEntry.toLocalFile(), browserId, profile));
        if (const std::optional<QString> over = overLimit(rules, u"app"_s))
            return Result<Change>::failure(*over);
        change.appRules = rules;
        return change;
    });
}

Result<> Store::setBrowser(const QString& browserId, const AppRule& rule)
{
    return setBrowser(browserId, QString(), rule);
}

Result<> Store::setBrowser(const QString& browserId, const QString& profile, const AppRule& rule)
{
    if (!RuleLimits::isUsableChoice({browserId, profile}, true))
        return notABrowser(browserId, profile);
    return commit([&]() -> Result<Change> {
        const auto found = std::find(m_appRules.cbegin(), m_appRules.cend(), rule);
        if (found == m_appRules.cend())
            return Result<Change>::failure(u"no app rule for "_s + rule.applicationId());
        QList<AppRule> rules = m_appRules;
        AppRule& changed = rules[found - m_appRules.cbegin()];
        changed.setBrowserId(browserId);
        changed.setProfile(profile);
        Change change;
        change.appRules = rules;
        return change;
    });
}

Result<> Store::remove(const AppRule& rule)
{
    return commit([&]() -> Result<Change> {
        // Removing what is not there still publishes and saves the list.
        QList<AppRule> rules = m_appRules;
        rules.removeIf([&](const AppRule& r) { return r.applicationId() == rule.applicationId(); });
        Change change;
        change.appRules = rules;
        return change;
    });
}

Result<> Store::addSiteRule(const QString& domain, const QString& browserId, const QString& profile)
{
    const std::optional<QString> normalized = SiteRule::normalize(domain);
    if (!normalized)
        return Result<>::failure(u"not a site: "_s + domain);
    if (!RuleLimits::isUsableChoice({browserId, profile}))
        return notABrowser(browserId, profile);
    return commit([&]() -> Result<Change> {
        QList<SiteRule> siteRules = m_siteRules;
        const auto existing =
            std::find_if(siteRules.begin(), siteRules.end(),
                         [&](const SiteRule& r) { return r.domain() == *normalized; });
        if (existing != siteRules.end()) {
            existing->setBrowserId(browserId);
            existing->setProfile(profile);
        } else {
            siteRules.append(SiteRule(*normalized, browserId, profile));
        }
        if (const std::optional<QString> over = overLimit(siteRules, u"site"_s))
            return Result<Change>::failure(*over);
        Change change;
        change.siteRules = siteRules;
        return change;
    });
}

Result<> Store::setBrowser(const QString& browserId, const SiteRule& rule)
{
    return setBrowser(browserId, QString(), rule);
}

Result<> Store::setBrowser(const QString& browserId, const QString& profile, const SiteRule& rule)
{
    if (!RuleLimits::isUsableChoice({browserId, profile}))
        return notABrowser(browserId, profile);
    return commit([&]() -> Result<Change> {
        // Its id and its domain: a hand-edited file may give two rules one id.
        const auto found =
            std::find_if(m_siteRules.cbegin(), m_siteRules.cend(), [&](const SiteRule& r) {
                return r.id() == rule.id() && r.domain() == rule.domain();
            });
        if (found == m_siteRules.cend())
            return Result<Change>::failure(u"no site rule for "_s + rule.domain());
        QList<SiteRule> siteRules = m_siteRules;
        SiteRule& changed = siteRules[found - m_siteRules.cbegin()];
        changed.setBrowserId(browserId);
        changed.setProfile(profile);
        Change change;
        change.siteRules = siteRules;
        return change;
    });
}

Result<> Store::remove(const SiteRule& rule)
{
    return commit([&]() -> Result<Change> {
        // Its id and its domain, as for setBrowser(); removing what is not there still publishes
        // and saves the list.
        QList<SiteRule> siteRules = m_siteRules;
        siteRules.removeIf(
            [&](const SiteRule& r) { return r.id() == rule.id() && r.domain() == rule.domain(); });
        Change change;
        change.siteRules = siteRules;
        return change;
    });
}

Result<> Store::importRules(const RulesDocument& document, Import mode)
{
    const std::optional<QString> ownId = m_workspace.ownApplicationId();
    for (const AppRule& rule : document.appRules) {
        if (ownId && rule.applicationId() == *ownId)
            return Result<>::failure(u"links from Corvane itself are not routed"_s);
    }
    QHash<QString, QString> desktopEntries;
    for (const QUrl& location : m_workspace.installedApplications()) {
        const std::optional<ApplicationInfo> info = m_workspace.applicationInfo(location);
        if (info && !info->applicationId.isEmpty() && !desktopEntries.contains(info->applicationId))
            desktopEntries.insert(info->applicationId, location.toLocalFile());
    }
    const bool replace = mode == Import::Replace;
    return commit([&]() -> Result<Change> {
        Change change;
        change.siteRules = document.siteRulesOver(m_siteRules, replace);
        change.appRules = document.appRulesOver(m_appRules, desktopEntries, replace);
        if (const std::optional<QString> over = overLimit(*change.siteRules, u"site"_s))
            return Result<Change>::failure(*over);
        if (const std::optional<QString> over = overLimit(*change.appRules, u"app"_s))
            return Result<Change>::failure(*over);
        if (replace || document.defaultBrowserId) {
            change.defaultBrowserId = document.defaultBrowserId;
            change.defaultBrowserProfile = document.defaultBrowserProfile;
        }
        return change;
    });
}

RulesDocument Store::exportRules() const
{
    return RulesDocument{m_defaultBrowserId, m_defaultBrowserProfile, m_siteRules, m_appRules};
}

// Running-app candidates -------------------------------------------------------------------------

QList<RunningApplication> Store::runningCandidates() const
{
    QSet<QString> ruled;
    for (const AppRule& rule : m_appRules)
        ruled.insert(rule.applicationId());
    QSet<QString> browserIds;
    for (const Browser& b : m_browsers)
        browserIds.insert(b.id());
    const std::optional<QString> ownId = m_workspace.ownApplicationId();

    // Plain ordering by Unicode scalar values of the composed form.
    using Keyed = std::pair<QList<uint>, RunningApplication>;
    QList<Keyed> candidates;
    QSet<QString> seen;
    for (const RunningApplication& app : m_workspace.runningApplications()) {
        if (app.entryKind != RunningApplication::EntryKind::Visible)
            continue;
        if (!app.applicationId || !app.desktopEntry)
            continue;
        const QString& id = *app.applicationId;
        if ((ownId && *ownId == id) || ruled.contains(id) || browserIds.contains(id) ||
            seen.contains(id))
            continue;
        seen.insert(id);
        const QString name = app.name.value_or(QString());
        candidates.append({name.normalized(QString::NormalizationForm_C).toUcs4(), app});
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Keyed& a, const Keyed& b) { return a.first < b.first; });

    QList<RunningApplication> result;
    result.reserve(candidates.size());
    for (Keyed& keyed : candidates)
        result.append(std::move(keyed.second));
    return result;
}
