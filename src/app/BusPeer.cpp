/*
 * Identifies a D-Bus caller by asking the bus which user and process own the sender's name.
 */
#include "app/BusPeer.h"

#include <QDBusConnectionInterface>
#include <QDBusReply>

#include <unistd.h>

namespace BusPeer {

std::optional<qint64> sameUserSender(const QDBusConnection& connection, const QDBusMessage& call)
{
    QDBusConnectionInterface* bus = connection.interface();
    if (!bus)
        return std::nullopt;
    const QString sender = call.service();
    const QDBusReply<uint> uid = bus->serviceUid(sender);
    if (!uid.isValid() || uid.value() != ::getuid())
        return std::nullopt;
    const QDBusReply<uint> pid = bus->servicePid(sender);
    // An unknown process ID does not refuse the caller: 0 still counts as the same user.
    return pid.isValid() ? qint64(pid.value()) : 0;
}

} // namespace BusPeer
