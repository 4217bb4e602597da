// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// How links are handled on their way to a browser. The routing always decides on the link a
// redirect wrapper leads to; these say what is opened, and whether links are remembered.
struct LinkOptions {
    // Open the link a wrapper leads to instead of the wrapper. Off: a wrapper may be a security
    // check the user's organisation relies on.
    bool openUnwrapped = false;
    // Drop tracking parameters from the link opened.
    bool dropTracking = false;
    // Keep the last links routed, in memory only, for the tray menu.
    bool recentLinks = true;
    // The modifier key that, held while a link arrives, brings up the chooser for it whatever
    // the rules say.
    enum class AskKey { None, Shift, Control, Alt };
    AskKey askKey = AskKey::None;

    friend bool operator==(const LinkOptions&, const LinkOptions&) = default;
};
