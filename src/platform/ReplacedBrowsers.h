// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMap>
#include <QString>

#include <optional>

// What Make Default replaced, place by place, so that restoring the default browser gives each
// place back what it named: the default application of each web type in mimeapps.list (by
// application ID), Plasma's BrowserApplication ("kdeglobals") and XFCE's WebBrowser
// ("helpers.rc") as they were written. Kept in $XDG_CONFIG_HOME/corvane/replaced-browsers, a
// key file with one group.
namespace ReplacedBrowsers {

using Places = QMap<QString, QString>;

inline const QString kKdeGlobals = QStringLiteral("kdeglobals");
inline const QString kXfceHelpers = QStringLiteral("helpers.rc");

QString path();
// What is remembered; nothing when the file is missing, not a plain file or cannot be read. Values
// that could not have been written (empty, with control characters, overlong) are left out.
Places read();
// Adds `places` to what is remembered, keeping what they do not name. Returns an error
// description when the file could not be written.
std::optional<QString> remember(const Places& places);
// Forgets everything. Returns an error description when the file could not be removed.
std::optional<QString> forget();

} // namespace ReplacedBrowsers
