#include "intake/PortalWatch.h"

#include <dbus/dbus.h>

#include <QMetaObject>

#include <cstring>
#include <optional>
#include <system_error>

namespace {

constexpr const char* kInterface = "org.freedesktop.portal.OpenURI";
constexpr const char* kRule =
    "type='method_call',interface='org.freedesktop.portal.OpenURI',member='OpenURI'";
// Longer than any link worth routing; such a call is not reported.
constexpr std::size_t kMaximumLength = 64 * 1024;
// How long the watching thread waits for the bus before it looks at m_stop again.
constexpr int kPollMs = 200;

bool becomeMonitor(DBusConnection* connection)
{
    DBusMessage* call =
        dbus_message_new_method_call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                     "org.freedesktop.DBus.Monitoring", "BecomeMonitor");
    if (!call)
        return false;
    DBusMessageIter args;
    DBusMessageIter rules;
    dbus_message_iter_init_append(call, &args);
    dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, DBUS_TYPE_STRING_AS_STRING, &rules);
    const char* rule = kRule;
    dbus_message_iter_append_basic(&rules, DBUS_TYPE_STRING, &rule);
    dbus_message_iter_close_container(&args, &rules);
    const dbus_uint32_t flags = 0;
    dbus_message_iter_append_basic(&args, DBUS_TYPE_UINT32, &flags);
    DBusError error;
    dbus_error_init(&error);
    DBusMessage* reply = dbus_connection_send_with_reply_and_block(connection, call, 2000, &error);
    dbus_message_unref(call);
    dbus_error_free(&error);
    if (!reply)
        return false;
    dbus_message_unref(reply);
    return true;
}

struct OpenRequest {
    QString sender;
    QString uri;
};

// The caller and the link of `message`, when it is an OpenURI call worth reporting.
std::optional<OpenRequest> openRequest(DBusMessage* message)
{
    const char* sender = dbus_message_get_sender(message);
    const char* parentWindow = nullptr;
    const char* uri = nullptr;
    if (!dbus_message_is_method_call(message, kInterface, "OpenURI") || !sender ||
        !dbus_message_get_args(message, nullptr, DBUS_TYPE_STRING, &parentWindow, DBUS_TYPE_STRING,
                               &uri, DBUS_TYPE_INVALID) ||
        std::strlen(uri) > kMaximumLength)
        return std::nullopt;
    return OpenRequest{QString::fromUtf8(sender), QString::fromUtf8(uri)};
}

} // namespace

PortalWatch::PortalWatch(QObject* parent) : QObject(parent) {}

PortalWatch::~PortalWatch()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

bool PortalWatch::start()
{
    if (m_thread.joinable())
        return true;
    dbus_threads_init_default();
    try {
        m_thread = std::thread([this] { watch(); });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void PortalWatch::watch()
{
    DBusError error;
    dbus_error_init(&error);
    DBusConnection* connection = dbus_bus_get_private(DBUS_BUS_SESSION, &error);
    dbus_error_free(&error);
    if (!connection)
        return;
    dbus_connection_set_exit_on_disconnect(connection, false);
    const bool monitoring = becomeMonitor(connection);
    while (monitoring && !m_stop && dbus_connection_read_write(connection, kPollMs)) {
        while (DBusMessage* message = dbus_connection_pop_message(connection)) {
            if (std::optional<OpenRequest> request = openRequest(message))
                QMetaObject::invokeMethod(
                    this,
                    [this, request = std::move(*request)] {
                        Q_EMIT openRequested(request.sender, request.uri);
                    },
                    Qt::QueuedConnection);
            dbus_message_unref(message);
        }
    }
    dbus_connection_close(connection);
    dbus_connection_unref(connection);
}
