// SPDX-License-Identifier: GPL-3.0-or-later
#include "intake/LinkService.h"
#include "intake/Router.h"
#include "model/BrowserChoice.h"
#include "model/Routing.h"
#include "model/StoreOwner.h"
#include "StderrCapture.h"
#include "StoreFixture.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Installed: "a" (Alpha, the default), "b" (Beta). Site rule example.com -> b; app rule
// com.example.chat -> b; process 4242 is the chat app. Links arrive through a LinkService.
struct IntakeFixture {
    // The browsers and the running app are registered before owner.store() is first asked for, so
    // the rules below name browsers that are installed.
    IntakeFixture()
    {
        base.workspace.addBrowser(u"a"_s, u"Alpha"_s);
        base.workspace.addBrowser(u"b"_s, u"Beta"_s);
        // Tests pass this process id to openLinks() to make a link come from the chat app.
        base.workspace.running = {RunningApplication{
            4242, u"com.example.chat"_s, FakeWorkspace::locationFor(u"com.example.chat"_s),
            u"Chat"_s, RunningApplication::EntryKind::Visible}};
        Store& store = owner.store();
        store.setDefaultBrowserId(u"a"_s);
        store.addSiteRule(u"example.com"_s, u"b"_s);
        store.addAppRule(base.workspace.addApplication(u"com.example.chat"_s, u"Chat"_s));
        // addAppRule() is given no browser, so the new rule is pointed at b in a second step.
        store.setBrowser(u"b"_s, store.appRules().first());
    }

    // The order of the members matters: owner is built from base, and service from both.
    // Destruction runs the other way, so each goes before what it refers to.
    StoreFixture base;
    StoreOwner owner{base.workspace, base.dir.filePath(u"owned.conf"_s)};
    LinkService service{base.workspace, owner};
};

// Installed: "a" (Alpha, the default), "b" (Beta); site rule example.com -> `siteBrowser`.
struct GoneFixture {
    // The parameter may also be Routing::askId(), with which the site rule asks the user instead
    // of naming a browser; reroutedLinkIsNotedOnce() uses that.
    explicit GoneFixture(const QString& siteBrowser = u"b"_s)
    {
        workspace.addBrowser(u"a"_s, u"Alpha"_s);
        workspace.addBrowser(u"b"_s, u"Beta"_s);
        Store& store = base.open();
        store.setDefaultBrowserId(u"a"_s);
        store.addSiteRule(u"example.com"_s, siteBrowser);
    }

    Store& store() { return *base.store; }

    // The programs of `browserIds` go away; their entries stay listed until the workspace is asked
    // afresh.
    void remove(const QStringList& browserIds)
    {
        for (const QString& id : browserIds)
            workspace.removeProgram(FakeWorkspace::locationFor(id));
    }

    StoreFixture base;
    // A reference into base, which therefore has to be declared before it.
    FakeWorkspace& workspace = base.workspace;
};

// How a link reaches a browser that has gone: as it arrives, as the user opens a recent link again
// in it, or as the user chooses it when a rule asks.
enum class Way { Arrives, OpenedAgain, Chosen };

} // namespace

// Makes Way usable as a column of test data. The macro specialises a Qt template, so it has to
// stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Way)

class TestRouter final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void routesToTheChosenBrowser_data();
    void routesToTheChosenBrowser();
    void noBrowserLogsOneLine();
    void openErrorIsLoggedLiterally();
    void browserGoneSinceListed_data();
    void browserGoneSinceListed();
    void logLinesCannotBeForged();
    void reroutedLinkIsNotedOnce_data();
    void reroutedLinkIsNotedOnce();
    void linkTakenBackIsLeftAlone_data();
    void linkTakenBackIsLeftAlone();
    void profiles_data();
    void profiles();
    void ruleThatCannotApplyIsLoggedOnce_data();
    void ruleThatCannotApplyIsLoggedOnce();
    void linksAreRoutedInOrder();
    void nothingIsDroppedInSilence_data();
    void nothingIsDroppedInSilence();
    void sourceNeedsAPositiveProcessID_data();
    void sourceNeedsAPositiveProcessID();

private:
    // A member, so that the directory lasts through all the tests and is removed with the test
    // object.
    QTemporaryDir m_home;
};

void TestRouter::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    // Both variables lead into the temporary directory, so that lookups through them do not reach
    // the user's own files.
    qputenv("HOME", m_home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", m_home.filePath(u"config"_s).toUtf8());
}

void TestRouter::routesToTheChosenBrowser_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("browser");
    QTest::addColumn<QString>("handedOn");

    // Keeps the order of the columns in one place. An empty source means that the app the link
    // came from is not known.
    const auto row = [](const char* name, const QString& url, const QString& source,
                        const QString& browser, const QString& handedOn) {
        QTest::newRow(name) << url << source << browser << handedOn;
    };
    const QString chat = u"com.example.chat"_s;
    // The rule is for example.com, so this row also shows that a rule covers subdomains.
    row("site rule", u"https://docs.example.com/a"_s, {}, u"b"_s, u"https://docs.example.com/a"_s);
    row("app rule", u"https://other.org/"_s, chat, u"b"_s, u"https://other.org/"_s);
    row("default", u"https://other.org/"_s, {}, u"a"_s, u"https://other.org/"_s);
    // Only the space gains an escape. The quotation marks, backquotes, dollar sign and semicolon
    // must reach the browser as they are, with no shell reading them on the way.
    row("as clicked", u"https://other.org/a b?q=\"x\"&y=`$(id)`;"_s, {}, u"a"_s,
        u"https://other.org/a%20b?q=\"x\"&y=`$(id)`;"_s);
    // The %20 already there must not turn into %2520, and the lone % at the end must stay as it
    // is.
    row("escapes next to a stray %", u"https://x.org/a%20b/100%"_s, {}, u"a"_s,
        u"https://x.org/a%20b/100%"_s);
    // Decoding %3D%3D to two equals signs would change the token that the site receives, so the
    // query is handed on unaltered.
    row("escapes in the query", u"https://x.org/?sale=50%off&token=abc%3D%3D"_s, {}, u"a"_s,
        u"https://x.org/?sale=50%off&token=abc%3D%3D"_s);
    // Browsers read this form as a link to docs.example.com, so the site rule has to match, while
    // the text is handed on without added slashes.
    row("host without slashes", u"https:docs.example.com/a"_s, {}, u"b"_s,
        u"https:docs.example.com/a"_s);
    row("host strict parsers refuse", u"https://x-.example.com/"_s, {}, u"b"_s,
        u"https://x-.example.com/"_s);
    row("white space around", u" https://docs.example.com/ "_s, {}, u"b"_s,
        u"https://docs.example.com/"_s);
    // The host is turned into its ASCII form and the path is percent-encoded: ü is C3 BC in UTF-8.
    // The rule for example.com still matches the converted host.
    row("IDN host", u"https://bücher.example.com/ü"_s, {}, u"b"_s,
        u"https://xn--bcher-kva.example.com/%C3%BC"_s);
    // A bare path becomes a file URL before it is handed on.
    row("local file: the app rule", u"/home/me/example.com.html"_s, chat, u"b"_s,
        u"file:///home/me/example.com.html"_s);
    row("mailto: the app rule", u"mailto:me@example.com"_s, chat, u"b"_s,
        u"mailto:me@example.com"_s);
}

void TestRouter::routesToTheChosenBrowser()
{
    QFETCH(QString, url);
    QFETCH(QString, source);
    QFETCH(QString, browser);
    QFETCH(QString, handedOn);

    StoreFixture fixture;
    fixture.workspace.addBrowser(u"a"_s, u"Alpha"_s);
    fixture.workspace.addBrowser(u"b"_s, u"Beta"_s);
    Store& store = fixture.open();
    store.setDefaultBrowserId(u"a"_s);
    QVERIFY(store.addSiteRule(u"example.com"_s, u"b"_s));
    store.addAppRule(fixture.workspace.addApplication(u"com.example.chat"_s, u"Chat"_s));
    store.setBrowser(u"b"_s, store.appRules().first());

    // Without a source no app rule can match, which leaves the site rule and the default browser.
    std::optional<RunningApplication> from;
    if (!source.isEmpty())
        from = RunningApplication{1, source, std::nullopt, std::nullopt,
                                  RunningApplication::EntryKind::Visible};
    Router::open(store, Router::parseLink(url), from, u"token-1"_s);

    // The count is checked first because first() needs a list that is not empty.
    QCOMPARE(fixture.workspace.opened.size(), 1);
    QCOMPARE(fixture.workspace.opened.first().first, handedOn);
    QCOMPARE(fixture.workspace.opened.first().second, FakeWorkspace::locationFor(browser));
    // The token has to arrive with the launch unchanged and once; the desktop uses it to let the
    // browser's window take the focus.
    QCOMPARE(fixture.workspace.activationTokens, QStringList{u"token-1"_s});
}

void TestRouter::noBrowserLogsOneLine()
{
    StoreFixture fixture;
    Store& store = fixture.open();
    // Capturing starts once the store is open, so the text holds only what the links cause.
    StderrCapture log;
    Router::open(store, Router::parseLink(u"https://example.com"_s), std::nullopt);
    Router::open(store, Router::parseLink(u"https://example.org"_s), std::nullopt);
    // Each link that finds no browser gets a line of its own, which gives the host and not the
    // whole link.
    QCOMPARE(log.text(), "Corvane: no browser available for a link to example.com\n"
                         "Corvane: no browser available for a link to example.org\n"_ba);
    QVERIFY(fixture.workspace.opened.isEmpty());
}

void TestRouter::openErrorIsLoggedLiterally()
{
    StoreFixture fixture;
    // The name and the error text both hold printf marks, %s and %n. They must come out as plain
    // text, which fails if either is ever used as a format string.
    fixture.workspace.addBrowser(u"b"_s, u"Beta %s"_s);
    fixture.workspace.openError = u"Failed: 100% %n done"_s;
    Store& store = fixture.open();
    StderrCapture log;
    Router::open(store, Router::parseLink(u"https://example.com"_s), std::nullopt);
    QCOMPARE(log.text(),
             "Corvane: could not open a link to example.com in Beta %s: Failed: 100% %n done\n"_ba);
}

void TestRouter::browserGoneSinceListed_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("chosenByUser");
    QTest::addColumn<QStringList>("goneBrowsers");
    QTest::addColumn<QString>("openedIn");
    QTest::addColumn<QByteArray>("log");
    // A browser that has gone costs two lines: the launch that failed, then the notice that the
    // link is routed again. The path a%20b is in neither.
    const QByteArray betaGone = "Corvane: could not open a link to example.com in Beta: no "
                                "application at file:///usr/share/applications/b.desktop\n"
                                "Corvane: Beta is no longer installed; the link to example.com "
                                "goes where the rules send it now\n"_ba;
    QTest::newRow("site rule's browser gone")
        << u"https://example.com/a%20b"_s << false << QStringList{u"b"_s} << u"a"_s << betaGone;
    QTest::newRow("browser the user chose gone")
        << u"https://example.com/a%20b"_s << true << QStringList{u"b"_s} << u"a"_s << betaGone;
    // The rule's browser b fails first, then the default a, and then no browser is left: two
    // lines, two lines and one.
    QTest::newRow("every browser gone")
        << u"https://example.com/a%20b"_s << false << QStringList{u"b"_s, u"a"_s} << QString()
        << betaGone +
               "Corvane: could not open a link to example.com in Alpha: no application at "
               "file:///usr/share/applications/a.desktop\n"
               "Corvane: Alpha is no longer installed; the link to example.com goes where the "
               "rules send it now\n"
               "Corvane: no browser available for a link to example.com\n"_ba;
    // Said once, as it arrives.
    QTest::newRow("not a web link, the default browser gone")
        << u"ftp://example.com/"_s << false << QStringList{u"a"_s} << u"b"_s
        << "Corvane: not a web link, handed to a browser as it is: ftp://example.com/\n"
           "Corvane: could not open a link in Alpha: no application at "
           "file:///usr/share/applications/a.desktop\n"
           "Corvane: Alpha is no longer installed; the link goes where the rules send it now\n"_ba;
}

void TestRouter::browserGoneSinceListed()
{
    // The programs went away after the browsers were listed: their entries are still listed
    // until the workspace is asked afresh, which a failed launch does. The link is not lost.
    QFETCH(QString, url);
    QFETCH(bool, chosenByUser);
    QFETCH(QStringList, goneBrowsers);
    QFETCH(QString, openedIn);
    QFETCH(QByteArray, log);
    GoneFixture fixture;
    Store& store = fixture.store();
    // The store listed its browsers when the fixture opened it, so it still offers the ones
    // removed here and the failure shows only at launch.
    fixture.remove(goneBrowsers);

    StderrCapture capture;
    int done = 0;
    const LinkText link = Router::parseLink(url);
    // A browser chosen by the user bypasses the rules for the first attempt only. When b turns out
    // to be gone, the link goes by the rules, and as the site rule also names b, it ends in the
    // default browser a. The lookup of b succeeds because its entry is still listed.
    if (chosenByUser)
        Router::openIn(store, link, *store.browser(u"b"_s), QString(), QString(), [&] { ++done; });
    else
        Router::open(store, link, std::nullopt, QString(), [&] { ++done; });
    QTRY_COMPARE(done, 1);
    // Waits a little longer after the first call, so that a second one would be noticed. The
    // callback must run once for a link, however many browsers were tried.
    QTest::qWait(20);
    QCOMPARE(done, 1);
    QCOMPARE(capture.text(), log);
    QList<std::pair<QString, QUrl>> expected;
    // An empty openedIn means that no launch may have succeeded, so the expected list stays empty.
    if (!openedIn.isEmpty())
        expected = {{url, FakeWorkspace::locationFor(openedIn)}};
    QCOMPARE(fixture.workspace.opened, expected);
    // The failed launch made the store list its browsers afresh, so the ones that have gone can no
    // longer be found.
    for (const QString& id : std::as_const(goneBrowsers))
        QVERIFY(!store.browser(id));
}

// A browser's name comes from its desktop entry, which anyone may write: a line break or a line
// separator in it stays inside its log line.
void TestRouter::logLinesCannotBeForged()
{
    GoneFixture fixture;
    // The name holds a line feed, the line separator U+2028, the next-line control U+0085, and an
    // escape character that would start a terminal sequence.
    fixture.workspace.addBrowser(u"c"_s, u"Gamma\nCorvane: forged\u2028\u0085\u001b[2J"_s);
    // The fixture opened its store before c was added. Opening it again, before the program of c
    // is removed, gets c listed.
    Store& store = fixture.base.open();
    store.setDefaultBrowserId(u"c"_s);
    fixture.remove({u"c"_s});
    StderrCapture capture;
    int done = 0;
    Router::open(store, Router::parseLink(u"https://x.org/"_s), std::nullopt, QString(),
                 [&] { ++done; });
    QTRY_COMPARE(done, 1);
    const QByteArray name = "Gamma\\x0aCorvane: forged\\u2028\\x85\\x1b[2J";
    QCOMPARE(capture.text(), "Corvane: could not open a link to x.org in " + name +
                                 ": no application at file:///usr/share/applications/c.desktop\n"
                                 "Corvane: " +
                                 name +
                                 " is no longer installed; the link to x.org goes where the rules "
                                 "send it now\n");
}

void TestRouter::reroutedLinkIsNotedOnce_data()
{
    QTest::addColumn<Way>("way");
    QTest::addColumn<QStringList>("goneBrowsers");
    QTest::addColumn<QString>("openedIn"); // empty: nowhere
    const QStringList beta{u"b"_s};
    QTest::newRow("site rule's browser gone") << Way::Arrives << beta << u"a"_s;
    QTest::newRow("every browser gone") << Way::Arrives << QStringList{u"b"_s, u"a"_s} << QString();
    QTest::newRow("recent link opened again in a browser gone")
        << Way::OpenedAgain << beta << u"a"_s;
    // The rule asks again.
    QTest::newRow("browser chosen when asked gone") << Way::Chosen << beta << QString();
}

void TestRouter::reroutedLinkIsNotedOnce()
{
    // A link is noted among the recent ones once, as it arrives, with what its browser was given
    // and what it meant; routed again when its browser has gone, it is not noted again, and one
    // that could not be opened at all stays noted as any other link that failed.
    QFETCH(Way, way);
    QFETCH(QStringList, goneBrowsers);
    QFETCH(QString, openedIn);
    // Only the Chosen rows need a rule that asks; in the others the site rule names b directly.
    GoneFixture fixture(way == Way::Chosen ? Routing::askId() : u"b"_s);
    Store& store = fixture.store();
    LinkHandling& handling = store.linkHandling();
    // With this option on, the link that is opened differs from the one that arrived:
    // utm_source=mail is dropped and id=7 stays. The test can then tell which of the two texts was
    // noted and which was launched.
    QVERIFY(handling.setOption(u"drop-tracking"_s, true));
    std::optional<LinkRoute> asked;
    // Keeps the route that the user is asked about, so that the test can answer the question by
    // calling openIn().
    connect(&handling, &LinkHandling::choiceRequested, this,
            [&asked](const LinkRoute& route) { asked = route; });
    const RecentLinks& recent = handling.recentLinks();
    QSignalSpy notes(&recent, &RecentLinks::changed);

    StderrCapture capture;
    int done = 0;
    const QString url = u"https://example.com/a?utm_source=mail&id=7"_s;
    // For an arriving link the browser must be gone beforehand. In the other two ways the first
    // pass has to finish while b is still installed, and b is removed only after that.
    if (way == Way::Arrives)
        fixture.remove(goneBrowsers);
    Router::open(store, Router::parseLink(url), std::nullopt, QString(), [&done] { ++done; });
    QTRY_COMPARE(done, 1);
    if (way != Way::Arrives) {
        fixture.remove(goneBrowsers);
        // value() throws if no question was asked, so a missing signal cannot pass unnoticed.
        const QString again =
            way == Way::Chosen ? asked.value().opened.text() : recent.entries().value(0).link;
        Router::openIn(store, Router::parseLink(again), *store.browser(u"b"_s), QString(),
                       QString(), [&done] { ++done; });
        // The same counter serves both passes, so the second one is finished at two.
        QTRY_COMPARE(done, 2);
    }
    const QString opened = u"https://example.com/a?id=7"_s;
    // Still one entry and one change signal, even where the link went through the router twice.
    QCOMPARE(recent.entries(), (QList<RecentLinks::Entry>{{opened, url}}));
    QCOMPARE(notes.size(), 1);
    const QList<std::pair<QString, QUrl>>& launched = fixture.workspace.opened;
    // In the OpenedAgain row the first launch, in b, succeeded and is still listed, so it is the
    // last launch that must be in the browser expected.
    if (openedIn.isEmpty())
        QVERIFY(launched.isEmpty());
    else
        QCOMPARE(launched.last(), std::pair(opened, FakeWorkspace::locationFor(openedIn)));
}

void TestRouter::linkTakenBackIsLeftAlone_data()
{
    QTest::addColumn<bool>("browserInstalled");
    QTest::addColumn<bool>("claimGone"); // another took it
    QTest::newRow("a browser to launch") << true << true;
    QTest::newRow("no browser") << false << true;
    QTest::newRow("a browser to launch, the claim ours") << true << false;
    QTest::newRow("no browser, the claim ours") << false << false;
}

void TestRouter::linkTakenBackIsLeftAlone()
{
    // A link whose claim another took opens nowhere and logs nothing; one whose claim is there is
    // routed as any other, the claim taken as it is launched, or before its line is logged.
    QFETCH(bool, browserInstalled);
    QFETCH(bool, claimGone);
    StoreFixture fixture;
    if (browserInstalled)
        fixture.workspace.addBrowser(u"b"_s, u"Beta"_s);
    // Launches complete on the calling thread, so the callback count can be checked straight after
    // open() without waiting.
    fixture.workspace.completeOnOtherThread = false;
    Store& store = fixture.open();
    const QString file = fixture.dir.filePath(u"claim"_s);
    // The file is the claim: it is there while the claim is ours, and missing once another has
    // taken it.
    if (!claimGone) {
        QFile claim(file);
        QVERIFY(claim.open(QIODevice::WriteOnly));
    }
    StderrCapture log;
    int done = 0;
    const QString url = u"https://example.com/taken"_s;
    Router::open(
        store, Router::parseLink(url), std::nullopt, QString(), [&done] { ++done; },
        LaunchClaim(QFile::encodeName(file)));
    QCOMPARE(done, 1);
    // No file remains in any of the rows: either another had taken it before, or routing the link
    // took it.
    QVERIFY(!QFile::exists(file));
    // A launch is declined only where there was a browser to launch and the claim was missing.
    // With no browser no launch is attempted, so nothing is declined either.
    QCOMPARE(fixture.workspace.declined,
             browserInstalled && claimGone ? QStringList{url} : QStringList());
    const bool opens = browserInstalled && !claimGone;
    QCOMPARE(fixture.workspace.opened.size(), opens ? 1 : 0);
    // Of the four rows only one may log this line: no browser, and the claim still ours.
    QCOMPARE(log.text().contains("no browser available"), !browserInstalled && !claimGone);
    if (browserInstalled)
        QCOMPARE(log.text(), QByteArray());
}

void TestRouter::profiles_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("log");

    // The value after the equals sign is the profile's id, Profile 1, not its display name, Work.
    QTest::newRow("a Chromium profile") << u"https://chromium.example.com/"_s
                                        << QStringList{u"--profile-directory=Profile 1"_s} << ""_ba;
    // The name is an argument of its own, so its comma and space need no quoting.
    QTest::newRow("a Firefox profile")
        << u"https://firefox.example.com/"_s << QStringList{u"-P"_s, u"Client, Inc."_s} << ""_ba;
    // For this kind of profile the path from the fourth constructor argument is passed, not the id
    // x.
    QTest::newRow("a profile without a name")
        << u"https://path.example.com/"_s
        << QStringList{u"--profile"_s, u"/home/me/.mozilla/firefox/x"_s} << ""_ba;
    QTest::newRow("no profile") << u"https://other.org/"_s << QStringList() << ""_ba;
    QTest::newRow("a profile that has gone")
        << u"https://gone.example.com/"_s << QStringList()
        << "Corvane: Beta has no profile \"Old one\" any more; opening the link without it\n"_ba;
}

// The decision's profile only shapes the launch: the same browser, with the profile's arguments,
// or without them when the profile has gone.
void TestRouter::profiles()
{
    QFETCH(QString, url);
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, log);

    StoreFixture fixture;
    fixture.workspace.addBrowser(u"a"_s, u"Alpha"_s);
    const QUrl beta = fixture.workspace.addBrowser(u"b"_s, u"Beta"_s);
    using Launch = BrowserProfile::Launch;
    fixture.workspace.browserProfiles.insert(
        beta,
        {BrowserProfile(u"Profile 1"_s, u"Work"_s, Launch::ChromiumDirectory),
         BrowserProfile(u"Client, Inc."_s, u"Client, Inc."_s, Launch::FirefoxName),
         BrowserProfile(u"x"_s, u"x"_s, Launch::FirefoxPath, u"/home/me/.mozilla/firefox/x"_s)});
    Store& store = fixture.open();
    // b is also the default, so the link to other.org opens in the same browser and shows a launch
    // without profile arguments.
    store.setDefaultBrowserId(u"b"_s);
    QVERIFY(store.addSiteRule(u"chromium.example.com"_s, u"b"_s, u"Profile 1"_s));
    QVERIFY(store.addSiteRule(u"firefox.example.com"_s, u"b"_s, u"Client, Inc."_s));
    QVERIFY(store.addSiteRule(u"path.example.com"_s, u"b"_s, u"x"_s));
    // No profile of b has this id. The rule is accepted all the same, and the missing profile
    // matters only when a link is opened.
    QVERIFY(store.addSiteRule(u"gone.example.com"_s, u"b"_s, u"Old one"_s));

    StderrCapture capture;
    // Read after the store is open, so that only reads caused by the link can change the count.
    const int profileReads = fixture.workspace.profileReads;
    Router::open(store, Router::parseLink(url), std::nullopt);
    QCOMPARE(fixture.workspace.opened.size(), 1);
    QCOMPARE(fixture.workspace.opened.first().second, beta);
    QCOMPARE(fixture.workspace.openArguments, QList<QStringList>{arguments});
    QCOMPARE(capture.text(), log);
    // The profiles were read with the browsers; the link reads no profile list.
    QCOMPARE(fixture.workspace.profileReads, profileReads);
}

void TestRouter::ruleThatCannotApplyIsLoggedOnce_data()
{
    QTest::addColumn<QString>("siteBrowser");
    QTest::addColumn<QString>("appBrowser");
    QTest::addColumn<QByteArray>("line");
    // The line gives both the domain of the rule, example.com, and the host of the link,
    // docs.example.com, which differ here.
    QTest::newRow("site rule, browser not installed")
        << u"gone"_s << QString()
        << "Corvane: the site rule for example.com names gone, which is not installed; the link "
           "to docs.example.com goes to Alpha instead (logged once while this holds)\n"_ba;
    QTest::newRow("app rule, browser not installed")
        << QString() << u"gone"_s
        << "Corvane: the app rule for com.example.chat names gone, which is not installed; the "
           "link to docs.example.com goes to Alpha instead (logged once while this holds)\n"_ba;
    // The browser is installed in this row, so the link still goes to Beta and only the profile is
    // dropped.
    QTest::newRow("site rule, profile gone")
        << u"b:Old"_s << QString()
        << "Corvane: Beta has no profile \"Old\" any more; opening the link without it\n"_ba;
}

// A rule that matches but cannot apply leaves one line, however many links it passes, until the
// browsers change.
void TestRouter::ruleThatCannotApplyIsLoggedOnce()
{
    QFETCH(QString, siteBrowser);
    QFETCH(QString, appBrowser);
    QFETCH(QByteArray, line);
    StoreFixture fixture;
    fixture.workspace.addBrowser(u"a"_s, u"Alpha"_s);
    fixture.workspace.addBrowser(u"b"_s, u"Beta"_s);
    const QString chat = u"com.example.chat"_s;
    // Splits the text form into its parts: b:Old gives the browser b and the profile Old, while
    // gone gives a browser without a profile.
    const BrowserChoice site = BrowserChoice::fromString(siteBrowser);
    const BrowserChoice app = BrowserChoice::fromString(appBrowser);
    // An empty column leaves this kind of rule out, so that each row has a single rule to complain
    // about. The rules are written to the settings as stored JSON before the store is opened.
    if (!siteBrowser.isEmpty())
        fixture.settings->setValue(
            u"siteRules"_s,
            SiteRule::encodeList({SiteRule(u"example.com"_s, site.browserId, site.profile)}));
    if (!appBrowser.isEmpty())
        fixture.settings->setValue(
            u"appRules"_s,
            AppRule::encodeList({AppRule(chat, u"Chat"_s, QString(), app.browserId, app.profile)}));
    fixture.settings->setValue(u"defaultBrowserID"_s, u"a"_s);
    Store& store = fixture.open();
    // The links come from the chat app in each row, so an app rule, where there is one, matches
    // them.
    const RunningApplication from{1, chat, std::nullopt, std::nullopt,
                                  RunningApplication::EntryKind::Visible};

    StderrCapture log;
    const auto click = [&](const QString& url) {
        Router::open(store, Router::parseLink(url), from);
    };
    click(u"https://docs.example.com/1"_s);
    click(u"https://docs.example.com/2"_s);
    // Two links have passed the same rule and left one line between them, yet both were opened.
    QCOMPARE(log.text(), line);
    QCOMPARE(fixture.workspace.opened.size(), 2);

    // Another browser is installed: the rule is looked at afresh, and said again once.
    fixture.workspace.addBrowser(u"c"_s, u"Gamma"_s);
    // The new browser has nothing to do with the rule. That the list of browsers has changed is
    // enough for the line to be logged once more.
    store.refresh();
    click(u"https://docs.example.com/3"_s);
    click(u"https://docs.example.com/4"_s);
    QCOMPARE(log.text(), line + line);
}

void TestRouter::linksAreRoutedInOrder()
{
    IntakeFixture fixture;
    // The middle link goes to b by the site rule and the other two to the default a, so a change
    // of browser must not upset the order. Process id 0 stands for no known source.
    fixture.service.openLinks(
        {u"https://one.org/"_s, u"https://www.example.com/"_s, u"https://two.org/"_s}, 0, {});
    // A reference and not a copy, so that the wait below sees launches that are added later.
    const QList<std::pair<QString, QUrl>>& opened = fixture.base.workspace.opened;
    QTRY_COMPARE(opened.size(), 3);
    QCOMPARE(opened.at(0).first, u"https://one.org/"_s);
    QCOMPARE(opened.at(1).second, FakeWorkspace::locationFor(u"b"_s));
    QCOMPARE(opened.at(2).first, u"https://two.org/"_s);
}

void TestRouter::nothingIsDroppedInSilence_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("handedOn"); // empty: not opened
    QTest::addColumn<QByteArray>("logged");

    // These prefixes tell the two outcomes apart: the first is for text that a browser still gets,
    // the second for text that opens nothing.
    const QByteArray other = "Corvane: not a web link, handed to a browser as it is: ";
    const QByteArray notALink = "Corvane: not a link; nothing opened: ";
    QTest::newRow("words") << u"not a url"_s << QString() << notALink + "not a url\n";
    QTest::newRow("no scheme") << u"example.com"_s << QString() << notALink + "example.com\n";
    QTest::newRow("colons") << u"::::"_s << QString() << notALink + "::::\n";
    // Browsers take line breaks out of a URL, but no scheme is made of the text around one.
    QTest::newRow("line break in the scheme")
        << u"zz\nCorvane: x"_s << QString() << notALink + "zz?Corvane: x\n";
    // These two separators are logged as escapes, while the line feed in the row above comes out
    // as a question mark. Either way the entry stays on one line.
    QTest::newRow("line separators")
        << u"a\u2028Corvane: b\u0085c"_s << QString() << notALink + "a\\u2028Corvane: b\\x85c\n";
    QTest::newRow("file on another machine")
        << u"file://otherhost/x"_s << QString()
        << "Corvane: a file link to another machine is no local file; not opened: "
           "file://otherhost/x\n"_ba;
    // The host is compared without regard to letter case, so this counts as a local file: it is
    // handed on as written and nothing is logged.
    QTest::newRow("file on localhost")
        << u"file://LocalHost/x"_s << u"file://LocalHost/x"_s << QByteArray();
    // The space is escaped before the link is launched and logged, so both show the same text.
    QTest::newRow("host browsers refuse") << u"http://exa mple.com"_s << u"http://exa%20mple.com"_s
                                          << other + "http://exa%20mple.com\n";
    QTest::newRow("other scheme") << u"ftp://example.com/"_s << u"ftp://example.com/"_s
                                  << other + "ftp://example.com/\n";
    // On a command line a browser could take this for an option, so it must not be handed on. The
    // line break at its end does not reach the log.
    QTest::newRow("in the shape of an option")
        << u"--new-window\n"_s << QString() << notALink + "--new-window\n";
    QTest::newRow("empty") << QString() << QString()
                           << "Corvane: an empty link was given; nothing to open\n"_ba;
    const QString tooLong = u"https://x.org/"_s + QString(LinkText::kMaxLength, u'a');
    QTest::newRow("too long")
        << tooLong << QString()
        << "Corvane: a link of 131085 characters is longer than the 131071 a browser can be "
           "given; not opened: "_ba +
               tooLong.first(200).toUtf8() + "…\n";
}

void TestRouter::nothingIsDroppedInSilence()
{
    QFETCH(QString, given);
    QFETCH(QString, handedOn);
    QFETCH(QByteArray, logged);

    IntakeFixture fixture;
    // Counts the calls that reached the service, whether or not their links could be opened.
    QSignalSpy received(&fixture.service, &LinkService::linksReceived);
    StderrCapture log;
    // Clicked in an app with a rule: what is not a web link follows it too.
    fixture.service.openLinks({given}, 4242, {});
    // Handed on after it, a link that opens shows that it has been dealt with.
    fixture.service.openLinks({u"https://after.org/"_s}, 4242, {});
    const QList<std::pair<QString, QUrl>>& opened = fixture.base.workspace.opened;
    // One launch is the follow-up link alone; two mean that the given text was opened as well.
    QTRY_COMPARE(opened.size(), handedOn.isEmpty() ? 1 : 2);
    if (!handedOn.isEmpty()) {
        // Links are handled in order, so the given text, when it opens, comes before the follow-up
        // link.
        QCOMPARE(opened.first().first, handedOn);
        QCOMPARE(opened.first().second, FakeWorkspace::locationFor(u"b"_s));
    }
    QCOMPARE(opened.last().first, u"https://after.org/"_s);
    // Compared after the follow-up link has opened. By then the given text has been dealt with,
    // and the follow-up, an ordinary web link, adds no line of its own.
    QCOMPARE(log.text(), logged);
    // Both calls are announced, including one whose text turned out not to be a link.
    QCOMPARE(received.size(), 2);
}

void TestRouter::sourceNeedsAPositiveProcessID_data()
{
    QTest::addColumn<qint64>("pid");
    QTest::addColumn<QString>("browser");

    QTest::newRow("the chat app") << qint64(4242) << u"b"_s;
    QTest::newRow("zero") << qint64(0) << u"a"_s;
    // The chat app's id with its sign turned: a lookup that ignored the sign would find the app
    // and send the link to b.
    QTest::newRow("negative") << qint64(-4242) << u"a"_s;
    // No application in the fixture runs under this id, as when the process has ended before the
    // link is handled.
    QTest::newRow("ended") << qint64(999999) << u"a"_s;
}

void TestRouter::sourceNeedsAPositiveProcessID()
{
    QFETCH(qint64, pid);
    QFETCH(QString, browser);
    IntakeFixture fixture;
    fixture.service.openLinks({u"https://other.org/"_s}, pid, {});
    // No site rule covers other.org, so b can come only from the app rule, and a shows that no
    // source was found.
    QTRY_COMPARE(fixture.base.workspace.opened.size(), 1);
    QCOMPARE(fixture.base.workspace.opened.first().second, FakeWorkspace::locationFor(browser));
}

// A QCoreApplication is enough: it gives the QTRY waits an event loop, and no windows are shown.
QTEST_GUILESS_MAIN(TestRouter)
#include "tst_router.moc"
