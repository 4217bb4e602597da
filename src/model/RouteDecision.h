#pragma once

#include "model/Browser.h"

#include <QString>

#include <optional>

// What the routing decided for one link, and why.
struct RouteDecision {
    enum class Reason {
        SiteRule,       // the longest matching site rule; `matched` is its domain
        AppRule,        // the first app rule covering the source; `matched` is the rule's app ID
        DefaultBrowser, // the default browser
        FirstBrowser,   // the first installed browser
        NoBrowser,      // nothing is installed; `browser` is empty
    };

    std::optional<Browser> browser;
    Reason reason = Reason::NoBrowser;
    QString matched;
    // The profile of `browser` the winning rule or the default browser names; empty for none.
    QString profile;
};
