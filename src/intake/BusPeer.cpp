// SPDX-License-Identifier: GPL-3.0-or-later
#include "intake/BusPeer.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QVariantMap>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace BusPeer {

std::optional<qint64> sameUserSender(const QDBusConnection& connection, const QDBusMessage& call)
{
    // One round trip to the bus for both the user and the process.
    QDBusMessage query =
        QDBusMessage::createMethodCall(u"org.freedesktop.DBus"_s, u"/org/freedesktop/DBus"_s,
                                       u"org.freedesktop.DBus"_s, u"GetConnectionCredentials"_s);
    query << call.service();
    const QDBusMessage reply = connection.call(query);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return 0; // a session bus admits no other user: only the process is unknown
    const QVariantMap credentials =
        qdbus_cast<QVariantMap>(reply.arguments().constFirst().value<QDBusArgument>());
    const QVariant uid = credentials.value(u"UnixUserID"_s);
    if (!uid.isValid() || uid.toUInt() != ::getuid())
        return std::nullopt;
    const QVariant pid = credentials.value(u"ProcessID"_s);
    return pid.isValid() ? pid.toLongLong() : 0;
}

} // namespace BusPeer
