// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Where an installed browser keeps its list of profiles.
struct ProfileStore {
    enum class Format {
        ChromiumLocalState, // FOLDER/Local State
        FirefoxProfilesIni, // FOLDER/profiles.ini
    };
    Format format;
    // Absolute folders that may hold the list, most likely first; the first that has one counts.
    QStringList folders;

    friend bool operator==(const ProfileStore&, const ProfileStore&) = default;
};

// The browsers whose profiles Corvane knows how to find: one table of their desktop-entry IDs,
// the programs their Exec lines run, and their folders for a native, a Flatpak and a Snap install.
namespace KnownBrowsers {

// The profile store of the browser entry `desktopId` ("google-chrome") whose Exec line is `exec`
// (split into words, field codes included), with the user's folders `home` and `configHome`
// ($HOME and $XDG_CONFIG_HOME). The entry is matched by its desktop-entry ID, else by the program
// its Exec line runs: a Flatpak ("flatpak run … APP-ID"), a Snap ("/snap/bin/NAME") or a native
// program by its file name. Nothing for other browsers.
std::optional<ProfileStore> storeFor(const QString& desktopId, const QStringList& exec,
                                     const QString& home, const QString& configHome);
// The profile stores of every browser and install in the table, for the same folders.
QList<ProfileStore> allStores(const QString& home, const QString& configHome);

} // namespace KnownBrowsers
