// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/BrowserProfiles.h"
#include "platform/DesktopChangeMonitor.h"
#include "platform/DesktopEntry.h"
#include "platform/KnownBrowsers.h"
#include "platform/ProfileCache.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <cstdio>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

using Files = QList<std::pair<QString, QByteArray>>;
// The alias gives the macro a type name without a comma. Written out, the pair's two template
// arguments would be taken for two macro arguments.
Q_DECLARE_METATYPE(Files)
Q_DECLARE_METATYPE(ProfileStore::Format)

// Finding a browser's profiles: which store an entry is matched to, and what is read from the
// browser's own profile list in a throw-away home.
class TestBrowserProfiles final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls this before every test function and again before every data row, so a row can't
    // see files or environment changes left by the row before it.
    void init();
    void stores_data();
    void stores();
    void profiles_data();
    void profiles();
    void fromDesktopEntry();
    void replacedWhileRead_data();
    void replacedWhileRead();
    void readOncePerChange();
    void changesAreHeard_data();
    void changesAreHeard();

private:
    // Writes `files` (paths relative to the home; "$HOME" in contents becomes its path) and makes
    // the folders `folders`.
    void populate(const Files& files, const QStringList& folders) const;
    // The home is a subfolder of the temporary directory, which leaves room beside it for things
    // that must not lie in the home, such as the program and the desktop file made by
    // chromeEntry().
    QString home() const { return m_dir->path() + u"/home"_s; }
    // A desktop entry whose Exec line runs a program named google-chrome-stable, quoted.
    std::optional<DesktopEntry> chromeEntry() const;

    // A fresh one for each case.
    std::unique_ptr<QTemporaryDir> m_dir;
};

namespace {

// Makes missing parent folders and replaces old contents in place, so the file keeps its identity,
// unlike with moveOver(). The QFile closes on return, so the contents can be read by then. A
// failed open marks the test as failed but returns from this function only; the caller carries on.
void writeFile(const QString& path, const QByteArray& contents)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    file.write(contents);
}

// Puts `from` in the place of `to` in one step, as browsers save their lists.
bool moveOver(const QString& from, const QString& to)
{
    // QFile::rename() refuses a target that exists, while rename() replaces it in one step. Both
    // paths must be on the same file system, so callers create the new file next to the old one.
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// Wraps `profile`, which is raw JSON text, as the value of "profile" without checking it, so a row
// can pass any shape it wants to test. localState("{}") gives a well-formed list that names no
// profiles.
QByteArray localState(const QByteArray& profile)
{
    return R"({"browser":{"enabled_labs_experiments":[]},"profile":)"_ba + profile + '}';
}

// "ID|NAME|ARGUMENTS", the home in arguments written as "~".
QStringList describe(const QList<BrowserProfile>& profiles, const QString& home)
{
    // The lines keep the order of the profiles, so comparing them checks the order too. Only the
    // arguments have the home replaced, since its path differs from run to run. Arguments are
    // joined by a space, so "-P" and "Client, Inc." come out as "-P Client, Inc.".
    QStringList lines;
    for (const BrowserProfile& profile : profiles)
        lines.append(profile.id() + u'|' + profile.name() + u'|' +
                     profile.launchArguments().join(u' ').replace(home, u"~"_s));
    return lines;
}

} // namespace

void TestBrowserProfiles::init()
{
    // The new directory is made before the assignment drops the old one, which deletes that
    // directory with all it holds.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QDir().mkpath(home());
    qputenv("HOME", QFile::encodeName(home()));
    // Set again for every row because profiles() changes or unsets it, and the environment belongs
    // to the whole process.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home() + u"/.config"_s));
}

void TestBrowserProfiles::stores_data()
{
    QTest::addColumn<QString>("desktopId");
    QTest::addColumn<QString>("exec");
    QTest::addColumn<bool>("found");
    QTest::addColumn<ProfileStore::Format>("format");
    // "~" for $HOME, "$C" for $XDG_CONFIG_HOME.
    QTest::addColumn<QStringList>("folders");

    const auto chromium = ProfileStore::Format::ChromiumLocalState;
    const auto firefox = ProfileStore::Format::FirefoxProfilesIni;
    // The application ID has to be picked out from behind the options of "run", and the words
    // after it belong to file forwarding. The suffix at the end applies to all three literals,
    // which are joined into one string.
    const QString flatpakChrome = u"/usr/bin/flatpak run --branch=stable --arch=x86_64 "
                                  "--command=/app/bin/chrome --file-forwarding com.google.Chrome "
                                  "@@u %U @@"_s;
    QTest::newRow("Chrome by its ID") << u"google-chrome"_s << u"/usr/bin/google-chrome-stable %U"_s
                                      << true << chromium << QStringList{u"$C/google-chrome"_s};
    // The ID matches no browser, so the program's file name, google-chrome, has to decide. Neither
    // its folder under /opt nor the option after it may matter.
    QTest::newRow("a copied entry by its program")
        << u"work-chrome"_s << u"/opt/google/chrome/google-chrome --incognito %U"_s << true
        << chromium << QStringList{u"$C/google-chrome"_s};
    QTest::newRow("Chrome Beta by its program")
        << u"beta"_s << u"google-chrome-beta %U"_s << true << chromium
        << QStringList{u"$C/google-chrome-beta"_s};
    QTest::newRow("Brave's nested folder")
        << u"brave-browser"_s << u"brave-browser-stable %U"_s << true << chromium
        << QStringList{u"$C/BraveSoftware/Brave-Browser"_s};
    // ID and program point to different stores here. Looking at the program first would give
    // $C/google-chrome and fail the row.
    QTest::newRow("the ID wins over the program")
        << u"chromium"_s << u"/usr/bin/google-chrome-stable %U"_s << true << chromium
        << QStringList{u"$C/chromium"_s};
    QTest::newRow("Flatpak by its ID")
        << u"com.google.Chrome"_s << flatpakChrome << true << chromium
        << QStringList{u"~/.var/app/com.google.Chrome/config/google-chrome"_s};
    QTest::newRow("Flatpak by its Exec line")
        << u"my-chrome"_s << flatpakChrome << true << chromium
        << QStringList{u"~/.var/app/com.google.Chrome/config/google-chrome"_s};
    // The exception to the ID coming first: "firefox" alone would give the native folders, but the
    // command runs a Flatpak, whose data lies under ~/.var/app. The application ID in the Exec
    // line therefore decides.
    QTest::newRow("a native ID that runs the Flatpak")
        << u"firefox"_s << u"flatpak run org.mozilla.firefox @@u %u @@"_s << true << firefox
        << QStringList{u"~/.var/app/org.mozilla.firefox/.mozilla/firefox"_s,
                       u"~/.var/app/org.mozilla.firefox/config/mozilla/firefox"_s};
    // Two folders are candidates and their order counts: the first that holds a list is the one
    // read, as the rows on the old and the XDG folder in profiles_data() show.
    QTest::newRow("Firefox") << u"firefox"_s << u"firefox %u"_s << true << firefox
                             << QStringList{u"~/.mozilla/firefox"_s, u"$C/mozilla/firefox"_s};
    QTest::newRow("Firefox ESR") << u"firefox-esr"_s << u"/usr/lib/firefox-esr/firefox-esr %u"_s
                                 << true << firefox
                                 << QStringList{u"~/.mozilla/firefox"_s, u"$C/mozilla/firefox"_s};
    QTest::newRow("LibreWolf Flatpak")
        << u"io.gitlab.librewolf-community"_s
        << u"/usr/bin/flatpak run io.gitlab.librewolf-community @@u %U @@"_s << true << firefox
        << QStringList{u"~/.var/app/io.gitlab.librewolf-community/.librewolf"_s};
    QTest::newRow("Snap by its ID")
        << u"firefox_firefox"_s << u"/snap/bin/firefox %u"_s << true << firefox
        << QStringList{u"~/snap/firefox/common/.mozilla/firefox"_s};
    // The words to skip are env and its assignment. The assignment has slashes and a desktop file
    // name in it, yet the program is the word after it, /snap/bin/chromium, which leads to the
    // Snap's folders rather than to $C/chromium.
    QTest::newRow("Snap by its program, behind env")
        << u"browser"_s
        << u"env BAMF_DESKTOP_FILE_HINT=/var/lib/snapd/desktop/applications/"
           "chromium_chromium.desktop /snap/bin/chromium %U"_s
        << true << chromium
        << QStringList{u"~/snap/chromium/common/chromium"_s,
                       u"~/snap/chromium/current/.config/chromium"_s};
    // A row must fill every column, so the format is given here as well, but stores() returns
    // before comparing it when no store is expected.
    QTest::newRow("an unknown browser")
        << u"org.gnome.Epiphany"_s << u"epiphany %U"_s << false << chromium << QStringList();
    QTest::newRow("an unknown Snap")
        << u"foo_foo"_s << u"/snap/bin/foo %U"_s << false << chromium << QStringList();
    // Once env and its assignment are skipped no word is left. The search has to end without a
    // store instead of reading past the list; the next row does the same for flatpak with nothing
    // but an option after "run".
    QTest::newRow("env alone") << u"x"_s << u"env A=B"_s << false << chromium << QStringList();
    QTest::newRow("flatpak without an application")
        << u"x"_s << u"flatpak run --branch=stable"_s << false << chromium << QStringList();
}

void TestBrowserProfiles::stores()
{
    QFETCH(QString, desktopId);
    QFETCH(QString, exec);
    QFETCH(bool, found);
    QFETCH(ProfileStore::Format, format);
    QFETCH(QStringList, folders);

    // Lies outside the home and differs from the XDG_CONFIG_HOME set by init(), so a store built
    // from the environment or from ~/.config would not match. The folder does not exist, which
    // shows that a store is named without looking at the disk.
    const QString configHome = u"/elsewhere/config"_s;
    const std::optional<ProfileStore> store =
        KnownBrowsers::storeFor(desktopId, exec.split(u' '), home(), configHome);
    QCOMPARE(store.has_value(), found);
    if (!found)
        return;
    QCOMPARE(store->format, format);
    // Works in place on the row's local copy. With $C as /elsewhere/config, "$C/chromium" becomes
    // "/elsewhere/config/chromium".
    folders.replaceInStrings(u"~"_s, home()).replaceInStrings(u"$C"_s, configHome);
    QCOMPARE(store->folders, folders);
}

void TestBrowserProfiles::populate(const Files& files, const QStringList& folders) const
{
    // The contents are copied first because replace() changes the array it is called on and the
    // row's files are const. Existing files are overwritten, which readOncePerChange() uses to
    // change a list.
    for (const auto& [path, contents] : files)
        writeFile(home() + u'/' + path, QByteArray(contents).replace("$HOME", home().toUtf8()));
    for (const QString& folder : folders)
        QDir().mkpath(home() + u'/' + folder);
}

void TestBrowserProfiles::profiles_data()
{
    QTest::addColumn<QString>("desktopId");
    QTest::addColumn<QString>("exec");
    QTest::addColumn<Files>("files");
    QTest::addColumn<QStringList>("folders");
    // Unset when empty; relative to the home otherwise.
    QTest::addColumn<QString>("configHome");
    QTest::addColumn<QStringList>("expected");

    // Three profiles are described but two are to be found: no row makes a folder for "Profile 2".
    // The order list puts "Profile 1" before "Default", against the order of the cache, so a
    // result in cache order would fail.
    const QByteArray twoProfiles = localState(
        R"({"profiles_order":["Profile 1","Default"],"info_cache":{
            "Default":{"name":"Personal","avatar_icon":"chrome://theme/IDR_PROFILE_AVATAR_26"},
            "Profile 1":{"name":"Work"},
            "Profile 2":{"name":"Removed"}}})");
    const QStringList chromeFolders{u".config/google-chrome/Default"_s,
                                    u".config/google-chrome/Profile 1"_s};
    const QStringList chromeProfiles{u"Profile 1|Work|--profile-directory=Profile 1"_s,
                                     u"Default|Personal|--profile-directory=Default"_s};
    const QString chrome = u"google-chrome"_s;
    const QString chromeExec = u"/usr/bin/google-chrome-stable %U"_s;

    // Both mismatches between list and disk are covered. "Profile 2" has an entry but no folder,
    // "Profile 3" a folder but no entry, and neither may show up.
    QTest::newRow("Chrome, in its order, a removed profile left out")
        << chrome << chromeExec << Files{{u".config/google-chrome/Local State"_s, twoProfiles}}
        << (chromeFolders + QStringList{u".config/google-chrome/Profile 3"_s}) << u".config"_s
        << chromeProfiles;
    // The native list is there as well but names no profiles, so reading it in place of the
    // Flatpak's would give an empty result.
    QTest::newRow("Chrome Flatpak")
        << u"com.google.Chrome"_s << u"flatpak run com.google.Chrome @@u %U @@"_s
        << Files{{u".var/app/com.google.Chrome/config/google-chrome/Local State"_s, twoProfiles},
                 {u".config/google-chrome/Local State"_s, localState("{}")}}
        << QStringList{u".var/app/com.google.Chrome/config/google-chrome/Default"_s,
                       u".var/app/com.google.Chrome/config/google-chrome/Profile 1"_s}
        << u".config"_s << chromeProfiles;
    QTest::newRow("XDG_CONFIG_HOME is honoured")
        << chrome << chromeExec
        << Files{{u"cfg/google-chrome/Local State"_s, twoProfiles},
                 {u".config/google-chrome/Local State"_s, localState("{}")}}
        << QStringList{u"cfg/google-chrome/Default"_s, u"cfg/google-chrome/Profile 1"_s} << u"cfg"_s
        << chromeProfiles;
    // The empty string makes profiles() unset the variable, which is a different case from setting
    // it to .config.
    QTest::newRow("without XDG_CONFIG_HOME, ~/.config")
        << chrome << chromeExec << Files{{u".config/google-chrome/Local State"_s, twoProfiles}}
        << chromeFolders << QString() << chromeProfiles;
    // The names "..", "a/b" and "" are refused for their form, since all three lead to folders
    // that exist. "Profile 3" has its white space, given as JSON escapes, folded into single
    // spaces; "Profile 4" has an empty name and shows its directory name; "Profile 5" is dropped
    // because its value is no object.
    QTest::newRow("directory names and display names")
        << u"chromium"_s << u"chromium %U"_s
        << Files{{u".config/chromium/Local State"_s,
                  localState(R"({"info_cache":{"..":{"name":"Up"},"a/b":{"name":"Nested"},
                      "":{"name":"Empty"},"Profile 3":{"name":" Two\n lines\tand a tab "},
                      "Profile 4":{"name":""},"Profile 5":"not an object"}})")}}
        << QStringList{u".config/chromium/a"_s, u".config/chromium/a/b"_s,
                       u".config/chromium/Profile 3"_s, u".config/chromium/Profile 4"_s,
                       u".config/chromium/Profile 5"_s}
        << u".config"_s
        << QStringList{u"Profile 3|Two lines and a tab|--profile-directory=Profile 3"_s,
                       u"Profile 4|Profile 4|--profile-directory=Profile 4"_s};
    QByteArray staleFirst = R"({"profiles_order":[)";
    QByteArray staleCache = R"("info_cache":{)";
    // None of the 150 names has a folder. If entries counted towards a limit before their folders
    // were checked, the real profiles behind them could be cut off. Every piece ends in a comma
    // because the real entries follow it.
    for (int i = 0; i < 150; ++i) {
        staleFirst += "\"Stale " + QByteArray::number(i) + "\",";
        staleCache += "\"Stale " + QByteArray::number(i) + R"(":{"name":"Old"},)";
    }
    QTest::newRow("Chrome, stale entries listed before the real ones")
        << chrome << chromeExec
        << Files{{u".config/google-chrome/Local State"_s,
                  localState(staleFirst + R"("Profile 1","Default"],)" + staleCache +
                             R"("Default":{"name":"Personal"},"Profile 1":{"name":"Work"}}})")}}
        << chromeFolders << u".config"_s << chromeProfiles;
    // The text ends in four braces. Without the last three, info_cache, the profile object and the
    // whole document stay open, and nothing may be salvaged from the complete entries before them.
    QTest::newRow("malformed Local State")
        << chrome << chromeExec
        << Files{{u".config/google-chrome/Local State"_s, twoProfiles.chopped(3)}} << chromeFolders
        << u".config"_s << QStringList();
    QTest::newRow("info_cache is not an object")
        << chrome << chromeExec
        << Files{{u".config/google-chrome/Local State"_s, localState(R"({"info_cache":[1]})")}}
        << chromeFolders << u".config"_s << QStringList();
    // White space after a JSON document is allowed, so the list is still well-formed and its size
    // is the one reason to refuse it.
    QTest::newRow("Local State too large")
        << chrome << chromeExec
        << Files{{u".config/google-chrome/Local State"_s,
                  twoProfiles + QByteArray(BrowserProfiles::maxLocalStateSize, ' ')}}
        << chromeFolders << u".config"_s << QStringList();
    QTest::newRow("Local State is a folder")
        << chrome << chromeExec << Files{}
        << (chromeFolders + QStringList{u".config/google-chrome/Local State"_s}) << u".config"_s
        << QStringList();
    QTest::newRow("an unknown browser's files are not read")
        << u"org.example.Browser"_s << u"example-browser %U"_s
        << Files{{u".config/google-chrome/Local State"_s, twoProfiles}} << chromeFolders
        << u".config"_s << QStringList();

    // The groups are out of numeric order on purpose: Profile1 comes before Profile0, and the
    // result follows the file. $HOME is filled in by populate(), because an absolute Path can't be
    // known before the temporary directory exists.
    const QByteArray ini = R"([General]
StartWithLastProfile=1
Version=2

[Profile1]
Name=default-release
IsRelative=1
Path=abcd.default-release
Default=1

[Profile0]
Name=Client, Inc.
IsRelative=0
Path=$HOME/elsewhere/client

[Profile2]
IsRelative=1
Path=Profiles/unnamed

[Profile3]
Name=-new-instance
IsRelative=1
Path=dash

[Profile4]
Name=Gone
IsRelative=1
Path=gone

[Profile5]
Name=default-release
IsRelative=1
Path=duplicate

[Install4F96D1932A9F858E]
Default=abcd.default-release
Locked=1
)"_ba;
    // One profile, "Work", in the folder w.
    const QByteArray work = "[Profile0]\nName=Work\nIsRelative=1\nPath=w\n";
    // Every Path but "gone" gets a folder. "duplicate" exists on disk too, so Profile5 can be left
    // out only because its name is already taken by Profile1.
    const QStringList firefoxFolders{u".mozilla/firefox/abcd.default-release"_s,
                                     u"elsewhere/client"_s, u".mozilla/firefox/Profiles/unnamed"_s,
                                     u".mozilla/firefox/dash"_s, u".mozilla/firefox/duplicate"_s};
    // A name serves for -P when it picks out one profile. Profile2 has no name, so it shows the
    // last part of its path and opens by folder. Profile3's name starts with a dash and could be
    // taken for an option after -P, so it opens by folder as well.
    const QStringList firefoxProfiles{
        u"default-release|default-release|-P default-release"_s,
        u"Client, Inc.|Client, Inc.|-P Client, Inc."_s,
        u"Profiles/unnamed|unnamed|--profile ~/.mozilla/firefox/Profiles/unnamed"_s,
        u"dash|-new-instance|--profile ~/.mozilla/firefox/dash"_s};
    QTest::newRow("Firefox, a removed profile left out")
        << u"firefox"_s << u"firefox %u"_s << Files{{u".mozilla/firefox/profiles.ini"_s, ini}}
        << firefoxFolders << u".config"_s << firefoxProfiles;
    QTest::newRow("Firefox Flatpak")
        << u"org.mozilla.firefox"_s << u"flatpak run org.mozilla.firefox @@u %u @@"_s
        << Files{{u".var/app/org.mozilla.firefox/.mozilla/firefox/profiles.ini"_s, work}}
        << QStringList{u".var/app/org.mozilla.firefox/.mozilla/firefox/w"_s} << u".config"_s
        << QStringList{u"Work|Work|-P Work"_s};
    QTest::newRow("Firefox Snap") << u"firefox_firefox"_s << u"/snap/bin/firefox %u"_s
                                  << Files{{u"snap/firefox/common/.mozilla/firefox/profiles.ini"_s,
                                            work}}
                                  << QStringList{u"snap/firefox/common/.mozilla/firefox/w"_s}
                                  << u".config"_s << QStringList{u"Work|Work|-P Work"_s};
    // The old folder exists but holds no profiles.ini. What makes the search stop is the list, not
    // the folder.
    QTest::newRow("Firefox's XDG folder, when the old one has no list")
        << u"firefox"_s << u"firefox %u"_s
        << Files{{u"cfg/mozilla/firefox/profiles.ini"_s,
                  "[Profile0]\nName=New\nIsRelative=1\nPath=n\n"}}
        << QStringList{u".mozilla/firefox"_s, u"cfg/mozilla/firefox/n"_s} << u"cfg"_s
        << QStringList{u"New|New|-P New"_s};
    // Both folders hold a list. The first one is used alone; the two are not merged.
    QTest::newRow("Firefox's old folder first")
        << u"firefox"_s << u"firefox %u"_s
        << Files{{u".mozilla/firefox/profiles.ini"_s,
                  "[Profile0]\nName=Old\nIsRelative=1\nPath=o\n"},
                 {u".config/mozilla/firefox/profiles.ini"_s,
                  "[Profile0]\nName=New\nIsRelative=1\nPath=n\n"}}
        << QStringList{u".mozilla/firefox/o"_s, u".config/mozilla/firefox/n"_s} << u".config"_s
        << QStringList{u"Old|Old|-P Old"_s};
    QByteArray staleGroups;
    for (int i = 0; i < 150; ++i)
        staleGroups += "[Profile" + QByteArray::number(i) + "]\nName=Old " + QByteArray::number(i) +
                       "\nIsRelative=1\nPath=old" + QByteArray::number(i) + '\n';
    QTest::newRow("Firefox, stale groups before the real one")
        << u"firefox"_s << u"firefox %u"_s
        << Files{{u".mozilla/firefox/profiles.ini"_s,
                  staleGroups + "[Profile150]\nName=Work\nIsRelative=1\nPath=w\n"}}
        << QStringList{u".mozilla/firefox/w"_s} << u".config"_s
        << QStringList{u"Work|Work|-P Work"_s};
    // The group after the stray line would be good by itself. A line before the first group spoils
    // the whole file, and no profiles are taken from the rest.
    QTest::newRow("malformed profiles.ini")
        << u"firefox"_s << u"firefox %u"_s
        << Files{{u".mozilla/firefox/profiles.ini"_s, "not a key file\n" + work}}
        << QStringList{u".mozilla/firefox/w"_s} << u".config"_s << QStringList();
    QTest::newRow("profiles.ini too large")
        << u"firefox"_s << u"firefox %u"_s
        << Files{{u".mozilla/firefox/profiles.ini"_s,
                  work + QByteArray(BrowserProfiles::maxProfilesIniSize, '\n')}}
        << QStringList{u".mozilla/firefox/w"_s} << u".config"_s << QStringList();
    // The path has no last part to serve as a name, so the whole path stands in for both ID and
    // name. The folder needs no making, as the root exists.
    QTest::newRow("an unnamed profile at the root")
        << u"firefox"_s << u"firefox %u"_s
        << Files{{u".mozilla/firefox/profiles.ini"_s, "[Profile0]\nIsRelative=0\nPath=/\n"}}
        << QStringList() << u".config"_s << QStringList{u"/|/|--profile /"_s};
    // Handed over as read, it would name another profile, or none.
    QTest::newRow("a name not in UTF-8 opens by its folder")
        << u"firefox"_s << u"firefox %u"_s
        << Files{{u".mozilla/firefox/profiles.ini"_s,
                  "[Profile0]\nName=Caf\xe9\nIsRelative=1\nPath=c\n"}}
        << QStringList{u".mozilla/firefox/c"_s} << u".config"_s
        << QStringList{u"c|Caf\uFFFD|--profile ~/.mozilla/firefox/c"_s};
    QTest::newRow("LibreWolf")
        << u"librewolf"_s << u"/usr/share/librewolf/librewolf %u"_s
        << Files{{u".librewolf/profiles.ini"_s,
                  "[Profile0]\nName=default-default\nIsRelative=1\nPath=x.default-default\n"}}
        << QStringList{u".librewolf/x.default-default"_s} << u".config"_s
        << QStringList{u"default-default|default-default|-P default-default"_s};
}

void TestBrowserProfiles::profiles()
{
    QFETCH(QString, desktopId);
    QFETCH(QString, exec);
    QFETCH(Files, files);
    QFETCH(QStringList, folders);
    QFETCH(QString, configHome);
    QFETCH(QStringList, expected);

    populate(files, folders);
    // The environment has to be settled before find() is called, since find() is given neither the
    // home nor the configuration folder.
    if (configHome.isEmpty())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home() + u'/' + configHome));
    QCOMPARE(describe(BrowserProfiles::find(desktopId, exec.split(u' ')), home()), expected);
}

// The Exec line is read as the desktop entry gives it, quoting undone.
void TestBrowserProfiles::fromDesktopEntry()
{
    populate({{u".config/google-chrome/Local State"_s,
               localState(R"({"info_cache":{"Default":{"name":"Mine"}}})")}},
             {u".config/google-chrome/Default"_s});
    const std::optional<DesktopEntry> entry = chromeEntry();
    QVERIFY(entry);
    // Nothing in the entry's file name or its Name says Chrome, so the match rests on the quoted
    // program. The extra --flag must not get in the way.
    QCOMPARE(describe(BrowserProfiles::find(*entry), home()),
             QStringList{u"Default|Mine|--profile-directory=Default"_s});
}

std::optional<DesktopEntry> TestBrowserProfiles::chromeEntry() const
{
    // The space in "bin dir" is what makes the quotes matter: split at spaces, the Exec line would
    // yield a program named "bin".
    const QString program = m_dir->path() + u"/bin dir/google-chrome-stable"_s;
    writeFile(program, "#!/bin/sh\n");
    // writeFile() does not make a file executable, so the owner's rights are set here for the Exec
    // line to name a program that can be run.
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString entryPath = m_dir->path() + u"/work-browser.desktop"_s;
    writeFile(entryPath, "[Desktop Entry]\nType=Application\nName=Work Browser\nExec=\"" +
                             QFile::encodeName(program) + "\" --flag %U\n");
    return DesktopEntry::atPath(entryPath);
}

void TestBrowserProfiles::replacedWhileRead_data()
{
    QTest::addColumn<QString>("replacement"); // "fifo", "file" or nothing
    QTest::addColumn<bool>("read");
    QTest::newRow("by a FIFO") << u"fifo"_s << false;
    QTest::newRow("by another file") << u"file"_s << false;
    // The control row: it goes through the same steps without a swap, so the refusals in the other
    // two rows come from the replacement.
    QTest::newRow("not replaced") << QString() << true;
}

// The list is replaced between the moment it is found and the moment it is opened: what is
// there then is never waited on, and only the file found is read.
void TestBrowserProfiles::replacedWhileRead()
{
    QFETCH(QString, replacement);
    QFETCH(bool, read);

    const QString path = home() + u"/.config/google-chrome/Local State"_s;
    populate({{u".config/google-chrome/Local State"_s,
               localState(R"({"info_cache":{"Default":{"name":"Mine"}}})")}},
             {u".config/google-chrome/Default"_s});
    const std::optional<BrowserProfiles::ListFile> list =
        BrowserProfiles::listFile(u"google-chrome"_s, {u"google-chrome-stable"_s});
    QVERIFY(list);
    QCOMPARE(list->path, path);

    const QString swapped = path + u".new"_s;
    // Opening a FIFO for reading blocks until someone opens it for writing. Nobody does here, so a
    // plain open in read() would hang the test.
    if (replacement == u"fifo"_s)
        QCOMPARE(::mkfifo(QFile::encodeName(swapped).constData(), 0600), 0);
    else if (replacement == u"file"_s)
        writeFile(swapped, localState(R"({"info_cache":{"Other":{"name":"Other"}}})"));
    if (!replacement.isEmpty())
        QVERIFY(moveOver(swapped, path));

    // A refused list gives no value, which differs from a list read with no profiles in it. The
    // other file names a profile without a folder, so reading it by mistake would give an empty
    // list, and has_value() would tell.
    const std::optional<QList<BrowserProfile>> profiles = BrowserProfiles::read(*list);
    QCOMPARE(profiles.has_value(), read);
    if (read)
        QCOMPARE(describe(*profiles, home()),
                 QStringList{u"Default|Mine|--profile-directory=Default"_s});
}

// A list is read again only once its file has changed: asking again reads nothing, so a folder
// removed meanwhile still shows until the list changes.
void TestBrowserProfiles::readOncePerChange()
{
    const std::optional<DesktopEntry> entry = chromeEntry();
    QVERIFY(entry);
    const QString list = u".config/google-chrome/Local State"_s;
    const QByteArray one = localState(R"({"info_cache":{"Default":{"name":"Mine"}}})");
    populate({{list, one}}, {u".config/google-chrome/Default"_s});
    const ProfileCache cache;
    const QStringList mine{u"Default|Mine|--profile-directory=Default"_s};
    QCOMPARE(describe(cache.profiles(*entry), home()), mine);

    // The folder goes but the list file is untouched. A fresh read would drop "Default" for want
    // of its folder, so getting it back proves that the answer was kept.
    QVERIFY(QDir(home() + u"/.config/google-chrome/Default"_s).removeRecursively());
    QCOMPARE(describe(cache.profiles(*entry), home()), mine);

    // The new text is longer than the old, so the list differs in size as well. Reading it again
    // drops "Default", whose folder is gone by now, and brings in "Profile 1".
    populate({{list, localState(R"({"info_cache":{"Default":{"name":"Mine"},
                                   "Profile 1":{"name":"Work"}}})")}},
             {u".config/google-chrome/Profile 1"_s});
    QCOMPARE(describe(cache.profiles(*entry), home()),
             QStringList{u"Profile 1|Work|--profile-directory=Profile 1"_s});

    // Not a regular file any more: no profiles, and nothing waited on.
    QVERIFY(QFile::remove(home() + u'/' + list));
    QCOMPARE(::mkfifo(QFile::encodeName(home() + u'/' + list).constData(), 0600), 0);
    QCOMPARE(cache.profiles(*entry).size(), 0);
}

void TestBrowserProfiles::changesAreHeard_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<bool>("replace"); // by a rename, as browsers save it; else in place
    QTest::newRow("Local State replaced") << u".config/google-chrome/Local State"_s << true;
    QTest::newRow("Local State rewritten") << u".config/google-chrome/Local State"_s << false;
    QTest::newRow("profiles.ini replaced") << u".mozilla/firefox/profiles.ini"_s << true;
}

// The desktop's change monitor also tells of changes to the browsers' profile lists.
void TestBrowserProfiles::changesAreHeard()
{
    QFETCH(QString, list);
    QFETCH(bool, replace);

    const QString path = home() + u'/' + list;
    // The file has to exist before the monitor is made. Its contents needn't be a valid list, not
    // even for the profiles.ini row, as the test is about the change alone.
    writeFile(path, "{}");
    DesktopChangeMonitor monitor;
    QSignalSpy changed(&monitor, &DesktopChangeMonitor::changed);
    if (replace) {
        writeFile(path + u".tmp"_s, "{ }");
        QVERIFY(moveOver(path + u".tmp"_s, path));
    } else {
        writeFile(path, "{ }");
    }
    // Runs the event loop until the count is right or the time is up. A plain QCOMPARE would look
    // before a notification had a chance to arrive.
    QTRY_COMPARE(changed.count(), 1);
    // Watched again after the rename: the next save is heard too.
    writeFile(path + u".tmp"_s, "{  }");
    // A watch on a file stays with that file, not with its name. After the first rename the path
    // leads to another file, so a monitor that did not renew its watch would miss this save.
    QVERIFY(moveOver(path + u".tmp"_s, path));
    QTRY_COMPARE(changed.count(), 2);
}

// Runs with a QCoreApplication, so no display is needed. The moc file is included below because
// the class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestBrowserProfiles)
#include "tst_browserprofiles.moc"
