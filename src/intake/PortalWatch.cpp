#include "intake/PortalWatch.h"

#include "intake/BoundedBus.h"
#include "intake/DBusHandle.h"
#include "intake/LinkForwarder.h"

#include <dbus/dbus.h>

#include <QMetaObject>

#include <atomic>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

namespace {

constexpr const char* kInterface = "org.freedesktop.portal.OpenURI";
constexpr const char* kRule =
    "type='method_call',interface='org.freedesktop.portal.OpenURI',member='OpenURI'";
// Longer than any link worth routing; such a call is not reported.
constexpr std::size_t kMaximumLength = 64 * 1024;
// How long the watching thread waits for the bus before it looks at the stop flag again, and
// how long for the bus to answer each call it makes.
constexpr int kPollMs = 200;
constexpr int kAnswerMs = 2000;

using DBusHandle::Connection;
using DBusHandle::Message;

Message becomeMonitorCall()
{
    Message call(dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS,
                                              "org.freedesktop.DBus.Monitoring", "BecomeMonitor"));
    if (!call)
        return nullptr;
    DBusMessageIter args;
    DBusMessageIter rules;
    dbus_message_iter_init_append(call.get(), &args);
    dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, DBUS_TYPE_STRING_AS_STRING, &rules);
    const char* rule = kRule;
    dbus_message_iter_append_basic(&rules, DBUS_TYPE_STRING, &rule);
    dbus_message_iter_close_container(&args, &rules);
    const dbus_uint32_t flags = 0;
    dbus_message_iter_append_basic(&args, DBUS_TYPE_UINT32, &flags);
    return call;
}

// Sends `call` and reads the bus until it answers, for kAnswerMs at most; true for a method
// return. Not libdbus's blocking call, which may wait for ever (see BoundedBus); nor
// dbus_bus_get, which holds libdbus's own locks all the while, so that every other connection the
// process makes waits as well.
bool succeeds(DBusConnection* connection, const Message& call, const std::atomic<bool>& stop)
{
    const Message reply = BoundedBus::call(connection, call.get(), kAnswerMs, &stop, kPollMs);
    return reply && dbus_message_get_type(reply.get()) == DBUS_MESSAGE_TYPE_METHOD_RETURN;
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

struct PortalWatch::Shared {
    std::atomic<bool> stop{false};
    // Guards owner: reports are posted to it while it lives, none after.
    std::mutex mutex;
    PortalWatch* owner = nullptr;
};

PortalWatch::PortalWatch(QObject* parent) : QObject(parent) {}

PortalWatch::~PortalWatch()
{
    if (!m_shared)
        return;
    // The thread sees this within kPollMs, or once the bus lets a connection in at all; nothing
    // here waits for it.
    m_shared->stop = true;
    const std::lock_guard lock(m_shared->mutex);
    m_shared->owner = nullptr;
}

bool PortalWatch::start()
{
    if (m_shared)
        return true;
    const std::string address = LinkForwarder::sessionBusAddress();
    if (address.empty())
        return false;
    auto shared = std::make_shared<Shared>();
    shared->owner = this;
    dbus_threads_init_default();
    try {
        std::thread([shared, address] { watch(*shared, address); }).detach();
    } catch (const std::system_error&) {
        return false;
    }
    m_shared = std::move(shared);
    return true;
}

void PortalWatch::watch(Shared& shared, const std::string& address)
{
    // Private, and registered here rather than by dbus_bus_get: see succeeds().
    const Connection connection(dbus_connection_open_private(address.c_str(), nullptr));
    if (!connection)
        return;
    dbus_connection_set_exit_on_disconnect(connection.get(), false);
    if (!BoundedBus::hello(connection.get(), kAnswerMs, &shared.stop, kPollMs) ||
        !succeeds(connection.get(), becomeMonitorCall(), shared.stop))
        return;
    while (!shared.stop && dbus_connection_read_write(connection.get(), kPollMs)) {
        while (const Message message{dbus_connection_pop_message(connection.get())}) {
            std::optional<OpenRequest> request = openRequest(message.get());
            if (!request)
                continue;
            const std::lock_guard lock(shared.mutex);
            if (PortalWatch* owner = shared.owner)
                QMetaObject::invokeMethod(
                    owner,
                    [owner, request = std::move(*request)] {
                        Q_EMIT owner->openRequested(request.sender, request.uri);
                    },
                    Qt::QueuedConnection);
        }
    }
}
