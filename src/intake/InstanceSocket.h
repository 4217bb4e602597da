// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The running instance's own socket, beside the session bus: a forwarder hands it a click's
// links without a bus connection, its handshake and a trip through the bus daemon. The bus stays
// the way for every other caller, for activation, and whenever the socket is not there or not
// usable.
//
// It lies in a folder of the runtime directory that only the user can use; each side checks
// the other is the same user (the socket file's owner and the peer's credentials), and the
// instance reads the forwarder's process from the connection (SO_PEERCRED) as it reads a bus
// caller's. A request is the NUL-separated fields below, ended by the forwarder's end of
// writing; the answer is one byte. Qt-free: the forwarder uses it as well as the instance.
namespace InstanceSocket {

// The first field of a request.
inline constexpr const char* kMagic = "corvane-open-1";
// The keys of the fields that follow, each followed by its value: the platform data of Open (the
// claim, the tokens, the time the request was sent, as text), then one "uri" field per link.
inline constexpr const char* kUriKey = "uri";
// The most a request may hold, in bytes.
inline constexpr std::size_t kMaxRequestBytes = 17 * 1024 * 1024;

// kOverBus: the instance wants the request on the bus instead (see LinkService::accept).
enum Answer : char { kAccepted = 'A', kRefused = 'R', kExpired = 'E', kOverBus = 'B' };

// The socket of the instance on the session bus at `busAddress`, in
// $XDG_RUNTIME_DIR/corvane-instance, when the runtime directory is an absolute path and the
// folder is the user's own and only theirs (made first with `make`); else nothing. A forwarder
// of another bus (a nested session) finds another socket, or none, as it would find no instance
// on its own bus.
std::optional<std::string> path(const std::string& busAddress, bool make);

struct Reply {
    enum class Result { NoSocket, NoAnswer, Accepted, Refused, Expired, OverBus };
    Result result = Result::NoSocket;
    pid_t instance = 0; // the process that answered
};

// The request of the links `uris` with `fields` (key, value) of platform data.
std::string request(const std::vector<std::pair<std::string, std::string>>& fields,
                    const std::vector<std::string>& uris);

// Sends `request` to the instance on the bus at `busAddress` and waits `timeoutMs` at most for its
// answer. NoSocket when there is no usable socket of the user's, or nothing listens on it (nothing
// was sent); NoAnswer when the instance took the connection but did not answer in time or ended
// first.
Reply send(const std::string& busAddress, const std::string& request, int timeoutMs);

} // namespace InstanceSocket
