// SPDX-License-Identifier: GPL-3.0-or-later
#include "VirtualDesktop.h"

#include <QDeadlineTimer>
#include <QStandardPaths>
#include <QThread>

using namespace Qt::StringLiterals;

namespace {

// Brings up an X server and then a tray on it, and inspects both through the text that xwininfo
// prints. The tray can start only after the server has reported its display number, and it counts
// as up once its panel is in the window tree. The destructor goes the other way, ending the tray
// before the server it is connected to.
constexpr int kStartTimeoutMs = 10000;

// Asks politely first, then kills; each wait is limited to 3 seconds, so a stuck process cannot
// hang the destructor.
void end(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(3000);
    }
}

} // namespace

VirtualDesktop::~VirtualDesktop()
{
    end(m_tray);
    end(m_server);
}

bool VirtualDesktop::start(QString& error)
{
    for (const QString& program : {u"Xvfb"_s, u"trayer"_s, u"xwininfo"_s}) {
        if (QStandardPaths::findExecutable(program).isEmpty()) {
            error = program + u" is not installed (scripts/install-deps.sh)"_s;
            return false;
        }
    }
    // -displayfd 1: the server picks a free display and writes its number to stdout.
    m_server.start(u"Xvfb"_s, {u"-displayfd"_s, u"1"_s, u"-nolisten"_s, u"tcp"_s, u"-screen"_s,
                               u"0"_s, u"1280x800x24"_s});
    // Output may arrive in pieces, so this waits for a full line. It also ends when the server
    // exits or stays silent for the timeout; the number is then empty. "99" gives the display
    // ":99".
    while (!m_server.canReadLine() && m_server.waitForReadyRead(kStartTimeoutMs)) {
    }
    const QString number = QString::fromLatin1(m_server.readLine()).trimmed();
    if (number.isEmpty()) {
        error = u"Xvfb did not start"_s;
        return false;
    }
    m_display = u':' + number;

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"DISPLAY"_s, m_display);
    m_tray.setProcessEnvironment(environment);
    m_tray.setProcessChannelMode(QProcess::MergedChannels);
    m_tray.start(u"trayer"_s, {u"--edge"_s, u"top"_s, u"--align"_s, u"right"_s, u"--widthtype"_s,
                               u"request"_s, u"--height"_s, u"24"_s});
    const QDeadlineTimer deadline(kStartTimeoutMs);
    while (!windowTree().contains(u"(\"panel\" \"trayer\")"_s)) {
        // A tray that has died ends the wait at once instead of using up the timeout.
        if (deadline.hasExpired() || m_tray.state() == QProcess::NotRunning) {
            error = u"trayer did not start"_s;
            return false;
        }
        QThread::msleep(20);
    }
    return true;
}

QString VirtualDesktop::windowTree() const
{
    QProcess query;
    query.start(u"xwininfo"_s, {u"-display"_s, m_display, u"-root"_s, u"-tree"_s});
    // A failed query looks like an empty tree, so start() simply tries again.
    return query.waitForFinished(5000) ? QString::fromLocal8Bit(query.readAllStandardOutput())
                                       : QString();
}

bool VirtualDesktop::trayHolds(const QString& program) const
{
    // The tray's panel window holds one socket window per icon, each holding the icon's window.
    const QString tree = windowTree();
    const qsizetype panel = tree.indexOf(u"(\"panel\" \"trayer\")"_s);
    // The search begins at the panel, so windows listed before it do not count. The closing quote
    // makes the name match whole: "corvane" does not find "corvane-app".
    return panel >= 0 && tree.indexOf(u"(\""_s + program + u"\" "_s, panel) > panel;
}
