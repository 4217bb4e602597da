// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/AppIdentity.h"

#include <QTest>

using namespace Qt::StringLiterals;

// QTest keeps table cells by meta-type, so the optional types must be declared before addColumn()
// and QFETCH can use them.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<qint64>)

// The pure pieces of application identity: systemd unit names, cgroups, snap and Flatpak
// metadata, launcher helpers.
class TestAppIdentity final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QTest runs a slot once for each row that the slot of the same name with _data adds, so the
    // two must keep matching names and column names.
    void unescape_data();
    void unescape();
    void escapeRoundTrip_data();
    void escapeRoundTrip();
    void unit_data();
    void unit();
    void cgroup_data();
    void cgroup();
    void ownUnitRejected();
    void launchScope_data();
    void launchScope();
    void snap_data();
    void snap();
    void flatpak_data();
    void flatpak();
    void desktopFile_data();
    void desktopFile();
    void startupId_data();
    void startupId();
    void interpreter_data();
    void interpreter();
    void helper_data();
    void helper();
};

// Only the exact form that escapeUnitName() writes is accepted. A character that needs no escape
// may not have one, and one that needs it may not stand plain; either way the result is nullopt,
// not a best effort.
void TestAppIdentity::unescape_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<std::optional<QString>>("expected");
    const auto text = [](const QString& s) { return std::optional<QString>(s); };
    const std::optional<QString> none;
    QTest::newRow("plain") << u"org.gnome.Terminal"_s << text(u"org.gnome.Terminal"_s);
    QTest::newRow("dash") << u"google\\x2dchrome"_s << text(u"google-chrome"_s);
    // Hex digits are read in either case, though escaping writes them in lower case.
    QTest::newRow("upper-case hex") << u"a\\x2Db"_s << text(u"a-b"_s);
    // Escapes stand for bytes, not characters: c3 and a9 have to be collected first and then
    // decoded together as one é.
    QTest::newRow("utf-8 bytes") << u"caf\\xc3\\xa9"_s << text(u"café"_s);
    QTest::newRow("leading dot") << u"\\x2ehidden"_s << text(u".hidden"_s);
    QTest::newRow("not hex") << u"a\\xzzb"_s << none;
    QTest::newRow("cut short") << u"a\\x2"_s << none;
    QTest::newRow("backslash alone") << u"a\\b"_s << none;
    QTest::newRow("NUL refused") << u"a\\x00b"_s << none;
    QTest::newRow("not utf-8") << u"a\\xffb"_s << none;
    // c3 opens a two-byte character and the second byte never comes, so the whole name is refused.
    QTest::newRow("half a character") << u"caf\\xc3"_s << none;
    // 61 is the letter a, which is never written as an escape.
    QTest::newRow("escaped letter") << u"\\x61"_s << none;
    QTest::newRow("dash left plain") << u"google-chrome"_s << none;
    QTest::newRow("plain leading dot") << u".hidden"_s << none;
    // An empty name is a valid result and differs from nullopt, which means the name was refused.
    QTest::newRow("empty") << QString() << text(QString());
}

void TestAppIdentity::unescape()
{
    QFETCH(QString, unit);
    QFETCH(std::optional<QString>, expected);
    QCOMPARE(AppIdentity::unescapeUnitName(unit), expected);
}

// The expected escapes are spelled out, so an error made alike in both directions cannot cancel
// itself out in the round trip.
void TestAppIdentity::escapeRoundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("escaped");
    QTest::newRow("dashes") << u"google-chrome"_s << u"google\\x2dchrome"_s;
    // A dot is escaped only at the start; the one before b stays as it is.
    QTest::newRow("leading dot, later dots") << u".a.b"_s << u"\\x2ea.b"_s;
    QTest::newRow("space, slash, backslash") << u"a b/c\\d"_s << u"a\\x20b\\x2fc\\x5cd"_s;
    QTest::newRow("at sign, percent") << u"x@1%"_s << u"x\\x401\\x25"_s;
    // Each of the two characters takes three UTF-8 bytes, which makes six escapes.
    QTest::newRow("utf-8") << u"日本"_s << u"\\xe6\\x97\\xa5\\xe6\\x9c\\xac"_s;
    QTest::newRow("NUL") << u"a"_s + QChar(0) + u"b"_s << u"a\\x00b"_s;
}

// Escaping then unescaping gives the text back; a NUL escapes, but the reader refuses it.
void TestAppIdentity::escapeRoundTrip()
{
    QFETCH(QString, text);
    QFETCH(QString, escaped);
    QCOMPARE(AppIdentity::escapeUnitName(text), escaped);
    // Reads back the expected text rather than the function's own output; the comparison above has
    // already shown the two to be equal.
    const std::optional<QString> back = AppIdentity::unescapeUnitName(escaped);
    if (text.contains(QChar(0)))
        QCOMPARE(back, std::nullopt);
    else
        QCOMPARE(back, std::optional(text));
}

void TestAppIdentity::unit_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<std::optional<QString>>("expected");
    const auto id = [](const QString& s) { return std::optional<QString>(s); };
    const std::optional<QString> none;
    // Without the prefix, the suffix and 4242, "gnome-firefox" is left: launcher gnome, id
    // firefox.
    QTest::newRow("gnome scope") << u"app-gnome-firefox-4242.scope"_s << id(u"firefox"_s);
    QTest::newRow("gnome scope, dotted id")
        << u"app-gnome-org.gnome.Evolution-1234.scope"_s << id(u"org.gnome.Evolution"_s);
    QTest::newRow("escaped dash in id")
        << u"app-gnome-google\\x2dchrome-99.scope"_s << id(u"google-chrome"_s);
    // The long hex part is the random one, which leaves a single part, the id, and no launcher.
    QTest::newRow("no launcher, hex suffix")
        << u"app-org.kde.konsole-0123456789abcdef0123456789abcdef.scope"_s
        << id(u"org.kde.konsole"_s);
    QTest::newRow("flatpak launcher")
        << u"app-flatpak-org.mozilla.firefox-31337.scope"_s << id(u"org.mozilla.firefox"_s);
    // The random part is optional, and "firefox" must not be mistaken for it, or the answer would
    // be "gnome".
    QTest::newRow("scope without random") << u"app-gnome-firefox.scope"_s << id(u"firefox"_s);
    // In a service the changing part follows the @ and not a dash, so it is cut off there.
    QTest::newRow("service with instance")
        << u"app-org.gnome.Terminal@b5a3e2.service"_s << id(u"org.gnome.Terminal"_s);
    QTest::newRow("service with launcher")
        << u"app-gnome-org.gnome.Evince@12345.service"_s << id(u"org.gnome.Evince"_s);
    // The escaped dash does not split, so this is one id, not a launcher "kde" with an id
    // "launcher".
    QTest::newRow("service, escaped dash")
        << u"app-kde\\x2dlauncher@1.service"_s << id(u"kde-launcher"_s);
    QTest::newRow("launcher and id both escaped")
        << u"app-my\\x2dlauncher-google\\x2dchrome-77.scope"_s << id(u"google-chrome"_s);
    QTest::newRow("kde scope, uuid")
        << u"app-org.kde.dolphin-6b0ac3d5e7f24f9aa0c2e8cbb5d5d7e1.scope"_s
        << id(u"org.kde.dolphin"_s);
    // Here the id follows the bus connection's name, :1.2, in place of a launcher.
    QTest::newRow("dbus-broker") << u"dbus-:1.2-org.gnome.Nautilus@0.service"_s
                                 << id(u"org.gnome.Nautilus"_s);
    QTest::newRow("dbus-broker, no instance")
        << u"dbus-:1.13-org.gnome.Calls.service"_s << id(u"org.gnome.Calls"_s);
    QTest::newRow("dbus-broker, escaped dash")
        << u"dbus-:1.27-org.example.Mail\\x2dClient@3.service"_s
        << id(u"org.example.Mail-Client"_s);
    // The bus daemon's own service begins with "dbus-" too but names no application.
    QTest::newRow("dbus-broker itself") << u"dbus-broker.service"_s << none;
    // The rows from here to "not a number" each break one piece of the form: an empty id, the
    // wrong suffix, then a connection name that is not two numbers with a dot between.
    QTest::newRow("dbus-broker, no id") << u"dbus-:1.2-@0.service"_s << none;
    QTest::newRow("dbus-broker, scope") << u"dbus-:1.2-org.x.Y-1.scope"_s << none;
    QTest::newRow("dbus-broker, no dot in the bus name") << u"dbus-:12-org.x.Y@0.service"_s << none;
    QTest::newRow("dbus-broker, not a number") << u"dbus-:1.x-org.x.Y@0.service"_s << none;
    // Without 99 three parts remain, gnome, google and chrome. The id could be "chrome" or
    // "google-chrome", so no answer is given.
    QTest::newRow("unescaped dash in id") << u"app-gnome-google-chrome-99.scope"_s << none;
    // The first of two parts has dots, as ids do, and is not accepted as a launcher's name.
    QTest::newRow("dotted first of two") << u"app-org.example.A-b.service"_s << none;
    // Whatever unescapeUnitName() refuses inside the id makes the whole unit unusable.
    QTest::newRow("NUL escape") << u"app-gnome-a\\x00b-1.scope"_s << none;
    QTest::newRow("malformed escape") << u"app-gnome-a\\xzz-1.scope"_s << none;
    QTest::newRow("plain service")
        << u"app-org.example.Chat.service"_s << id(u"org.example.Chat"_s);
    QTest::newRow("not an app unit") << u"session-2.scope"_s << none;
    // A terminal's tab has a scope of its own, but its name does not say which application it is.
    QTest::newRow("vte terminal tab") << u"vte-spawn-0c3f.scope"_s << none;
    // A slice groups units and is not one that an application runs in, even when its name holds an
    // id.
    QTest::newRow("slice") << u"app-org.gnome.Terminal.slice"_s << none;
    QTest::newRow("empty id") << u"app-.scope"_s << none;
    QTest::newRow("other suffix") << u"app-gnome-firefox-1.mount"_s << none;
}

void TestAppIdentity::unit()
{
    QFETCH(QString, unit);
    QFETCH(std::optional<QString>, expected);
    QCOMPARE(AppIdentity::applicationIdFromUnit(unit), expected);
}

void TestAppIdentity::cgroup_data()
{
    // The innermost unit, and the unit the process runs in as its own (the cgroup's leaf, not
    // one that a whole session or the bus shares).
    QTest::addColumn<QByteArray>("cgroup");
    // The two columns differ where the process sits below its unit or the unit is a shared one;
    // then only `unit` has a value.
    QTest::addColumn<std::optional<QString>>("unit");
    QTest::addColumn<std::optional<QString>>("ownUnit");
    const auto id = [](const QString& s) { return std::optional<QString>(s); };
    const std::optional<QString> none;
    const QByteArray user = "0::/user.slice/user-1000.slice/user@1000.service/"_ba;
    QTest::newRow("unified") << user + "app.slice/app-gnome-firefox-4242.scope\n"_ba
                             << id(u"app-gnome-firefox-4242.scope"_s)
                             << id(u"app-gnome-firefox-4242.scope"_s);
    // Both the slice and the scope are named after something; the scope is deeper and wins.
    QTest::newRow("innermost unit of nested ones")
        << user + "app.slice/app-org.gnome.Terminal.slice/vte-spawn-1.scope\n"_ba
        << id(u"vte-spawn-1.scope"_s) << id(u"vte-spawn-1.scope"_s);
    // The leaf is "main", which is no unit. The search goes outward to the service, but the
    // process does not count as running in that unit as its own.
    QTest::newRow("sub-cgroup below the unit")
        << user + "app.slice/app-org.example.Chat@1.service/main\n"_ba
        << id(u"app-org.example.Chat@1.service"_s) << none;
    // With several hierarchies the name=systemd line carries the unit. Neither the memory line
    // before it nor the bare root after it may decide the result.
    QTest::newRow("legacy hierarchy")
        << "12:memory:/user.slice\n1:name=systemd:/user.slice/user-1000.slice/"
           "user@1000.service/app.slice/app-gnome-gedit-77.scope\n0::/\n"_ba
        << id(u"app-gnome-gedit-77.scope"_s) << id(u"app-gnome-gedit-77.scope"_s);
    QTest::newRow("a service of its own")
        << user + "session.slice/xdg-desktop-portal.service\n"_ba
        << id(u"xdg-desktop-portal.service"_s) << id(u"xdg-desktop-portal.service"_s);
    // Everything started in the login shares this scope, so it says nothing about a single
    // process.
    QTest::newRow("login session") << "0::/user.slice/user-1000.slice/session-2.scope\n"_ba
                                   << id(u"session-2.scope"_s) << none;
    QTest::newRow("user manager") << user + "init.scope\n"_ba << id(u"init.scope"_s) << none;
    // Programs that the bus starts may stay in the bus's own unit, so it cannot stand for one of
    // them.
    QTest::newRow("the bus") << user + "session.slice/dbus.service\n"_ba << id(u"dbus.service"_s)
                             << none;
    QTest::newRow("dbus-broker") << user + "session.slice/dbus-broker.service\n"_ba
                                 << id(u"dbus-broker.service"_s) << none;
    // The root path has no unit in it at all, which is the same answer as for a cgroup that could
    // not be read.
    QTest::newRow("root") << "0::/\n"_ba << none << none;
    QTest::newRow("empty") << QByteArray() << none << none;
}

void TestAppIdentity::cgroup()
{
    QFETCH(QByteArray, cgroup);
    QFETCH(std::optional<QString>, unit);
    QFETCH(std::optional<QString>, ownUnit);
    QCOMPARE(AppIdentity::unitFromCgroup(cgroup), unit);
    QCOMPARE(AppIdentity::ownUnitFromCgroup(cgroup), ownUnit);
}

// The second argument is the id that may not be the answer. Given the same cgroup, the first call
// gets nullopt and the second gets the id, so it is the comparison that refuses it and not the
// unit's form.
void TestAppIdentity::ownUnitRejected()
{
    const QByteArray own = "0::/user.slice/user-1000.slice/user@1000.service/app.slice/"
                           "app-gnome-org.corvane.Corvane-88.scope\n"_ba;
    QCOMPARE(AppIdentity::applicationIdFromCgroup(own, u"org.corvane.Corvane"_s), std::nullopt);
    QCOMPARE(AppIdentity::applicationIdFromCgroup(own, u"org.example.Other"_s),
             std::optional(u"org.corvane.Corvane"_s));
}

// The expected name is app-corvane-ID-PID.scope with the id escaped. It follows the form that
// applicationIdFromUnit() reads, and a change to one side has to keep the other in step.
void TestAppIdentity::launchScope_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<qint64>("pid");
    QTest::addColumn<std::optional<QString>>("expected");
    const auto name = [](const QString& s) { return std::optional<QString>(s); };
    const std::optional<QString> none;
    QTest::newRow("plain") << u"firefox"_s << qint64(4242)
                           << name(u"app-corvane-firefox-4242.scope"_s);
    QTest::newRow("dotted") << u"org.mozilla.firefox"_s << qint64(7)
                            << name(u"app-corvane-org.mozilla.firefox-7.scope"_s);
    QTest::newRow("dashes") << u"google-chrome"_s << qint64(99)
                            << name(u"app-corvane-google\\x2dchrome-99.scope"_s);
    // Every letter of "cafe" is a hex digit, so it looks like a random part. Reading the name back
    // must take off only the 12 and keep "cafe" as the id.
    QTest::newRow("hex-looking id")
        << u"cafe"_s << qint64(12) << name(u"app-corvane-cafe-12.scope"_s);
    // The C++ literal's double backslash is one character. In order, the escapes are 2e for the
    // leading dot, 20 for the space, 5c for the backslash, and c3 a9 for é.
    QTest::newRow("leading dot, space, backslash, utf-8")
        << u".a b\\é"_s << qint64(5) << name(u"app-corvane-\\x2ea\\x20b\\x5c\\xc3\\xa9-5.scope"_s);
    // Underscores and colons are allowed in unit names and pass through unescaped.
    QTest::newRow("underscore and colon")
        << u"org.example_App:1"_s << qint64(3) << name(u"app-corvane-org.example_App:1-3.scope"_s);
    // Without an id or a positive PID there is nothing to name the scope after, so no name is
    // made.
    QTest::newRow("no id") << QString() << qint64(3) << none;
    QTest::newRow("no pid") << u"firefox"_s << qint64(0) << none;
    QTest::newRow("negative pid") << u"firefox"_s << qint64(-1) << none;
    // "app-corvane-" adds 12 characters, "-1" two and ".scope" six, 260 in all, more than the 255
    // systemd allows for a unit name.
    QTest::newRow("too long") << QString(240, u'a') << qint64(1) << none;
}

// The scope's name, read back as any other unit, names the launched application.
void TestAppIdentity::launchScope()
{
    QFETCH(QString, id);
    QFETCH(qint64, pid);
    QFETCH(std::optional<QString>, expected);
    const std::optional<QString> unit = AppIdentity::launchScopeName(id, pid);
    QCOMPARE(unit, expected);
    // Rows that expect no name have nothing to read back.
    if (unit)
        QCOMPARE(AppIdentity::applicationIdFromUnit(*unit), std::optional(id));
}

// The unit is snap.SNAP.APP with an optional UUID, and the id is SNAP_APP, the way snapd names its
// desktop files.
void TestAppIdentity::snap_data()
{
    QTest::addColumn<QByteArray>("cgroup");
    QTest::addColumn<std::optional<QString>>("expected");
    const auto id = [](const QString& s) { return std::optional<QString>(s); };
    QTest::newRow("scope with uuid")
        << "0::/user.slice/user-1000.slice/user@1000.service/app.slice/"
           "snap.firefox.firefox-3b2f6a84-5a1e-4c3b-9d2e-0a1b2c3d4e5f.scope\n"_ba
        << id(u"firefox_firefox"_s);
    // Here a dot comes before the UUID where the row above has a dash; both are taken off. The
    // dashes within telegram-desktop belong to the name and stay.
    QTest::newRow("older dotted uuid") << "0::/user.slice/snap.telegram-desktop.telegram-desktop."
                                          "3b2f6a84-5a1e-4c3b-9d2e-0a1b2c3d4e5f.scope\n"_ba
                                       << id(u"telegram-desktop_telegram-desktop"_s);
    // A service has no UUID to take off, and lies outside any user's slice.
    QTest::newRow("service") << "0::/system.slice/snap.lxd.daemon.service\n"_ba
                             << id(u"lxd_daemon"_s);
    // "hook" in the application's place marks a script that snapd runs, so there is no application
    // to name.
    QTest::newRow("hook")
        << "0::/snap.foo.hook.configure-3b2f6a84-5a1e-4c3b-9d2e-0a1b2c3d4e5f.scope\n"_ba
        << std::optional<QString>();
    // A UUID's groups have 8, 4, 4, 4 and 12 digits. The last two here have 5 and 11, so nothing
    // is cut and the text stays part of the name, although the total is still 32.
    QTest::newRow("not quite a uuid: part of the app's name")
        << "0::/snap.firefox.firefox-3b2f6a84-5a1e-4c3b-9d2e0-a1b2c3d4e5f.scope\n"_ba
        << id(u"firefox_firefox-3b2f6a84-5a1e-4c3b-9d2e0-a1b2c3d4e5f"_s);
    QTest::newRow("no snap") << "0::/user.slice/app-gnome-firefox-1.scope\n"_ba
                             << std::optional<QString>();
}

void TestAppIdentity::snap()
{
    QFETCH(QByteArray, cgroup);
    QFETCH(std::optional<QString>, expected);
    QCOMPARE(AppIdentity::snapApplicationId(cgroup), expected);
}

// The text is a key file, and only `name` in its [Application] group is the id.
void TestAppIdentity::flatpak_data()
{
    QTest::addColumn<QByteArray>("info");
    QTest::addColumn<std::optional<QString>>("expected");
    QTest::newRow("application")
        << "[Application]\nname=org.mozilla.firefox\nruntime=runtime/org.freedesktop."
           "Platform/x86_64/23.08\n\n[Instance]\ninstance-id=123\n"_ba
        << std::optional(u"org.mozilla.firefox"_s);
    // The key is the same, but in another group it names a runtime and not an application.
    QTest::newRow("runtime only") << "[Runtime]\nname=org.freedesktop.Sdk\n"_ba
                                  << std::optional<QString>();
    // An empty value counts as no name, so callers never get an empty id from it.
    QTest::newRow("empty name") << "[Application]\nname=\n"_ba << std::optional<QString>();
    QTest::newRow("garbage") << "not a key file"_ba << std::optional<QString>();
}

void TestAppIdentity::flatpak()
{
    QFETCH(QByteArray, info);
    QFETCH(std::optional<QString>, expected);
    QCOMPARE(AppIdentity::flatpakApplicationId(info), expected);
}

// The id is the path below the applications folder without ".desktop", its slashes turned into
// dashes, as the desktop entry specification defines it. A name without any folder is already an
// id.
void TestAppIdentity::desktopFile_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<std::optional<QString>>("expected");
    QTest::newRow("path") << u"/usr/share/applications/org.gnome.Evolution.desktop"_s
                          << std::optional(u"org.gnome.Evolution"_s);
    QTest::newRow("file id") << u"firefox.desktop"_s << std::optional(u"firefox"_s);
    QTest::newRow("vendor subfolder")
        << u"/usr/share/applications/kde4/kate.desktop"_s << std::optional(u"kde4-kate"_s);
    // The doubled slash is one separator, so a//b/c gives a-b-c and not a--b-c.
    QTest::newRow("nested subfolders, doubled slash")
        << u"/home/u/.local/share/applications/a//b/c.desktop"_s << std::optional(u"a-b-c"_s);
    // Same id as the row with the subfolder, since the dash already stands for the slash.
    QTest::newRow("vendor file id") << u"kde4-kate.desktop"_s << std::optional(u"kde4-kate"_s);
    QTest::newRow("not an entry") << u"/usr/bin/firefox"_s << std::optional<QString>();
    // With the suffix removed nothing is left, and an empty id is refused.
    QTest::newRow("bare suffix") << u"/x/.desktop"_s << std::optional<QString>();
    QTest::newRow("empty") << QString() << std::optional<QString>();
}

void TestAppIdentity::desktopFile()
{
    QFETCH(QString, path);
    QFETCH(std::optional<QString>, expected);
    QCOMPARE(AppIdentity::applicationIdFromDesktopFile(path), expected);
}

// Two forms carry a PID: GTK's PROGRAM-PID-HOST-LAUNCHEE-SEQUENCE_TIMEn and KDE's
// HOST;SECONDS;MICROSECONDS;PID_TIMEn. The PID is given only if the host is this one and the ID
// was made for this start of Corvane; otherwise it could point at an unrelated process.
void TestAppIdentity::startupId_data()
{
    // Corvane was started at 1700000000 on the host "desk".
    QTest::addColumn<QString>("startupId");
    QTest::addColumn<std::optional<qint64>>("pid");
    const auto pid = [](qint64 p) { return std::optional<qint64>(p); };
    const std::optional<qint64> none;
    // Read from the end: sequence 3, launchee corvane, host desk, and before that the PID 4242.
    QTest::newRow("gtk") << u"gedit-4242-desk-corvane-3_TIME12345"_s << pid(4242);
    QTest::newRow("gtk, dashed program name")
        << u"gnome-terminal-server-17-desk-corvane-0_TIME9"_s << pid(17);
    // The 2 is a number between dashes as well, but only 310 stands directly before
    // "-desk-corvane-".
    QTest::newRow("gtk, digits in the program name")
        << u"app-2-x-310-desk-corvane-1_TIME5"_s << pid(310);
    // The first "desk" is part of the program's name; the PID is the number before the later one.
    QTest::newRow("gtk, host in the program name") << u"x-desk-8-desk-corvane-1_TIME5"_s << pid(8);
    // Made for launching another program, handed on by it: its launcher is not the source.
    QTest::newRow("gtk, made for gio open") << u"gedit-4242-desk-gio-open-3_TIME12345"_s << none;
    QTest::newRow("gtk, made for a terminal") << u"launcher-99-desk-xterm-0_TIME1"_s << none;
    // The launchee has to be "corvane" as a whole: this row has extra letters before it and the
    // next has more text after it.
    QTest::newRow("gtk, made for a program ending in corvane")
        << u"launcher-99-desk-notcorvane-0_TIME1"_s << none;
    QTest::newRow("gtk, made for a program starting with corvane")
        << u"launcher-99-desk-corvane-x-0_TIME1"_s << none;
    QTest::newRow("gtk, no sequence") << u"launcher-99-desk-corvane-_TIME1"_s << none;
    QTest::newRow("kde") << u"desk;1700000000;123456;5150_TIME777"_s << pid(5150);
    QTest::newRow("kde without time") << u"desk;1700000000;123456;5150"_s << pid(5150);
    // Four seconds before the start at 1700000000 is close enough. The next row's 1699999940 is 60
    // seconds before it, and an ID that old belongs to some earlier launch.
    QTest::newRow("kde, made seconds before") << u"desk;1699999996;1;5150_TIME7"_s << pid(5150);
    QTest::newRow("kde, made a minute before") << u"desk;1699999940;1;5150_TIME7"_s << none;
    // 60 seconds after the start: an ID made later cannot have started this process.
    QTest::newRow("kde, made later") << u"desk;1700000060;1;5150_TIME7"_s << none;
    // Twenty digits do not fit into 64 bits. The number has to be refused, not wrapped round to a
    // time that might match.
    QTest::newRow("kde, seconds beyond any clock")
        << u"desk;99999999999999999999;1;5150_TIME7"_s << none;
    QTest::newRow("gtk, other host") << u"gedit-4242-laptop-corvane-3_TIME12345"_s << none;
    QTest::newRow("kde, other host") << u"laptop;1700000000;1;5150_TIME7"_s << none;
    // The GTK form needs its _TIME part, while the KDE form above is accepted without one.
    QTest::newRow("gtk, no time") << u"gedit-4242-desk-corvane-3"_s << none;
    // PID 1 is the init process, which is not an application that opens links.
    QTest::newRow("pid 1") << u"desk;1700000000;1;1_TIME0"_s << none;
    // Linux PIDs go no higher than 4194304, so this number cannot be a process.
    QTest::newRow("pid out of range") << u"x-9999999-desk-corvane-0_TIME1"_s << none;
    QTest::newRow("wayland token") << u"3f2a9c1e-7b4d-4c55-9e0b-1c2d3e4f5a6b"_s << none;
    // The number 1234 is there, but in neither of the two accepted forms.
    QTest::newRow("mutter") << u"gnome-shell/Files/1234-5-desk_TIME100"_s << none;
    // libstartup-notification: LAUNCHER/LAUNCHEE/PID-SEQUENCE-HOST, the launcher's PID.
    QTest::newRow("libstartup-notification") << u"xfce4-panel/corvane/1234-0-desk_TIME5"_s << none;
    // The launcher's name looks like a GTK ID with PID 7. The slashes show that it is only a name
    // inside another form, so 7 must not be taken.
    QTest::newRow("libstartup-notification, a launcher named like GTK's form")
        << u"a-7-desk-corvane-0/corvane/1234-0-desk-corvane-0_TIME5"_s << none;
    QTest::newRow("empty") << QString() << none;
    // A name of 100000 letters has to be got through without failing. The PID is 1, so the answer
    // is nullopt whatever the length.
    QTest::newRow("huge") << QString(100000, u'a') + u"-1-desk-corvane-0_TIME1"_s << none;
}

void TestAppIdentity::startupId()
{
    QFETCH(QString, startupId);
    QFETCH(std::optional<qint64>, pid);
    // The arguments after the ID are this machine's host name and Corvane's start time in seconds.
    QCOMPARE(AppIdentity::pidFromStartupId(startupId, u"desk"_s, 1700000000), pid);
    // A host name is matched as text, never as a pattern.
    QCOMPARE(AppIdentity::pidFromStartupId(startupId, u".*"_s, 1700000000), std::nullopt);
}

// The two results come from different inputs: the executable's name decides whether it is an
// interpreter, and the arguments alone give the script.
void TestAppIdentity::interpreter_data()
{
    QTest::addColumn<QString>("executable");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("isInterpreter");
    QTest::addColumn<QString>("script");
    // The executable is the resolved file, so its name carries the version while the first
    // argument does not. The script is the first argument after it that is no option.
    QTest::newRow("python script")
        << u"/usr/bin/python3.11"_s << QStringList{u"/usr/bin/python3"_s, u"/usr/bin/meld"_s}
        << true << u"/usr/bin/meld"_s;
    // -W takes the next argument as its value, so "ignore" is skipped and main.py is the script.
    // The -x after it is the script's own option.
    QTest::newRow("python, options first")
        << u"/usr/bin/python3.11"_s
        << QStringList{u"python3"_s, u"-u"_s, u"-W"_s, u"ignore"_s, u"/opt/app/main.py"_s, u"-x"_s}
        << true << u"/opt/app/main.py"_s;
    // -m names a module and not a file, so there is no script, and the "x" after it is the
    // module's argument.
    QTest::newRow("python module")
        << u"/usr/bin/python3.11"_s << QStringList{u"python3"_s, u"-m"_s, u"webbrowser"_s, u"x"_s}
        << true << QString();
    QTest::newRow("python module, joined")
        << u"/usr/bin/python3.11"_s << QStringList{u"python3"_s, u"-mwebbrowser"_s} << true
        << QString();
    QTest::newRow("python inline")
        << u"/usr/bin/python3.11"_s << QStringList{u"python3"_s, u"-c"_s, u"import x"_s} << true
        << QString();
    QTest::newRow("perl") << u"/usr/bin/perl"_s << QStringList{u"perl"_s, u"/usr/bin/tool"_s}
                          << true << u"/usr/bin/tool"_s;
    QTest::newRow("perl versioned")
        << u"/usr/bin/perl5.36.0"_s << QStringList{u"perl"_s} << true << QString();
    QTest::newRow("perl inline") << u"/usr/bin/perl"_s << QStringList{u"perl"_s, u"-e"_s, u"1"_s}
                                 << true << QString();
    QTest::newRow("ruby") << u"/usr/bin/ruby3.1"_s << QStringList{u"ruby"_s, u"app.rb"_s} << true
                          << u"app.rb"_s;
    // The value is joined to the option with "=", so the argument after it is not swallowed.
    QTest::newRow("node") << u"/usr/bin/node"_s
                          << QStringList{u"node"_s, u"--max-old-space-size=64"_s, u"/a/b.js"_s}
                          << true << u"/a/b.js"_s;
    // -jar is followed by the program itself, unlike -cp in the next row, whose value is skipped
    // to reach the main class.
    QTest::newRow("java -jar") << u"/usr/lib/jvm/java-17-openjdk-amd64/bin/java"_s
                               << QStringList{u"java"_s, u"-Xmx1g"_s, u"-jar"_s, u"/opt/x/x.jar"_s}
                               << true << u"/opt/x/x.jar"_s;
    QTest::newRow("java classpath")
        << u"/usr/bin/java"_s
        << QStringList{u"java"_s, u"-cp"_s, u"/a.jar"_s, u"org.example.Main"_s} << true
        << u"org.example.Main"_s;
    QTest::newRow("sh") << u"/usr/bin/dash"_s << QStringList{u"sh"_s, u"/usr/bin/tool"_s} << true
                        << u"/usr/bin/tool"_s;
    QTest::newRow("bash") << u"/usr/bin/bash"_s << QStringList{u"bash"_s} << true << QString();
    QTest::newRow("gjs") << u"/usr/bin/gjs-console"_s
                         << QStringList{u"gjs"_s, u"/usr/share/x/app.js"_s} << true
                         << u"/usr/share/x/app.js"_s;
    // Firefox is no interpreter, yet the script is "x": interpreterScript() does not check what
    // the program is, so its result means something only when isInterpreter() is true.
    QTest::newRow("an application")
        << u"/usr/lib/firefox/firefox"_s << QStringList{u"firefox"_s, u"x"_s} << false << u"x"_s;
    QTest::newRow("named like one, longer")
        << u"/usr/bin/pythonista"_s << QStringList() << false << QString();
    QTest::newRow("nodejs-tool") << u"/usr/bin/node-red"_s << QStringList() << false << QString();
    // Only digits and dots may follow the interpreter's name; the x after the 3 makes it another
    // program.
    QTest::newRow("a version, then more")
        << u"/usr/bin/python3x"_s << QStringList() << false << QString();
    // Taking the version off "3.11" leaves an empty name, which must not match.
    QTest::newRow("a version alone") << u"/opt/3.11"_s << QStringList() << false << QString();
}

void TestAppIdentity::interpreter()
{
    QFETCH(QString, executable);
    QFETCH(QStringList, arguments);
    QFETCH(bool, isInterpreter);
    QFETCH(QString, script);
    QCOMPARE(AppIdentity::isInterpreter(executable), isInterpreter);
    QCOMPARE(AppIdentity::interpreterScript(arguments), script);
}

// A helper only passes a link on, so the real sender is further up. The executable decides; for
// shells and interpreters, what they run decides instead.
void TestAppIdentity::helper_data()
{
    QTest::addColumn<QString>("executable");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("isHelper");
    // dash by itself is no helper, but the script it runs, xdg-open, is one.
    QTest::newRow("xdg-open script under dash")
        << u"/usr/bin/dash"_s << QStringList{u"/bin/sh"_s, u"/usr/bin/xdg-open"_s, u"https://x"_s}
        << true;
    QTest::newRow("shell with options")
        << u"/usr/bin/bash"_s << QStringList{u"bash"_s, u"-e"_s, u"xdg-open"_s} << true;
    // After -c the command is a single string, and its first word is the program that counts.
    QTest::newRow("shell -c running xdg-open")
        << u"/usr/bin/dash"_s << QStringList{u"sh"_s, u"-c"_s, u"xdg-open 'https://x'"_s} << true;
    QTest::newRow("shell running a script")
        << u"/usr/bin/bash"_s << QStringList{u"bash"_s, u"./build.sh"_s} << false;
    // A login shell's name starts with a dash, and it has no script; a person's shell is a
    // possible sender, not a helper.
    QTest::newRow("interactive shell") << u"/usr/bin/bash"_s << QStringList{u"-bash"_s} << false;
    QTest::newRow("gio") << u"/usr/bin/gio"_s << QStringList{u"gio"_s, u"open"_s, u"https://x"_s}
                         << true;
    // A version digit at the end of the name is accepted, as for kioclient5 below.
    QTest::newRow("kde-open5") << u"/usr/bin/kde-open5"_s << QStringList{u"kde-open5"_s} << true;
    QTest::newRow("kioclient5") << u"/usr/bin/kioclient5"_s << QStringList{u"kioclient5"_s} << true;
    QTest::newRow("kfmclient_exec")
        << u"/usr/bin/kfmclient"_s << QStringList{u"kfmclient"_s} << true;
    QTest::newRow("exo-open") << u"/usr/bin/exo-open"_s << QStringList{u"exo-open"_s} << true;
    QTest::newRow("xfce4-mime-helper")
        << u"/usr/lib/x86_64-linux-gnu/xfce4/exo-2/xfce4-mime-helper"_s
        << QStringList{u"xfce4-mime-helper"_s} << true;
    // env and the next three are wrappers that start whatever they are given, so they count as
    // helpers whatever the arguments are.
    QTest::newRow("env") << u"/usr/bin/env"_s << QStringList{u"env"_s, u"A=1"_s} << true;
    QTest::newRow("setsid") << u"/usr/bin/setsid"_s << QStringList{u"setsid"_s} << true;
    QTest::newRow("nohup") << u"/usr/bin/nohup"_s << QStringList{u"nohup"_s} << true;
    QTest::newRow("xargs") << u"/usr/bin/xargs"_s << QStringList{u"xargs"_s} << true;
    QTest::newRow("flatpak-spawn")
        << u"/usr/bin/flatpak-spawn"_s << QStringList{u"flatpak-spawn"_s, u"--host"_s} << true;
    QTest::newRow("application") << u"/usr/lib/thunderbird/thunderbird"_s
                                 << QStringList{u"/usr/bin/thunderbird"_s} << false;
    // Names are compared whole; "gio" at the start is not enough.
    QTest::newRow("a name only starting like a helper")
        << u"/usr/bin/gio-fancy"_s << QStringList{u"gio-fancy"_s} << false;
    // Nothing could be read about the process, and that must not make it a helper.
    QTest::newRow("exited process") << QString() << QStringList() << false;
    // A program can be started under any first argument, so it is not believed when the executable
    // says something else.
    QTest::newRow("an application started as xdg-open")
        << u"/usr/lib/firefox/firefox"_s << QStringList{u"xdg-open"_s, u"https://x"_s} << false;
    QTest::newRow("an application started as gio")
        << u"/opt/app/bin/app"_s << QStringList{u"/usr/bin/gio"_s} << false;
    // The c may be joined to other short options, as in -ec.
    QTest::newRow("shell -ec running xdg-open")
        << u"/usr/bin/bash"_s << QStringList{u"bash"_s, u"-ec"_s, u"xdg-open x"_s} << true;
    // "exec" only replaces the shell with the command, so the word after it is the one to check.
    QTest::newRow("shell -c exec xdg-open")
        << u"/usr/bin/dash"_s << QStringList{u"sh"_s, u"-c"_s, u"exec xdg-open x"_s} << true;
    QTest::newRow("shell -c running an application")
        << u"/usr/bin/dash"_s << QStringList{u"sh"_s, u"-c"_s, u"firefox x"_s} << false;
    // All busybox applets share one executable, so here the first argument has to say which
    // program it is.
    QTest::newRow("busybox applet")
        << u"/usr/bin/busybox"_s << QStringList{u"env"_s, u"x"_s} << true;
    // Both rules in turn: the first argument makes busybox a shell, and the shell's script makes
    // it a helper.
    QTest::newRow("busybox shell running xdg-open")
        << u"/usr/bin/busybox"_s << QStringList{u"sh"_s, u"/usr/bin/xdg-open"_s} << true;
    QTest::newRow("python running a helper script")
        << u"/usr/bin/python3.11"_s << QStringList{u"python3"_s, u"/usr/bin/xdg-open"_s} << true;
    // Same interpreter as the row above; only the script differs, and meld is an application in
    // its own right.
    QTest::newRow("python running an application")
        << u"/usr/bin/python3.11"_s << QStringList{u"python3"_s, u"/usr/bin/meld"_s} << false;
    QTest::newRow("gtk-launch") << u"/usr/bin/gtk-launch"_s << QStringList{u"gtk-launch"_s} << true;
}

void TestAppIdentity::helper()
{
    QFETCH(QString, executable);
    QFETCH(QStringList, arguments);
    QFETCH(bool, isHelper);
    QCOMPARE(AppIdentity::isLauncherHelper(executable, arguments), isHelper);
}

// Only text is handled, so the test runs without a display.
QTEST_GUILESS_MAIN(TestAppIdentity)
#include "tst_appidentity.moc"
