#pragma once

#include <QString>
#include <QStringList>

// The client side of the single instance: hands links (or a request to show the window) to the
// Corvane instance that owns org.corvane.Corvane on the session bus, starting one through D-Bus
// activation when none runs.
//
// It speaks libdbus directly and needs no Qt application object, so `corvane URL` costs little
// more than the bus round trip.
class LinkForwarder final {
public:
    enum class Result {
        Delivered,  // the instance took the request
        NoBus,      // there is no session bus
        NoInstance, // none runs and none can be activated
        NoAnswer,   // the instance did not answer in time, or refused
    };

    struct Request {
        QStringList uris;
        // The process the links come from; 0 when unknown.
        qint64 sourcePid = 0;
        // XDG_ACTIVATION_TOKEN and DESKTOP_STARTUP_ID as this process received them.
        QString activationToken;
        QString startupID;
    };

    static constexpr int kTimeoutMs = 2000;

    // org.freedesktop.Application.Open
    static Result open(const Request& request, int timeoutMs = kTimeoutMs);
    // org.freedesktop.Application.Activate
    static Result activate(const Request& request, int timeoutMs = kTimeoutMs);

    // The key of the platform data entry that names the source process.
    static constexpr const char* kSourcePidKey = "org.corvane.source-pid";
};
