// SPDX-License-Identifier: GPL-3.0-or-later
#include "intake/BoundedBus.h"

#include "intake/LinkForwarder.h"

#include <dbus/dbus.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

using DBusHandle::Connection;
using DBusHandle::Message;

// A connect under way, shared by the thread that makes it and the caller, which may stop waiting
// for it first.
struct Opening {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    bool abandoned = false;
    Connection connection;
};

// libdbus connects a blocking socket: a bus whose queue is full holds it up for as long as it
// stays full, so the connect runs on a thread of its own.
Connection open(const std::string& address, int timeoutMs)
{
    dbus_threads_init_default();
    auto opening = std::make_shared<Opening>();
    try {
        std::thread([opening, address] {
            Connection connection(dbus_connection_open_private(address.c_str(), nullptr));
            const std::lock_guard lock(opening->mutex);
            opening->done = true;
            if (!opening->abandoned)
                opening->connection = std::move(connection);
            opening->finished.notify_one();
        }).detach();
    } catch (const std::system_error&) {
        // No thread: as good as no bus, where a connect could wait without end.
        return nullptr;
    }
    std::unique_lock lock(opening->mutex);
    if (!opening->finished.wait_for(lock, std::chrono::milliseconds(std::max(timeoutMs, 0)),
                                    [&] { return opening->done; })) {
        opening->abandoned = true;
        return nullptr;
    }
    return std::move(opening->connection);
}

} // namespace

namespace BoundedBus {

Connection connect(const std::string& address, int timeoutMs)
{
    const std::int64_t deadline = LinkForwarder::now() + timeoutMs;
    Connection connection = open(address, timeoutMs);
    if (!connection)
        return nullptr;
    dbus_connection_set_exit_on_disconnect(connection.get(), false);
    if (!hello(connection.get(), int(deadline - LinkForwarder::now())))
        return nullptr;
    return connection;
}

bool hello(DBusConnection* connection, int timeoutMs, const std::atomic<bool>* stop, int pollMs)
{
    const Message hello(dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS,
                                                     DBUS_INTERFACE_DBUS, "Hello"));
    if (!hello)
        return false;
    const Message reply = call(connection, hello.get(), timeoutMs, stop, pollMs);
    const char* name = nullptr;
    // An error carries a text too: only a method return names this connection.
    return reply && dbus_message_get_type(reply.get()) == DBUS_MESSAGE_TYPE_METHOD_RETURN &&
           dbus_message_get_args(reply.get(), nullptr, DBUS_TYPE_STRING, &name,
                                 DBUS_TYPE_INVALID) &&
           dbus_bus_set_unique_name(connection, name);
}

Message call(DBusConnection* connection, DBusMessage* call, int timeoutMs,
             const std::atomic<bool>* stop, int pollMs)
{
    dbus_uint32_t serial = 0;
    if (!call || timeoutMs <= 0 || !dbus_connection_send(connection, call, &serial))
        return nullptr;
    const std::int64_t deadline = LinkForwarder::now() + timeoutMs;
    for (std::int64_t left = timeoutMs; left > 0 && !(stop && *stop);
         left = deadline - LinkForwarder::now()) {
        const std::int64_t wait = stop ? std::min<std::int64_t>(left, pollMs) : left;
        // What was read before the bus closed the connection is there to take all the same.
        const bool connected = dbus_connection_read_write(connection, int(wait));
        while (Message message{dbus_connection_pop_message(connection)}) {
            if (dbus_message_get_reply_serial(message.get()) == serial)
                return message;
        }
        if (!connected)
            return nullptr;
    }
    return nullptr;
}

} // namespace BoundedBus
