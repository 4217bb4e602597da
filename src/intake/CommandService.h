// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QDBusContext>
#include <QObject>
#include <QStringList>

#include <optional>

class StoreOwner;

// The command line's requests, answered by the running instance: while it lives, its Store is
// the only writer of the settings. Callers that are not the session's own user are refused.
class CommandService final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.corvane.Corvane.CommandLine")

public:
    // Answers with the Store of `stores`, created by the first request if nothing made it before.
    explicit CommandService(StoreOwner& stores, QObject* parent = nullptr);

    // Exports the interface on the session bus (the instance takes the bus name elsewhere).
    bool registerOnSessionBus();

    // Runs `arguments` in this instance and passes the command line's output and status back.
    // The files the command names are the caller's (CommandLine::runForCaller()): `input` is
    // what it read of the file to import, and the document to export comes back as the output.
    // Nothing when no instance answers (then the caller runs the command itself).
    static std::optional<int> runInInstance(const QStringList& arguments, const QByteArray& input,
                                            QByteArray& output, QByteArray& errors);

public Q_SLOTS:
    // The output and errors travel as UTF-8 bytes: a bus string would end at a NUL.
    Q_SCRIPTABLE int Run(const QStringList& arguments, const QByteArray& input, QByteArray& output,
                         QByteArray& errors);

private:
    StoreOwner& m_stores;
};
