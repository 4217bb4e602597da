// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// One running application as the workspace sees it.
struct RunningApplication {
    // What the application's desktop entry says of it.
    enum class EntryKind {
        Visible,   // a visible desktop entry: a user-facing application
        NoDisplay, // only a NoDisplay entry: a helper or tray utility
        NoEntry,   // no desktop entry at all
    };

    qint64 pid = 0;
    std::optional<QString> applicationId; // when one resolves
    std::optional<QUrl> desktopEntry;     // file: URL of its desktop entry
    std::optional<QString> name;          // the entry's localized Name
    EntryKind entryKind = EntryKind::NoEntry;

    friend bool operator==(const RunningApplication&, const RunningApplication&) = default;
};
