#include "model/Store.h"

#include "app/Workspace.h"

#include <QCollator>
#include <QCoreApplication>
#include <QMetaType>
#include <QPointer>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

const QString kDefaultBrowserKey = u"defaultBrowserID"_s;
const QString kAppRulesKey = u"appRules"_s;
const QString kSiteRulesKey = u"siteRules"_s;

// The browser preferred for a first start when the system's own default is not usable.
const QString kPreferredBrowserID = u"google-chrome"_s;

Workspace* g_sharedWorkspace = nullptr;

// The host a link is matched with: ASCII ("xn--") form, lower case, without the one trailing dot
// that names the same site.
QString matchingHost(const QUrl& url)
{
    QString host = url.host(QUrl::FullyEncoded).toLower();
    if (host.endsWith(u'.'))
        host.chop(1);
    return host;
}

std::optional<QByteArray> storedBytes(const QSettings& settings, const QString& key)
{
    const QVariant value = settings.value(key);
    if (value.metaType().id() != QMetaType::QByteArray)
        return std::nullopt;
    return value.toByteArray();
}

} // namespace

Store::Store(Workspace& workspace, QSettings& settings, QObject* parent)
    : QObject(parent), m_workspace(workspace), m_defaults(settings)
{
    const QVariant storedDefault = m_defaults.value(kDefaultBrowserKey);
    if (storedDefault.metaType().id() == QMetaType::QString)
        setDefaultBrowserID(storedDefault.toString());
    else
        setDefaultBrowserID(std::nullopt);

    // An undecodable list starts empty and its stored bytes stay untouched until the next edit.
    if (const std::optional<QByteArray> bytes = storedBytes(m_defaults, kAppRulesKey)) {
        if (std::optional<QList<AppRule>> decoded = AppRule::decodeList(*bytes))
            setRules(*decoded);
    }
    if (const std::optional<QByteArray> bytes = storedBytes(m_defaults, kSiteRulesKey)) {
        if (std::optional<QList<SiteRule>> decoded = SiteRule::decodeList(*bytes))
            setSiteRules(*decoded);
    }

    refresh();
    if (!m_defaultBrowserID)
        chooseInitialDefaultBrowser();
}

Store::~Store() = default;

Store& Store::shared()
{
    Q_ASSERT_X(g_sharedWorkspace, "Store::shared", "setSharedWorkspace() was not called");
    // Lives until the process ends; nothing is torn down before exit.
    static Store* const instance = [] {
        // QSettings' own user-scope name would end in ".ini".
        const QString path =
            QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
            u"/corvane/corvane.conf"_s;
        auto* settings = new QSettings(path, QSettings::IniFormat);
        return new Store(*g_sharedWorkspace, *settings);
    }();
    return *instance;
}

void Store::setSharedWorkspace(Workspace& workspace)
{
    g_sharedWorkspace = &workspace;
}

QUrl Store::probeURL()
{
    return QUrl(u"https://example.com/"_s);
}

void Store::setDefaultBrowserID(const std::optional<QString>& browserID)
{
    m_defaultBrowserID = browserID;
    Q_EMIT defaultBrowserIDChanged();
    if (m_defaultBrowserID)
        m_defaults.setValue(kDefaultBrowserKey, *m_defaultBrowserID);
    else
        m_defaults.remove(kDefaultBrowserKey);
    m_defaults.sync();
}

void Store::setBrowsers(const QList<Browser>& browsers)
{
    m_browsers = browsers;
    Q_EMIT browsersChanged();
}

void Store::setIsDefaultBrowser(bool isDefault)
{
    m_isDefaultBrowser = isDefault;
    Q_EMIT isDefaultBrowserChanged();
}

void Store::setRules(const QList<AppRule>& rules)
{
    m_rules = rules;
    m_ruleIndex.clear();
    for (qsizetype i = m_rules.size() - 1; i >= 0; --i)
        m_ruleIndex.insert(m_rules.at(i).bundleID(), i);
    Q_EMIT rulesChanged();
    saveRules();
}

void Store::setSiteRules(const QList<SiteRule>& siteRules)
{
    m_siteRules = siteRules;
    m_siteRuleIndex.clear();
    for (qsizetype i = m_siteRules.size() - 1; i >= 0; --i)
        m_siteRuleIndex.insert(m_siteRules.at(i).domain(), i);
    Q_EMIT siteRulesChanged();
    saveSiteRules();
}

void Store::saveRules()
{
    m_defaults.setValue(kAppRulesKey, AppRule::encodeList(m_rules));
    m_defaults.sync();
}

void Store::saveSiteRules()
{
    m_defaults.setValue(kSiteRulesKey, SiteRule::encodeList(m_siteRules));
    m_defaults.sync();
}

// Routing ----------------------------------------------------------------------------------------

std::optional<Browser> Store::browser(const std::optional<QString>& id) const
{
    if (!id)
        return std::nullopt;
    for (const Browser& candidate : m_browsers) {
        if (candidate.id() == *id)
            return candidate;
    }
    return std::nullopt;
}

RouteDecision Store::route(const QUrl& url, const std::optional<QString>& sourceBundleID) const
{
    // A rule for D matches the host itself and every host ending in "." + D: look up the host
    // and each suffix after a dot, longest first; the first found is the longest match.
    const QString host = matchingHost(url);
    for (qsizetype start = 0; start < host.size();) {
        const QString suffix = QString::fromRawData(host.constData() + start, host.size() - start);
        if (const auto found = m_siteRuleIndex.constFind(suffix); found != m_siteRuleIndex.cend()) {
            const SiteRule& winner = m_siteRules.at(*found);
            if (std::optional<Browser> chosen = browser(winner.browserID()))
                return {std::move(chosen), RouteDecision::Reason::SiteRule, winner.domain()};
            break;
        }
        const qsizetype dot = host.indexOf(u'.', start);
        if (dot < 0)
            break;
        start = dot + 1;
    }
    return routeFrom(sourceBundleID);
}

RouteDecision Store::routeFrom(const std::optional<QString>& sourceBundleID) const
{
    // A rule for B matches B itself and every source beginning with B + ".": look up the source
    // and each prefix before a dot; the earliest rule in the list wins.
    if (sourceBundleID) {
        const QString& source = *sourceBundleID;
        qsizetype first = -1;
        for (qsizetype end = source.size(); end >= 0; end = source.lastIndexOf(u'.', end - 1)) {
            const QString prefix = QString::fromRawData(source.constData(), end);
            if (const auto found = m_ruleIndex.constFind(prefix); found != m_ruleIndex.cend())
                first = first < 0 ? *found : std::min(first, *found);
            if (end == 0)
                break;
        }
        if (first >= 0) {
            const AppRule& rule = m_rules.at(first);
            if (std::optional<Browser> chosen = browser(rule.browserID()))
                return {std::move(chosen), RouteDecision::Reason::AppRule, rule.bundleID()};
        }
    }
    if (std::optional<Browser> fallback = browser(m_defaultBrowserID))
        return {std::move(fallback), RouteDecision::Reason::DefaultBrowser, QString()};
    if (!m_browsers.isEmpty())
        return {m_browsers.first(), RouteDecision::Reason::FirstBrowser, QString()};
    return {};
}

std::optional<Browser> Store::browserFor(const QUrl& url,
                                         const std::optional<QString>& sourceBundleID) const
{
    return route(url, sourceBundleID).browser;
}

std::optional<Browser> Store::browserFor(const std::optional<QString>& sourceBundleID) const
{
    return routeFrom(sourceBundleID).browser;
}

// Discovery --------------------------------------------------------------------------------------

void Store::refresh()
{
    const std::optional<QString> ownID = m_workspace.ownApplicationID();
    const QUrl probe = probeURL();

    QSet<QString> seen;
    QList<Browser> found;
    for (const QUrl& location : m_workspace.applicationsToOpen(probe)) {
        const std::optional<ApplicationInfo> info = m_workspace.applicationInfo(location);
        if (!info || info->id.isEmpty())
            continue;
        if (ownID && *ownID == info->id)
            continue;
        if (seen.contains(info->id))
            continue;
        seen.insert(info->id);
        found.append(Browser(info->id, info->displayName, location));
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
        isDefault = info && !info->id.isEmpty() && ownID && *ownID == info->id;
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
            if (const std::optional<Browser> found = browser(info->id))
                chosen = found->id();
        }
    }
    if (!chosen) {
        if (const std::optional<Browser> preferred = browser(kPreferredBrowserID))
            chosen = preferred->id();
    }
    if (!chosen && !m_browsers.isEmpty())
        chosen = m_browsers.first().id();
    setDefaultBrowserID(chosen);
}

void Store::makeDefaultBrowser()
{
    Workspace& workspace = m_workspace;
    const QUrl own = m_workspace.ownApplicationURL();
    // The chain holds the Store only weakly and touches it only on the main thread.
    const QPointer<Store> self(this);
    workspace.setDefaultApplication(own, u"http"_s, [&workspace, own, self](const auto&) {
        workspace.setDefaultApplication(own, u"https"_s, [self](const auto&) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self] {
                    if (self)
                        self->refresh();
                },
                Qt::QueuedConnection);
        });
    });
}

// Editing ----------------------------------------------------------------------------------------

void Store::addRule(const QUrl& forAppAt)
{
    const std::optional<ApplicationInfo> info = m_workspace.applicationInfo(forAppAt);
    if (!info || info->id.isEmpty())
        return;
    if (const std::optional<QString> ownID = m_workspace.ownApplicationID();
        ownID && *ownID == info->id)
        return;
    const bool exists = std::any_of(m_rules.cbegin(), m_rules.cend(),
                                    [&](const AppRule& r) { return r.bundleID() == info->id; });
    if (exists)
        return;

    QString browserID;
    if (m_defaultBrowserID)
        browserID = *m_defaultBrowserID;
    else if (!m_browsers.isEmpty())
        browserID = m_browsers.first().id();

    QList<AppRule> rules = m_rules;
    rules.append(AppRule(info->id, info->displayName, forAppAt.toLocalFile(), browserID));
    setRules(rules);
}

void Store::setBrowser(const QString& browserID, const AppRule& rule)
{
    const auto found = std::find(m_rules.cbegin(), m_rules.cend(), rule);
    if (found == m_rules.cend())
        return;
    QList<AppRule> rules = m_rules;
    rules[found - m_rules.cbegin()].setBrowserID(browserID);
    setRules(rules);
}

void Store::remove(const AppRule& rule)
{
    QList<AppRule> rules = m_rules;
    rules.removeIf([&](const AppRule& r) { return r.bundleID() == rule.bundleID(); });
    setRules(rules);
}

bool Store::addSiteRule(const QString& domain, const QString& browserID)
{
    const std::optional<QString> normalized = SiteRule::normalize(domain);
    if (!normalized)
        return false;
    QList<SiteRule> siteRules = m_siteRules;
    const auto existing = std::find_if(siteRules.begin(), siteRules.end(), [&](const SiteRule& r) {
        return r.domain() == *normalized;
    });
    if (existing != siteRules.end())
        existing->setBrowserID(browserID);
    else
        siteRules.append(SiteRule(*normalized, browserID));
    setSiteRules(siteRules);
    return true;
}

void Store::setBrowser(const QString& browserID, const SiteRule& rule)
{
    const auto found = std::find_if(m_siteRules.cbegin(), m_siteRules.cend(),
                                    [&](const SiteRule& r) { return r.id() == rule.id(); });
    if (found == m_siteRules.cend())
        return;
    QList<SiteRule> siteRules = m_siteRules;
    siteRules[found - m_siteRules.cbegin()].setBrowserID(browserID);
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
    for (const AppRule& rule : m_rules)
        ruled.insert(rule.bundleID());
    QSet<QString> browserIDs;
    for (const Browser& b : m_browsers)
        browserIDs.insert(b.id());
    const std::optional<QString> ownID = m_workspace.ownApplicationID();

    // Plain ordering by Unicode scalar values of the composed form.
    using Keyed = std::pair<QList<uint>, RunningApplication>;
    QList<Keyed> candidates;
    QSet<QString> seen;
    for (const RunningApplication& app : m_workspace.runningApplications()) {
        if (app.activationPolicy != RunningApplication::ActivationPolicy::Regular)
            continue;
        if (!app.bundleIdentifier || !app.bundleURL)
            continue;
        const QString& id = *app.bundleIdentifier;
        if ((ownID && *ownID == id) || ruled.contains(id) || browserIDs.contains(id) ||
            seen.contains(id))
            continue;
        seen.insert(id);
        const QString name = app.localizedName.value_or(QString());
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
