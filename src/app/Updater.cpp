/*
 * Runs update checks when the build settings allow them and shows each outcome in a dialog.
 * start() creates the controller, whose results come back through present(); without a controller,
 * checkForUpdates() only calls the activate handler. Both handlers are looked up when needed, so
 * they may be set or replaced after start().
 */
#include "app/Updater.h"

#include "app/UpdateController.h"
#include "app/UpdateDialog.h"

using namespace Qt::StringLiterals;

Updater::Updater(const std::optional<QString>& feedURL, const std::optional<QString>& publicKey,
                 QObject* parent)
    : QObject(parent), m_feedURL(feedURL), m_publicKey(publicKey)
{}

Updater::~Updater()
{
    delete m_dialog;
}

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
    // The controller doubles as the mark of having started: a second call returns here instead of
    // replacing it.
    if (!isConfigured() || m_controller)
        return;
    // Both optionals hold a value here, since isConfigured() is false when either is missing.
    m_controller = std::make_unique<UpdateController>(
        QUrl(*m_feedURL, QUrl::StrictMode), *m_publicKey,
        [this](const UpdateCheckResult& result) { present(result); });
    m_controller->startBackgroundChecks();
}

void Updater::checkForUpdates()
{
    if (m_activate)
        m_activate();
    if (m_controller)
        m_controller->checkForUpdates();
}

void Updater::setActivateHandler(std::function<void()> handler)
{
    m_activate = std::move(handler);
}

void Updater::setOpenURLHandler(std::function<void(const QUrl&)> handler)
{
    m_openURL = std::move(handler);
}

void Updater::present(const UpdateCheckResult& result)
{
    // One dialog at a time: a new outcome replaces the one still shown.
    delete m_dialog;
    m_dialog = new UpdateDialog(result, [this](const QUrl& page) {
        if (m_openURL)
            m_openURL(page);
    });
    // Closing the dialog deletes it and clears the QPointer, so a later delete in present() or the
    // destructor finds null.
    m_dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_dialog->show();
    m_dialog->raise();
    m_dialog->activateWindow();
}
