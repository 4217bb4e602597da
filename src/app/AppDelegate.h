#pragma once

#include "app/RunningApplication.h"
#include "app/SettingsWindow.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <optional>

class QSystemTrayIcon;
class Workspace;

// Lives for the whole process: owns the tray item and the settings window, and receives every link
// the desktop hands to Corvane.
class AppDelegate final : public QObject {
    Q_OBJECT

public:
    // The delay after launch before the settings window opens, unless a link arrived meanwhile.
    static constexpr int kWindowCheckDelayMs = 300;

    explicit AppDelegate(Workspace& workspace, QObject* parent = nullptr);
    ~AppDelegate() override;

    // Builds the tray item and its menu and starts the update service. With `checkForWindow`,
    // the settings window opens after the delay unless a link has arrived by then.
    void applicationDidFinishLaunching(bool checkForWindow);

    // Creates the settings window on first use, refreshes the Store and brings the window forward.
    void showWindow();

    // The application the process `pid` belongs to; nothing for 0 or below, or an ended process.
    std::optional<RunningApplication> sourceApplication(qint64 pid) const;
    // Routes each text that parses as an absolute URL, in order. Marks that a link arrived, even
    // when none of them parses.
    void openLinks(const QStringList& texts, const std::optional<RunningApplication>& source,
                   const QString& activationToken = QString());

    bool launchedForLink() const { return m_launchedForLink; }
    SettingsWindow* window() const { return m_window; }
    QSystemTrayIcon* statusItem() const { return m_statusItem; }

private:
    Workspace& m_workspace;
    QPointer<SettingsWindow> m_window;
    QSystemTrayIcon* m_statusItem = nullptr;
    bool m_launchedForLink = false;
};
