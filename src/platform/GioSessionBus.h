// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/GioPtr.h"

// The session bus connection GIO hands out (g_bus_get_sync), held for the life of the process
// once asked for. GIO keeps that connection only while someone holds it: unheld, every launch
// connects, authenticates and hangs up again before its process starts, and so would each
// systemd scope request. Held, they all share it.
//
// The held connection never ends the process when the bus goes away (GIO's shared one would);
// a closed one is let go, and a call made once nobody uses it any more connects again (GIO hands
// out its closed connection while anyone still holds it).
namespace GioSessionBus {

// The connection, or nullptr without a session bus, held by the caller too: another caller may
// let a closed one go meanwhile. Thread-safe; blocks for the connection's set-up the first time.
GObjectPtr<GDBusConnection> connection();

} // namespace GioSessionBus
