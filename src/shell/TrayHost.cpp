// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/TrayHost.h"

#include "intake/Router.h"
#include "model/BrowserChoice.h"
#include "model/LinkRoute.h"
#include "model/Store.h"
#include "model/StoreOwner.h"
#include "model/SystemLog.h"
#include "shell/TrayMenu.h"
#include "ui/BrowserChooser.h"
#include "ui/SettingsWindow.h"
#include "ui/UpdateDialog.h"
#include "update/Updater.h"

#include <QApplication>
#include <QEvent>
#include <QSystemTrayIcon>
#include <QTimer>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// The app rule for `applicationId` in `store`, while it has one.
const AppRule* appRule(const Store& store, const QString& applicationId)
{
    if (applicationId.isEmpty())
        return nullptr;
    const auto found =
        std::find_if(store.appRules().cbegin(), store.appRules().cend(),
                     [&](const AppRule& rule) { return rule.applicationId() == applicationId; });
    return found == store.appRules().cend() ? nullptr : &*found;
}

} // namespace

TrayHost::TrayHost(StoreOwner& stores, Updater& updater, QObject* parent)
    : QObject(parent), m_stores(stores), m_updater(updater)
{
    connect(&m_updater, &Updater::activationRequested, this, &TrayHost::showWindow);
    connect(&m_updater, &Updater::presentationRequested, this, &TrayHost::showUpdateOutcome);
    if (QCoreApplication* app = QCoreApplication::instance()) {
        // Quitting closes the windows first, which would cancel the chooser's link.
        app->installEventFilter(this);
        connect(app, &QCoreApplication::aboutToQuit, this, &TrayHost::openWaitingLinks);
    }
}

bool TrayHost::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == QCoreApplication::instance() && event->type() == QEvent::Quit)
        openWaitingLinks();
    return QObject::eventFilter(watched, event);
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
    PendingChoice pending{
        route.opened,    route.unwrapped.host(), route.unwrapped.excerpt(), QString(),
        activationToken, std::nullopt,           route.decision.profile};
    if (route.decision.browser)
        pending.fallback = *route.decision.browser;
    if (route.decision.reason == RouteDecision::Reason::AppRule)
        pending.askingAppId = route.decision.matched;
    if (!m_chooser && m_waiting.empty()) {
        presentChoice(pending);
        return;
    }
    if (waitingChoices() < kMaxWaitingChoices) {
        m_waiting.push_back(std::move(pending));
        if (m_chooser)
            m_chooser->setWaiting(waitingChoices());
        return;
    }
    // A flood: the link still opens, where nobody being asked sends it.
    if (!m_overflowLogged) {
        m_overflowLogged = true;
        SystemLog::write(
            u"Corvane: %1 links already wait for a browser to be chosen; further "
            u"ones open where the rules send them without asking"_s.arg(kMaxWaitingChoices));
    }
    openUnasked(pending);
}

void TrayHost::openUnasked(const PendingChoice& pending)
{
    if (pending.fallback)
        Router::openIn(store(), pending.opened, *pending.fallback, pending.fallbackProfile,
                       pending.activationToken);
    else
        SystemLog::write(u"Corvane: no browser available for a link to "_s + pending.where());
}

void TrayHost::openWaitingLinks()
{
    if (!m_chooser && m_waiting.empty())
        return;
    std::deque<PendingChoice> links = std::exchange(m_waiting, {});
    if (m_chooser && m_shown) {
        links.push_front(*m_shown);
        // Closed without telling: the link it showed is not cancelled but opened.
        m_chooser->disconnect(this);
        delete m_chooser;
    }
    SystemLog::write(u"Corvane: quitting while %1 links wait for a browser to be chosen; they "
                     u"open where the rules send them without asking"_s.arg(links.size()));
    for (const PendingChoice& pending : links)
        openUnasked(pending);
}

void TrayHost::presentChoice(const PendingChoice& pending)
{
    Store& current = store();
    auto* chooser = new BrowserChooser(current, pending.host);
    m_chooser = chooser;
    m_shown = pending;
    // What the check box offers is what a tick remembers, whatever changes while it is up.
    Offer offer;
    if (const AppRule* rule = appRule(current, pending.askingAppId)) {
        offer.applicationId = rule->applicationId();
        chooser->offerToRememberApp(rule->name().isEmpty() ? rule->applicationId() : rule->name());
    } else if (const std::optional<QString> domain = SiteRule::normalize(pending.host); domain) {
        offer.domain = *domain;
        chooser->offerToRememberSite(*domain);
    }
    chooser->setWaiting(waitingChoices());
    connect(chooser, &BrowserChooser::chosen, this,
            [this, pending, offer](const QString& chosen, bool remember) {
                choiceMade(pending, chosen, remember ? offer : Offer());
                showNextChoice();
            });
    // A link that is no web link is named by its start.
    const QString where = pending.where();
    connect(chooser, &BrowserChooser::cancelled, this, [this, where] {
        SystemLog::write(u"Corvane: no browser chosen; a link to "_s + where +
                         u" was not opened"_s);
        showNextChoice();
    });
    chooser->present();
}

void TrayHost::choiceMade(const PendingChoice& pending, const QString& chosen,
                          const Offer& remember)
{
    Store& current = store();
    const BrowserChoice choice = BrowserChoice::fromString(chosen);
    const std::optional<Browser> browser = current.browser(choice.browserId);
    if (!browser) {
        // It went while the chooser was up: the link is not dropped, the rules decide again.
        SystemLog::write(u"Corvane: the browser chosen is no longer installed; the link to "_s +
                         pending.where() + u" goes where the rules send it now"_s);
        Router::open(current, pending.opened, std::nullopt, pending.activationToken);
        return;
    }
    // Remembered first: the rule holds even if the launch fails.
    Result<> saved = success();
    if (!remember.applicationId.isEmpty()) {
        // Its rule may have gone meanwhile: then there is nothing to point at the browser, and
        // a site rule was not what the user ticked.
        if (const AppRule* rule = appRule(current, remember.applicationId))
            saved = current.setBrowser(choice.browserId, choice.profile, AppRule(*rule));
        else
            saved = Result<>::failure(
                u"the rule for links from %1 was removed"_s.arg(remember.applicationId));
    } else if (!remember.domain.isEmpty()) {
        saved = current.addSiteRule(remember.domain, choice.browserId, choice.profile);
    }
    if (!saved)
        SystemLog::write(u"Corvane: could not remember the browser chosen: "_s + saved.error());
    Router::openIn(current, pending.opened, *browser, choice.profile, pending.activationToken);
}

void TrayHost::showNextChoice()
{
    m_chooser = nullptr;
    m_shown.reset();
    if (m_waiting.empty()) {
        m_overflowLogged = false;
        return;
    }
    // The next one comes once this chooser has gone, so it takes the focus after it.
    QTimer::singleShot(0, this, [this] {
        if (m_chooser || m_waiting.empty())
            return;
        const PendingChoice next = std::move(m_waiting.front());
        m_waiting.pop_front();
        presentChoice(next);
    });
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
