// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProcess>
#include <QString>

// A headless X server (Xvfb) on a free display of its own, for tests of programs that need one:
// GTK and Qt applications on X11, xterm, X11 startup IDs.
//
//     XServer x;
//     if (!x.isRunning()) QSKIP("no X server");
//     environment.insert(u"DISPLAY"_s, x.display());
class XServer final {
public:
    XServer();
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool isRunning() const { return !m_display.isEmpty(); }
    // ":N", empty when Xvfb is not installed or did not start.
    QString display() const { return m_display; }

private:
    QProcess m_server;
    QString m_display;
};
