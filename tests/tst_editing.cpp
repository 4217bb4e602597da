// SPDX-License-Identifier: GPL-3.0-or-later
#include "StoreFixture.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

using EntryKind = RunningApplication::EntryKind;

// Drives a Store through the edits a user makes to application and site rules, and checks which
// running applications it offers for a new rule. Each case makes its own StoreFixture, prepares
// its workspace or settings first, and then calls open(), so the Store starts from that state.
// Results are read back through appRules() and siteRules(), in places also from the stored
// settings, to show that an edit was saved as well as made. Where a call must change nothing, a
// QSignalSpy made just before it counts the change signals.
class TestEditing final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Test mode moves the standard paths away from the user's own files, so it is set before the
    // first case runs.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void addRuleForApp_data();
    void addRuleForApp();
    void addRuleTwiceWritesNothing();
    void setBrowserForAppRule();
    void removeAppRuleRemovesDuplicates();
    void addSiteRule();
    void rejectedSiteChangesNothing();
    void setBrowserAndRemoveSiteRule();

    void runningCandidates();
};

void TestEditing::addRuleForApp_data()
{
    QTest::addColumn<QString>("defaultID"); // empty: none stored and no browser installed
    QTest::addColumn<bool>("withBrowser");
    QTest::addColumn<QString>("expected");
    QTest::newRow("default browser") << u"chromium"_s << true << u"chromium"_s;
    // "gone" is not among the installed browsers, yet the new rule takes it over as stored and
    // does not fall back to firefox or chromium.
    QTest::newRow("default no longer installed") << u"gone"_s << true << u"gone"_s;
    QTest::newRow("no default, no browser") << QString() << false << QString();
}

void TestEditing::addRuleForApp()
{
    QFETCH(QString, defaultID);
    QFETCH(bool, withBrowser);
    QFETCH(QString, expected);
    StoreFixture fixture;
    if (withBrowser) {
        // firefox is added before chromium, so an expected "chromium" can come from the stored
        // default but not from picking the first browser.
        fixture.workspace.addBrowser(u"firefox"_s, u"Firefox"_s);
        fixture.workspace.addBrowser(u"chromium"_s, u"Chromium"_s);
    }
    // With an empty ID the key is left out of the settings altogether, rather than stored as an
    // empty string.
    if (!defaultID.isEmpty())
        fixture.settings->setValue(u"defaultBrowserID"_s, defaultID);
    const QUrl chat = fixture.workspace.addApplication(u"com.example.chat"_s, u"Chat"_s);
    const QUrl mail = fixture.workspace.addApplication(u"org.example.Mail"_s, u"Mail"_s);
    Store& store = fixture.open();

    store.addAppRule(chat);
    store.addAppRule(mail);
    store.addAppRule(fixture.workspace.ownURL);                        // never Corvane itself
    store.addAppRule(QUrl::fromLocalFile(u"/not/an/entry.desktop"_s)); // unreadable
    // Four calls, two rules: comparing the whole list shows both the order of adding and that the
    // last two calls left nothing behind.
    QCOMPARE(
        store.appRules(),
        (QList<AppRule>{AppRule(u"com.example.chat"_s, u"Chat"_s, chat.toLocalFile(), expected),
                        AppRule(u"org.example.Mail"_s, u"Mail"_s, mail.toLocalFile(), expected)}));
}

void TestEditing::addRuleTwiceWritesNothing()
{
    StoreFixture fixture;
    fixture.workspace.addBrowser(u"firefox"_s, u"Firefox"_s);
    const QUrl chat = fixture.workspace.addApplication(u"com.example.chat"_s, u"Chat"_s);
    Store& store = fixture.open();
    store.addAppRule(chat);
    // The name changes after the rule was made, so a second add that rewrote the rule would show
    // up as "Chat Renamed".
    fixture.workspace.infos[chat].name = u"Chat Renamed"_s;
    // Made after the first add, so that it counts what the second one does and nothing earlier.
    QSignalSpy changed(&store, &Store::appRulesChanged);
    store.addAppRule(chat);
    QCOMPARE(changed.size(), 0);
    QCOMPARE(store.appRules().size(), 1);
    QCOMPARE(store.appRules().first().name(), u"Chat"_s);
}

void TestEditing::setBrowserForAppRule()
{
    StoreFixture fixture;
    fixture.workspace.addBrowser(u"firefox"_s, u"Firefox"_s);
    Store& store = fixture.open();
    store.addAppRule(fixture.workspace.addApplication(u"a.one"_s, u"One"_s));
    store.addAppRule(fixture.workspace.addApplication(u"a.two"_s, u"Two"_s));
    // A copy, as a list on screen would hold it: it keeps the browser the rule has now while the
    // Store's own rule moves on.
    const AppRule shown = store.appRules().at(1);

    store.setBrowser(u"chromium"_s, shown);
    QCOMPARE(store.appRules().at(1).browserId(), u"chromium"_s);
    QCOMPARE(store.appRules().at(1).applicationId(), u"a.two"_s); // same place
    // Reads the settings and not the Store, so an edit kept in memory alone would fail here.
    QCOMPARE(AppRule::decodeList(fixture.stored(u"appRules"_s).toByteArray())->at(1).browserId(),
             u"chromium"_s);

    // A stale copy (its browser has changed since) is not found.
    QSignalSpy changed(&store, &Store::appRulesChanged);
    // An application rule is matched by more than its application ID: "a.two" is still in the
    // list, but with chromium, so this copy finds nothing and brave is not set.
    store.setBrowser(u"brave"_s, shown);
    QCOMPARE(changed.size(), 0);
    QCOMPARE(store.appRules().at(1).browserId(), u"chromium"_s);
}

void TestEditing::removeAppRuleRemovesDuplicates()
{
    StoreFixture fixture;
    const QList<AppRule> stored{AppRule(u"dup"_s, u"A"_s, u"/a"_s, u"x"_s),
                                AppRule(u"keep"_s, u"K"_s, u"/k"_s, u"x"_s),
                                AppRule(u"dup"_s, u"B"_s, u"/b"_s, u"y"_s)};
    fixture.settings->setValue(u"appRules"_s, AppRule::encodeList(stored));
    Store& store = fixture.open();
    QCOMPARE(store.appRules(), stored); // loaded unchanged, duplicates included
    // Removal goes by application ID. The first "dup" differs from the one passed in name, path
    // and browser, yet both go and "keep" is all that remains.
    store.remove(stored.at(2));
    QCOMPARE(store.appRules(), QList<AppRule>{stored.at(1)});
}

void TestEditing::addSiteRule()
{
    StoreFixture fixture;
    Store& store = fixture.open();
    QVERIFY(store.addSiteRule(u"zeta.example"_s, u"firefox"_s));
    QVERIFY(store.addSiteRule(u"https://www.Alpha.example/path"_s, u"firefox"_s));
    QCOMPARE(store.siteRules().size(), 2);
    QCOMPARE(store.siteRules().at(1).domain(), u"alpha.example"_s); // appended, not sorted

    // The same site typed another way re-points the existing rule.
    const QUuid id = store.siteRules().at(0).id();
    // Without "*.", the port and the upper case this is "zeta.example" again, so rule 0 gets
    // chromium and the list stays at two.
    QVERIFY(store.addSiteRule(u"*.ZETA.example:443"_s, u"chromium"_s));
    QCOMPARE(store.siteRules().size(), 2);
    QCOMPARE(store.siteRules().at(0).id(), id);
    QCOMPARE(store.siteRules().at(0).browserId(), u"chromium"_s);
    // Decoding gives an optional, so the expected list is wrapped as well; stored data that can't
    // be decoded compares unequal instead of crashing the test.
    QCOMPARE(SiteRule::decodeList(fixture.stored(u"siteRules"_s).toByteArray()),
             std::optional(store.siteRules()));
}

void TestEditing::rejectedSiteChangesNothing()
{
    StoreFixture fixture;
    Store& store = fixture.open();
    QSignalSpy changed(&store, &Store::siteRulesChanged);
    // Refused input is reported by the return value: neither a blank text nor a bare host name
    // without a dot becomes a rule.
    QVERIFY(!store.addSiteRule(u"   "_s, u"firefox"_s));
    QVERIFY(!store.addSiteRule(u"localhost"_s, u"firefox"_s));
    QCOMPARE(changed.size(), 0);
    QVERIFY(store.siteRules().isEmpty());
    // The key was not even written, which an empty list in siteRules() alone would not tell.
    QVERIFY(!fixture.stored(u"siteRules"_s).isValid());
}

void TestEditing::setBrowserAndRemoveSiteRule()
{
    StoreFixture fixture;
    Store& store = fixture.open();
    QVERIFY(store.addSiteRule(u"a.example"_s, u"firefox"_s));
    QVERIFY(store.addSiteRule(u"b.example"_s, u"firefox"_s));
    const SiteRule first = store.siteRules().at(0);

    store.setBrowser(u"chromium"_s, first); // found by id, whatever its browser
    // `first` still says firefox although the rule now says chromium. An application rule would
    // not be found with such an outdated copy; a site rule is.
    store.setBrowser(u"brave"_s, first);
    QCOMPARE(store.siteRules().at(0).browserId(), u"brave"_s);

    QSignalSpy changed(&store, &Store::siteRulesChanged);
    // Domain and browser equal those of the stored rule, but a newly made SiteRule has an id of
    // its own.
    store.setBrowser(u"x"_s, SiteRule(u"a.example"_s, u"brave"_s)); // another id: not found
    QCOMPARE(changed.size(), 0);

    store.remove(first);
    QCOMPARE(store.siteRules().size(), 1);
    QCOMPARE(store.siteRules().at(0).domain(), u"b.example"_s);
    store.remove(first); // no longer there: still published
    // The spy stood at 0 after the unknown id; each of the two removals adds one, the second
    // although the list did not change.
    QCOMPARE(changed.size(), 2);
}

void TestEditing::runningCandidates()
{
    StoreFixture fixture;
    FakeWorkspace& ws = fixture.workspace;
    ws.addBrowser(u"firefox"_s, u"Firefox"_s);
    // Fills in a location made from the ID and takes the entry as visible unless told otherwise,
    // so that each row below shows what sets it apart.
    const auto app = [](qint64 pid, const QString& id, const std::optional<QString>& name,
                        EntryKind policy = EntryKind::Visible) {
        return RunningApplication{pid, id, FakeWorkspace::locationFor(id), name, policy};
    };
    ws.running = {
        app(10, u"us.zoom.Zoom"_s, u"Zoom"_s),
        app(11, u"org.example.calendar"_s, u"calendar"_s),
        app(12, u"firefox"_s, u"Firefox"_s),             // a browser
        app(13, u"org.corvane.Corvane"_s, u"Corvane"_s), // Corvane itself
        app(14, u"org.example.tray"_s, u"Tray"_s, EntryKind::NoDisplay),
        app(15, u"daemon"_s, std::nullopt, EntryKind::NoEntry),
        app(16, u"us.zoom.Zoom"_s, u"Zoom (second)"_s), // second instance
        app(17, u"com.example.chat"_s, u"Chat"_s),      // has a rule
        app(18, u"org.example.nameless"_s, std::nullopt),
        RunningApplication{19, std::nullopt, FakeWorkspace::locationFor(u"x"_s), u"NoID"_s,
                           EntryKind::Visible},
        RunningApplication{20, u"no.entry"_s, std::nullopt, u"NoEntry"_s, EntryKind::Visible},
        app(21, u"org.example.Ärger"_s, u"Ärger"_s),
        app(22, u"org.example.Apple"_s, u"Apple"_s),
    };
    Store& store = fixture.open();
    // This rule is what keeps pid 17 out of the first list; it is taken away again further down.
    store.addAppRule(ws.addApplication(u"com.example.chat"_s, u"Chat"_s));

    // Processes are compared by pid because an application ID can occur twice, as with pids 10 and
    // 16. Of the thirteen above, five are left; by name they run: none, Apple, Zoom, calendar,
    // Ärger.
    QList<qint64> pids;
    for (const RunningApplication& candidate : store.runningCandidates())
        pids.append(candidate.pid);
    // Nameless first, then by code point: upper case before lower case, Ä after ASCII.
    QCOMPARE(pids, (QList<qint64>{18, 22, 10, 11, 21}));

    // With its rule gone the chat application must be offered again, so the candidates follow the
    // rules as they are at the time of the call.
    store.remove(store.appRules().first());
    const QList<RunningApplication> again = store.runningCandidates();
    QVERIFY(std::any_of(again.cbegin(), again.cend(),
                        [](const RunningApplication& a) { return a.pid == 17; }));
}

// Runs the cases under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestEditing)
#include "tst_editing.moc"
