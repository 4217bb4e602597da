// SPDX-License-Identifier: GPL-3.0-or-later
#include "StderrCapture.h"
#include "StoreFixture.h"

#include "model/RuleLimits.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMutexLocker>
#include <QSaveFile>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

// Runs a Store against a fake workspace and a settings file that live only as long as one test.
// Most tests put browsers, applications or raw settings values in place first, because the Store
// reads them when fixture.open() creates it, then edit and compare the Store with what is stored.
// A second open() on the same fixture plays the next program start, so it checks what really
// reached the file; no test uses an earlier Store after that, and values needed later are copied
// out before. The _data methods supply rows for the test of the same name. The last tests ask to
// become the default browser, whose answers may come from another thread and are awaited through
// the event loop.
Q_DECLARE_METATYPE(std::optional<QString>)

class TestStore final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Test mode points QStandardPaths at separate test folders for the whole process, so a path
    // looked up by the code under test does not lead to the user's own configuration. It has to be
    // set before the first Store is made.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // Creation and persistence.
    void firstStart();
    void storedDefaultKept();
    void undecodableListSurvivesUntilEdited();
    void emptyListIsRewrittenByTheNextEdit();
    void defaultThatIsNotAString();
    void absentDefaultRemovesKey();
    void everyAssignmentPublishesBeforeSaving();
    void rulesSurviveAReopen();
    void largeListsRoundTrip();
    void profilesAreStored();
    void sameSizeWriteInOneClockTick_data();
    void sameSizeWriteInOneClockTick();
    void editFromAChangeSignal_data();
    void editFromAChangeSignal();

    // Discovery.
    void editsStayWithinTheLimits_data();
    void editsStayWithinTheLimits();
    void otherProgramsEditCountsTowardsTheLimit();
    void storedRulesBeyondTheLimitsAreLeftOut_data();
    void storedRulesBeyondTheLimitsAreLeftOut();
    void appRuleNameFromItsEntryIsFitted();
    void saveTooLargeToReadAgainIsRefused();
    void initialDefault_data();
    void initialDefault();
    void browserList();
    void defaultStatus_data();
    void defaultStatus();
    void makeDefaultBrowser();
    void makeDefaultBrowserWhenHttpFails();
    void makeDefaultBrowserOutlivedByRequest();
    void makeDefaultBrowserKeepsTheDefault_data();
    void makeDefaultBrowserKeepsTheDefault();
};

// With no settings at all, opening picks a default from the installed browsers and saves it, while
// the two rule lists stay unwritten. An empty list in memory therefore does not mean that its key
// exists.
void TestStore::firstStart()
{
    StoreFixture fixture;
    fixture.workspace.addBrowser(u"firefox"_s, u"Firefox"_s);
    const Store& store = fixture.open();
    QVERIFY(store.appRules().isEmpty());
    QVERIFY(store.siteRules().isEmpty());
    QVERIFY(!fixture.stored(u"appRules"_s).isValid());
    QVERIFY(!fixture.stored(u"siteRules"_s).isValid());
    QCOMPARE(store.defaultBrowserId(), u"firefox"_s);
    // Chosen and saved, its key alone.
    QCOMPARE(fixture.stored(u"defaultBrowserID"_s).toString(), u"firefox"_s);
    QCOMPARE(fixture.settings->allKeys(), QStringList{u"defaultBrowserID"_s});
}

// A stored default is taken as it is, even when no installed browser has that ID. Falling back to
// the installed firefox here would overwrite the user's choice as soon as a browser is missing.
void TestStore::storedDefaultKept()
{
    StoreFixture fixture;
    fixture.workspace.addBrowser(u"firefox"_s, u"Firefox"_s);
    fixture.settings->setValue(u"defaultBrowserID"_s, u"uninstalled"_s);
    const Store& store = fixture.open();
    QCOMPARE(store.defaultBrowserId(), u"uninstalled"_s);
    QCOMPARE(fixture.stored(u"defaultBrowserID"_s).toString(), u"uninstalled"_s);
}

// A list that cannot be decoded counts as empty in memory, but its bytes are left in the settings
// until an edit writes that list. Opening alone must not destroy what might still be recovered by
// hand.
void TestStore::undecodableListSurvivesUntilEdited()
{
    StoreFixture fixture;
    fixture.workspace.addBrowser(u"firefox"_s, u"Firefox"_s);
    const QUrl chat = fixture.workspace.addApplication(u"com.example.chat"_s, u"Chat"_s);
    const QByteArray garbage = "{not json"_ba;
    // A valid list beside the broken one shows that the two are decoded separately: one failure
    // must not empty the other.
    const QByteArray goodSites = SiteRule::encodeList({SiteRule(u"example.com"_s, u"firefox"_s)});
    fixture.settings->setValue(u"appRules"_s, garbage);
    fixture.settings->setValue(u"siteRules"_s, goodSites);
    Store& store = fixture.open();

    QVERIFY(store.appRules().isEmpty());
    QCOMPARE(fixture.stored(u"appRules"_s).toByteArray(), garbage);
    QCOMPARE(store.siteRules().size(), 1); // the other list loads normally

    // The edit starts from the empty list the Store holds, so the garbage is replaced by a list of
    // exactly one rule.
    store.addAppRule(chat);
    const auto rewritten = AppRule::decodeList(fixture.stored(u"appRules"_s).toByteArray());
    QVERIFY(rewritten);
    QCOMPARE(rewritten->size(), 1);
}

// Both stored values are valid empty JSON arrays, but spelled differently from the "[]" the
// encoder writes. That makes a rewrite visible in the bytes although the content stays the same.
void TestStore::emptyListIsRewrittenByTheNextEdit()
{
    StoreFixture fixture;
    fixture.workspace.addBrowser(u"firefox"_s, u"Firefox"_s);
    fixture.settings->setValue(u"siteRules"_s, "[ ]"_ba);
    fixture.settings->setValue(u"appRules"_s, "[\n]"_ba);
    Store& store = fixture.open();
    QVERIFY(store.siteRules().isEmpty());
    QCOMPARE(fixture.stored(u"siteRules"_s).toByteArray(), "[ ]"_ba); // reading never writes
    // Neither rule exists, so the lists do not change. A removal still counts as an edit and saves
    // its list, which turns "[ ]" and "[\n]" into "[]".
    store.remove(SiteRule(u"nowhere.example"_s, u"firefox"_s));
    store.remove(AppRule(u"nobody"_s, QString(), QString(), QString()));
    QCOMPARE(fixture.stored(u"siteRules"_s).toByteArray(), "[]"_ba);
    QCOMPARE(fixture.stored(u"appRules"_s).toByteArray(), "[]"_ba);
}

void TestStore::defaultThatIsNotAString()
{
    StoreFixture fixture;
    fixture.workspace.addBrowser(u"firefox"_s, u"Firefox"_s);
    // The value is a QByteArray, which QVariant::toString() would readily convert to "bytes". The
    // test passes only if the stored type is looked at before the value is used as an ID.
    fixture.settings->setValue(u"defaultBrowserID"_s, "bytes"_ba);
    const Store& store = fixture.open();
    QCOMPARE(store.defaultBrowserId(), u"firefox"_s); // read as absent, then chosen
}

// Clearing the default removes its key instead of storing an empty string, so "none" has one form
// in the file. No browser is installed here, so there is nothing else to choose.
void TestStore::absentDefaultRemovesKey()
{
    StoreFixture fixture;
    fixture.settings->setValue(u"defaultBrowserID"_s, u"firefox"_s);
    Store& store = fixture.open();
    store.setDefaultBrowserId(std::nullopt);
    QVERIFY(!fixture.stored(u"defaultBrowserID"_s).isValid());
}

// Pins the order within an edit: the list in memory changes, the signal goes out, then the
// settings are written. It also shows that edits and refresh() signal even when nothing differs.
void TestStore::everyAssignmentPublishesBeforeSaving()
{
    StoreFixture fixture;
    fixture.workspace.addBrowser(u"firefox"_s, u"Firefox"_s);
    Store& store = fixture.open();
    QVERIFY(store.addSiteRule(u"example.com"_s, u"firefox"_s));
    const QByteArray before = fixture.stored(u"siteRules"_s).toByteArray();

    // Observers hear of the change before it reaches the settings.
    QByteArray seenByObserver;
    // Ties the connection to this scope. It is declared after seenByObserver and so destroyed
    // before it, which cuts the connection before the byte array the lambda writes to is gone.
    QObject context;
    connect(&store, &Store::siteRulesChanged, &context,
            [&] { seenByObserver = fixture.stored(u"siteRules"_s).toByteArray(); });
    QVERIFY(store.addSiteRule(u"other.org"_s, u"firefox"_s));
    // The slot read the settings during the signal and still found the list with one rule. The
    // next check finds two, so the save happened after the signal but before addSiteRule()
    // returned.
    QCOMPARE(seenByObserver, before);
    QCOMPARE(SiteRule::decodeList(fixture.stored(u"siteRules"_s).toByteArray())->size(), 2);

    // Removing what is not there still publishes and rewrites.
    QSignalSpy rules(&store, &Store::appRulesChanged);
    store.remove(AppRule(u"nobody"_s, QString(), QString(), QString()));
    QCOMPARE(rules.size(), 1);
    QCOMPARE(fixture.stored(u"appRules"_s).toByteArray(), "[]"_ba);

    // Nothing in the workspace has changed since opening, yet refresh() emits each of the two
    // signals once. Listeners can rely on a signal per refresh, not on a real difference.
    QSignalSpy browsers(&store, &Store::browsersChanged);
    QSignalSpy status(&store, &Store::isDefaultBrowserChanged);
    store.refresh();
    QCOMPARE(browsers.size(), 1);
    QCOMPARE(status.size(), 1);
}

void TestStore::rulesSurviveAReopen()
{
    StoreFixture fixture;
    fixture.workspace.addBrowser(u"firefox"_s, u"Firefox"_s);
    fixture.workspace.addBrowser(u"chromium"_s, u"Chromium"_s);
    const QUrl chat = fixture.workspace.addApplication(u"com.example.chat"_s, u"Chat"_s);
    Store& first = fixture.open();
    first.setDefaultBrowserId(u"chromium"_s);
    first.addAppRule(chat);
    QVERIFY(first.addSiteRule(u"https://Docs.Example.com/a"_s, u"firefox"_s));
    // Both lists are copied by value here, so the comparison below does not depend on the first
    // Store once the fixture opens another.
    const QList<AppRule> rules = first.appRules();
    const QList<SiteRule> siteRules = first.siteRules();

    const Store& second = fixture.open();
    QCOMPARE(second.appRules(), rules);
    QCOMPARE(second.siteRules(), siteRules);
    QCOMPARE(second.defaultBrowserId(), u"chromium"_s);
}

// Follows a profile through the three places that hold one, the default browser, an app rule and a
// site rule, and checks that it is saved, read back and cleared together with the browser it
// belongs to.
void TestStore::profilesAreStored()
{
    StoreFixture fixture;
    fixture.workspace.addBrowser(u"firefox"_s, u"Firefox"_s);
    fixture.workspace.addBrowser(u"chromium"_s, u"Chromium"_s);
    const QUrl chat = fixture.workspace.addApplication(u"com.example.chat"_s, u"Chat"_s);
    Store& first = fixture.open();
    QVERIFY(first.defaultBrowserProfile().isEmpty());
    // No profile is stored as no key, the same way an absent default is.
    QVERIFY(!fixture.stored(u"defaultBrowserProfile"_s).isValid());

    first.setDefaultBrowser(u"chromium"_s, u"Profile 1"_s);
    QCOMPARE(fixture.stored(u"defaultBrowserProfile"_s).toString(), u"Profile 1"_s);
    // A new app rule takes the default browser with its profile.
    first.addAppRule(chat);
    QCOMPARE(first.appRules().first().profile(), u"Profile 1"_s);
    QVERIFY(first.addSiteRule(u"example.com"_s, u"firefox"_s, u"Work"_s));
    // This form sets browser and profile together: the rule made with "Profile 1" from the default
    // now names firefox with "Personal".
    first.setBrowser(u"firefox"_s, u"Personal"_s, first.appRules().first());
    QCOMPARE(first.appRules().first().profile(), u"Personal"_s);

    const Store& second = fixture.open();
    QCOMPARE(second.defaultBrowserProfile(), u"Profile 1"_s);
    QCOMPARE(second.appRules().first().profile(), u"Personal"_s);
    QCOMPARE(second.siteRules().first().profile(), u"Work"_s);

    // A browser chosen without a profile names none.
    Store& third = fixture.open();
    // The forms without a profile argument clear the old one. Keeping it would pair firefox with
    // "Profile 1" and chromium with "Work", profiles that were chosen for the other browser.
    third.setDefaultBrowserId(u"firefox"_s);
    third.setBrowser(u"chromium"_s, third.siteRules().first());
    QVERIFY(third.defaultBrowserProfile().isEmpty());
    QVERIFY(!fixture.stored(u"defaultBrowserProfile"_s).isValid());
    QVERIFY(third.siteRules().first().profile().isEmpty());
    // The site list holds one rule, so the word missing from its bytes means that an empty profile
    // is left out of the JSON, not written as an empty member.
    QVERIFY(!fixture.stored(u"siteRules"_s).toByteArray().contains("profile"));
}

// The two rows are the two moments at which the Store can notice a foreign write: an explicit
// reload(), and the next edit, which has to take in the file before it writes.
void TestStore::sameSizeWriteInOneClockTick_data()
{
    QTest::addColumn<bool>("editAfterwards");
    QTest::newRow("published when read again") << false;
    QTest::newRow("kept by the next edit") << true;
}

// Another program's write that leaves the file as long as it was and within one tick of the file
// system's clock (coarse timestamps, a file system with whole seconds) is still seen.
void TestStore::sameSizeWriteInOneClockTick()
{
    QFETCH(bool, editAfterwards);
    StoreFixture fixture;
    fixture.workspace.addBrowser(u"firefox"_s, u"Firefox"_s);
    fixture.workspace.addBrowser(u"vivaldi"_s, u"Vivaldi"_s);
    const QUrl chat = fixture.workspace.addApplication(u"com.example.chat"_s, u"Chat"_s);
    Store& store = fixture.open();
    QVERIFY(store.addAppRule(chat));
    QVERIFY(store.setBrowser(u"firefox"_s, store.appRules().first()));
    QVERIFY(store.addSiteRule(u"one.example"_s, u"firefox"_s));

    const QString path = fixture.dir.filePath(u"corvane.conf"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QByteArray text = file.readAll();
    const QDateTime modified = file.fileTime(QFileDevice::FileModificationTime);
    file.close();
    // The count guards the setup. With no system default and no Chrome the Store picks the first
    // browser by name, Firefox before Vivaldi, so the ID appears once as the default and once in
    // each rule.
    QCOMPARE(text.count("firefox"), 3); // the default browser chosen at the start, and both rules
    // Both IDs have seven letters, so all three replacements leave the file exactly as long as it
    // was.
    text.replace("firefox", "vivaldi");
    // QSaveFile writes a temporary file and renames it over the old one on commit, so the path
    // refers to a complete new file at once, as when another program saves.
    QSaveFile other(path);
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.write(text);
    QVERIFY(other.commit());
    // setFileTime() needs an open file. ReadWrite is used because WriteOnly alone would truncate
    // it. With the old time put back, neither size nor modification time tells this file from the
    // one the Store last saw.
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
    file.close();

    if (editAfterwards)
        QVERIFY(store.addSiteRule(u"two.example"_s, u"firefox"_s));
    else
        store.reload();
    // The first rules are the ones written before the foreign change. In the edit row the new
    // two.example rule comes after them and keeps firefox, so it does not disturb the check.
    QCOMPARE(store.appRules().first().browserId(), u"vivaldi"_s);
    QCOMPARE(store.siteRules().first().browserId(), u"vivaldi"_s);
    // A fresh read shows that the file agrees too: the edit merged into the foreign version and
    // did not write its older firefox rules back over it.
    const Store& reopened = fixture.open();
    QCOMPARE(reopened.appRules().first().browserId(), u"vivaldi"_s);
    QCOMPARE(reopened.siteRules().first().browserId(), u"vivaldi"_s);
}

// Each row names what the slot does when the signal arrives. In the last row the signal comes from
// another writer's app rule being taken in, which happens earlier in the outer edit than the
// signal for its own change.
void TestStore::editFromAChangeSignal_data()
{
    QTest::addColumn<QString>("reaction");
    QTest::addColumn<bool>("otherWriterFirst");
    QTest::newRow("adds a site rule") << u"site"_s << false;
    QTest::newRow("adds an app rule") << u"app"_s << false;
    QTest::newRow("reads the file again") << u"reload"_s << false;
    QTest::newRow("adds a site rule as another's write is taken in") << u"site"_s << true;
}

// A slot that edits the Store, or reads the file again, while an edit publishes its change: both
// edits are made, at once, and the file holds what the Store holds.
void TestStore::editFromAChangeSignal()
{
    QFETCH(QString, reaction);
    QFETCH(bool, otherWriterFirst);
    StoreFixture fixture;
    fixture.workspace.addBrowser(u"firefox"_s, u"Firefox"_s);
    const QUrl chat = fixture.workspace.addApplication(u"com.example.chat"_s, u"Chat"_s);
    const QUrl mail = fixture.workspace.addApplication(u"com.example.mail"_s, u"Mail"_s);
    Store& store = fixture.open();
    // The Store above is already open and does not know of this write. The second Store is a
    // temporary that is gone at the end of its statement, so its rule is in the file and no other
    // writer is active when the outer edit begins.
    if (otherWriterFirst) {
        FakeWorkspace workspace;
        workspace.completeOnOtherThread = false;
        workspace.addBrowser(u"firefox"_s, u"Firefox"_s);
        workspace.addApplication(u"com.example.mail"_s, u"Mail"_s);
        QSettings settings(fixture.dir.filePath(u"corvane.conf"_s), QSettings::IniFormat);
        QVERIFY(Store(workspace, settings).addAppRule(mail));
    }

    std::optional<Result<>> inner;
    QObject context;
    // The slot acts once. Its own edit emits the signal it may be connected to, so without the
    // guard it would call itself again and again.
    const auto react = [&] {
        if (inner)
            return;
        // Set before the edit and not after it, because the nested signal arrives while the edit
        // is still running and must find inner filled. It also stands as the result for reload(),
        // whose outcome is not recorded.
        inner = success();
        if (reaction == u"site"_s)
            inner = store.addSiteRule(u"inner.example"_s, u"firefox"_s);
        else if (reaction == u"app"_s)
            inner = store.addAppRule(chat);
        else
            store.reload();
    };
    // The foreign change is an app rule, so taking it in is announced by appRulesChanged. The
    // outer edit itself adds a site rule and announces siteRulesChanged.
    if (otherWriterFirst)
        connect(&store, &Store::appRulesChanged, &context, react);
    else
        connect(&store, &Store::siteRulesChanged, &context, react);

    QElapsedTimer timer;
    timer.start();
    QVERIFY(store.addSiteRule(u"outer.example"_s, u"firefox"_s));
    QVERIFY(inner.has_value());
    QVERIFY2(*inner, qPrintable(inner->error()));
    QVERIFY(timer.elapsed() < 10000); // not waiting for a lock it holds itself

    QStringList domains;
    for (const SiteRule& rule : store.siteRules())
        domains.append(rule.domain());
    // The order tells when the slot ran. On siteRulesChanged the outer rule is already in the
    // list, giving outer, inner. On appRulesChanged the foreign rule has been taken in but the
    // outer one not yet added, giving inner, outer.
    QStringList expected{u"outer.example"_s};
    if (reaction == u"site"_s)
        expected.insert(otherWriterFirst ? 0 : 1, u"inner.example"_s);
    QCOMPARE(domains, expected);
    // Each condition adds one app rule: chat from the slot, mail from the other writer. No row has
    // both, so the expected size is 0 or 1.
    QCOMPARE(store.appRules().size(), int(reaction == u"app"_s) + int(otherWriterFirst));
    const QList<AppRule> appRules = store.appRules();
    const QList<SiteRule> siteRules = store.siteRules();
    const Store& reopened = fixture.open();
    QCOMPARE(reopened.siteRules(), siteRules);
    QCOMPARE(reopened.appRules(), appRules);
}

// Fills the list to exactly the limit, where no rule may be dropped. Quote, backslash and slash in
// the browser IDs have to survive the JSON encoding as well as the settings format around it.
void TestStore::largeListsRoundTrip()
{
    StoreFixture fixture;
    QList<SiteRule> many;
    for (int i = 0; i < RuleLimits::kMaximumRules; ++i)
        many.append(SiteRule(u"site%1.example.com"_s.arg(i), u"b\"\\/%1"_s.arg(i)));
    fixture.settings->setValue(u"siteRules"_s, SiteRule::encodeList(many));
    const Store& store = fixture.open();
    QCOMPARE(store.siteRules(), many);
}

// Whatever enters the Store stays within the limits a rules file is read with, so that every
// store exports to a file that imports; an edit beyond them changes nothing.
void TestStore::editsStayWithinTheLimits_data()
{
    // The value selects the branch in the test. Values ending in "too many" also make it start
    // from a full site list.
    QTest::addColumn<QString>("edit");
    QTest::newRow("a domain longer than a DNS name") << u"long domain"_s;
    QTest::newRow("a site rule to an empty browser ID") << u"site to none"_s;
    QTest::newRow("a site rule to a blank profile") << u"site to blank profile"_s;
    QTest::newRow("a default with an escape") << u"default with escape"_s;
    QTest::newRow("an app rule to a profile of no browser") << u"app to profile only"_s;
    QTest::newRow("an app rule for an ID with a newline") << u"app with newline"_s;
    QTest::newRow("a site rule past the most a list holds") << u"one site too many"_s;
    QTest::newRow("an import past the most a list holds") << u"import too many"_s;
}

void TestStore::editsStayWithinTheLimits()
{
    QFETCH(QString, edit);
    StoreFixture fixture;
    fixture.workspace.addBrowser(u"firefox"_s, u"Firefox"_s);
    const QUrl chat = fixture.workspace.addApplication(u"com.example.chat"_s, u"Chat"_s);
    const QUrl odd = fixture.workspace.addApplication(u"com.example\nodd"_s, u"Odd"_s);
    // Stays empty for the rows that do not need a full list, so the final size check expects 0
    // stored site rules there and the maximum in the others.
    QList<SiteRule> full;
    if (edit.endsWith(u"too many"_s)) {
        for (qsizetype i = 0; i < RuleLimits::kMaximumRules; ++i)
            full.append(SiteRule(u"site%1.example.com"_s.arg(i), u"firefox"_s));
        fixture.settings->setValue(u"siteRules"_s, SiteRule::encodeList(full));
    }
    Store& store = fixture.open();
    // Gives the profile row a rule to change and shows that a valid edit succeeds in this state,
    // so the failure below is due to the edit under test.
    QVERIFY(store.addAppRule(chat));
    const RulesDocument before = store.exportRules();

    // Starts as success on purpose: a row whose name matches no branch then fails at the check
    // below instead of passing unnoticed.
    Result<> result = success();
    if (edit == u"long domain"_s) {
        result = store.addSiteRule(QString(5000000, u'a') + u".org"_s, u"firefox"_s);
    } else if (edit == u"site to none"_s) {
        result = store.addSiteRule(u"a.org"_s, QString());
    } else if (edit == u"site to blank profile"_s) {
        result = store.addSiteRule(u"a.org"_s, u"firefox"_s, u" "_s);
    } else if (edit == u"default with escape"_s) {
        result = store.setDefaultBrowserId(u"fire\x1b[2Jfox"_s);
    } else if (edit == u"app to profile only"_s) {
        result = store.setBrowser(QString(), u"Work"_s, store.appRules().first());
    } else if (edit == u"app with newline"_s) {
        result = store.addAppRule(odd);
    } else if (edit == u"one site too many"_s) {
        result = store.addSiteRule(u"one.more.example"_s, u"firefox"_s);
    } else if (edit == u"import too many"_s) {
        // The document is small and valid by itself. Only merging it into the full list would go
        // one past the limit, so the check must be on the merged result.
        RulesDocument document;
        document.siteRules = {SiteRule(u"one.more.example"_s, u"firefox"_s)};
        result = store.importRules(document, Store::Import::Merge);
    }
    QVERIFY(!result);
    // A refused edit must leave no trace: default, site rules and app rules are compared in
    // memory, and the last line counts the site rules that a new Store reads.
    const RulesDocument after = store.exportRules();
    QCOMPARE(after.defaultBrowserId, before.defaultBrowserId);
    QCOMPARE(after.siteRules, before.siteRules);
    QCOMPARE(after.appRules, before.appRules);
    QCOMPARE(fixture.open().siteRules().size(), full.size());
}

// Another program's edit, which took the last place in the list, is seen by the next edit here,
// which may not push the list past the limit.
void TestStore::otherProgramsEditCountsTowardsTheLimit()
{
    StoreFixture fixture;
    fixture.workspace.addBrowser(u"firefox"_s, u"Firefox"_s);
    QList<SiteRule> nearlyFull;
    // Stops one short of the limit, at 9999 rules for a limit of 10000, which leaves one free
    // place for the two Stores to compete for.
    for (qsizetype i = 0; i + 1 < RuleLimits::kMaximumRules; ++i)
        nearlyFull.append(SiteRule(u"site%1.example.com"_s.arg(i), u"firefox"_s));
    fixture.settings->setValue(u"siteRules"_s, SiteRule::encodeList(nearlyFull));
    Store& here = fixture.open();
    QSettings otherSettings(fixture.settings->fileName(), QSettings::IniFormat);
    Store other(fixture.workspace, otherSettings);
    QVERIFY(other.addSiteRule(u"last.example"_s, u"firefox"_s));
    // This Store still remembers one free place. Checking against its memory would let the rule in
    // and make 10001, so the edit has to read the file first and then check the limit.
    QVERIFY(!here.addSiteRule(u"one.more.example"_s, u"firefox"_s));
    // The refused edit still took in the other program's rule: the list is now full and ends with
    // last.example.
    QCOMPARE(here.siteRules().size(), RuleLimits::kMaximumRules);
    QCOMPARE(here.siteRules().last().domain(), u"last.example"_s);
    QCOMPARE(fixture.open().siteRules().size(), RuleLimits::kMaximumRules);
}

// A settings file written by an older Corvane, or by hand, may hold rules past today's limits:
// each such rule is left out with a line in the log (one per reason), the others are used in
// their order, and the next edit writes the lists without the rules left out, once the file is
// kept aside.
void TestStore::storedRulesBeyondTheLimitsAreLeftOut_data()
{
    QTest::addColumn<QByteArray>("sites");
    QTest::addColumn<QByteArray>("apps");
    QTest::addColumn<QStringList>("domains"); // the rules used
    QTest::addColumn<QStringList>("applications");
    QTest::addColumn<QStringList>("log");

    // 250 letters and the 8 characters of ".example" make 258, above the 253 a domain may have.
    // The log shows only the first 80 characters and an ellipsis, so a huge value cannot flood it.
    const QString longDomain = QString(250, u'x') + u".example"_s;
    const QString shown = QString(80, u'x') + u"…"_s;
    const SiteRule first(u"first.example"_s, u"firefox"_s);
    const SiteRule last(u"last.example"_s, u"firefox"_s);
    QTest::newRow("a domain longer than a DNS name")
        << SiteRule::encodeList({first, SiteRule(longDomain, u"firefox"_s), last}) << QByteArray()
        << QStringList{u"first.example"_s, u"last.example"_s} << QStringList()
        << QStringList{u"Corvane: the settings file's site rule 2 (%1) is left out: its domain is "
                       u"not a site of at most 253 characters"_s.arg(shown)};

    const QString chat = u"com.example.chat"_s;
    const QString mail = u"org.example.Mail"_s;
    // Only the middle rule is usable. The numbers in the log count from 1 through the stored list,
    // including rules left out, so the bad ones are reported as 1 and 3.
    QTest::newRow("a browser ID with a control character, a name with an escape")
        << QByteArray()
        << AppRule::encodeList({AppRule(u"org.example.Notes"_s, u"No\x1b[2Jtes"_s, {}, {}),
                                AppRule(chat, u"Chat"_s, {}, u"firefox"_s),
                                AppRule(mail, u"Mail"_s, {}, u"fire\x01fox"_s)})
        << QStringList() << QStringList{chat}
        << QStringList{u"Corvane: the settings file's app rule 1 (org.example.Notes) is left out: "
                       u"its name is longer than 255 characters or has a control character"_s,
                       u"Corvane: the settings file's app rule 3 (org.example.Mail) is left out: "
                       u"its browser ID or profile is blank, too long or has a control character "
                       u"(or the ID a \":\")"_s};

    QList<SiteRule> tooMany;
    QStringList kept;
    // The loop includes the limit itself and so makes 10001 rules, site0 to site10000. The last is
    // taken off the expected list, and its index 10000 is why the log calls it rule 10001.
    for (qsizetype i = 0; i <= RuleLimits::kMaximumRules; ++i) {
        tooMany.append(SiteRule(u"site%1.example"_s.arg(i), u"firefox"_s));
        kept.append(tooMany.last().domain());
    }
    kept.removeLast();
    QTest::newRow("one rule past the most a list holds")
        << SiteRule::encodeList(tooMany) << QByteArray() << kept << QStringList()
        << QStringList{u"Corvane: the settings file's site rule 10001 (site10000.example) is left "
                       u"out: only the first 10000 are kept"_s};

    // Any number of rules left out for one reason make one line.
    QByteArray many = SiteRule::encodeList({first});
    // Removes the closing bracket so that raw entries can follow. The 5000 objects without an id
    // become rules 2 to 5001, hence "2 and 4999 more". The bare string is then 5002 and the object
    // with a bad id 5003, each with a line for its own reason.
    many.chop(1);
    for (int i = 0; i < 5000; ++i)
        many += R"(,{"domain":"a.example","browserID":"firefox"})";
    many += R"(,"a.example",{"id":"x","domain":"b.example","browserID":"firefox"}])";
    QTest::newRow("thousands of rules that are no rules")
        << many << QByteArray() << QStringList{u"first.example"_s} << QStringList()
        << QStringList{u"Corvane: the settings file's site rule 2 (a.example) and 4999 more are "
                       u"left out: a member is missing or is not a string"_s,
                       u"Corvane: the settings file's site rule 5002 is left out: it is not a "
                       u"JSON object"_s,
                       u"Corvane: the settings file's site rule 5003 (b.example) is left out: its "
                       u"id is not a UUID"_s};
}

void TestStore::storedRulesBeyondTheLimitsAreLeftOut()
{
    QFETCH(QByteArray, sites);
    QFETCH(QByteArray, apps);
    QFETCH(QStringList, domains);
    QFETCH(QStringList, applications);
    QFETCH(QStringList, log);
    StoreFixture fixture;
    fixture.workspace.addBrowser(u"firefox"_s, u"Firefox"_s);
    // With a default already stored, opening has none to choose and save. Otherwise that write
    // would come before the checks that reading leaves the file alone.
    fixture.settings->setValue(u"defaultBrowserID"_s, u"firefox"_s);
    if (!sites.isEmpty())
        fixture.settings->setValue(u"siteRules"_s, sites);
    if (!apps.isEmpty())
        fixture.settings->setValue(u"appRules"_s, apps);
    // Brings the values to disk now, so that the bytes read next are the complete file the Store
    // will find and can be compared with the copy kept aside.
    fixture.settings->sync();
    QFile file(fixture.settings->fileName());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray original = file.readAll();
    file.close();
    const auto domainsOf = [](const QList<SiteRule>& rules) {
        QStringList names;
        for (const SiteRule& rule : rules)
            names.append(rule.domain());
        return names;
    };
    const auto applicationsOf = [](const QList<AppRule>& rules) {
        QStringList names;
        for (const AppRule& rule : rules)
            names.append(rule.applicationId());
        return names;
    };

    // The capture must begin before open(), because the lines about left-out rules are logged
    // while the file is first read.
    StderrCapture capture;
    Store& store = fixture.open();
    QCOMPARE(domainsOf(store.siteRules()), domains);
    QCOMPARE(applicationsOf(store.appRules()), applications);
    // Reading the file again logs nothing new; reading never writes.
    store.reload();
    // Compares the whole output of open() and reload() together, so a line repeated by the second
    // read would fail here as well as a missing one.
    QCOMPARE(QString::fromUtf8(capture.text()).split(u'\n', Qt::SkipEmptyParts), log);
    // For rows without site rules the key does not exist. An invalid QVariant gives an empty byte
    // array, which equals the empty column.
    QCOMPARE(fixture.stored(u"siteRules"_s).toByteArray(), sites);

    // What the Store uses exports to a file that imports again.
    const Result<RulesDocument> exported = RulesDocument::decode(store.exportRules().encode());
    QVERIFY2(exported, qPrintable(exported.error()));
    QCOMPARE(domainsOf(exported->siteRules), domains);
    QCOMPARE(applicationsOf(exported->appRules), applications);

    // Any write, even of a link option, writes the lists as they are used, once the file is kept
    // aside; the next edit keeps no further copy.
    QVERIFY(store.linkHandling().setOption(u"drop-tracking"_s, true));
    // A list that fails to decode falls back to an empty one, so a row that expects rules fails at
    // the comparison instead of dereferencing an absent value.
    const auto storedSites = SiteRule::decodeList(fixture.stored(u"siteRules"_s).toByteArray());
    const auto storedApps = AppRule::decodeList(fixture.stored(u"appRules"_s).toByteArray());
    QCOMPARE(domainsOf(storedSites.value_or(QList<SiteRule>())), domains);
    QCOMPARE(applicationsOf(storedApps.value_or(QList<AppRule>())), applications);
    // Reads the file directly instead of asking the Store: after the write nothing in it counts as
    // damaged any more, which is also why the next edit needs no copy.
    QVERIFY(!SettingsFile(fixture.settings->fileName()).read().damaged);
    QVERIFY(store.setDefaultBrowserId(u"firefox"_s));
    const QDir folder(fixture.dir.path());
    // Two writes have been made by now, so a single copy shows that only the first kept the file
    // aside. Its bytes must equal the original, including the rules that were left out.
    const QStringList copies = folder.entryList({u"corvane.conf.unreadable-*"_s}, QDir::Files);
    QCOMPARE(copies.size(), 1);
    QFile copy(folder.filePath(copies.first()));
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), original);
    const QList<SiteRule> used = store.siteRules();
    QCOMPARE(fixture.open().siteRules(), used);
}

// A desktop entry's name may hold line breaks (its "\n" escape) and be of any length: the rule
// keeps it on one line, within the longest name a rules file takes.
void TestStore::appRuleNameFromItsEntryIsFitted()
{
    StoreFixture fixture;
    fixture.workspace.addBrowser(u"firefox"_s, u"Firefox"_s);
    const QUrl chat = fixture.workspace.addApplication(u"com.example.chat"_s,
                                                       u"Chat\n\tPro\x1b "_s + QString(1000, u'x'));
    Store& store = fixture.open();
    QVERIFY(store.addAppRule(chat));
    const QString name = store.appRules().first().name();
    // The line feed and tab between the words have become one space, and the escape character is
    // gone without leaving a second space before the x's.
    QVERIFY2(name.startsWith(u"Chat Pro xxx"_s), qPrintable(name));
    // The cleaned name is still about a thousand characters long, so it is cut to exactly the
    // limit. The export below would not decode with a longer one.
    QCOMPARE(name.size(), RuleLimits::kMaximumNameLength);
    QVERIFY(RulesDocument::decode(store.exportRules().encode()));
}

// A file larger than the settings reader takes would read as empty: such a save is refused and
// the file keeps what it held.
void TestStore::saveTooLargeToReadAgainIsRefused()
{
    StoreFixture fixture;
    fixture.workspace.addBrowser(u"firefox"_s, u"Firefox"_s);
    QVERIFY(fixture.open().addSiteRule(u"kept.example"_s, u"firefox"_s));
    const SettingsFile file(fixture.dir.filePath(u"corvane.conf"_s));
    // The 65 Mi characters are plain ASCII, so the file would be at least 65 MiB. This calls
    // SettingsFile directly, because the size check belongs to the writing of the file and not to
    // one kind of edit.
    const Result<> saved = file.write({{u"note"_s, QVariant(QString(65 * 1024 * 1024, u'n'))}});
    QVERIFY(!saved);
    QCOMPARE(fixture.open().siteRules().size(), 1);
}

// The rows follow the order of choice: the system's default if it is a listed browser, then
// Chrome, then the first by name. Names are compared without case: "chromium" comes before
// "Firefox", although its small c would sort after the capital F.
void TestStore::initialDefault_data()
{
    QTest::addColumn<QStringList>("installed"); // "id:Name"
    QTest::addColumn<QString>("systemDefault");
    QTest::addColumn<std::optional<QString>>("expected");

    QTest::newRow("system default browser")
        << QStringList{u"google-chrome:Google Chrome"_s, u"firefox:Firefox"_s} << u"firefox"_s
        << std::optional(u"firefox"_s);
    QTest::newRow("system default is Corvane: Chrome")
        << QStringList{u"firefox:Firefox"_s, u"google-chrome:Google Chrome"_s}
        << u"org.corvane.Corvane"_s << std::optional(u"google-chrome"_s);
    QTest::newRow("no system default: Chrome")
        << QStringList{u"firefox:Firefox"_s, u"google-chrome:Google Chrome"_s} << QString()
        << std::optional(u"google-chrome"_s);
    QTest::newRow("system default not a listed browser: first by name")
        << QStringList{u"firefox:Firefox"_s, u"chromium:chromium"_s} << u"org.gnome.gedit"_s
        << std::optional(u"chromium"_s);
    QTest::newRow("neither: first by name") << QStringList{u"vivaldi:Vivaldi"_s, u"brave:Brave"_s}
                                            << QString() << std::optional(u"brave"_s);
    QTest::newRow("no browser at all") << QStringList{} << QString() << std::optional<QString>();
}

void TestStore::initialDefault()
{
    QFETCH(QStringList, installed);
    QFETCH(QString, systemDefault);
    QFETCH(std::optional<QString>, expected);

    StoreFixture fixture;
    for (const QString& entry : installed)
        fixture.workspace.addBrowser(entry.section(u':', 0, 0), entry.section(u':', 1));
    if (!systemDefault.isEmpty()) {
        // A system default that is not among the installed browsers is added as a plain
        // application, so that it resolves to an entry without becoming a browser. The check keeps
        // an entry that is already there from being replaced.
        if (!fixture.workspace.infos.contains(FakeWorkspace::locationFor(systemDefault)))
            fixture.workspace.addApplication(systemDefault, systemDefault);
        fixture.workspace.defaultHandler = FakeWorkspace::locationFor(systemDefault);
    }
    const Store& store = fixture.open();
    // No browser means no default and no stored key, so the row without browsers expects nullopt
    // and an absent value.
    QCOMPARE(store.defaultBrowserId(), expected);
    // Kept as it is chosen: the next start gives the same, whatever the system's default is then.
    QCOMPARE(fixture.stored(u"defaultBrowserID"_s).isValid(), expected.has_value());
    // Changes the system's default to Corvane before the second start. Choosing afresh would now
    // give google-chrome in the first row; only the stored firefox keeps the answer the same.
    fixture.workspace.defaultHandler = fixture.workspace.ownURL;
    QCOMPARE(fixture.open().defaultBrowserId(), expected);
}

void TestStore::browserList()
{
    StoreFixture fixture;
    FakeWorkspace& ws = fixture.workspace;
    ws.addBrowser(u"chromium"_s, u"Chromium"_s);
    ws.handlers.append(ws.ownURL); // Corvane handles web links too
    ws.addBrowser(u"brave"_s, u"Brave"_s);
    // Has no entry in infos, so nothing can be read about it and it must not appear in the list.
    ws.handlers.append(QUrl::fromLocalFile(u"/unreadable.desktop"_s));
    const QUrl userArc = QUrl::fromLocalFile(u"/home/u/.local/share/applications/arc.desktop"_s);
    ws.infos.insert(userArc, ApplicationInfo{u"arc"_s, u"arc"_s});
    ws.handlers.append(userArc);
    // The first entry with an ID wins, so the user's copy hides the system's. A handler with an
    // empty ID, added next, cannot be named by a rule and is left out.
    ws.addBrowser(u"arc"_s, u"arc (system copy)"_s); // same ID, listed later
    ws.infos.insert(QUrl::fromLocalFile(u"/noid.desktop"_s), ApplicationInfo{QString(), u"X"_s});
    ws.handlers.append(QUrl::fromLocalFile(u"/noid.desktop"_s));
    ws.addBrowser(u"b2"_s, u"brave"_s); // equal ignoring case: keeps the system's order

    const Store& store = fixture.open();
    QStringList ids;
    for (const Browser& b : store.browsers())
        ids.append(b.id());
    // Eight handlers leave four browsers. Corvane itself, the unreadable entry, the second arc and
    // the entry without an ID drop out; the rest sort by name without case as arc, Brave, brave,
    // Chromium.
    QCOMPARE(ids, (QStringList{u"arc"_s, u"brave"_s, u"b2"_s, u"chromium"_s}));
    QCOMPARE(store.browsers().first().desktopEntry(), userArc);
    QCOMPARE(store.browsers().first().name(), u"arc"_s);
}

void TestStore::defaultStatus_data()
{
    QTest::addColumn<QString>("handler");
    QTest::addColumn<bool>("ownIDKnown");
    QTest::addColumn<bool>("expected");
    QTest::newRow("Corvane is the default") << u"org.corvane.Corvane"_s << true << true;
    QTest::newRow("another browser is") << u"firefox"_s << true << false;
    QTest::newRow("none is") << QString() << true << false;
    QTest::newRow("own identity unknown") << u"org.corvane.Corvane"_s << false << false;
}

void TestStore::defaultStatus()
{
    QFETCH(QString, handler);
    QFETCH(bool, ownIDKnown);
    QFETCH(bool, expected);
    StoreFixture fixture;
    fixture.workspace.addBrowser(u"firefox"_s, u"Firefox"_s);
    fixture.workspace.handlers.append(fixture.workspace.ownURL);
    if (!handler.isEmpty())
        fixture.workspace.defaultHandler = FakeWorkspace::locationFor(handler);
    // Without an own ID the Store cannot recognise itself: it reports that it is not the default
    // although its entry is the handler, and it lists that entry as a browser, which is why two
    // are expected below.
    if (!ownIDKnown)
        fixture.workspace.ownId.reset();
    const Store& store = fixture.open();
    QCOMPARE(store.isDefaultBrowser(), expected);
    // Without an identity of its own nothing is left out.
    QCOMPARE(store.browsers().size(), ownIDKnown ? 1 : 2);
}

// The request returns before the system has answered. Once both schemes are dealt with, the Store
// refreshes once, and only then does isDefaultBrowser() change.
void TestStore::makeDefaultBrowser()
{
    StoreFixture fixture;
    fixture.workspace.completeOnOtherThread = true;
    Store& store = fixture.open();
    QVERIFY(!store.isDefaultBrowser());
    QSignalSpy refreshed(&store, &Store::isDefaultBrowserChanged);
    store.makeDefaultBrowser();
    QVERIFY(!store.isDefaultBrowser()); // returns at once
    // QTRY_COMPARE runs the event loop while it waits. A plain comparison would not let the result
    // from the other thread reach the Store.
    QTRY_COMPARE(refreshed.size(), 1);
    QVERIFY(store.isDefaultBrowser());
    QCOMPARE(fixture.workspace.defaultRequests, (QStringList{u"http"_s, u"https"_s}));
    // Gives a second refresh time to arrive, as would happen if each of the two schemes caused one
    // of its own.
    QTest::qWait(50);
    QCOMPARE(refreshed.size(), 1); // exactly one refresh
}

// A failure for http must neither stop the request for https nor swallow the refresh at the end.
// Otherwise the Store would go on showing the state from before the request.
void TestStore::makeDefaultBrowserWhenHttpFails()
{
    StoreFixture fixture;
    fixture.workspace.completeOnOtherThread = true;
    fixture.workspace.failingSchemes = {u"http"_s};
    Store& store = fixture.open();
    QSignalSpy refreshed(&store, &Store::browsersChanged);
    store.makeDefaultBrowser();
    QTRY_COMPARE(refreshed.size(), 1);
    QCOMPARE(fixture.workspace.defaultRequests, (QStringList{u"http"_s, u"https"_s}));
}

void TestStore::makeDefaultBrowserOutlivedByRequest()
{
    StoreFixture fixture;
    fixture.workspace.completeOnOtherThread = true;
    fixture.open().makeDefaultBrowser();
    // Destroys the Store while its request may still be running. The completion therefore must not
    // rely on the Store being alive, and both schemes must still be asked for.
    fixture.store.reset(); // the request completes after the Store is gone
    const auto requests = [&] {
        // The fake records requests from its other thread, so the list is read under its mutex
        // while that thread may still append.
        QMutexLocker lock(&fixture.workspace.mutex);
        return fixture.workspace.defaultRequests.size();
    };
    QTRY_COMPARE(requests(), 2);
    QTest::qWait(50); // lets the queued refresh find no Store
}

void TestStore::makeDefaultBrowserKeepsTheDefault_data()
{
    QTest::addColumn<QString>("stored"); // empty: none
    QTest::addColumn<QString>("expected");
    // Once Corvane is the system's default, the initial choice would fall to Chrome.
    QTest::newRow("initial choice, the system's default") << QString() << u"firefox"_s;
    QTest::newRow("stored choice stays") << u"org.gnome.Epiphany"_s << u"org.gnome.Epiphany"_s;
}

// Becoming the system's default must not change where links go. The browser in use before, chosen
// at the start or stored earlier, has to remain both in memory and in the settings.
void TestStore::makeDefaultBrowserKeepsTheDefault()
{
    QFETCH(QString, stored);
    QFETCH(QString, expected);
    StoreFixture fixture;
    FakeWorkspace& ws = fixture.workspace;
    ws.addBrowser(u"google-chrome"_s, u"Google Chrome"_s);
    ws.addBrowser(u"org.gnome.Epiphany"_s, u"Web"_s);
    // Firefox is the system's default when the Store opens, so it is the initial choice although
    // Chrome is installed too.
    ws.defaultHandler = ws.addBrowser(u"firefox"_s, u"Firefox"_s);
    ws.handlers.append(ws.ownURL);
    if (!stored.isEmpty())
        fixture.settings->setValue(u"defaultBrowserID"_s, stored);
    Store& store = fixture.open();
    QSignalSpy finished(&store, &Store::makeDefaultBrowserFinished);
    store.makeDefaultBrowser();
    QTRY_COMPARE(finished.size(), 1);
    QVERIFY(store.isDefaultBrowser());
    QCOMPARE(store.defaultBrowserId(), std::optional(expected));
    QCOMPARE(fixture.stored(u"defaultBrowserID"_s).toString(), expected);
    // The next start, with Corvane the system's default.
    QCOMPARE(fixture.open().defaultBrowserId(), std::optional(expected));
}

// Runs the tests with a QCoreApplication: the event loop that queued signals and the QTRY macros
// need, without a display.
QTEST_GUILESS_MAIN(TestStore)
#include "tst_store.moc"
