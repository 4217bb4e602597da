#include "model/Store.h"

#include "workspace/Workspace.h"

#include <QCollator>
#include <QCoreApplication>
#include <QMetaType>
#include <QPointer>
#include <QSet>
#include <QSettings>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

const QString kDefaultBrowserKey = u"defaultBrowserID"_s;
const QString kAppRulesKey = u"appRules"_s;
const QString kSiteRulesKey = u"siteRules"_s;

// The browser preferred for a first start when the system's own default is not usable.
const QString kPreferredBrowserId = u"google-chrome"_s;

std::optional<QByteArray> storedBytes(const QSettings& settings, const QString& key)
{
    const QVariant value = settings.value(key);
    if (value.metaType().id() != QMetaType::QByteArray)
        return std::nullopt;
    return value.toByteArray();
}

} // namespace

Store::Store(Workspace& workspace, QSettings& settings, QObject* parent)
    : QObject(parent), m_workspace(workspace), m_settings(settings)
{
    const QVariant storedDefault = m_settings.value(kDefaultBrowserKey);
    if (storedDefault.metaType().id() == QMetaType::QString)
        setDefaultBrowserId(storedDefault.toString());
    else
        setDefaultBrowserId(std::nullopt);

    // An undecodable list starts empty and its stored bytes stay untouched until the next edit.
    if (const std::optional<QByteArray> bytes = storedBytes(m_settings, kAppRulesKey)) {
        if (std::optional<QList<AppRule>> decoded = AppRule::decodeList(*bytes))
            setAppRules(*decoded);
    }
    if (const std::optional<QByteArray> bytes = storedBytes(m_settings, kSiteRulesKey)) {
        if (std::optional<QList<SiteRule>> decoded = SiteRule::decodeList(*bytes))
            setSiteRules(*decoded);
    }

    refresh();
    if (!m_defaultBrowserId)
        chooseInitialDefaultBrowser();
}

Store::~Store() = default;

QUrl Store::probeURL()
{
    return QUrl(u"https://example.com/"_s);
}

void Store::setDefaultBrowserId(const std::optional<QString>& browserId)
{
    m_defaultBrowserId = browserId;
    rebuildRouting();
    Q_EMIT defaultBrowserIdChanged();
    if (m_defaultBrowserId)
        m_settings.setValue(kDefaultBrowserKey, *m_defaultBrowserId);
    else
        m_settings.remove(kDefaultBrowserKey);
    m_settings.sync();
}

void Store::setBrowsers(const QList<Browser>& browsers)
{
    m_browsers = browsers;
    rebuildRouting();
    Q_EMIT browsersChanged();
}

void Store::setIsDefaultBrowser(bool isDefault)
{
    m_isDefaultBrowser = isDefault;
    Q_EMIT isDefaultBrowserChanged();
}

void Store::setAppRules(const QList<AppRule>& rules)
{
    m_appRules = rules;
    rebuildRouting();
    Q_EMIT appRulesChanged();
    saveAppRules();
}

void Store::setSiteRules(const QList<SiteRule>& siteRules)
{
    m_siteRules = siteRules;
    rebuildRouting();
    Q_EMIT siteRulesChanged();
    saveSiteRules();
}

void Store::saveAppRules()
{
    m_settings.setValue(kAppRulesKey, AppRule::encodeList(m_appRules));
    m_settings.sync();
}

void Store::saveSiteRules()
{
    m_settings.setValue(kSiteRulesKey, SiteRule::encodeList(m_siteRules));
    m_settings.sync();
}

// Routing ----------------------------------------------------------------------------------------

void Store::rebuildRouting()
{
    m_routing = Routing(m_browsers, m_defaultBrowserId, m_appRules, m_siteRules);
}

std::optional<Browser> Store::browser(const std::optional<QString>& id) const
{
    return m_routing.browser(id);
}

RouteDecision Store::route(const QUrl& url, const std::optional<QString>& applicationId) const
{
    return m_routing.route(url, applicationId);
}

std::optional<Browser> Store::browserFor(const QUrl& url,
                                         const std::optional<QString>& applicationId) const
{
    return m_routing.route(url, applicationId).browser;
}

std::optional<Browser> Store::browserFor(const std::optional<QString>& applicationId) const
{
    return m_routing.route(applicationId).browser;
}

// Discovery --------------------------------------------------------------------------------------

void Store::refresh()
{
    const std::optional<QString> ownId = m_workspace.ownApplicationId();
    const QUrl probe = probeURL();

    QSet<QString> seen;
    QList<Browser> found;
    for (const QUrl& location : m_workspace.applicationsToOpen(probe)) {
        const std::optional<ApplicationInfo> info = m_workspace.applicationInfo(location);
        if (!info || info->applicationId.isEmpty())
            continue;
        if (ownId && *ownId == info->applicationId)
            continue;
        if (seen.contains(info->applicationId))
            continue;
        seen.insert(info->applicationId);
        found.append(Browser(info->applicationId, info->name, location));
    }

    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(found.begin(), found.end(), [&](const Browser& a, const Browser& b) {
        return collator.compare(a.name(), b.name()) < 0;
    });
    setBrowsers(found);

    bool isDefault = false;
    if (const std::optional<QUrl> current = m_workspace.defaultApplicationToOpen(probe)) {
        const std::optional<ApplicationInfo> info = m_workspace.applicationInfo(*current);
        isDefault =
            info && !info->applicationId.isEmpty() && ownId && *ownId == info->applicationId;
    }
    setIsDefaultBrowser(isDefault);
}

void Store::chooseInitialDefaultBrowser()
{
    // The system's current default plays the part of the platform's own browser, unless it is
    // Corvane itself; then the preferred browser; then the first by name.
    std::optional<QString> chosen;
    if (const std::optional<QUrl> current = m_workspace.defaultApplicationToOpen(probeURL())) {
        if (const std::optional<ApplicationInfo> info = m_workspace.applicationInfo(*current)) {
            if (const std::optional<Browser> found = browser(info->applicationId))
                chosen = found->id();
        }
    }
    if (!chosen) {
        if (const std::optional<Browser> preferred = browser(kPreferredBrowserId))
            chosen = preferred->id();
    }
    if (!chosen && !m_browsers.isEmpty())
        chosen = m_browsers.first().id();
    setDefaultBrowserId(chosen);
}

void Store::makeDefaultBrowser()
{
    Workspace& workspace = m_workspace;
    const QUrl own = m_workspace.ownDesktopEntry();
    // The chain holds the Store only weakly and touches it only on the main thread.
    const QPointer<Store> self(this);
    // Both requests are made even when the first fails; the first error is the one reported.
    workspace.setDefaultApplication(own, u"http"_s, [&workspace, own, self](const Result<>& http) {
        workspace.setDefaultApplication(own, u"https"_s, [http, self](const Result<>& https) {
            const Result<> outcome = http ? https : http;
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, outcome] {
                    if (!self)
                        return;
                    self->refresh();
                    Q_EMIT self->makeDefaultBrowserFinished(outcome);
                },
                Qt::QueuedConnection);
        });
    });
}

// Editing ----------------------------------------------------------------------------------------

void Store::addAppRule(const QUrl& desktopEntry)
{
    const std::optional<ApplicationInfo> info = m_workspace.applicationInfo(desktopEntry);
    if (!info || info->applicationId.isEmpty())
        return;
    if (const std::optional<QString> ownId = m_workspace.ownApplicationId();
        ownId && *ownId == info->applicationId)
        return;
    const bool exists = std::any_of(m_appRules.cbegin(), m_appRules.cend(), [&](const AppRule& r) {
        return r.applicationId() == info->applicationId;
    });
    if (exists)
        return;

    QString browserId;
    if (m_defaultBrowserId)
        browserId = *m_defaultBrowserId;
    else if (!m_browsers.isEmpty())
        browserId = m_browsers.first().id();

    QList<AppRule> rules = m_appRules;
    rules.append(AppRule(info->applicationId, info->name, desktopEntry.toLocalFile(), browserId));
    setAppRules(rules);
}

void Store::setBrowser(const QString& browserId, const AppRule& rule)
{
    const auto found = std::find(m_appRules.cbegin(), m_appRules.cend(), rule);
    if (found == m_appRules.cend())
        return;
    QList<AppRule> rules = m_appRules;
    rules[found - m_appRules.cbegin()].setBrowserId(browserId);
    setAppRules(rules);
}

void Store::remove(const AppRule& rule)
{
    QList<AppRule> rules = m_appRules;
    rules.removeIf([&](const AppRule& r) { return r.applicationId() == rule.applicationId(); });
    setAppRules(rules);
}

bool Store::addSiteRule(const QString& domain, const QString& browserId)
{
    const std::optional<QString> normalized = SiteRule::normalize(domain);
    if (!normalized)
        return false;
    QList<SiteRule> siteRules = m_siteRules;
    const auto existing = std::find_if(siteRules.begin(), siteRules.end(), [&](const SiteRule& r) {
        return r.domain() == *normalized;
    });
    if (existing != siteRules.end())
        existing->setBrowserId(browserId);
    else
        siteRules.append(SiteRule(*normalized, browserId));
    setSiteRules(siteRules);
    return true;
}

void Store::setBrowser(const QString& browserId, const SiteRule& rule)
{
    const auto found = std::find_if(m_siteRules.cbegin(), m_siteRules.cend(),
                                    [&](const SiteRule& r) { return r.id() == rule.id(); });
    if (found == m_siteRules.cend())
        return;
    QList<SiteRule> siteRules = m_siteRules;
    siteRules[found - m_siteRules.cbegin()].setBrowserId(browserId);
    setSiteRules(siteRules);
}

void Store::remove(const SiteRule& rule)
{
    QList<SiteRule> siteRules = m_siteRules;
    siteRules.removeIf([&](const SiteRule& r) { return r.id() == rule.id(); });
    setSiteRules(siteRules);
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
