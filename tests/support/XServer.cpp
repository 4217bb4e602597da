// SPDX-License-Identifier: GPL-3.0-or-later
#include "XServer.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

XServer::XServer()
{
    const QString program = u"/usr/bin/Xvfb"_s;
    if (!QFileInfo(program).isExecutable())
        return;
    // -displayfd: Xvfb picks a free display and writes its number once it accepts clients.
    m_server.start(program, {u"-displayfd"_s, u"1"_s, u"-nolisten"_s, u"tcp"_s});
    if (m_server.waitForReadyRead(10000))
        m_display = u':' + QString::fromLatin1(m_server.readLine().trimmed());
}

XServer::~XServer()
{
    if (m_server.state() == QProcess::NotRunning)
        return;
    m_server.terminate();
    if (!m_server.waitForFinished(5000))
        m_server.kill();
    m_server.waitForFinished(5000);
}
