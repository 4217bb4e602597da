// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/Browser.h"

#include <QString>

class AppRule;
class SiteRule;

// What the routing decided for one link, and why. It points into the Routing that made it and
// is read while that lives (the Store's until its next change).
struct RouteDecision {
    enum class Reason {
        SiteRule,       // the longest matching site rule; `matched` is its domain
        AppRule,        // the first app rule covering the source; `matched` is the rule's app ID
        DefaultBrowser, // the default browser
        FirstBrowser,   // the first installed browser
        NoBrowser,      // nothing is installed; `browser` is empty
    };

    // Null when no browser is installed.
    const Browser* browser = nullptr;
    Reason reason = Reason::NoBrowser;
    QString matched;
    // The profile of `browser` the winning rule or the default browser names; empty for none.
    QString profile;
    // The deciding stage says to ask each time; `browser` is then what the later stages choose,
    // for when nobody can be asked.
    bool ask = false;
    // The rules that matched but were passed over, as the browser they name is not installed;
    // null for none. They point into the Routing too.
    const SiteRule* passedSiteRule = nullptr;
    const AppRule* passedAppRule = nullptr;
};
