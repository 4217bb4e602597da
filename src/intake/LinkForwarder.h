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
class LinkForwarder final {
public:
    enum class Delivery {
        Delivered,  // the instance took the request
        NoBus,      // there is no session bus
        NoInstance, // none runs and none can be activated
        NoAnswer,   // the instance did not answer in time, or refused
    };

    struct Request {
        std::vector<std::string> uris;
        // XDG_ACTIVATION_TOKEN and DESKTOP_STARTUP_ID as this process received them.
        std::string activationToken;
        std::string startupID;
    };

    static constexpr int kTimeoutMs = 2000;
    // An instance that gets a request later than this after it was sent refuses it with
    // kExpiredError: the forwarder is about to give up waiting and route the links itself.
    static constexpr int kExpiryMs = kTimeoutMs - 250;
    static constexpr const char* kSentAtKey = "org.corvane.sent-at";
    static constexpr const char* kExpiredError = "org.corvane.Corvane.Error.Expired";
    // The clock of kSentAtKey, in milliseconds: the same for every process of the machine.
    static std::int64_t now();

    // org.freedesktop.Application.Open
    static Delivery open(const Request& request, int timeoutMs = kTimeoutMs);
    // org.freedesktop.Application.Activate
    static Delivery activate(const Request& request, int timeoutMs = kTimeoutMs);
    // The request with the activation tokens of this process's environment.
    static Request fromEnvironment(std::vector<std::string> uris);
};
