// SPDX-License-Identifier: GPL-3.0-or-later
#include "intake/CommandService.h"

#include "intake/BusNames.h"
#include "intake/BusPeer.h"
#include "intake/CommandLine.h"
#include "model/RulesDocument.h"
#include "model/StoreOwner.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QTextStream>

using namespace Qt::StringLiterals;

namespace {

// make-default and restore-default wait for the desktop's answers; everything else is quick.
constexpr int kCommandTimeoutMs = 30000;

} // namespace

CommandService::CommandService(StoreOwner& stores, QObject* parent)
    : QObject(parent), m_stores(stores)
{}

// Only Run is marked Q_SCRIPTABLE, so ExportScriptableSlots puts that slot alone on the bus. The
// result is false when the object could not be registered, for instance without a bus connection.
bool CommandService::registerOnSessionBus()
{
    return QDBusConnection::sessionBus().registerObject(
        QString::fromLatin1(BusNames::kCommandLinePath), this,
        QDBusConnection::ExportScriptableSlots);
}

// Must be reached through a D-Bus call, since connection() and message() describe a caller only
// while one is being handled. Both refusals come before the Store is asked for, so a refused call
// does not create it.
int CommandService::Run(const QStringList& arguments, const QByteArray& input, QByteArray& output,
                        QByteArray& errors)
{
    if (!BusPeer::sameUserSender(connection(), message())) {
        // Once an error reply is sent, Qt drops the return value and the output arguments, so the
        // 2 never reaches the caller as a status.
        sendErrorReply(QDBusError::AccessDenied, u"Only the session's own user may call this"_s);
        return 2;
    }
    // A caller sends no more of a rules file than a document may have.
    if (input.size() > RulesDocument::kMaximumSize) {
        sendErrorReply(QDBusError::LimitsExceeded, u"The input is larger than a rules file"_s);
        return 2;
    }
    QString outText;
    QString errText;
    QTextStream out(&outText);
    QTextStream err(&errText);
    // The command writes to strings in memory, and both streams are flushed before the text is
    // turned into bytes.
    const int status = CommandLine::runForCaller(arguments, input, m_stores.store(), out, err);
    out.flush();
    err.flush();
    output = outText.toUtf8();
    errors = errText.toUtf8();
    return status;
}

std::optional<int> CommandService::runInInstance(const QStringList& arguments,
                                                 const QByteArray& input, QByteArray& output,
                                                 QByteArray& errors)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return std::nullopt;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(BusNames::kService), QString::fromLatin1(BusNames::kCommandLinePath),
        QString::fromLatin1(BusNames::kCommandLineInterface), u"Run"_s);
    // Only a running instance: the command line never starts one.
    call.setAutoStartService(false);
    // The order and types must match the input parameters of Run.
    call << arguments << input;
    const QDBusMessage reply = bus.call(call, QDBus::Block, kCommandTimeoutMs);
    // A reply carries the return value first, then the output parameters in their order: status,
    // output, errors. An error reply, a timeout or another count gives nothing, and the check
    // keeps at() within range.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 3)
        return std::nullopt;
    output = reply.arguments().at(1).toByteArray();
    errors = reply.arguments().at(2).toByteArray();
    return reply.arguments().at(0).toInt();
}
