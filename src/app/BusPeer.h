#pragma once

#include <QDBusConnection>
#include <QDBusMessage>

#include <optional>

// Who is calling on the session bus.
namespace BusPeer {

// The process ID of the sender of `call` when it runs as this process's own user (0 when the bus
// does not say), or nothing for another user's process, which must be refused.
std::optional<qint64> sameUserSender(const QDBusConnection& connection, const QDBusMessage& call);

} // namespace BusPeer
