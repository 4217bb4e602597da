// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/LogEscaping.h"

#include "model/PrintableText.h"

#include <QMessageLogContext>
#include <QString>

#include <atomic>

namespace {

// Atomic because Qt may call the handler from several threads while install() stores the pointer.
std::atomic<QtMessageHandler> previousHandler = nullptr;

void escapedMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (const QtMessageHandler previous = previousHandler.load())
        previous(type, context, PrintableText::escaped(message));
}

} // namespace

namespace LogEscaping {

void install()
{
    const QtMessageHandler previous = qInstallMessageHandler(&escapedMessage);
    // On a second call Qt hands back escapedMessage itself; storing that would make it call itself
    // without end.
    if (previous != &escapedMessage)
        previousHandler.store(previous);
}

} // namespace LogEscaping
