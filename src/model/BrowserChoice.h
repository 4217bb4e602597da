// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// A browser as a rule or the default names it: the browser's id and, optionally, one of its
// profiles. Written "BROWSER-ID" or "BROWSER-ID:PROFILE"; an application ID has no ":", a profile
// may.
struct BrowserChoice {
    QString browserId;
    // BrowserProfile::id(); empty for none.
    QString profile;

    static BrowserChoice fromString(const QString& text)
    {
        const qsizetype colon = text.indexOf(u':');
        if (colon < 0)
            return {text, QString()};
        return {text.first(colon), text.sliced(colon + 1)};
    }

    QString toString() const { return profile.isEmpty() ? browserId : browserId + u':' + profile; }

    // How a browser's profile is shown: "Google Chrome — Work".
    static QString displayName(const QString& browserName, const QString& profileName)
    {
        return browserName + QStringLiteral(" \u2014 ") + profileName;
    }

    friend bool operator==(const BrowserChoice&, const BrowserChoice&) = default;
};
