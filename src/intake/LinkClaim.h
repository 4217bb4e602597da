// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <optional>
#include <string>

// Decides, without a race, whether the instance or the forwarder opens each link of a forwarded
// request: before it sends the request, the forwarder lays down one claim per link (empty files
// named after the request and the link's place in it, in a folder of the user's runtime
// directory), and whichever side removes a link's file opens that link. Removing a file succeeds
// for exactly one of two callers. The instance's claim on a link is taken as the link's browser
// starts, never earlier (a link waiting in its launch queue is still claimable): by the browser's
// own process, after it is forked and before it runs the browser, or right before the call that
// activates a browser over D-Bus. The forwarder takes the claims left when no answer came, or when
// the instance ended or stopped taking them. So a link opens once, whether the instance answers
// late, hangs or dies at any moment with links still queued or under way. A request whose claims
// the instance cannot find (another runtime directory, or taken already) is the forwarder's.
//
// Qt-free: the forwarder uses it as well as the instance.
namespace LinkClaim {

// The key of the request's name in Open's platform data.
inline constexpr const char* kPlatformKey = "org.corvane.claim";
// The error an instance answers a request with whose claims it cannot find (its runtime directory
// is not the forwarder's): the links are the forwarder's to open.
inline constexpr const char* kNotFoundError = "org.corvane.Corvane.Error.ClaimNotFound";
// A name is this many lower-case hexadecimal digits.
inline constexpr std::size_t kNameLength = 32;

// Lays down the claims of a request of `count` links; the request's name, or nothing when the
// runtime directory is unusable (then the request carries no claim and its deadline decides).
std::optional<std::string> offer(std::size_t count);
// The file of the claim of link `index` of the request `name`, for a caller that removes it in
// a process of its own making; nothing for a name that is not one (the caller sent it: it is
// checked before it is used), or when the folder cannot be used.
std::optional<std::string> path(const std::string& name, std::size_t index);
// Takes the claim of link `index` of the request `name`: true for the one caller that removed
// it; false too where path() gives nothing.
bool take(const std::string& name, std::size_t index);
// Whether the claim of link `index` is still there, taken by neither side.
bool isOpen(const std::string& name, std::size_t index);
// The file of that claim while it is still there; nothing once it is taken.
std::optional<std::string> openPath(const std::string& name, std::size_t index);
// The folder the claims are in, made first when `make`; nothing when the runtime directory is
// unusable, or the folder is not one only this user can use.
std::optional<std::string> directory(bool make);
// Whether `name` has the form of a request's name.
bool isName(const std::string& name);

} // namespace LinkClaim
