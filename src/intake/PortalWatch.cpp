// SPDX-License-Identifier: GPL-3.0-or-later
#include "intake/PortalWatch.h"

#include "intake/BoundedBus.h"
#include "intake/DBusHandle.h"
#include "intake/LinkForwarder.h"
#include "model/SystemLog.h"

#include <dbus/dbus.h>

#include <QMetaObject>
#include <QScopeGuard>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

#include <unistd.h>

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
// Calls passed over are counted until none has come for kQuietTime, or for kDropLogInterval
// while they go on.
constexpr std::chrono::milliseconds kQuietTime{kPollMs};
constexpr std::chrono::seconds kDropLogInterval{60};

using Clock = std::chrono::steady_clock;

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
    qint64 pid = 0;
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

// The process of the bus client `sender` when it is this user's, else 0 (or when the bus does
// not say). Asked as soon as the call is seen: a short-lived caller such as xdg-open in a
// sandbox leaves the bus once the portal has answered it, before the owner's thread could ask.
qint64 callerPid(DBusConnection* connection, const char* sender, const std::atomic<bool>& stop)
{
    const Message call(dbus_message_new_method_call(
        DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, "GetConnectionCredentials"));
    if (!call ||
        !dbus_message_append_args(call.get(), DBUS_TYPE_STRING, &sender, DBUS_TYPE_INVALID))
        return 0;
    const Message reply = BoundedBus::call(connection, call.get(), kAnswerMs, &stop, kPollMs);
    DBusMessageIter args;
    if (!reply || dbus_message_get_type(reply.get()) != DBUS_MESSAGE_TYPE_METHOD_RETURN ||
        !dbus_message_iter_init(reply.get(), &args) ||
        dbus_message_iter_get_arg_type(&args) != DBUS_TYPE_ARRAY)
        return 0;
    std::optional<dbus_uint32_t> pid;
    std::optional<dbus_uint32_t> uid;
    DBusMessageIter entries;
    dbus_message_iter_recurse(&args, &entries);
    for (; dbus_message_iter_get_arg_type(&entries) == DBUS_TYPE_DICT_ENTRY;
         dbus_message_iter_next(&entries)) {
        DBusMessageIter entry;
        DBusMessageIter value;
        const char* key = nullptr;
        dbus_message_iter_recurse(&entries, &entry);
        if (dbus_message_iter_get_arg_type(&entry) != DBUS_TYPE_STRING)
            continue;
        dbus_message_iter_get_basic(&entry, &key);
        if (!dbus_message_iter_next(&entry) ||
            dbus_message_iter_get_arg_type(&entry) != DBUS_TYPE_VARIANT)
            continue;
        dbus_message_iter_recurse(&entry, &value);
        if (dbus_message_iter_get_arg_type(&value) != DBUS_TYPE_UINT32)
            continue;
        dbus_uint32_t number = 0;
        dbus_message_iter_get_basic(&value, &number);
        if (std::strcmp(key, "ProcessID") == 0)
            pid = number;
        else if (std::strcmp(key, "UnixUserID") == 0)
            uid = number;
    }
    return pid && uid && *uid == ::getuid() ? qint64(*pid) : 0;
}

// Calls over the bounds, counted on the watching thread and logged in one line.
class DropCount {
public:
    void add()
    {
        if (m_count == 0)
            m_since = Clock::now();
        ++m_count;
    }
    // Logs the count once the calls have stopped (none since `lastCall` for a while), or while
    // they go on at intervals.
    void logIfDue(Clock::time_point lastCall)
    {
        const Clock::time_point now = Clock::now();
        if (m_count == 0 || (now - lastCall < kQuietTime && now - m_since < kDropLogInterval))
            return;
        SystemLog::write(QStringLiteral("Corvane: %1 requests to the desktop portal to open a link "
                                        "were passed over, more than can be noted (%2 a second); "
                                        "links they led to are routed as from no application")
                             .arg(m_count)
                             .arg(PortalWatch::kReportsPerSecond));
        m_count = 0;
    }

private:
    qint64 m_count = 0;
    Clock::time_point m_since;
};

// At most PortalWatch::kReportsPerSecond calls in any window of a second that begins with one.
class RateBound {
public:
    bool admits()
    {
        const Clock::time_point now = Clock::now();
        if (now - m_windowStart >= std::chrono::seconds(1)) {
            m_windowStart = now;
            m_taken = 0;
        }
        return m_taken++ < PortalWatch::kReportsPerSecond;
    }

private:
    Clock::time_point m_windowStart;
    int m_taken = 0;
};

} // namespace

struct PortalWatch::Shared {
    std::atomic<bool> stop{false};
    // Guards the rest: reports are posted to owner while it lives, none after.
    std::mutex mutex;
    PortalWatch* owner = nullptr;
    // What waits for the owner's thread, at most kPending; and whether it has been asked to look.
    std::deque<OpenRequest> pending;
    bool posted = false;
    // Whether the bus has made the thread a monitor and it still reads.
    std::atomic<bool> watching{false};

    // Hands `request` to the owner's thread; false when it pushed out an older one.
    bool post(OpenRequest request)
    {
        const std::lock_guard lock(mutex);
        bool kept = true;
        if (pending.size() >= std::size_t(kPending)) {
            pending.pop_front();
            kept = false;
        }
        pending.push_back(std::move(request));
        if (owner && !posted) {
            posted = true;
            QMetaObject::invokeMethod(owner, &PortalWatch::reportPending, Qt::QueuedConnection);
        }
        return kept;
    }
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
    // A monitor sends nothing: the callers' credentials are asked on a second connection.
    Connection asker(dbus_connection_open_private(address.c_str(), nullptr));
    if (asker) {
        dbus_connection_set_exit_on_disconnect(asker.get(), false);
        if (!BoundedBus::hello(asker.get(), kAnswerMs, &shared.stop, kPollMs))
            asker = Connection();
    }
    shared.watching = true;
    const auto ended = qScopeGuard([&shared] { shared.watching = false; });
    RateBound bound;
    DropCount dropped;
    Clock::time_point lastCall;
    while (!shared.stop && dbus_connection_read_write(connection.get(), kPollMs)) {
        while (const Message message{dbus_connection_pop_message(connection.get())}) {
            lastCall = Clock::now();
            std::optional<OpenRequest> request = openRequest(message.get());
            if (!request)
                continue;
            if (!bound.admits()) {
                dropped.add();
                continue;
            }
            if (asker)
                request->pid =
                    callerPid(asker.get(), dbus_message_get_sender(message.get()), shared.stop);
            if (!shared.post(std::move(*request)))
                dropped.add();
        }
        dropped.logIfDue(lastCall);
    }
}

bool PortalWatch::isWatching() const
{
    return m_shared && m_shared->watching;
}

void PortalWatch::reportPending()
{
    std::deque<OpenRequest> requests;
    {
        const std::lock_guard lock(m_shared->mutex);
        requests.swap(m_shared->pending);
        m_shared->posted = false;
    }
    for (const OpenRequest& request : requests)
        Q_EMIT openRequested(request.sender, request.uri, request.pid);
}
