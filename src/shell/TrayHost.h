// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/Browser.h"
#include "model/LinkText.h"
#include "ui/BrowserChooser.h"
#include "ui/SettingsWindow.h"
#include "ui/UpdateDialog.h"

#include <QObject>
#include <QPointer>

#include <deque>
#include <optional>

class QSystemTrayIcon;
class Store;
class StoreOwner;
struct LinkRoute;
class Updater;
struct UpdateCheckResult;

// The shell of the running instance: owns the tray icon and its menu, hosts the settings window,
// the update dialog and the browser chooser with the links waiting for it, and shows the window
// when asked. It lives for the whole process.
class TrayHost final : public QObject {
    Q_OBJECT

public:
    // The delay after start before the settings window opens, unless a link arrived meanwhile.
    static constexpr int kWindowCheckDelayMs = 300;
    // How many links may wait for a choice behind the one the chooser shows. Past that, a link
    // opens where the rules would send it without asking, and one line in the log says so.
    static constexpr qsizetype kMaxWaitingChoices = 100;

    TrayHost(StoreOwner& stores, Updater& updater, QObject* parent = nullptr);
    ~TrayHost() override;

    // Builds the tray icon and its menu (not without `withTrayIcon`: a platform that has no tray)
    // and starts the update service. With `checkForWindow`, the settings window opens after the
    // delay unless a link has arrived by then. Once only.
    void start(bool checkForWindow, bool withTrayIcon = true);

    // Creates the settings window on first use, refreshes the Store and brings the window forward.
    void showWindow();
    // Notes that links arrived, so a plain start no longer opens the window by itself.
    void noteLinksReceived();
    // Shows the browser chooser for a link whose rule says to ask, and opens the link in the
    // browser chosen; a cancelled choice leaves a line in the system log. The chooser offers to
    // remember the choice: in the app rule that asked, else in a site rule for the link's domain.
    // While a chooser is shown, further links wait their turn, one chooser at a time, which says
    // how many wait.
    void askForBrowser(const LinkRoute& route, const QString& activationToken);
    // Opens the link the chooser shows and every link waiting behind it where the rules send
    // them without asking, in the order they came, and closes the chooser: the instance is
    // quitting, and nobody will choose. Runs when the application is told to quit, before its
    // windows close, and again (doing nothing then) as it is about to quit.
    void openWaitingLinks();
    // The chooser shown, if any; and how many links wait behind it.
    BrowserChooser* chooser() const { return m_chooser; }
    qsizetype waitingChoices() const { return qsizetype(m_waiting.size()); }

    bool launchedForLink() const { return m_launchedForLink; }
    SettingsWindow* window() const { return m_window; }
    QSystemTrayIcon* trayIcon() const { return m_trayIcon; }
    StoreOwner& stores() const { return m_stores; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A link that waits for the user to choose its browser: what it needs once the Store has
    // changed (a route points into the Routing of its time).
    struct PendingChoice {
        LinkText opened;
        // Where the rules decided: the link's host; the app of an app rule that asks.
        QString host;
        QString excerpt;
        QString askingAppId;
        QString activationToken;
        // Where the link opens when nobody is asked.
        std::optional<Browser> fallback;
        QString fallbackProfile;

        // The link's host, or an excerpt of a link without one, for the log.
        QString where() const { return host.isEmpty() ? excerpt : host; }
    };

    // What the chooser offers to remember: the app rule of `applicationId`, or a site rule for
    // `domain`; neither when both are empty.
    struct Offer {
        QString applicationId;
        QString domain;
    };

    void presentChoice(const PendingChoice& pending);
    void choiceMade(const PendingChoice& pending, const QString& chosen, const Offer& remember);
    void showNextChoice();
    // Opens `pending` where the rules send it without asking.
    void openUnasked(const PendingChoice& pending);
    void showTrayIcon();
    void showUpdateOutcome(const UpdateCheckResult& result);
    // The Store, with this host taking the choices it asks for.
    Store& store();

    StoreOwner& m_stores;
    Updater& m_updater;
    QPointer<SettingsWindow> m_window;
    QPointer<UpdateDialog> m_updateDialog;
    QSystemTrayIcon* m_trayIcon = nullptr;
    // start() has run: without a tray there is no icon to tell.
    bool m_started = false;
    bool m_launchedForLink = false;
    bool m_takesChoices = false;
    QPointer<BrowserChooser> m_chooser;
    // The link m_chooser shows.
    std::optional<PendingChoice> m_shown;
    std::deque<PendingChoice> m_waiting;
    // The queue was full: said once, until it has emptied.
    bool m_overflowLogged = false;
};
