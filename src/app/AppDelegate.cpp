/*
 * Ties the tray item, the settings window and link routing together for the life of the process.
 * Launch gives the update service its handlers before starting it, then shows the tray item. Links
 * come in through openLinks(), whose flag m_launchedForLink stops the delayed launch check from
 * opening the window.
 */
#include "app/AppDelegate.h"

#include "app/Router.h"
#include "app/SettingsWindow.h"
#include "app/StatusMenu.h"
#include "app/Updater.h"
#include "app/Workspace.h"
#include "model/Store.h"

#include <QApplication>
#include <QSystemTrayIcon>
#include <QTimer>

using namespace Qt::StringLiterals;

AppDelegate::AppDelegate(Workspace& workspace, QObject* parent)
    : QObject(parent), m_workspace(workspace)
{}

AppDelegate::~AppDelegate()
{
    // The window is created without a parent, so it is deleted here. The QPointer is null, and
    // this does nothing, when the window was never created or is already gone.
    delete m_window;
}

void AppDelegate::applicationDidFinishLaunching(bool checkForWindow)
{
    // Closing the settings window must leave the process running in the tray to receive links.
    QApplication::setQuitOnLastWindowClosed(false);

    Updater& updater = Updater::shared();
    updater.setActivateHandler([this] { showWindow(); });
    updater.setOpenURLHandler([](const QUrl& page) { Router::open(page, std::nullopt); });
    updater.start();

    m_statusItem = new QSystemTrayIcon(this);
    m_statusItem->setIcon(StatusMenu::statusIcon());
    m_statusItem->setToolTip(u"Corvane"_s);
    m_statusItem->setContextMenu(StatusMenu::build(*this, m_statusItem));
    connect(m_statusItem, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
                    showWindow();
            });
    m_statusItem->show();

    if (checkForWindow) {
        // The flag is read when the timer fires, not when it is set, so a link arriving within
        // those 300 ms still counts.
        QTimer::singleShot(kWindowCheckDelayMs, this, [this] {
            if (!m_launchedForLink)
                showWindow();
        });
    }
}

void AppDelegate::showWindow()
{
    if (!m_window)
        m_window = new SettingsWindow(Store::shared());
    Store::shared().refresh();
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

std::optional<RunningApplication> AppDelegate::sourceApplication(qint64 pid) const
{
    if (pid <= 0)
        return std::nullopt;
    return m_workspace.runningApplication(pid);
}

void AppDelegate::openLinks(const QStringList& texts,
                            const std::optional<RunningApplication>& source,
                            const QString& activationToken)
{
    m_launchedForLink = true;
    for (const QString& text : texts) {
        if (const std::optional<QUrl> url = Router::link(text))
            Router::open(*url, source, activationToken);
    }
}
