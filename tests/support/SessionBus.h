// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

// A private session bus for end-to-end tests: a dbus-daemon of its own, started with a given
// environment (which the services it activates inherit) and one folder of activatable services.
//
//     SessionBus bus(xdg.environment());
//     bus.addService(u"org.corvane.Corvane"_s, corvanePath + u" --gapplication-service"_s);
//     QProcess::start(..., environment = bus.environment())
class SessionBus final {
public:
    explicit SessionBus(const QProcessEnvironment& environment);
    ~SessionBus();
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    bool isRunning() const { return !m_address.isEmpty(); }
    QString address() const { return m_address; }
    // The environment given, with DBUS_SESSION_BUS_ADDRESS of this bus.
    QProcessEnvironment environment() const;

    // Makes `name` activatable, started with `exec` (a command line without shell syntax).
    void addService(const QString& name, const QString& exec) const;

    // The process that owns `name` on this bus, or 0.
    qint64 ownerOf(const QString& name) const;

private:
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QProcessEnvironment m_environment;
    QString m_address;
};
