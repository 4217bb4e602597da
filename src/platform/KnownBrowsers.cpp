// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/KnownBrowsers.h"

#include <QFileInfo>
#include <QList>

using namespace Qt::StringLiterals;

namespace {

using Format = ProfileStore::Format;

// Matches a desktop entry to a row of a fixed browser table and turns that row's relative folders
// into absolute candidates for the profile list. storeFor reduces the Exec words to one program,
// then looks for a row by entry ID and, when no row has that ID, by program; the row and the kind
// of install found decide which folders foldersOf builds. allStores does no matching and expands
// every row for each kind of install. All of it is string work: whether a folder exists is not
// checked here.
struct KnownBrowser {
    Format format;
    QStringList desktopIDs;
    // File names of the programs an Exec line runs.
    QStringList programs;
    // A native install's folders: "~/…" under $HOME, others under $XDG_CONFIG_HOME.
    QStringList folders;
    // Empty where the row has no Flatpak; the matchers test for that before they compare, and
    // flatpakFolders is then empty too.
    QString flatpakID = {};
    // Under ~/.var/app/FLATPAK-ID/.
    QStringList flatpakFolders = {};
    // Empty where the row has no Snap, under the same rule as flatpakID.
    QString snapName = {};
    // Under ~/snap/SNAP-NAME/.
    QStringList snapFolders = {};
};

const QList<KnownBrowser>& table()
{
    // Built on the first call and constant from then on, so the returned reference stays valid and
    // the rows can be read from several threads. The designated initializers must keep the order
    // of the struct's fields. The order of the rows is also the order of allStores' result.
    static const QList<KnownBrowser> browsers{
        {.format = Format::ChromiumLocalState,
         .desktopIDs = {u"google-chrome"_s, u"google-chrome-stable"_s},
         .programs = {u"google-chrome-stable"_s, u"google-chrome"_s},
         .folders = {u"google-chrome"_s},
         .flatpakID = u"com.google.Chrome"_s,
         .flatpakFolders = {u"config/google-chrome"_s}},
        {.format = Format::ChromiumLocalState,
         .desktopIDs = {u"google-chrome-beta"_s},
         .programs = {u"google-chrome-beta"_s},
         .folders = {u"google-chrome-beta"_s}},
        {.format = Format::ChromiumLocalState,
         .desktopIDs = {u"google-chrome-unstable"_s},
         .programs = {u"google-chrome-unstable"_s},
         .folders = {u"google-chrome-unstable"_s},
         .flatpakID = u"com.google.ChromeDev"_s,
         .flatpakFolders = {u"config/google-chrome-unstable"_s}},
        {.format = Format::ChromiumLocalState,
         .desktopIDs = {u"chromium"_s, u"chromium-browser"_s},
         .programs = {u"chromium"_s, u"chromium-browser"_s},
         .folders = {u"chromium"_s},
         .flatpakID = u"org.chromium.Chromium"_s,
         .flatpakFolders = {u"config/chromium"_s},
         .snapName = u"chromium"_s,
         .snapFolders = {u"common/chromium"_s, u"current/.config/chromium"_s}},
        {.format = Format::ChromiumLocalState,
         .desktopIDs = {u"brave-browser"_s, u"brave"_s},
         .programs = {u"brave-browser"_s, u"brave-browser-stable"_s, u"brave"_s},
         .folders = {u"BraveSoftware/Brave-Browser"_s},
         .flatpakID = u"com.brave.Browser"_s,
         .flatpakFolders = {u"config/BraveSoftware/Brave-Browser"_s},
         .snapName = u"brave"_s,
         .snapFolders = {u"current/.config/BraveSoftware/Brave-Browser"_s}},
        {.format = Format::ChromiumLocalState,
         .desktopIDs = {u"microsoft-edge"_s, u"microsoft-edge-stable"_s},
         .programs = {u"microsoft-edge-stable"_s, u"microsoft-edge"_s},
         .folders = {u"microsoft-edge"_s},
         .flatpakID = u"com.microsoft.Edge"_s,
         .flatpakFolders = {u"config/microsoft-edge"_s}},
        {.format = Format::ChromiumLocalState,
         .desktopIDs = {u"microsoft-edge-beta"_s},
         .programs = {u"microsoft-edge-beta"_s},
         .folders = {u"microsoft-edge-beta"_s}},
        {.format = Format::ChromiumLocalState,
         .desktopIDs = {u"microsoft-edge-dev"_s},
         .programs = {u"microsoft-edge-dev"_s},
         .folders = {u"microsoft-edge-dev"_s}},
        {.format = Format::ChromiumLocalState,
         .desktopIDs = {u"vivaldi-stable"_s, u"vivaldi"_s},
         .programs = {u"vivaldi-stable"_s, u"vivaldi"_s},
         .folders = {u"vivaldi"_s},
         .flatpakID = u"com.vivaldi.Vivaldi"_s,
         .flatpakFolders = {u"config/vivaldi"_s},
         .snapName = u"vivaldi"_s,
         .snapFolders = {u"current/.config/vivaldi"_s}},
        {.format = Format::ChromiumLocalState,
         .desktopIDs = {u"opera"_s},
         .programs = {u"opera"_s},
         .folders = {u"opera"_s},
         .flatpakID = u"com.opera.Opera"_s,
         .flatpakFolders = {u"config/opera"_s},
         .snapName = u"opera"_s,
         .snapFolders = {u"current/.config/opera"_s}},
        {.format = Format::FirefoxProfilesIni,
         .desktopIDs = {u"firefox"_s},
         .programs = {u"firefox"_s, u"firefox-bin"_s},
         .folders = {u"~/.mozilla/firefox"_s, u"mozilla/firefox"_s},
         .flatpakID = u"org.mozilla.firefox"_s,
         .flatpakFolders = {u".mozilla/firefox"_s, u"config/mozilla/firefox"_s},
         .snapName = u"firefox"_s,
         .snapFolders = {u"common/.mozilla/firefox"_s}},
        {.format = Format::FirefoxProfilesIni,
         .desktopIDs = {u"firefox-esr"_s},
         .programs = {u"firefox-esr"_s},
         .folders = {u"~/.mozilla/firefox"_s, u"mozilla/firefox"_s}},
        {.format = Format::FirefoxProfilesIni,
         .desktopIDs = {u"librewolf"_s},
         .programs = {u"librewolf"_s},
         .folders = {u"~/.librewolf"_s},
         .flatpakID = u"io.gitlab.librewolf-community"_s,
         .flatpakFolders = {u".librewolf"_s}},
        {.format = Format::FirefoxProfilesIni,
         .desktopIDs = {u"waterfox"_s, u"waterfox-g"_s},
         .programs = {u"waterfox"_s, u"waterfox-g"_s},
         .folders = {u"~/.waterfox"_s},
         .flatpakID = u"net.waterfox.waterfox"_s,
         .flatpakFolders = {u".waterfox"_s}},
    };
    return browsers;
}

enum class Install { Native, Flatpak, Snap };

// What an Exec line runs, past "env" and its VAR=VALUE words.
struct ExecProgram {
    Install install = Install::Native;
    // The program's file name, the Flatpak's application ID or the snap's name.
    QString name;
};

// Gives nothing for an empty line, for "env" with no program after it, and for a flatpak command
// without "run" or an ID. For example, {"env", "A=1", "/usr/bin/firefox", "%u"} moves `first` to 2
// and gives Native with "firefox".
std::optional<ExecProgram> execProgram(const QStringList& exec)
{
    qsizetype first = 0;
    // Comparing the file name accepts "/usr/bin/env" as well as a bare "env".
    if (!exec.isEmpty() && QFileInfo(exec.first()).fileName() == u"env"_s) {
        first = 1;
        // The size test comes first, as the assignments may run to the end of the line. A word
        // that starts with '-' is an option even if it holds '=', and ends the skipping.
        while (first < exec.size() && exec.at(first).contains(u'=') &&
               !exec.at(first).startsWith(u'-'))
            ++first;
    }
    if (first >= exec.size())
        return std::nullopt;
    const QString& program = exec.at(first);
    const QString fileName = QFileInfo(program).fileName();
    if (fileName == u"flatpak"_s) {
        const qsizetype run = exec.indexOf(u"run"_s, first + 1);
        // Without "run" the index starts at the end, so the loop is skipped and nothing is
        // returned. Otherwise the first word that is no option is the ID: "flatpak run
        // --branch=stable org.mozilla.firefox @@u" gives "org.mozilla.firefox".
        for (qsizetype i = run < 0 ? exec.size() : run + 1; i < exec.size(); ++i) {
            if (!exec.at(i).startsWith(u'-'))
                return ExecProgram{Install::Flatpak, exec.at(i)};
        }
        return std::nullopt;
    }
    // The whole path is tested here, since the file name alone would look like a native program.
    // Snap commands may be named NAME.APP, so only the part before the first dot is kept.
    if (program.startsWith(u"/snap/bin/"_s))
        return ExecProgram{Install::Snap, fileName.section(u'.', 0, 0)};
    return ExecProgram{Install::Native, fileName};
}

// The install the Exec line's program names, when it is one of `browser`'s.
std::optional<Install> installByProgram(const KnownBrowser& browser,
                                        const std::optional<ExecProgram>& program)
{
    if (!program)
        return std::nullopt;
    // Each kind of install is compared with its own field only, so a Snap called "firefox" does
    // not count as the native program "firefox".
    switch (program->install) {
    case Install::Flatpak:
        // The name can be empty, from an empty word after "run", and must not then match a row
        // that has no Flatpak.
        if (!browser.flatpakID.isEmpty() && program->name == browser.flatpakID)
            return Install::Flatpak;
        break;
    case Install::Snap:
        // A bare "/snap/bin/" gives an empty name, which must not match a row that has no Snap.
        if (!browser.snapName.isEmpty() && program->name == browser.snapName)
            return Install::Snap;
        break;
    case Install::Native:
        if (browser.programs.contains(program->name))
            return Install::Native;
        break;
    }
    return std::nullopt;
}

// Exact IDs are tried before the Snap form. "firefox" is Native, while "firefox_firefox" is cut at
// the first '_' and matches the snap name. The '_' is required because section() returns the whole
// string when there is no separator.
std::optional<Install> installByID(const KnownBrowser& browser, const QString& desktopId)
{
    if (!browser.flatpakID.isEmpty() && desktopId == browser.flatpakID)
        return Install::Flatpak;
    if (browser.desktopIDs.contains(desktopId))
        return Install::Native;
    // Snap exports its entries as NAME_APP.desktop.
    if (!browser.snapName.isEmpty() && desktopId.contains(u'_') &&
        desktopId.section(u'_', 0, 0) == browser.snapName)
        return Install::Snap;
    return std::nullopt;
}

// Keeps the row's order, which ranks the folders by likelihood. The result is empty when the row
// lists no folders for `install`.
QStringList foldersOf(const KnownBrowser& browser, Install install, const QString& home,
                      const QString& configHome)
{
    QStringList folders;
    switch (install) {
    case Install::Native:
        // mid(1) drops only the '~' and keeps its slash: with home "/home/u", "~/.librewolf"
        // becomes "/home/u/.librewolf". A folder without "~/" needs the slash added after
        // configHome.
        for (const QString& folder : browser.folders)
            folders.append(folder.startsWith(u"~/"_s) ? QString(home + folder.mid(1))
                                                      : QString(configHome + u'/' + folder));
        break;
    case Install::Flatpak:
        // Flatpak and Snap folders are built from home alone; configHome applies to native
        // installs only.
        for (const QString& folder : browser.flatpakFolders)
            folders.append(home + u"/.var/app/"_s + browser.flatpakID + u'/' + folder);
        break;
    case Install::Snap:
        for (const QString& folder : browser.snapFolders)
            folders.append(home + u"/snap/"_s + browser.snapName + u'/' + folder);
        break;
    }
    return folders;
}

} // namespace

namespace KnownBrowsers {

std::optional<ProfileStore> storeFor(const QString& desktopId, const QStringList& exec,
                                     const QString& home, const QString& configHome)
{
    // Every folder is built by prefixing one of these two, so an empty or relative one would break
    // the promise of absolute folders.
    if (!home.startsWith(u'/') || !configHome.startsWith(u'/'))
        return std::nullopt;
    // No program is not a failure: the entry can still be matched by its ID.
    const std::optional<ExecProgram> program = execProgram(exec);
    const auto store = [&](const KnownBrowser& browser, Install install) {
        return ProfileStore{browser.format, foldersOf(browser, install, home, configHome)};
    };
    // Every desktop-ID match comes before any match by program, so that an entry is never taken
    // for another browser whose program it happens to run. An entry found by its ID that runs the
    // browser's Flatpak or Snap uses that install's folders.
    for (const KnownBrowser& browser : table()) {
        if (const std::optional<Install> byID = installByID(browser, desktopId)) {
            const std::optional<Install> byProgram = installByProgram(browser, program);
            // A native program does not override the ID, so "org.mozilla.firefox" running
            // "firefox" stays Flatpak, while "firefox" running "/snap/bin/firefox" becomes Snap. A
            // program of another browser gives no byProgram, and the ID's install stands.
            return store(browser, byProgram && *byProgram != Install::Native ? *byProgram : *byID);
        }
    }
    // Reached only when no row has the ID, as with an entry "my-chrome" that runs
    // "google-chrome-stable".
    for (const KnownBrowser& browser : table()) {
        if (const std::optional<Install> byProgram = installByProgram(browser, program))
            return store(browser, *byProgram);
    }
    return std::nullopt;
}

// Equal stores are not merged: the firefox and firefox-esr rows share their native folders, so
// that store appears twice. Callers that need each store once must drop the repeats.
QList<ProfileStore> allStores(const QString& home, const QString& configHome)
{
    QList<ProfileStore> stores;
    if (!home.startsWith(u'/') || !configHome.startsWith(u'/'))
        return stores;
    for (const KnownBrowser& browser : table()) {
        for (const Install install : {Install::Native, Install::Flatpak, Install::Snap}) {
            const QStringList folders = foldersOf(browser, install, home, configHome);
            // A kind of install the row lacks is left out, so google-chrome-beta adds one native
            // store and the chromium row adds three.
            if (!folders.isEmpty())
                stores.append(ProfileStore{browser.format, folders});
        }
    }
    return stores;
}

} // namespace KnownBrowsers
