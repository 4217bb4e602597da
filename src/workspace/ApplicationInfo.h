// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// What the workspace knows of one installed application (a desktop entry).
struct ApplicationInfo {
    // The application ID: the desktop-file ID without ".desktop" ("firefox",
    // "org.gnome.Evolution").
    QString applicationId;
    // The entry's localized Name, else its GenericName, else the file name without ".desktop".
    QString name;

    friend bool operator==(const ApplicationInfo&, const ApplicationInfo&) = default;
};
