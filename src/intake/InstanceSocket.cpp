// SPDX-License-Identifier: GPL-3.0-or-later
#include "intake/InstanceSocket.h"

#include "intake/LinkForwarder.h"
#include "intake/RuntimeFolder.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Waits for `events` on `fd` until `deadline`; false when the time ran out or poll failed.
bool await(int fd, short events, std::int64_t deadline)
{
    // The time left is worked out anew on each pass, so a signal does not lengthen the wait:
    // interrupted 200 ms into a 500 ms wait, the next poll gets 300.
    for (;;) {
        const std::int64_t left = deadline - LinkForwarder::now();
        // This must come before poll, which takes a negative timeout as waiting without end.
        if (left <= 0)
            return false;
        pollfd watch{fd, events, 0};
        const int ready = ::poll(&watch, 1, int(left));
        // Poll also reports an error or a hang-up here; the caller's next send or recv then finds
        // out which.
        if (ready > 0)
            return true;
        if (ready < 0 && errno != EINTR)
            return false;
    }
}

// Sole owner of a descriptor, closed on every way out of send(). It cannot be copied, as two
// owners would close the same number twice.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

} // namespace

namespace InstanceSocket {

// Listener and forwarder must arrive at the same name from the same address, so a change to the
// hash or the digits has to reach both at once.
std::optional<std::string> path(const std::string& busAddress, bool make)
{
    if (busAddress.empty())
        return std::nullopt;
    const std::optional<std::string> folder = RuntimeFolder::own("corvane-instance", make);
    if (!folder)
        return std::nullopt;
    // FNV-1a of the address: a name of the bus's own, short enough for a socket's path.
    std::uint64_t hash = 14695981039346656037ULL;
    // The cast keeps a byte above 0x7f from being sign-extended where char is signed, which would
    // change the upper bits of the hash.
    for (const char c : busAddress)
        hash = (hash ^ std::uint8_t(c)) * 1099511628211ULL;
    std::string socket = *folder + "/bus-";
    constexpr char kHex[] = "0123456789abcdef";
    // Sixteen digits, highest four bits first and leading zeros kept, so the name has the same
    // length for any address.
    for (int shift = 60; shift >= 0; shift -= 4)
        socket += kHex[(hash >> shift) & 0xf];
    // Equal length is refused too, because the terminating NUL needs a place: an array of 108
    // bytes takes a path of 107 at most.
    if (socket.size() >= sizeof(sockaddr_un::sun_path))
        return std::nullopt;
    return socket;
}

// One field "k" with value "v" and one link give: magic, NUL, k, NUL, v, NUL, uri, NUL, link, NUL.
// Keys and values must hold no NUL themselves, or the fields after it would shift.
std::string request(const std::vector<std::pair<std::string, std::string>>& fields,
                    const std::vector<std::string>& uris)
{
    std::string text(kMagic);
    text += '\0';
    const auto add = [&text](const std::string& key, const std::string& value) {
        text += key;
        text += '\0';
        text += value;
        text += '\0';
    };
    for (const auto& [key, value] : fields)
        add(key, value);
    for (const std::string& uri : uris)
        add(kUriKey, uri);
    return text;
}

Reply send(const std::string& busAddress, const std::string& request, int timeoutMs)
{
    const std::optional<std::string> where = path(busAddress, false);
    if (!where || request.size() > kMaxRequestBytes)
        return {};
    // A socket of another user's (or anything else) at the place is not the instance's.
    struct stat info {};
    // lstat does not follow a symbolic link, so a link at this place fails the socket test even
    // when it leads to a socket.
    if (::lstat(where->c_str(), &info) != 0 || !S_ISSOCK(info.st_mode) || info.st_uid != ::getuid())
        return {};
    // Non-blocking, so that await() and its deadline bound the waiting instead of send or recv.
    const Descriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (fd.get() < 0)
        return {};
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The copy fits because path() refuses longer names, and the zeroed structure supplies the
    // terminating NUL.
    std::memcpy(address.sun_path, where->c_str(), where->size());
    // A Unix socket connects at once or not at all: a stale file (ECONNREFUSED), or an instance
    // whose queue is full (EAGAIN), leaves the links to the bus.
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return {};
    // The check of the file was made before connecting; this one asks the kernel who is really at
    // the other end.
    ucred peer{};
    socklen_t length = sizeof peer;
    if (::getsockopt(fd.get(), SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 ||
        peer.uid != ::getuid())
        return {};

    // From here on a connection exists, so each early return says NoAnswer and carries the process
    // id.
    Reply reply{Reply::Result::NoAnswer, peer.pid};
    // One deadline covers both sending and waiting for the answer.
    const std::int64_t deadline = LinkForwarder::now() + timeoutMs;
    bool hungUp = false;
    for (std::size_t sent = 0; sent < request.size() && !hungUp;) {
        // Without MSG_NOSIGNAL, writing to an instance that has gone would raise SIGPIPE and end
        // this process. A partial write only moves `sent` on.
        const ssize_t written =
            ::send(fd.get(), request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (written > 0) {
            sent += std::size_t(written);
        } else if (written < 0 && errno == EINTR) {
            continue;
        } else if (written < 0 && errno == EAGAIN) {
            if (!await(fd.get(), POLLOUT, deadline))
                return reply;
        } else {
            // The instance ended, or answered before it read the rest (sent to the bus).
            hungUp = true;
        }
    }
    // Ends the request for the reader while leaving this side open to receive the answer.
    if (!hungUp)
        ::shutdown(fd.get(), SHUT_WR);
    for (;;) {
        char answer = 0;
        const ssize_t got = ::recv(fd.get(), &answer, 1, 0);
        if (got == 1) {
            switch (answer) {
            case kAccepted:
                reply.result = Reply::Result::Accepted;
                break;
            case kRefused:
                reply.result = Reply::Result::Refused;
                break;
            case kExpired:
                reply.result = Reply::Result::Expired;
                break;
            case kOverBus:
                reply.result = Reply::Result::OverBus;
                break;
            // An unknown byte leaves the result at NoAnswer.
            default:
                break;
            }
            return reply;
        }
        // End of stream or a real error ends the wait; EINTR just reads again, and EAGAIN first
        // waits for input.
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR))
            return reply;
        if (got < 0 && errno == EAGAIN && !await(fd.get(), POLLIN, deadline))
            return reply;
    }
}

} // namespace InstanceSocket
