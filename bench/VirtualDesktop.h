// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProcess>
#include <QString>

// An X11 session of the benchmark's own: an Xvfb server and, on it, a system tray (trayer, an
// XEmbed tray host), so the instance sets up its tray icon as on a user's desktop.
class VirtualDesktop final {
public:
    VirtualDesktop() = default;
    ~VirtualDesktop();
    VirtualDesktop(const VirtualDesktop&) = delete;
    VirtualDesktop& operator=(const VirtualDesktop&) = delete;

    // Starts the server and the tray; false (with the reason in `error`) when either is missing
    // or does not come up.
    bool start(QString& error);
    // ":N"
    QString display() const { return m_display; }
    // Whether the tray holds a window of the program `program` (its WM_CLASS instance name).
    bool trayHolds(const QString& program) const;

private:
    QString windowTree() const;

    QProcess m_server;
    QProcess m_tray;
    QString m_display;
};
