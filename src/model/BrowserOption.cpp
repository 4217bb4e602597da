// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/BrowserOption.h"

#include "model/BrowserChoice.h"
#include "model/Store.h"

// Flattens browsers and their profiles into one list, and gives each line's choice as text.
QString BrowserOption::choice() const
{
    return BrowserChoice{browser.id(), profile}.toString();
}

QList<BrowserOption> BrowserOption::list(const Store& store)
{
    QList<BrowserOption> options;
    for (const Browser& browser : store.browsers()) {
        options.append({browser, QString(), browser.name()});
        // A browser with two profiles gives three lines, its own first with an empty profile.
        for (const BrowserProfile& profile : store.profiles(browser))
            options.append({browser, profile.id(),
                            BrowserChoice::displayName(browser.name(), profile.name())});
    }
    return options;
}
