// SPDX-License-Identifier: GPL-3.0-or-later
#include "update/Updater.h"

#include "update/UpdateCheckResult.h"
#include "update/UpdateService.h"

#include <QCoreApplication>
#include <QLibrary>

using namespace Qt::StringLiterals;

// Gates update checks behind a usable configuration and puts off loading the module that makes
// them until a check needs it. start() arms a one-minute single-shot timer; its timeout and
// checkForUpdates() both go through load(), which creates the service once and keeps it in
// m_service for either path. Outcomes come back through the callback handed to the service and
// leave as presentationRequested().
Updater::Updater(const std::optional<QString>& feedURL, const std::optional<QString>& publicKey,
                 QObject* parent)
    : QObject(parent), m_feedURL(feedURL), m_publicKey(publicKey),
      m_modulePath(QCoreApplication::applicationDirPath() + u"/corvane-update.so"_s)
{
    m_firstCheck.setSingleShot(true);
    m_firstCheck.setInterval(std::chrono::minutes(1));
    connect(&m_firstCheck, &QTimer::timeout, this, [this] {
        // With false, a module that fails to load is passed over silently. The timer fires once,
        // so after that only checkForUpdates() tries again.
        if (load(false))
            m_service->startBackgroundChecks();
    });
}

Updater::~Updater() = default;

Updater& Updater::shared()
{
    // Lives until the process ends; nothing is torn down before exit.
    static Updater* const instance = new Updater(QStringLiteral(CORVANE_UPDATE_FEED_URL),
                                                 QStringLiteral(CORVANE_UPDATE_PUBLIC_KEY));
    return *instance;
}

bool Updater::isConfigured(const std::optional<QString>& feedURL,
                           const std::optional<QString>& publicKey)
{
    if (!feedURL || !publicKey)
        return false;
    // A case-sensitive match anywhere in the address: "feed.example.org" is refused as well as a
    // host ending in ".example".
    if (feedURL->contains(u".example"_s))
        return false;
    return !publicKey->isEmpty() && *publicKey != QLatin1StringView(placeholderKey);
}

bool Updater::isConfigured() const
{
    return isConfigured(m_feedURL, m_publicKey);
}

void Updater::start()
{
    if (!isConfigured() || m_started)
        return;
    m_started = true;
    m_firstCheck.start();
}

void Updater::checkForUpdates()
{
    Q_EMIT activationRequested();
    // m_started is true only after start() found a configured build, which is what lets load()
    // dereference both optionals unchecked.
    if (m_started && load(true))
        m_service->checkForUpdates();
}

bool Updater::load(bool manual)
{
    if (m_service)
        return true;
    // Never unloaded: the service's code stays for the life of the process.
    QLibrary module(m_modulePath);
    const auto create =
        reinterpret_cast<CreateUpdateService>(module.resolve(kCreateUpdateServiceSymbol));
    if (!create) {
        if (manual) {
            UpdateCheckResult failed;
            failed.currentVersion = QVersionNumber::fromString(QStringLiteral(CORVANE_VERSION));
            failed.reason = u"The update service could not be loaded: "_s + module.errorString();
            Q_EMIT presentationRequested(failed);
        }
        return false;
    }
    m_service.reset(create(QUrl(*m_feedURL, QUrl::StrictMode), *m_publicKey,
                           [this](const UpdateCheckResult& result, bool shouldPresent) {
                               if (shouldPresent)
                                   Q_EMIT presentationRequested(result);
                           }));
    return true;
}
