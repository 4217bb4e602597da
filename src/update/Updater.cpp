#include "update/Updater.h"

#include "update/UpdateCheckResult.h"
#include "update/UpdateController.h"

using namespace Qt::StringLiterals;

Updater::Updater(const std::optional<QString>& feedURL, const std::optional<QString>& publicKey,
                 QObject* parent)
    : QObject(parent), m_feedURL(feedURL), m_publicKey(publicKey)
{}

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
    if (!isConfigured() || m_controller)
        return;
    m_controller =
        std::make_unique<UpdateController>(QUrl(*m_feedURL, QUrl::StrictMode), *m_publicKey);
    connect(m_controller.get(), &UpdateController::checkFinished, this,
            [this](const UpdateCheckResult& result, bool shouldPresent) {
                if (shouldPresent)
                    Q_EMIT presentationRequested(result);
            });
    m_controller->startBackgroundChecks();
}

void Updater::checkForUpdates()
{
    Q_EMIT activationRequested();
    if (m_controller)
        m_controller->checkForUpdates();
}
