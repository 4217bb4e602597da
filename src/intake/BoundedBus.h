// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "intake/DBusHandle.h"

#include <atomic>
#include <string>

// Talking to a bus with libdbus without waiting for it longer than asked. libdbus's own blocking
// calls (dbus_bus_register, dbus_connection_send_with_reply_and_block) wait for ever, whatever
// their timeout, on a bus that takes the connection but never finishes the handshake or never
// answers, as a stopped or wedged bus does: the kernel still queues connections for it. And
// connecting waits for as long as the bus's queue is full.
namespace BoundedBus {

// A private connection to the bus at `address`, registered with it (Hello), within `timeoutMs`
// in all; nullptr when the bus is not there or did not answer in time. A connect that the bus
// does not take in time is left to finish on a thread of its own, which then closes it.
DBusHandle::Connection connect(const std::string& address, int timeoutMs);

// Registers `connection` with its bus (Hello) within `timeoutMs`, giving up early once `stop` is
// set (looked at every `pollMs` when given); true once the bus has named it.
bool hello(DBusConnection* connection, int timeoutMs, const std::atomic<bool>* stop = nullptr,
           int pollMs = 200);

// Sends `call` on `connection` and reads the bus until its answer comes, for `timeoutMs` at
// most: the reply or the error, or nullptr when none came in time or before the connection
// closed, or `stop` was set (looked at every `pollMs` when given). Other messages read meanwhile
// are dropped.
DBusHandle::Message call(DBusConnection* connection, DBusMessage* call, int timeoutMs,
                         const std::atomic<bool>* stop = nullptr, int pollMs = 200);

} // namespace BoundedBus
