// SPDX-License-Identifier: GPL-3.0-or-later
#include "SessionBus.h"

#include <QDir>
#include <QFile>

using namespace Qt::StringLiterals;

// Writes a bus configuration into a temporary folder, starts dbus-daemon with it and reads the
// address the daemon prints. That address doubles as the sign of success: it stays empty, or is
// cleared again, when a step fails. The other methods build on it, as environment() hands it to
// child processes and ownerOf() queries the bus through one of them.
SessionBus::SessionBus(const QProcessEnvironment& environment) : m_environment(environment)
{
    const QString services = m_dir.filePath(u"services"_s);
    QDir().mkpath(services);
    QFile config(m_dir.filePath(u"session.conf"_s));
    if (!config.open(QIODevice::WriteOnly))
        return;
    config.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration "
                 "1.0//EN\" \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                 "<busconfig><type>session</type><keep_umask/>"
                 "<listen>unix:tmpdir=" +
                 m_dir.path().toUtf8() + "</listen><servicedir>" + services.toUtf8() +
                 "</servicedir><policy context=\"default\"><allow send_destination=\"*\" "
                 "eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/></policy>"
                 "</busconfig>\n");
    // Closing flushes the file, so the daemon started below reads all of it.
    config.close();

    m_daemon.setProcessEnvironment(environment);
    m_daemon.setProcessChannelMode(QProcess::SeparateChannels);
    // With --nofork the daemon remains the process that m_daemon holds, so the destructor can kill
    // it.
    m_daemon.start(u"dbus-daemon"_s,
                   {u"--config-file="_s + config.fileName(), u"--nofork"_s, u"--print-address"_s});
    if (!m_daemon.waitForStarted(5000))
        return;
    // Skips blank lines, and gives up when the daemon ends or prints nothing for five seconds.
    while (m_address.isEmpty() && m_daemon.waitForReadyRead(5000))
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    if (m_address.isEmpty())
        return;
    // Services the bus starts reach this bus, whatever the environment said before.
    QProcess update;
    // The parameter hides the method of the same name, hence this->; the method's result already
    // carries the new address.
    update.setProcessEnvironment(this->environment());
    update.start(u"dbus-update-activation-environment"_s,
                 {u"DBUS_SESSION_BUS_ADDRESS="_s + m_address});
    // A bus whose services might not find it counts as not running.
    if (!update.waitForFinished(5000) || update.exitCode() != 0)
        m_address.clear();
}

SessionBus::~SessionBus()
{
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.kill();
        // Waits for the daemon to end before m_dir removes the folder it uses.
        m_daemon.waitForFinished(5000);
    }
}

QProcessEnvironment SessionBus::environment() const
{
    QProcessEnvironment environment = m_environment;
    environment.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, m_address);
    return environment;
}

void SessionBus::addService(const QString& name, const QString& exec) const
{
    // This is the folder named as servicedir in the configuration.
    QFile file(m_dir.filePath(u"services/"_s + name + u".service"_s));
    if (file.open(QIODevice::WriteOnly))
        file.write("[D-BUS Service]\nName=" + name.toUtf8() + "\nExec=" + exec.toUtf8() + '\n');
}

qint64 SessionBus::ownerOf(const QString& name) const
{
    QProcess query;
    query.setProcessEnvironment(environment());
    query.start(u"dbus-send"_s,
                {u"--session"_s, u"--print-reply=literal"_s, u"--dest=org.freedesktop.DBus"_s,
                 u"/org/freedesktop/DBus"_s, u"org.freedesktop.DBus.GetConnectionUnixProcessID"_s,
                 u"string:"_s + name});
    // dbus-send fails when nobody owns the name, which gives 0. Otherwise the last word of the
    // reply is the number: "   uint32 1234" becomes 1234.
    if (!query.waitForFinished(5000) || query.exitCode() != 0)
        return 0;
    // "   uint32 1234"
    return QString::fromUtf8(query.readAllStandardOutput())
        .simplified()
        .section(u' ', -1)
        .toLongLong();
}
