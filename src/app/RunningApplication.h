#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// One running application as the workspace sees it.
struct RunningApplication {
    enum class ActivationPolicy {
        Regular,    // has a visible desktop entry: a user-facing application
        Accessory,  // only a NoDisplay entry: a helper or tray utility
        Prohibited, // no desktop entry at all
    };

    qint64 processIdentifier = 0;
    std::optional<QString> bundleIdentifier; // the application ID, when one resolves
    std::optional<QUrl> bundleURL;           // file: URL of its desktop entry
    std::optional<QString> localizedName;    // the entry's localized Name
    ActivationPolicy activationPolicy = ActivationPolicy::Prohibited;

    friend bool operator==(const RunningApplication&, const RunningApplication&) = default;
};
