// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <dbus/dbus.h>

#include <memory>

// Owning pointers to libdbus objects: a private connection, closed as it goes, and a message.
namespace DBusHandle {

struct ConnectionDeleter {
    void operator()(DBusConnection* c) const
    {
        dbus_connection_close(c);
        dbus_connection_unref(c);
    }
};
struct MessageDeleter {
    void operator()(DBusMessage* m) const { dbus_message_unref(m); }
};
using Connection = std::unique_ptr<DBusConnection, ConnectionDeleter>;
using Message = std::unique_ptr<DBusMessage, MessageDeleter>;

} // namespace DBusHandle
