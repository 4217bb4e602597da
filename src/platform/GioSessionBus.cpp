// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/GioSessionBus.h"

#include <gio/gio.h>

#include <mutex>

namespace GioSessionBus {

GObjectPtr<GDBusConnection> connection()
{
    static std::mutex mutex;
    static GDBusConnection* held = nullptr;
    // Held while connecting too, so callers arriving together wait and share one connection.
    const std::lock_guard lock(mutex);
    if (held && g_dbus_connection_is_closed(held)) {
        g_object_unref(held);
        held = nullptr;
    }
    if (!held) {
        // The error is not asked for: on failure `held` stays null and the next call tries again.
        held = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        if (held)
            g_dbus_connection_set_exit_on_close(held, FALSE);
    }
    return GObjectPtr<GDBusConnection>(held ? G_DBUS_CONNECTION(g_object_ref(held)) : nullptr);
}

} // namespace GioSessionBus
