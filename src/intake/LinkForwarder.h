// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The client side of the single instance: hands links (or a request to show the window) to the
// Corvane instance that owns org.corvane.Corvane on the session bus, starting one through D-Bus
// activation when none runs.
//
// It speaks libdbus directly and uses nothing of Qt, so the `corvane -- URL` a desktop runs for
// every clicked link costs little more than the bus round trip. The instance takes the calling
// process for the source of the links and looks above it, while this process waits for the answer
// and so keeps its parents alive.
//
// Exactly one side opens each link: a request carries a claim per link (LinkClaim), which the
// instance takes as the link's browser starts (in the browser's process, before it runs the
// browser). After the answer the forwarder waits while the instance takes them; the claims left
// when no answer came, when the instance ended, or when it took no more for kStallMs, the
// forwarder takes: those links are its own to route (NoAnswer).
class LinkForwarder final {
public:
    enum class Delivery {
        Delivered, // the instance took the request
        NoBus,     // there is no session bus
        // The session bus did not let this process in within the time allowed: route them here,
        // leaving the bus alone (it may take connections and never answer).
        Unreachable,
        NoInstance, // none runs and none can be activated
        NoAnswer,   // the instance did not answer in time or came too late: route them here
        Refused,    // the instance refused the request (too large, another user): not opened
    };

    struct Request {
        std::vector<std::string> uris;
        // XDG_ACTIVATION_TOKEN and DESKTOP_STARTUP_ID as this process received them.
        std::string activationToken;
        std::string startupId;
    };

    static constexpr int kTimeoutMs = 2000;
    // An instance that gets a request later than this after it was sent refuses it with
    // kExpiredError: the forwarder is about to give up waiting and route the links itself.
    static constexpr int kExpiryMs = kTimeoutMs - 250;
    static constexpr const char* kSentAtKey = "org.corvane.sent-at";
    static constexpr const char* kExpiredError = "org.corvane.Corvane.Error.Expired";
    // The instance refuses the request, which must not be routed elsewhere either.
    static constexpr const char* kRefusedError = "org.corvane.Corvane.Error.Refused";
    // The clock of kSentAtKey, in milliseconds: the same for every process of the machine.
    static std::int64_t now();

    // How long the forwarder waits for an instance that answered to take the next link, and for
    // it to take the first (one that takes none opens them without claims: they are its own).
    static constexpr int kStallMs = 5000;
    static constexpr int kFirstClaimMs = 3000;

    // org.freedesktop.Application.Open. For NoBus, Unreachable, NoInstance and NoAnswer,
    // `routeHere` (when given) gets the links this process must route: all of them, or those the
    // instance left. No wait on the bus is longer than `timeoutMs` (the instance's taking of the
    // claims aside).
    static Delivery open(const Request& request, int timeoutMs = kTimeoutMs,
                         std::vector<std::string>* routeHere = nullptr);
    // org.freedesktop.Application.Activate
    static Delivery activate(const Request& request, int timeoutMs = kTimeoutMs);
    // The request with the activation tokens of this process's environment.
    static Request fromEnvironment(std::vector<std::string> uris);
    // Where the session bus of this process's environment listens, as libdbus finds it but for
    // autolaunching one (a socket in the runtime folder counts only when it is this user's);
    // empty when there is none.
    static std::string sessionBusAddress();
};
