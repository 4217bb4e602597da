#include "shell/TrayHost.h"

#include "intake/Router.h"
#include "model/BrowserChoice.h"
#include "model/Store.h"
#include "model/StoreOwner.h"
#include "model/SystemLog.h"
#include "shell/TrayMenu.h"
#include "ui/BrowserChooser.h"
#include "ui/SettingsWindow.h"
#include "ui/UpdateDialog.h"
#include "update/Updater.h"

#include <QApplication>
#include <QSystemTrayIcon>
#include <QTimer>

using namespace Qt::StringLiterals;

TrayHost::TrayHost(StoreOwner& stores, Updater& updater, QObject* parent)
    : QObject(parent), m_stores(stores), m_updater(updater)
{
    connect(&m_updater, &Updater::activationRequested, this, &TrayHost::showWindow);
    connect(&m_updater, &Updater::presentationRequested, this, &TrayHost::showUpdateOutcome);
}

TrayHost::~TrayHost()
{
    delete m_updateDialog;
    delete m_window;
}

void TrayHost::start(bool checkForWindow, bool withTrayIcon)
{
    if (m_started)
        return;
    m_started = true;
    QApplication::setQuitOnLastWindowClosed(false);
    m_updater.start();

    if (withTrayIcon)
        showTrayIcon();
    if (checkForWindow) {
        QTimer::singleShot(kWindowCheckDelayMs, this, [this] {
            if (!m_launchedForLink)
                showWindow();
        });
    }
}

void TrayHost::showTrayIcon()
{
    m_trayIcon = new QSystemTrayIcon(this);
    m_trayIcon->setIcon(TrayMenu::icon());
    m_trayIcon->setToolTip(tr("Corvane"));
    m_trayIcon->setContextMenu(TrayMenu::build(*this, m_updater, m_trayIcon));
    connect(m_trayIcon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
                    showWindow();
            });
    m_trayIcon->show();
}

void TrayHost::noteLinksReceived()
{
    m_launchedForLink = true;
    // The links are routed next: choices they ask for come here.
    store();
}

Store& TrayHost::store()
{
    Store& store = m_stores.store();
    if (!m_takesChoices) {
        m_takesChoices = true;
        connect(&store.linkHandling(), &LinkHandling::choiceRequested, this,
                &TrayHost::askForBrowser);
    }
    return store;
}

void TrayHost::askForBrowser(const LinkRoute& route, const QString& activationToken)
{
    auto* chooser = new BrowserChooser(store(), route.unwrapped.host());
    connect(chooser, &BrowserChooser::chosen, this,
            [this, link = route.opened, activationToken](const QString& chosen) {
                Store& current = store();
                const BrowserChoice choice = BrowserChoice::fromString(chosen);
                if (const std::optional<Browser> browser = current.browser(choice.browserId))
                    Router::openIn(current, link, *browser, choice.profile, activationToken);
            });
    // A link that is no web link is named by its start.
    const QString where =
        route.unwrapped.host().isEmpty() ? route.unwrapped.excerpt() : route.unwrapped.host();
    connect(chooser, &BrowserChooser::cancelled, this, [where] {
        SystemLog::write(u"Corvane: no browser chosen; a link to "_s + where +
                         u" was not opened"_s);
    });
    chooser->present();
}

void TrayHost::showWindow()
{
    Store& store = this->store();
    if (!m_window) {
        m_window = new SettingsWindow(store);
        // The window's footer shows it too.
        connect(&store, &Store::editFailed, m_window, [](const QString& error) {
            SystemLog::write(u"Corvane: could not save the settings: "_s + error);
        });
    }
    store.refresh();
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void TrayHost::showUpdateOutcome(const UpdateCheckResult& result)
{
    // One dialog at a time: a new outcome replaces the one still shown.
    delete m_updateDialog;
    m_updateDialog = new UpdateDialog(result);
    m_updateDialog->setAttribute(Qt::WA_DeleteOnClose);
    // The release page opens through Corvane's own routing.
    connect(m_updateDialog, &UpdateDialog::releasePageRequested, this, [this](const QUrl& page) {
        Router::open(store(), Router::parseLink(QString::fromLatin1(page.toEncoded())),
                     std::nullopt);
    });
    m_updateDialog->show();
    m_updateDialog->raise();
    m_updateDialog->activateWindow();
}
