// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Processes.h"
#include "SessionBus.h"
#include "StampWatch.h"
#include "VirtualDesktop.h"
#include "XdgFixture.h"

#include <QProcessEnvironment>
#include <QString>

#include <memory>
#include <optional>

// The throw-away world the link latency benchmark runs in: an XDG tree with Corvane as the
// default browser and the stamping browser as its only browser, a private session bus that
// activates Corvane, and an X11 session with a tray (when Xvfb and trayer are installed; else
// everything runs on the offscreen platform).
class BenchSession final {
public:
    BenchSession() = default;
    ~BenchSession();
    BenchSession(const BenchSession&) = delete;
    BenchSession& operator=(const BenchSession&) = delete;

    // `withDesktop`: start the X11 session. False, with the reason in `error`, on failure.
    bool setUp(bool withDesktop, QString& error);

    // A link's environment: the private bus, and the X11 session when there is one.
    const QProcessEnvironment& busEnvironment() const { return m_busEnvironment; }
    // The same without a session bus.
    const QProcessEnvironment& noBusEnvironment() const { return m_noBusEnvironment; }
    // `environment` on the offscreen platform, without a display.
    static QProcessEnvironment offscreen(QProcessEnvironment environment);
    bool hasDesktop() const { return m_desktop != nullptr; }
    const VirtualDesktop* desktop() const { return m_desktop.get(); }

    // The corvane program to measure: the one built here unless set (before setUp()). Another
    // build's must lie beside a corvane-app, which it runs.
    void setForwarder(const QString& path) { m_forwarder = path; }
    QString forwarder() const { return m_forwarder; } // corvane
    QString application() const;                      // corvane-app
    QString launcher() const;                         // corvane_gio_launch
    QString browserEntry() const { return m_browserEntry; }
    // What runs the browser directly with `url` (the limit of any click).
    QStringList directCommand(const QString& url) const;
    // A router as a user writes it by hand: an sh script that picks the browser by the link's
    // host with a case and execs it.
    QStringList scriptCommand(const QString& url) const;
    // Where every started program's output goes.
    QString output() const { return m_xdg.root() + QStringLiteral("/output.log"); }
    static QString url(const QString& name);

    // Runs `command`, from the start of the request to the start of the browser's main() for the
    // link named `name`, in ms; nothing when the command failed or no browser started. `cpuMs`
    // gets the CPU time of the command's process.
    std::optional<double> timeLink(const QStringList& command,
                                   const QProcessEnvironment& environment, const QString& name,
                                   double* cpuMs = nullptr);
    // Waits for the browser to start for the link named `name`; false when none did in time.
    bool waitForBrowser(const QString& name);
    // Runs `command` to its end; its exit status.
    int runToEnd(const QStringList& command, const QProcessEnvironment& environment);
    // Reaps the browsers this process was handed.
    void sweep(int timeoutMs = 0) { m_orphans.sweep(timeoutMs); }

    // The process that owns Corvane's name on the bus, or 0.
    pid_t instance() const;
    // Starts an instance in `environment`, not through activation; its process ID, or 0.
    pid_t startInstance(const QProcessEnvironment& environment);
    // Ends the instance that owns the name, and waits until it is gone.
    bool stopInstance();

private:
    bool waitForInstance(bool running) const;

    XdgFixture m_xdg;
    std::unique_ptr<VirtualDesktop> m_desktop;
    std::unique_ptr<SessionBus> m_bus;
    std::unique_ptr<StampWatch> m_stamps;
    Orphans m_orphans;
    QProcessEnvironment m_busEnvironment;
    QProcessEnvironment m_noBusEnvironment;
    QString m_browserEntry;
    QString m_forwarder = QStringLiteral(CORVANE_PROGRAM);
    pid_t m_ownInstance = 0; // an instance this process started itself
};
