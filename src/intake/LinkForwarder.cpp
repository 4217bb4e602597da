#include "intake/LinkForwarder.h"

#include "intake/BusNames.h"

#include <dbus/dbus.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <utility>

namespace {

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

// One string entry of the a{sv} platform data.
// One entry of the a{sv} platform data: `value` points at a value of the basic D-Bus `type`.
void appendEntry(DBusMessageIter* dict, const char* key, int type, const void* value)
{
    const char signature[] = {char(type), '\0'};
    DBusMessageIter entry;
    DBusMessageIter variant;
    dbus_message_iter_open_container(dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
    dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
    dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, signature, &variant);
    dbus_message_iter_append_basic(&variant, type, value);
    dbus_message_iter_close_container(&entry, &variant);
    dbus_message_iter_close_container(dict, &entry);
}

void appendPlatformData(DBusMessageIter* args, const LinkForwarder::Request& request)
{
    DBusMessageIter dict;
    dbus_message_iter_open_container(args, DBUS_TYPE_ARRAY, "{sv}", &dict);
    for (const auto& [key, value] : {std::pair{"activation-token", &request.activationToken},
                                     std::pair{"desktop-startup-id", &request.startupID}}) {
        if (value->empty())
            continue;
        const char* text = value->c_str();
        appendEntry(&dict, key, DBUS_TYPE_STRING, &text);
    }
    const dbus_int64_t sentAt = LinkForwarder::now();
    appendEntry(&dict, LinkForwarder::kSentAtKey, DBUS_TYPE_INT64, &sentAt);
    dbus_message_iter_close_container(args, &dict);
}

LinkForwarder::Delivery call(Message message, int timeoutMs)
{
    DBusError error;
    dbus_error_init(&error);
    // A private connection: nothing else in this process shares or outlives it.
    const Connection connection(dbus_bus_get_private(DBUS_BUS_SESSION, &error));
    if (!connection) {
        dbus_error_free(&error);
        return LinkForwarder::Delivery::NoBus;
    }
    dbus_connection_set_exit_on_disconnect(connection.get(), false);
    const Message reply(dbus_connection_send_with_reply_and_block(connection.get(), message.get(),
                                                                  timeoutMs, &error));
    if (reply)
        return LinkForwarder::Delivery::Delivered;
    const bool unknown =
        dbus_error_has_name(&error, DBUS_ERROR_SERVICE_UNKNOWN) ||
        (error.name && std::strncmp(error.name, "org.freedesktop.DBus.Error.Spawn", 31) == 0);
    dbus_error_free(&error);
    return unknown ? LinkForwarder::Delivery::NoInstance : LinkForwarder::Delivery::NoAnswer;
}

Message newCall(const char* method)
{
    return Message(dbus_message_new_method_call(BusNames::kService, BusNames::kObjectPath,
                                                BusNames::kApplicationInterface, method));
}

} // namespace

std::int64_t LinkForwarder::now()
{
    timespec time{};
    clock_gettime(CLOCK_MONOTONIC, &time);
    return std::int64_t(time.tv_sec) * 1000 + time.tv_nsec / 1000000;
}

LinkForwarder::Request LinkForwarder::fromEnvironment(std::vector<std::string> uris)
{
    const auto variable = [](const char* name) {
        const char* value = std::getenv(name);
        return value ? std::string(value) : std::string();
    };
    return {std::move(uris), variable("XDG_ACTIVATION_TOKEN"), variable("DESKTOP_STARTUP_ID")};
}

LinkForwarder::Delivery LinkForwarder::open(const Request& request, int timeoutMs)
{
    Message message = newCall("Open");
    DBusMessageIter args;
    DBusMessageIter uris;
    dbus_message_iter_init_append(message.get(), &args);
    dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, DBUS_TYPE_STRING_AS_STRING, &uris);
    for (const std::string& uri : request.uris) {
        // A D-Bus string must be UTF-8: text that is not is no link anyway.
        if (!dbus_validate_utf8(uri.c_str(), nullptr))
            continue;
        const char* text = uri.c_str();
        dbus_message_iter_append_basic(&uris, DBUS_TYPE_STRING, &text);
    }
    dbus_message_iter_close_container(&args, &uris);
    appendPlatformData(&args, request);
    return call(std::move(message), timeoutMs);
}

LinkForwarder::Delivery LinkForwarder::activate(const Request& request, int timeoutMs)
{
    Message message = newCall("Activate");
    DBusMessageIter args;
    dbus_message_iter_init_append(message.get(), &args);
    appendPlatformData(&args, request);
    return call(std::move(message), timeoutMs);
}
