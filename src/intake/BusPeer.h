// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>

#include <optional>

// Who is calling on the session bus.
namespace BusPeer {

// The process ID of the sender of `call`, or 0 when the bus cannot say (the sender has gone: a
// link sent by an application that exits at once must still open); nothing when the sender is
// another user's process, which must be refused.
std::optional<qint64> sameUserSender(const QDBusConnection& connection, const QDBusMessage& call);

} // namespace BusPeer
