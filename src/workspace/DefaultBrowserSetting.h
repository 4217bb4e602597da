// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// One place a desktop reads the default web browser from, as the workspace found it.
struct DefaultBrowserSetting {
    enum class State {
        Corvane, // it names Corvane
        Other,   // it names another program
        Unset,   // it names nothing
        NotRead, // nothing in this session reads it (another desktop's setting, a tool missing)
        Hidden, // it names Corvane, whose desktop entry GIO does not list: its program is not found
    };

    // What and where: "mimeapps.list text/html", "GIO x-scheme-handler/https", "$BROWSER", ...
    QString place;
    State state = State::Unset;
    // What it names, as it names it; empty when unset. When not read for want of a tool, or for
    // Corvane's hidden entry, why.
    QString value;
    // Whether making Corvane the default writes it. Answers worked out from other places (GIO's,
    // xdg-settings') follow them; the environment ($BROWSER) is only the user's to change.
    bool settable = true;

    friend bool operator==(const DefaultBrowserSetting&, const DefaultBrowserSetting&) = default;
};
