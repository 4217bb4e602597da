// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/Browser.h"

#include <QList>
#include <QString>

class Store;

// One line of a list of browsers to choose from: an installed browser, or one of its profiles.
// The pickers, the chooser, the recent links' "Open in" and `corvane browsers` all list these.
struct BrowserOption {
    Browser browser;
    // BrowserProfile::id(); empty on the browser's own line.
    QString profile;
    // What the line shows: the browser's name, or "Browser — Profile" (BrowserChoice).
    QString name;

    // "BROWSER-ID" or "BROWSER-ID:PROFILE" (BrowserChoice::toString()).
    QString choice() const;
    // How many of the name's last characters name the profile (" — Work"), which a shortened
    // name keeps; 0 on the browser's own line.
    qsizetype profilePartLength() const { return name.size() - browser.name().size(); }

    // The Store's installed browsers in its order, each followed by the profiles it offers for
    // it (Store::profiles(), read afresh).
    static QList<BrowserOption> list(const Store& store);
};
