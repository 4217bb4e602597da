// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/Store.h"
#include "platform/FreedesktopWorkspace.h"
#include "platform/ProcessInfo.h"
#include "platform/SourceCapture.h"
#include "XdgFixture.h"

#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>

#include <atomic>
#include <condition_variable>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(XdgFixture::Location)

// The freedesktop workspace over GIO and /proc, against one throw-away XDG tree for the whole
// program (GIO reads the XDG variables once). Cases that change the tree run in order and wait
// for GIO to notice.
class TestFreedesktop final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void discovery();
    void names_data();
    void names();
    void iconNames();
    void installedApplications();
    void defaultStatus_data();
    void defaultStatus();
    void noticesChanges();
    void noticesAProgramGone();
    void openURL_data();
    void openURL();
    void openFailure_data();
    void openFailure();
    void openTakenBack_data();
    void openTakenBack();
    void openAfterTheEntryChanged();
    void identityByExecutable();
    void identityOfAnAppInstalledLater();
    void identityPastHelpers();
    void runningCandidates();
    void makeDefault();
    void defaultAfterCompletion();

private:
    std::unique_ptr<Store> makeStore();
    // Starts the fake program `name` with `arguments` and waits until it has recorded its start.
    QProcess* startFake(const QString& name, const QStringList& arguments);
    // Opens `text` with the browser and waits for the outcome; `error` is empty after a success.
    // If the wait times out, `error` is left as it was, so a caller has to look at
    // currentTestFailed() before relying on it.
    void openAndWait(const QString& text, const QString& browserId, std::optional<QString>* error,
                     const LaunchClaim& claim = {});

    // Declared before the workspace and so destroyed after it: the tree is there for as long as
    // the workspace is.
    XdgFixture m_xdg;
    // Made at the end of initTestCase and not in a constructor, because the XDG environment has to
    // be in place first.
    std::unique_ptr<FreedesktopWorkspace> m_workspace;
    // Holds the settings file of each Store and the claim file of openTakenBack.
    QTemporaryDir m_settingsDir;
    // Owned here and ended in cleanupTestCase. The programs go on running between cases, which
    // runningCandidates relies on.
    QList<QProcess*> m_processes;
};

void TestFreedesktop::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_xdg.isValid());
    // Has to come before anything asks GIO: variables set after GIO has read them would have no
    // effect for the rest of the program.
    m_xdg.apply();

    using Location = XdgFixture::Location;
    m_xdg.addBrowser(u"chromium"_s, u"Chromium"_s, Location::System, u"Icon=chromium"_s);
    // An icon given as a path, not as a theme name; iconNames expects it back unchanged.
    m_xdg.addBrowser(u"brave"_s, u"Brave"_s, Location::OtherSystem, u"Icon=/opt/brave/logo.png"_s);
    // The lower-case name shows whether sorting ignores case: by code point "arc" would come after
    // "Web Browser". It also has no Icon line, which iconNames uses.
    m_xdg.addBrowser(u"arc"_s, u"arc"_s);
    // The same ID in two places: the user's entry comes first.
    m_xdg.addBrowser(u"firefox"_s, u"Firefox (user)"_s, Location::User);
    m_xdg.addBrowser(u"firefox"_s, u"Firefox"_s, Location::System);
    // No Name: the GenericName; neither: the file name.
    m_xdg.addEntry(u"generic"_s, u"GenericName=Web Browser\nExec="_s + m_xdg.program(u"generic"_s) +
                                     u" %u\nMimeType=x-scheme-handler/https;"_s);
    m_xdg.addEntry(u"nameless"_s, u"Exec="_s + m_xdg.program(u"nameless"_s) +
                                      u" %u\nMimeType=x-scheme-handler/https;"_s);
    // TryExec names the real program; a missing program hides the entry.
    m_xdg.addEntry(u"tryexec"_s, u"Name=Try\nTryExec="_s + m_xdg.program(u"tryexec"_s) +
                                     u"\nExec="_s + m_xdg.program(u"tryexec"_s) +
                                     u" %u\nMimeType=x-scheme-handler/https;"_s);
    m_xdg.addEntry(u"missing"_s,
                   u"Name=Missing\nExec="_s + m_xdg.root() +
                       u"/bin/no-such-program %u\nMimeType=x-scheme-handler/https;"_s);
    // Exec names a program that exists, so the missing TryExec program is the one thing that can
    // hide this entry.
    m_xdg.addEntry(u"missing-tryexec"_s,
                   u"Name=Missing TryExec\nTryExec=/nonexistent/program\nExec="_s +
                       m_xdg.program(u"chromium"_s) + u" %u\nMimeType=x-scheme-handler/https;"_s);
    // Corvane itself, and applications that are no browsers.
    m_xdg.addEntry(u"org.corvane.Corvane"_s,
                   u"Name=Corvane\nExec="_s + m_xdg.program(u"corvane"_s) +
                       u" -- %U\nMimeType=x-scheme-handler/http;x-scheme-handler/https;"_s);
    // With no MimeType line this is an installed application but no browser.
    m_xdg.addEntry(u"org.example.Chat"_s,
                   u"Name=Chat\nIcon=chat\nExec="_s + m_xdg.program(u"chat"_s) + u" %U"_s);
    m_xdg.addEntry(u"org.example.Tray"_s,
                   u"Name=Tray\nNoDisplay=true\nExec="_s + m_xdg.program(u"tray"_s));
    // GIO finds the handlers of a scheme through a cache beside the entries, not through the
    // entries themselves, so the cache has to follow each change that affects them.
    m_xdg.updateDatabase();
    m_xdg.setMimeApps("[Default Applications]\nx-scheme-handler/https=firefox.desktop\n"
                      "x-scheme-handler/http=firefox.desktop\n");

    // Last, when the environment, the entries and the defaults are all in place.
    m_workspace = std::make_unique<FreedesktopWorkspace>();
}

void TestFreedesktop::cleanupTestCase()
{
    for (QProcess* process : std::as_const(m_processes)) {
        // Programs started with "--stay" are still running here. Waiting after the kill lets each
        // one end before its QProcess is deleted.
        process->kill();
        process->waitForFinished();
        delete process;
    }
}

// Gives each Store a settings file of its own (corvane-1.conf, corvane-2.conf and so on), so that
// no case sees what another stored. The workspace is shared.
std::unique_ptr<Store> TestFreedesktop::makeStore()
{
    static int count = 0;
    auto* settings = new QSettings(m_settingsDir.filePath(u"corvane-%1.conf"_s.arg(++count)),
                                   QSettings::IniFormat);
    auto store = std::make_unique<Store>(*m_workspace, *settings);
    // The Store holds the settings by reference. As its child they are deleted in the QObject
    // destructor, after the Store's own members, so they outlast every use the Store makes of
    // them.
    settings->setParent(store.get());
    return store;
}

void TestFreedesktop::discovery()
{
    const std::unique_ptr<Store> store = makeStore();
    QStringList ids;
    QStringList names;
    QList<QUrl> locations;
    for (const Browser& browser : store->browsers()) {
        ids.append(browser.id());
        names.append(browser.name());
        locations.append(browser.desktopEntry());
    }
    // Sorted by name, case ignored; Corvane, the missing programs and non-browsers left out.
    QCOMPARE(ids, (QStringList{u"arc"_s, u"brave"_s, u"chromium"_s, u"firefox"_s, u"nameless"_s,
                               u"tryexec"_s, u"generic"_s}));
    // Fourth by name, after arc, Brave and Chromium. The entry in the user's folder hides the
    // system one with the same ID, name and location both.
    QCOMPARE(names.at(3), u"Firefox (user)"_s);
    QCOMPARE(locations.at(3),
             QUrl::fromLocalFile(m_xdg.applicationsFolder(XdgFixture::Location::User) +
                                 u"/firefox.desktop"_s));
}

void TestFreedesktop::names_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("name");
    QTest::newRow("Name") << u"chromium"_s << u"Chromium"_s;
    QTest::newRow("GenericName") << u"generic"_s << u"Web Browser"_s;
    QTest::newRow("file name") << u"nameless"_s << u"nameless"_s;
}

void TestFreedesktop::names()
{
    QFETCH(QString, id);
    QFETCH(QString, name);
    const QUrl location = QUrl::fromLocalFile(
        m_xdg.applicationsFolder(XdgFixture::Location::System) + u'/' + id + u".desktop"_s);
    // The ID is the file name without ".desktop"; the name is the first found of Name, GenericName
    // and that ID.
    QCOMPARE(m_workspace->applicationInfo(location), (ApplicationInfo{id, name}));
}

void TestFreedesktop::iconNames()
{
    const auto at = [&](XdgFixture::Location location, const QString& id) {
        return QUrl::fromLocalFile(m_xdg.applicationsFolder(location) + u'/' + id + u".desktop"_s);
    };
    using Location = XdgFixture::Location;
    QCOMPARE(m_workspace->iconName(at(Location::System, u"chromium"_s)), u"chromium"_s);
    QCOMPARE(m_workspace->iconName(at(Location::OtherSystem, u"brave"_s)),
             u"/opt/brave/logo.png"_s);
    // An entry without an Icon line and an entry that does not exist give the same empty answer,
    // so a caller can't tell them apart by it.
    QCOMPARE(m_workspace->iconName(at(Location::System, u"arc"_s)), QString());
    QCOMPARE(m_workspace->iconName(at(Location::System, u"absent"_s)), QString());
    // The file of this entry is there, but its program is not, and that is enough for it to have
    // no information.
    QCOMPARE(m_workspace->applicationInfo(at(Location::System, u"missing"_s)), std::nullopt);
}

void TestFreedesktop::installedApplications()
{
    QStringList ids;
    for (const QUrl& location : m_workspace->installedApplications()) {
        if (const std::optional<ApplicationInfo> info = m_workspace->applicationInfo(location))
            ids.append(info->applicationId);
    }
    // Chat handles no web scheme, so this list reaches beyond browsers.
    QVERIFY(ids.contains(u"org.example.Chat"_s));
    QVERIFY(!ids.contains(u"org.example.Tray"_s));
    QVERIFY(!ids.contains(u"missing"_s));
    // Two folders hold a firefox entry; the list has it once.
    QCOMPARE(ids.count(u"firefox"_s), 1);
}

void TestFreedesktop::defaultStatus_data()
{
    QTest::addColumn<QByteArray>("mimeApps");
    QTest::addColumn<QString>("desktop");
    QTest::addColumn<QByteArray>("kdeglobals");
    QTest::addColumn<bool>("isDefault");
    const QByteArray corvane = "[Default Applications]\nx-scheme-handler/https="
                               "org.corvane.Corvane.desktop\nx-scheme-handler/http="
                               "org.corvane.Corvane.desktop\n";
    // Names https alone, which is enough for a browser to count as the default in place of
    // Corvane.
    const QByteArray firefox = "[Default Applications]\nx-scheme-handler/https=firefox.desktop\n";
    QTest::newRow("another browser") << firefox << QString() << QByteArray() << false;
    // GIO's own answer would be its first handler, perhaps Corvane: a guess, not a setting.
    QTest::newRow("nothing set") << QByteArray() << QString() << QByteArray() << false;
    // An added association says that Corvane can open links, not that it was chosen to.
    QTest::newRow("only associated")
        << "[Added Associations]\nx-scheme-handler/https=org.corvane.Corvane.desktop\n"_ba
        << QString() << QByteArray() << false;
    // Entries are tried in the listed order and one that is not installed is passed over:
    // gone.desktop drops out, so Corvane is the default.
    QTest::newRow("first listed is not installed")
        << "[Default Applications]\nx-scheme-handler/https=gone.desktop;"
           "org.corvane.Corvane.desktop\n"_ba
        << QString() << QByteArray() << true;
    QTest::newRow("Corvane") << corvane << QString() << QByteArray() << true;
    QTest::newRow("Plasma agrees")
        << corvane << u"KDE"_s << "[General]\nBrowserApplication=org.corvane.Corvane.desktop\n"_ba
        << true;
    QTest::newRow("Plasma unset follows mimeapps")
        << corvane << u"KDE"_s << "[General]\nColorScheme=Breeze\n"_ba << true;
    // The "[$e]" is a KConfig marker on the key, not part of its name. The setting must still be
    // found, and it then outweighs the mimeapps.list that names Corvane.
    QTest::newRow("Plasma names another")
        << corvane << u"KDE"_s << "[General]\nBrowserApplication[$e]=firefox.desktop\n"_ba << false;
    // kdeglobals names another browser here too, but outside Plasma it has no say and
    // mimeapps.list decides.
    QTest::newRow("Plasma setting ignored elsewhere")
        << corvane << u"GNOME"_s << "[General]\nBrowserApplication=firefox.desktop\n"_ba << true;
}

void TestFreedesktop::defaultStatus()
{
    QFETCH(QByteArray, mimeApps);
    QFETCH(QString, desktop);
    QFETCH(QByteArray, kdeglobals);
    QFETCH(bool, isDefault);
    // Written for every row, with empty content as well, so that the Plasma setting of the row
    // before does not linger.
    m_xdg.setConfigFile(u"kdeglobals"_s, kdeglobals);
    qputenv("XDG_CURRENT_DESKTOP", desktop.toUtf8());
    m_xdg.setMimeApps(mimeApps);
    // The Store keeps its answer until it is refreshed, so the check below refreshes on each try;
    // polling isDefaultBrowser() alone could repeat an old answer until the time is up.
    const std::unique_ptr<Store> store = makeStore();
    // GIO rereads mimeapps.list when its monitor tells it of the change.
    QTRY_COMPARE_WITH_TIMEOUT((store->refresh(), store->isDefaultBrowser()), isDefault, 10000);
    // Later cases run in the same process and must not inherit this row's desktop.
    qputenv("XDG_CURRENT_DESKTOP", QByteArray());
}

// GIO's answers are kept between refreshes: every change of the tree must still show.
void TestFreedesktop::noticesChanges()
{
    const std::unique_ptr<Store> store = makeStore();
    // Refreshes before it looks, so that each poll asks the workspace again instead of reading the
    // Store's list from before.
    const auto listed = [&] {
        store->refresh();
        return store->browser(u"opera"_s).has_value();
    };
    QVERIFY(!listed());

    const QString entry = m_xdg.addBrowser(u"opera"_s, u"Opera"_s, XdgFixture::Location::User);
    m_xdg.updateDatabase();
    QTRY_VERIFY_WITH_TIMEOUT(listed(), 10000);

    // Rewritten in place, to a name of the same length: read again once GIO has seen it.
    const auto name = [&] {
        store->refresh();
        const std::optional<Browser> opera = store->browser(u"opera"_s);
        return opera ? opera->name() : QString();
    };
    QCOMPARE(name(), u"Opera"_s);
    // "Opera" and "Opra2" are both five letters long, so the file keeps its size and a comparison
    // of sizes would miss the change.
    m_xdg.addBrowser(u"opera"_s, u"Opra2"_s, XdgFixture::Location::User);
    QTRY_COMPARE_WITH_TIMEOUT(name(), u"Opra2"_s, 10000);

    QVERIFY(QFile::remove(entry));
    m_xdg.updateDatabase();
    QTRY_VERIFY_WITH_TIMEOUT(!listed(), 10000);

    const QByteArray firefox = "[Default Applications]\nx-scheme-handler/https=firefox.desktop\n";
    // Earlier rows of defaultStatus left Corvane as the default. Starting from firefox gives a
    // known state, and the switches after it show a change in both directions.
    m_xdg.setMimeApps(firefox);
    QTRY_VERIFY_WITH_TIMEOUT((store->refresh(), !store->isDefaultBrowser()), 10000);
    m_xdg.setMimeApps("[Default Applications]\n"
                      "x-scheme-handler/https=org.corvane.Corvane.desktop\n");
    QTRY_VERIFY_WITH_TIMEOUT((store->refresh(), store->isDefaultBrowser()), 10000);
    m_xdg.setMimeApps(firefox);
    QTRY_VERIFY_WITH_TIMEOUT((store->refresh(), !store->isDefaultBrowser()), 10000);
}

void TestFreedesktop::noticesAProgramGone()
{
    // A program can go while its entry stays (a package half removed, a program in ~/bin): no
    // folder GIO watches changes, so only asking afresh finds out.
    const std::unique_ptr<Store> store = makeStore();
    const QString program = m_xdg.program(u"vanishing"_s);
    const QUrl entry = QUrl::fromLocalFile(
        m_xdg.addBrowser(u"vanishing"_s, u"Vanishing"_s, XdgFixture::Location::User));
    m_xdg.updateDatabase();
    // The browser has to be listed first; otherwise its absence further down could just mean that
    // GIO had not seen the entry yet.
    QTRY_VERIFY_WITH_TIMEOUT((store->refresh(), store->browser(u"vanishing"_s).has_value()), 10000);
    QVERIFY(m_workspace->isLaunchable(entry));

    QVERIFY(QFile::remove(program));
    // Checked once and without polling: there is no notice to wait for, so the answer has to be
    // right at the first call, and one refresh has to be enough for the Store.
    QVERIFY(!m_workspace->isLaunchable(entry));
    store->refresh();
    QVERIFY(!store->browser(u"vanishing"_s));
    // The counterpart: a browser whose program is still there stays launchable, so the answers
    // above are not a plain refusal of everything.
    QVERIFY(m_workspace->isLaunchable(store->browser(u"chromium"_s)->desktopEntry()));
    // An address that is no local file can't be an entry, even if it ends in ".desktop".
    QVERIFY(!m_workspace->isLaunchable(QUrl(u"https://example.com/x.desktop"_s)));
    // Puts the tree back as later cases expect it.
    QVERIFY(QFile::remove(entry.toLocalFile()));
    m_xdg.updateDatabase();
}

void TestFreedesktop::openURL_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("received"); // when it is not the URL itself
    QTest::newRow("plain") << u"https://example.com/"_s << QString();
    QTest::newRow("quotes") << u"https://example.com/?q=\"it's\""_s << QString();
    // Nothing in here may reach a shell: the variable stays a name, the semicolon separates no
    // command and the spaces split no argument.
    QTest::newRow("dollar and semicolon") << u"https://example.com/$HOME;rm -rf ~"_s << QString();
    QTest::newRow("backticks") << u"https://example.com/`id`"_s << QString();
    // The entry's own %u or %U is replaced by the link; codes inside the link itself must not be
    // replaced in turn.
    QTest::newRow("percent") << u"https://example.com/100%25%s%U"_s << QString();
    // An escaped space in a web link stays escaped, unlike in the file URL below, which arrives as
    // a decoded path.
    QTest::newRow("encoded space") << u"https://example.com/a%20b?c=d%20e"_s << QString();
    QTest::newRow("field code") << u"http://example.com/%u%f"_s << QString();
    QTest::newRow("stray percent and escapes") << u"https://example.com/a%20b/100%"_s << QString();
    QTest::newRow("backslashes, no slashes") << u"https:example.com\\a\\b"_s << QString();
    // GIO gives an application a local file's path.
    QTest::newRow("file URL") << u"file:///home/me/a%20b.html"_s << u"/home/me/a b.html"_s;
    // The leading "./" keeps this from being an option, so it is passed on. The same text without
    // it is refused in openFailure.
    QTest::newRow("no URL") << u"./--new-window"_s << QString();
}

// Also used for browsers that have no entry: the location is built from the ID alone, and finding
// out that nothing is there is left to open().
void TestFreedesktop::openAndWait(const QString& text, const QString& browserId,
                                  std::optional<QString>* error, const LaunchClaim& claim)
{
    const QUrl location = QUrl::fromLocalFile(
        m_xdg.applicationsFolder(XdgFixture::Location::System) + u'/' + browserId + u".desktop"_s);
    // Shared and captured by value, because after a timeout this function returns while the
    // callback may still come. The flag is atomic as the callback may run on another thread.
    auto done = std::make_shared<std::atomic<bool>>(false);
    auto result = std::make_shared<std::optional<QString>>();
    m_workspace->open(
        text, location, {}, QString(),
        [done, result](const Result<>& outcome) {
            if (!outcome)
                *result = outcome.error();
            // Set after the result is written: whoever sees the flag also sees the finished
            // result.
            done->store(true);
        },
        claim);
    // Processes events while it waits, so a callback queued for this thread can arrive. On a
    // timeout the macro returns from this function only, not from the case that called it.
    QTRY_VERIFY_WITH_TIMEOUT(done->load(), 10000);
    *error = *result;
}

void TestFreedesktop::openURL()
{
    QFETCH(QString, url);
    QFETCH(QString, received);
    // The record of chromium grows from row to row, so what counts is one start more than before.
    const qsizetype before = m_xdg.argumentsOf(u"chromium"_s).size();
    std::optional<QString> error;
    openAndWait(url, u"chromium"_s, &error);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(error, std::nullopt);
    // Success can be reported before the started program has written its record, hence the
    // polling.
    QTRY_COMPARE_WITH_TIMEOUT(m_xdg.argumentsOf(u"chromium"_s).size(), before + 1, 10000);
    // A list with exactly one element: the link arrives whole, as a single argument and with no
    // others around it.
    QCOMPARE(m_xdg.argumentsOf(u"chromium"_s).last(),
             QStringList{received.isEmpty() ? url : received});
}

void TestFreedesktop::openFailure_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("browser");
    QTest::newRow("no such browser") << u"https://example.com/"_s << u"absent"_s;
    // A text that begins with a dash would be taken by the browser as an option, so it is refused
    // although the browser exists.
    QTest::newRow("an option") << u"--new-window"_s << u"chromium"_s;
    QTest::newRow("empty") << QString() << u"chromium"_s;
}

void TestFreedesktop::openFailure()
{
    QFETCH(QString, text);
    QFETCH(QString, browser);
    // Counts the starts of all fake programs, not just those of this browser: nothing at all may
    // have been started.
    const qsizetype before = m_xdg.launches().size();
    std::optional<QString> error;
    openAndWait(text, browser, &error);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(error);
    QVERIFY(!error->isEmpty());
    // That nothing happens can't be polled for. The pause gives a program started by mistake time
    // to record itself before the count is compared.
    QTest::qWait(200);
    QCOMPARE(m_xdg.launches().size(), before);
}

void TestFreedesktop::openTakenBack_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("browser");
    QTest::addColumn<bool>("claimGone"); // another took it
    QTest::addColumn<bool>("fails");
    // Every row in which another took the claim expects no failure, even those whose browser or
    // text would fail. The rows with the claim ours show that the same input does fail otherwise.
    QTest::newRow("a link") << u"https://example.com/taken"_s << u"chromium"_s << true << false;
    QTest::newRow("no such browser") << u"https://example.com/"_s << u"absent"_s << true << false;
    QTest::newRow("an option") << u"--new-window"_s << u"chromium"_s << true << false;
    QTest::newRow("a link, the claim ours")
        << u"https://example.com/ours"_s << u"chromium"_s << false << false;
    QTest::newRow("no such browser, the claim ours")
        << u"https://example.com/"_s << u"absent"_s << false << true;
    QTest::newRow("an option, the claim ours")
        << u"--new-window"_s << u"chromium"_s << false << true;
    // D-Bus activatable, but with no bus to activate it over: GIO starts its program.
    QTest::newRow("activatable, the claim ours")
        << u"https://example.com/activatable"_s << u"org.example.Activatable"_s << false << false;
    QTest::newRow("activatable") << u"https://example.com/activatable-taken"_s
                                 << u"org.example.Activatable"_s << true << false;
    // GIO fails before it makes a process: the claim is taken here, and only then is it a failure.
    QTest::newRow("no Exec line, the claim ours")
        << u"https://example.com/"_s << u"org.example.NoExec"_s << false << true;
    QTest::newRow("no Exec line") << u"https://example.com/"_s << u"org.example.NoExec"_s << true
                                  << false;
}

void TestFreedesktop::openTakenBack()
{
    // A launch whose claim another took (it opened the link) starts nothing and reports no
    // failure, whatever would have come of it. One whose claim is there takes it and goes on.
    QFETCH(QString, text);
    QFETCH(QString, browser);
    QFETCH(bool, claimGone);
    QFETCH(bool, fails);
    // Launched by location and not looked up by scheme, so there is no database to update and no
    // need to wait for GIO.
    m_xdg.addEntry(u"org.example.Activatable"_s,
                   u"Name=Activatable\nExec="_s + m_xdg.program(u"activatable"_s) +
                       u" %U\nDBusActivatable=true\nNoDisplay=true"_s);
    m_xdg.addEntry(u"org.example.NoExec"_s, u"Name=No Exec\nNoDisplay=true"_s);
    const QString file = m_settingsDir.filePath(u"claim"_s);
    // The file is the claim: if it exists the claim is still free, and a missing file is how a
    // claim taken by another looks.
    if (!claimGone) {
        QFile claim(file);
        QVERIFY(claim.open(QIODevice::WriteOnly));
    }
    const qsizetype before = m_xdg.launches().size();
    std::optional<QString> error;
    openAndWait(text, browser, &error, LaunchClaim(QFile::encodeName(file)));
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(bool(error), fails);
    // Holds for each row. A claim that was there is used up by the launch, by one that fails as
    // well, so that nobody else acts on it afterwards.
    QVERIFY(!QFile::exists(file));
    // With the claim ours, "a link" gives true and one start more, while "no such browser" gives
    // false and none. A claim already gone gives false in each case.
    const bool opens = !claimGone && !fails;
    if (opens)
        QTRY_COMPARE_WITH_TIMEOUT(m_xdg.launches().size(), before + 1, 10000);
    // After the expected start has been seen, this leaves time for a surplus one, which would make
    // the count before + 2.
    QTest::qWait(200);
    QCOMPARE(m_xdg.launches().size(), before + (opens ? 1 : 0));
}

// A launch reads the entry as it is now: rewritten in place, the program it names now gets the
// link; removed, the launch fails.
void TestFreedesktop::openAfterTheEntryChanged()
{
    // Writes the same entry file each time with another program in its Exec line and returns the
    // path of the file.
    const auto rewrite = [this](const QString& program) {
        return m_xdg.addEntry(u"org.example.Changing"_s,
                              u"Name=Changing\nExec="_s + m_xdg.program(program) + u" %U"_s);
    };
    const QString path = rewrite(u"first1"_s);
    std::optional<QString> error;
    openAndWait(u"https://example.com/one"_s, u"org.example.Changing"_s, &error);
    QCOMPARE(error, std::nullopt);
    // A plain count works here, since "first1" and "second" are started by no other case.
    QTRY_COMPARE_WITH_TIMEOUT(m_xdg.argumentsOf(u"first1"_s).size(), 1, 10000);

    // A name as long as the first, so that only the file's time tells the change.
    QCOMPARE(rewrite(u"second"_s), path);
    openAndWait(u"https://example.com/two"_s, u"org.example.Changing"_s, &error);
    QCOMPARE(error, std::nullopt);
    QTRY_COMPARE_WITH_TIMEOUT(m_xdg.argumentsOf(u"second"_s).size(), 1, 10000);
    QCOMPARE(m_xdg.argumentsOf(u"second"_s).last(), QStringList{u"https://example.com/two"_s});
    // The old program was not started again, so the second link went to the new one alone.
    QCOMPARE(m_xdg.argumentsOf(u"first1"_s).size(), 1);

    QVERIFY(QFile::remove(path));
    openAndWait(u"https://example.com/three"_s, u"org.example.Changing"_s, &error);
    QVERIFY(error);
    QTest::qWait(200);
    // One start each from the first two links; the third adds none, as its entry is gone.
    QCOMPARE(m_xdg.argumentsOf(u"first1"_s).size() + m_xdg.argumentsOf(u"second"_s).size(), 2);

    // A folder or a FIFO in its place: the launch fails at once, and never waits for a writer
    // (the thread that read the request would wait with it). Should it wait, a writer comes
    // after a while, so that the test ends.
    const QByteArray name = QFile::encodeName(path);
    for (const bool fifo : {false, true}) {
        // Both take the very path of the entry. Opening a FIFO for reading normally blocks until a
        // writer opens it, which a folder does not do.
        QCOMPARE(fifo ? ::mkfifo(name.constData(), 0600) : ::mkdir(name.constData(), 0700), 0);
        std::mutex mutex;
        std::condition_variable changed;
        bool done = false;
        bool released = false;
        // Lets a launch that hangs on the FIFO go after ten seconds. If `done` comes in time, or
        // the path is a folder, it ends without doing anything. The mutex guards both flags;
        // wait_for() holds it again when it returns.
        std::thread writer([&] {
            std::unique_lock lock(mutex);
            if (changed.wait_for(lock, std::chrono::seconds(10), [&] { return done; }) || !fifo)
                return;
            released = true;
            // Without O_NONBLOCK this open would itself wait for a reader. With it, the call fails
            // at once if nobody is reading.
            if (const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC); fd >= 0)
                ::close(fd);
        });
        // A timeout in here ends just the helper, so the lines below still run. Nothing between
        // the start of the thread and its join may leave the function, as destroying a thread that
        // was not joined ends the program.
        openAndWait(u"https://example.com/four"_s, u"org.example.Changing"_s, &error);
        {
            const std::lock_guard lock(mutex);
            done = true;
        }
        changed.notify_all();
        // After the join the writer is finished, so `released` can be read without the mutex.
        writer.join();
        QVERIFY(!released);
        QVERIFY(error);
        // Frees the path for the next round, where the FIFO takes the folder's place.
        QCOMPARE(fifo ? ::unlink(name.constData()) : ::rmdir(name.constData()), 0);
    }
}

QProcess* TestFreedesktop::startFake(const QString& name, const QStringList& arguments)
{
    const qsizetype before = m_xdg.argumentsOf(name).size();
    auto* process = new QProcess;
    // Listed before it is started, so cleanupTestCase deletes it even if the start fails.
    m_processes.append(process);
    process->start(m_xdg.program(name), arguments);
    if (!process->waitForStarted())
        return nullptr;
    // waitForStarted() tells that the process exists, not that the program has got as far as its
    // record. This looks up to 500 times, 10 ms apart, so for about five seconds.
    for (int i = 0; i < 500 && m_xdg.argumentsOf(name).size() == before; ++i)
        QTest::qWait(10);
    // Null means that the start was not recorded in time, so callers check the pointer before they
    // use the process.
    return m_xdg.argumentsOf(name).size() > before ? process : nullptr;
}

void TestFreedesktop::identityByExecutable()
{
    // Stays alive until cleanupTestCase and is one of the two chat processes that
    // runningCandidates counts on.
    const QProcess* chat = startFake(u"chat"_s, {u"--stay"_s});
    QVERIFY(chat);

    const std::optional<RunningApplication> app =
        m_workspace->runningApplication(chat->processId());
    // Checked before the fields are read, since a process that can't be identified gives no value
    // at all.
    QVERIFY(app);
    QCOMPARE(app->pid, chat->processId());
    QCOMPARE(app->applicationId, std::optional(u"org.example.Chat"_s));
    QCOMPARE(app->name, std::optional(u"Chat"_s));
    QCOMPARE(app->desktopEntry, std::optional(QUrl::fromLocalFile(
                                    m_xdg.applicationsFolder(XdgFixture::Location::System) +
                                    u"/org.example.Chat.desktop"_s)));
    QCOMPARE(app->entryKind, RunningApplication::EntryKind::Visible);

    const QProcess* tray = startFake(u"tray"_s, {u"--stay"_s});
    QVERIFY(tray);
    const std::optional<RunningApplication> helper =
        m_workspace->runningApplication(tray->processId());
    // The process itself is still reported; what it lacks is an application.
    QVERIFY(helper);
    // A hidden entry's program alone names no application (no links are clicked in helpers).
    QCOMPARE(helper->applicationId, std::nullopt);
    QCOMPARE(helper->entryKind, RunningApplication::EntryKind::NoEntry);

    QCOMPARE(m_workspace->runningApplication(0), std::nullopt);
    QCOMPARE(m_workspace->runningApplication(1), std::nullopt); // not this user's
}

void TestFreedesktop::identityOfAnAppInstalledLater()
{
    // What programs entries run is kept between links, but not past a change of the entries.
    const QProcess* mail = startFake(u"mail"_s, {u"--stay"_s});
    QVERIFY(mail);
    const std::optional<RunningApplication> before =
        m_workspace->runningApplication(mail->processId());
    QVERIFY(before);
    // This first lookup matters beyond its result: it makes the workspace learn the programs of
    // the entries while mail has none, and that knowledge has to be dropped below.
    QCOMPARE(before->applicationId, std::nullopt);

    m_xdg.addEntry(u"org.example.Mail"_s, u"Name=Mail\nExec="_s + m_xdg.program(u"mail"_s));
    m_xdg.updateDatabase();
    // The process is the same one as before and was not restarted; the new entry alone changes the
    // answer.
    QTRY_COMPARE_WITH_TIMEOUT(m_workspace->runningApplication(mail->processId())->applicationId,
                              std::optional(u"org.example.Mail"_s), 10000);
}

void TestFreedesktop::identityPastHelpers()
{
    // chat runs "sh .../xdg-open", whose script sleeps: the link's sender is the helper.
    const QString script = m_xdg.root() + u"/bin/xdg-open"_s;
    QFile file(script);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // A command after the sleep, so the shell stays and never becomes the sleep itself.
    file.write("sleep 60\ntrue\n");
    // Closed before chat starts the shell, so that the whole script is on disk when it is read.
    file.close();

    const QProcess* chat = startFake(u"chat"_s, {u"--spawn"_s, u"/bin/sh"_s, script});
    QVERIFY(chat);
    // chat notes the pid of the child it spawned in its own record. startFake() has waited for
    // that record, so it is the last one.
    const qint64 helperPid = m_xdg.launches().last().value(u"child"_s).toInteger();
    QVERIFY(helperPid > 0);
    // Wait until the child runs the shell, not the fork of the fake program: /proc names the new
    // program a moment before it shows the program's arguments, so both.
    std::optional<ProcessInfo> helper;
    // The ending is compared and not the full path, because /bin/sh is often a link to a shell of
    // another name, such as dash or bash.
    QTRY_VERIFY((helper = ProcessInfo::read(helperPid, ProcessInfo::Detail::Identity)) &&
                helper->executable.endsWith(u"sh"_s) &&
                helper->arguments == QStringList({u"/bin/sh"_s, script}));

    const QList<ProcessInfo> chain = SourceCapture::fromProcess(helperPid).walks.first().chain;
    QVERIFY(!chain.isEmpty());
    // The chain starts with the parent, not with the process asked about, so the first step up
    // from the shell is chat.
    QCOMPARE(chain.first().pid, chat->processId());
    // Asked about the helper, the workspace answers with chat's pid and ID: the search goes on to
    // the parent when the process itself belongs to no application.
    const std::optional<RunningApplication> app = m_workspace->runningApplication(helperPid);
    QVERIFY(app);
    QCOMPARE(app->pid, chat->processId());
    QCOMPARE(app->applicationId, std::optional(u"org.example.Chat"_s));
}

void TestFreedesktop::runningCandidates()
{
    const std::unique_ptr<Store> store = makeStore();
    QStringList ids;
    // A process without an application ID would show up here as an empty string and not be lost.
    for (const RunningApplication& app : store->runningCandidates())
        ids.append(app.applicationId.value_or(QString()));
    // Once, though two chat processes run; the NoDisplay tray is never offered.
    QCOMPARE(ids.count(u"org.example.Chat"_s), 1);
    QVERIFY(!ids.contains(u"org.example.Tray"_s));
}

void TestFreedesktop::makeDefault()
{
    // Starts from another default, so that the switch to Corvane below is a change that can be
    // seen.
    m_xdg.setMimeApps("[Default Applications]\nx-scheme-handler/https=firefox.desktop\n");
    const std::unique_ptr<Store> store = makeStore();
    QTRY_VERIFY_WITH_TIMEOUT((store->refresh(), !store->isDefaultBrowser()), 10000);
    store->makeDefaultBrowser();
    // No refresh() here, unlike in the wait above: the Store has to find out by itself that its
    // own request went through.
    QTRY_VERIFY_WITH_TIMEOUT(store->isDefaultBrowser(), 10000);
    const QByteArray written = m_xdg.mimeApps();
    // Both schemes are written, although the file held https alone before.
    QVERIFY(written.contains("x-scheme-handler/http=org.corvane.Corvane.desktop"));
    QVERIFY(written.contains("x-scheme-handler/https=org.corvane.Corvane.desktop"));
}

// The answer right after a change of Corvane's own is the new one, before GIO's monitor reports it.
void TestFreedesktop::defaultAfterCompletion()
{
    const QUrl probe = Store::probeURL();
    const auto location = [&](const QString& id) {
        return QUrl::fromLocalFile(m_xdg.applicationsFolder(XdgFixture::Location::System) + u'/' +
                                   id + u".desktop"_s);
    };
    // Neighbouring rounds name different browsers, so in each round after the first the answer of
    // the round before would be wrong.
    for (const QString& id : {u"chromium"_s, u"arc"_s, u"chromium"_s, u"arc"_s}) {
        // Asked before the change, so that an answer the workspace may keep exists already and
        // would be returned if the change did not replace it.
        QVERIFY(m_workspace->defaultApplicationToOpen(probe));
        auto done = std::make_shared<std::atomic<bool>>(false);
        auto answer = std::make_shared<std::optional<QUrl>>();
        // The question is put inside the completion callback, the earliest moment at which a
        // caller may expect the new default. Asked later, GIO's monitor might have caught up and
        // hidden an outdated answer.
        m_workspace->setDefaultApplication(
            location(id), u"https"_s, [this, probe, done, answer](const auto&) {
                *answer = m_workspace->defaultApplicationToOpen(probe);
                // Set after the answer is stored, so the comparison below reads a finished value.
                done->store(true);
            });
        QTRY_VERIFY_WITH_TIMEOUT(done->load(), 10000);
        QCOMPARE(*answer, std::optional(location(id)));
    }
}

// Runs without a display. The program's single run matches the single XDG tree, as GIO would not
// read the variables a second time.
QTEST_GUILESS_MAIN(TestFreedesktop)
#include "tst_freedesktop.moc"
