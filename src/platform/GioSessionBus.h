#pragma once

typedef struct _GDBusConnection GDBusConnection;

// The session bus connection GIO hands out (g_bus_get_sync), held for the life of the process
// once asked for. GIO keeps that connection only while someone holds it: unheld, every launch
// connects, authenticates and hangs up again before its process starts, and so would each
// systemd scope request. Held, they all share it.
//
// The held connection never ends the process when the bus goes away (GIO's shared one would);
// a closed one is let go and the next call connects again.
namespace GioSessionBus {

// The connection, or nullptr without a session bus. Thread-safe; blocks for the connection's
// set-up the first time.
GDBusConnection* connection();

} // namespace GioSessionBus
