// SPDX-License-Identifier: GPL-3.0-or-later
#include "intake/LinkForwarder.h"

#include "intake/BoundedBus.h"
#include "intake/BusNames.h"
#include "intake/DBusHandle.h"
#include "intake/InstanceSocket.h"
#include "intake/LinkBytes.h"
#include "intake/LinkClaim.h"

#include <dbus/dbus.h>

#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

namespace {

using DBusHandle::Connection;
using DBusHandle::Message;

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

// The startup tokens of `request` to pass on (key, value). They come from the environment the
// clicked application left: one that is no UTF-8 text is left out (a D-Bus string cannot hold
// it, and libdbus aborts on one).
std::vector<std::pair<const char*, const std::string*>>
tokensOf(const LinkForwarder::Request& request)
{
    std::vector<std::pair<const char*, const std::string*>> tokens;
    for (const auto& [key, value] : {std::pair{"activation-token", &request.activationToken},
                                     std::pair{"desktop-startup-id", &request.startupId}}) {
        if (!value->empty() && dbus_validate_utf8(value->c_str(), nullptr))
            tokens.emplace_back(key, value);
    }
    return tokens;
}

void appendPlatformData(DBusMessageIter* args, const LinkForwarder::Request& request,
                        const std::string& claim = {})
{
    DBusMessageIter dict;
    dbus_message_iter_open_container(args, DBUS_TYPE_ARRAY, "{sv}", &dict);
    auto fields = tokensOf(request);
    if (!claim.empty())
        fields.emplace_back(LinkClaim::kPlatformKey, &claim);
    for (const auto& [key, value] : fields) {
        const char* text = value->c_str();
        appendEntry(&dict, key, DBUS_TYPE_STRING, &text);
    }
    const dbus_int64_t sentAt = LinkForwarder::now();
    appendEntry(&dict, LinkForwarder::kSentAtKey, DBUS_TYPE_INT64, &sentAt);
    dbus_message_iter_close_container(args, &dict);
}

// The outcome of one call, and the process of the instance that answered it (0 if unknown).
struct Exchange {
    LinkForwarder::Delivery result = LinkForwarder::Delivery::NoBus;
    pid_t instance = 0;
};

pid_t processOf(DBusConnection* connection, const char* name)
{
    const Message query(dbus_message_new_method_call(
        DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, "GetConnectionUnixProcessID"));
    if (!query || !name ||
        !dbus_message_append_args(query.get(), DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID))
        return 0;
    const Message reply = BoundedBus::call(connection, query.get(), 1000);
    dbus_uint32_t pid = 0;
    if (!reply ||
        !dbus_message_get_args(reply.get(), nullptr, DBUS_TYPE_UINT32, &pid, DBUS_TYPE_INVALID))
        return 0;
    return pid_t(pid);
}

// Sends `message` on a private connection to the session bus (nothing else in this process shares
// or outlives it). No wait on the bus is longer than `timeoutMs`: a bus that does not let this
// process in by then is as good as none, and one that took the call but did not answer in time
// has left the links to this process as far as the instance has not taken their claims.
Exchange call(Message message, int timeoutMs)
{
    const std::string address = LinkForwarder::sessionBusAddress();
    if (address.empty())
        return {};
    const Connection connection = BoundedBus::connect(address, timeoutMs);
    if (!connection)
        return {LinkForwarder::Delivery::Unreachable};
    const Message reply = BoundedBus::call(connection.get(), message.get(), timeoutMs);
    if (!reply)
        return {LinkForwarder::Delivery::NoAnswer};
    if (dbus_message_get_type(reply.get()) != DBUS_MESSAGE_TYPE_ERROR)
        return {LinkForwarder::Delivery::Delivered,
                processOf(connection.get(), dbus_message_get_sender(reply.get()))};
    const char* name = dbus_message_get_error_name(reply.get());
    const std::string_view error = name ? name : "";
    if (error == DBUS_ERROR_SERVICE_UNKNOWN ||
        error.starts_with("org.freedesktop.DBus.Error.Spawn"))
        return {LinkForwarder::Delivery::NoInstance};
    if (error == LinkForwarder::kRefusedError || error == DBUS_ERROR_ACCESS_DENIED)
        return {LinkForwarder::Delivery::Refused};
    return {LinkForwarder::Delivery::NoAnswer};
}

// Waits while the instance `pid` takes the claims of `name` in order; how many it took before it
// ended, or before it took no more for kStallMs. Nothing when it has taken none for
// kFirstClaimMs and still runs: the links are left to it (an instance that knows no claims, one
// started before an upgrade, opens them without taking any), so that the caller is not held up.
std::optional<std::size_t> awaitInstance(const std::string& name, std::size_t count, pid_t pid)
{
    const int ended = pid > 0 ? int(::syscall(SYS_pidfd_open, pid, 0)) : -1;
    const std::optional<std::size_t> taken = [&]() -> std::optional<std::size_t> {
        std::size_t next = 0;
        std::int64_t stallUntil = LinkForwarder::now() + LinkForwarder::kFirstClaimMs;
        while (next < count) {
            if (!LinkClaim::isOpen(name, next)) {
                ++next;
                stallUntil = LinkForwarder::now() + LinkForwarder::kStallMs;
                continue;
            }
            if (LinkForwarder::now() > stallUntil)
                return next > 0 ? std::optional(next) : std::nullopt;
            if (ended >= 0) {
                pollfd watch{ended, POLLIN, 0};
                if (::poll(&watch, 1, 2) > 0)
                    return next;
            } else {
                ::usleep(2000);
            }
        }
        return next;
    }();
    if (ended >= 0)
        ::close(ended);
    return taken;
}

Message newCall(const char* method)
{
    return Message(dbus_message_new_method_call(BusNames::kService, BusNames::kObjectPath,
                                                BusNames::kApplicationInterface, method));
}

// Open over the session bus.
Exchange viaBus(const LinkForwarder::Request& request, const std::vector<std::string>& sent,
                const std::optional<std::string>& claim, int timeoutMs)
{
    Message message = newCall("Open");
    DBusMessageIter args;
    DBusMessageIter uris;
    dbus_message_iter_init_append(message.get(), &args);
    dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, DBUS_TYPE_STRING_AS_STRING, &uris);
    for (const std::string& uri : sent) {
        const char* text = uri.c_str();
        dbus_message_iter_append_basic(&uris, DBUS_TYPE_STRING, &text);
    }
    dbus_message_iter_close_container(&args, &uris);
    appendPlatformData(&args, request, claim.value_or(std::string()));
    return call(std::move(message), timeoutMs);
}

// Open over the running instance's own socket; nothing when there is none to use.
std::optional<Exchange> viaSocket(const LinkForwarder::Request& request,
                                  const std::vector<std::string>& sent,
                                  const std::optional<std::string>& claim, int timeoutMs)
{
    std::vector<std::pair<std::string, std::string>> fields;
    for (const auto& [key, value] : tokensOf(request))
        fields.emplace_back(key, *value);
    if (claim)
        fields.emplace_back(LinkClaim::kPlatformKey, *claim);
    fields.emplace_back(LinkForwarder::kSentAtKey, std::to_string(LinkForwarder::now()));
    const InstanceSocket::Reply reply = InstanceSocket::send(
        LinkForwarder::sessionBusAddress(), InstanceSocket::request(fields, sent), timeoutMs);
    using Result = InstanceSocket::Reply::Result;
    switch (reply.result) {
    case Result::NoSocket:
    case Result::OverBus:
        return std::nullopt;
    case Result::Accepted:
        return Exchange{LinkForwarder::Delivery::Delivered, reply.instance};
    case Result::Refused:
        return Exchange{LinkForwarder::Delivery::Refused};
    case Result::Expired:
    case Result::NoAnswer:
        break;
    }
    return Exchange{LinkForwarder::Delivery::NoAnswer};
}

} // namespace

std::int64_t LinkForwarder::now()
{
    timespec time{};
    clock_gettime(CLOCK_MONOTONIC, &time);
    return std::int64_t(time.tv_sec) * 1000 + time.tv_nsec / 1000000;
}

std::string LinkForwarder::sessionBusAddress()
{
    if (const char* given = std::getenv("DBUS_SESSION_BUS_ADDRESS"); given && *given)
        return given;
    // As libdbus and GDBus find it: only a socket of this user's own is the user's bus. A
    // runtime folder others can write to may hold another user's, which would read the links.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        const std::string socket = std::string(runtime) + "/bus";
        struct stat info {};
        if (::stat(socket.c_str(), &info) == 0 && S_ISSOCK(info.st_mode) &&
            info.st_uid == ::getuid())
            return "unix:path=" + socket;
    }
    return {};
}

LinkForwarder::Request LinkForwarder::fromEnvironment(std::vector<std::string> uris)
{
    const auto variable = [](const char* name) {
        const char* value = std::getenv(name);
        return value ? std::string(value) : std::string();
    };
    return {std::move(uris), variable("XDG_ACTIVATION_TOKEN"), variable("DESKTOP_STARTUP_ID")};
}

LinkForwarder::Delivery LinkForwarder::open(const Request& request, int timeoutMs,
                                            std::vector<std::string>* routeHere)
{
    // A D-Bus string must be UTF-8: a link with other bytes goes with them escaped.
    std::vector<std::string> sent;
    for (const std::string& uri : request.uris)
        sent.push_back(LinkBytes::asUtf8(uri));
    // Without a runtime directory there is no claim: the deadline alone decides.
    const std::optional<std::string> claim = LinkClaim::offer(sent.size());
    const Exchange exchange = [&] {
        // The instance's own socket first, the bus where there is none.
        if (const std::optional<Exchange> direct = viaSocket(request, sent, claim, timeoutMs))
            return *direct;
        return viaBus(request, sent, claim, timeoutMs);
    }();

    std::vector<std::string> left = sent;
    if (claim) {
        std::size_t taken = 0;
        if (exchange.result == Delivery::Delivered) {
            const std::optional<std::size_t> await =
                awaitInstance(*claim, sent.size(), exchange.instance);
            if (!await)
                return Delivery::Delivered;
            taken = *await;
        }
        left.clear();
        for (std::size_t index = taken; index < sent.size(); ++index) {
            if (LinkClaim::take(*claim, index))
                left.push_back(sent[index]);
        }
        if (left.empty() && exchange.result != Delivery::Refused)
            return Delivery::Delivered;
    } else if (exchange.result == Delivery::Delivered) {
        return Delivery::Delivered;
    }
    if (exchange.result == Delivery::Refused)
        return Delivery::Refused;
    if (routeHere)
        *routeHere = std::move(left);
    // Answered, but left links: the instance ended or stopped taking them.
    return exchange.result == Delivery::Delivered ? Delivery::NoAnswer : exchange.result;
}

LinkForwarder::Delivery LinkForwarder::activate(const Request& request, int timeoutMs)
{
    Message message = newCall("Activate");
    DBusMessageIter args;
    dbus_message_iter_init_append(message.get(), &args);
    appendPlatformData(&args, request);
    return call(std::move(message), timeoutMs).result;
}
