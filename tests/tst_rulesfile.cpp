#include "model/RulesDocument.h"
#include "StoreFixture.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

QByteArray document(const QByteArray& defaultBrowser, const QByteArray& sites,
                    const QByteArray& apps)
{
    return R"({"format": "corvane-rules", "version": 1, "defaultBrowser": )" + defaultBrowser +
           R"(, "siteRules": )" + sites + R"(, "appRules": )" + apps + "}";
}

// "domain=browser" for each site rule, "app=browser" for each app rule.
QStringList sites(const QList<SiteRule>& rules)
{
    QStringList result;
    for (const SiteRule& rule : rules)
        result.append(rule.domain() + u'=' + rule.browserId());
    return result;
}

QStringList apps(const QList<AppRule>& rules)
{
    QStringList result;
    for (const AppRule& rule : rules)
        result.append(rule.applicationId() + u'=' + rule.browserId());
    return result;
}

} // namespace

// The rules file that travels between machines, and taking it into a Store.
class TestRulesFile final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void roundTrip();
    void refused_data();
    void refused();
    void import_data();
    void import();
    void importedAppRuleFindsItsEntryHere();
    void importForCorvaneChangesNothing();
};

void TestRulesFile::roundTrip()
{
    RulesDocument written;
    written.defaultBrowserId = u"firefox"_s;
    written.defaultBrowserProfile = u"Profile 1"_s;
    written.siteRules = {SiteRule(u"docs.example.com"_s, u"chromium"_s, u"Default"_s),
                         SiteRule(u"example.org"_s, u"gone-browser"_s)};
    written.appRules = {AppRule(u"org.example.Chat"_s, u"Chat \"Pro\""_s,
                                u"/home/me/.local/share/applications/chat.desktop"_s,
                                u"firefox"_s)};
    const QByteArray text = written.encode();
    // Nothing of this machine's paths travels.
    QVERIFY(!text.contains("/home/me"));
    const Result<RulesDocument> read = RulesDocument::decode(text);
    QVERIFY2(read, qPrintable(read.error()));
    QCOMPARE(read->defaultBrowserId, written.defaultBrowserId);
    QCOMPARE(read->defaultBrowserProfile, u"Profile 1"_s);
    QVERIFY(text.contains(R"("browser": "chromium:Default")"));
    QCOMPARE(read->siteRules.first().profile(), u"Default"_s);
    QCOMPARE(sites(read->siteRules), sites(written.siteRules));
    QCOMPARE(apps(read->appRules), apps(written.appRules));
    QCOMPARE(read->appRules.first().name(), u"Chat \"Pro\""_s);

    RulesDocument empty;
    const Result<RulesDocument> none = RulesDocument::decode(empty.encode());
    QVERIFY(none);
    QCOMPARE(none->defaultBrowserId, std::nullopt);
    QVERIFY(none->siteRules.isEmpty() && none->appRules.isEmpty());
}

void TestRulesFile::refused_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("error");
    const QByteArray site = R"([{"domain": "example.com", "browser": "firefox"}])";
    const QByteArray app =
        R"([{"application": "org.example.Chat", "name": "Chat", "browser": "a"}])";
    QTest::newRow("not JSON") << QByteArray("{\"format\": ") << u"invalid JSON"_s;
    QTest::newRow("an array") << QByteArray("[]") << u"not a JSON object"_s;
    QTest::newRow("another format")
        << QByteArray(R"({"format": "other", "version": 1, "siteRules": [], "appRules": []})")
        << u"no \"format\""_s;
    QTest::newRow("no version")
        << QByteArray(R"({"format": "corvane-rules", "siteRules": [], "appRules": []})")
        << u"no whole \"version\""_s;
    QTest::newRow("fractional version")
        << QByteArray(R"({"format": "corvane-rules", "version": 1.5, "siteRules": [],
                         "appRules": []})")
        << u"no whole \"version\""_s;
    QTest::newRow("newer version")
        << QByteArray(R"({"format": "corvane-rules", "version": 2, "siteRules": [],
                         "appRules": []})")
        << u"the rules file has version 2; this Corvane reads version 1"_s;
    QTest::newRow("default not a string") << document("7", site, app) << u"\"defaultBrowser\""_s;
    QTest::newRow("default empty") << document("\"\"", site, app) << u"\"defaultBrowser\""_s;
    QTest::newRow("no site rules") << document("null", "null", app) << u"\"siteRules\""_s;
    QTest::newRow("not a site") << document("null", R"([{"domain": "*.", "browser": "firefox"}])",
                                            app)
                                << u"site rule 1 needs"_s;
    QTest::newRow("site without browser")
        << document("null", R"([{"domain": "a.org", "browser": "a"}, {"domain": "b.org"}])", app)
        << u"site rule 2 needs"_s;
    QTest::newRow("site rule not an object")
        << document("null", R"(["example.com"])", app) << u"site rule 1 needs"_s;
    QTest::newRow("app rule without application")
        << document("null", site, R"([{"name": "Chat", "browser": "a"}])") << u"app rule 1 needs"_s;
    QTest::newRow("app name not a string")
        << document("null", site, R"([{"application": "x", "name": 3, "browser": "a"}])")
        << u"app rule 1 needs"_s;
    QTest::newRow("no app rules") << document("null", site, "{}") << u"\"appRules\""_s;
    const QByteArray longId(RulesDocument::kMaximumTextLength + 1, 'a');
    QTest::newRow("ID too long") << document("\"" + longId + "\"", site, app)
                                 << u"\"defaultBrowser\""_s;
    QByteArray many = "[";
    for (qsizetype i = 0; i <= RulesDocument::kMaximumRules; ++i)
        many += R"({"domain": "a.org", "browser": "a"},)";
    many.back() = ']';
    QTest::newRow("too many rules") << document("null", many, app) << u"\"siteRules\""_s;
    QTest::newRow("too large") << QByteArray(RulesDocument::kMaximumSize + 1, ' ')
                               << u"larger than 1 MiB"_s;
}

void TestRulesFile::refused()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, error);
    const Result<RulesDocument> read = RulesDocument::decode(text);
    QVERIFY(!read);
    QVERIFY2(read.error().contains(error), qPrintable(read.error()));
}

void TestRulesFile::import_data()
{
    QTest::addColumn<bool>("replace");
    QTest::addColumn<QByteArray>("defaultBrowser");
    QTest::addColumn<std::optional<QString>>("expectedDefault");
    QTest::addColumn<QStringList>("expectedSites");
    QTest::addColumn<QStringList>("expectedApps");
    // Before each: default "a", sites example.com=a and keep.org=a, app org.example.Chat=a.
    // The document: sites Example.COM=b and new.org=gone, app org.example.Chat=b and
    // org.example.Mail=b.
    QTest::newRow("merge") << false << QByteArray("\"b\"") << std::optional(u"b"_s)
                           << QStringList{u"example.com=b"_s, u"keep.org=a"_s, u"new.org=gone"_s}
                           << QStringList{u"org.example.Chat=b"_s, u"org.example.Mail=b"_s};
    QTest::newRow("merge without a default")
        << false << QByteArray("null") << std::optional(u"a"_s)
        << QStringList{u"example.com=b"_s, u"keep.org=a"_s, u"new.org=gone"_s}
        << QStringList{u"org.example.Chat=b"_s, u"org.example.Mail=b"_s};
    QTest::newRow("replace") << true << QByteArray("\"gone\"") << std::optional(u"gone"_s)
                             << QStringList{u"example.com=b"_s, u"new.org=gone"_s}
                             << QStringList{u"org.example.Chat=b"_s, u"org.example.Mail=b"_s};
    QTest::newRow("replace without a default")
        << true << QByteArray("null") << std::optional<QString>()
        << QStringList{u"example.com=b"_s, u"new.org=gone"_s}
        << QStringList{u"org.example.Chat=b"_s, u"org.example.Mail=b"_s};
}

void TestRulesFile::import()
{
    QFETCH(bool, replace);
    QFETCH(QByteArray, defaultBrowser);
    QFETCH(std::optional<QString>, expectedDefault);
    QFETCH(QStringList, expectedSites);
    QFETCH(QStringList, expectedApps);

    StoreFixture fixture;
    fixture.workspace.addBrowser(u"a"_s, u"Alpha"_s);
    fixture.workspace.addBrowser(u"b"_s, u"Beta"_s);
    fixture.workspace.installed = {
        fixture.workspace.addApplication(u"org.example.Chat"_s, u"Chat"_s)};
    Store& store = fixture.open();
    QVERIFY(store.setDefaultBrowserId(u"a"_s));
    QVERIFY(store.addSiteRule(u"example.com"_s, u"a"_s));
    QVERIFY(store.addSiteRule(u"keep.org"_s, u"a"_s));
    QVERIFY(store.addAppRule(FakeWorkspace::locationFor(u"org.example.Chat"_s)));
    const QUuid exampleId = store.siteRules().first().id();

    const Result<RulesDocument> read = RulesDocument::decode(
        document(defaultBrowser,
                 R"([{"domain": "Example.COM", "browser": "b"},
                     {"domain": "new.org", "browser": "gone"}])",
                 R"([{"application": "org.example.Chat", "name": "Chat There", "browser": "b"},
                     {"application": "org.example.Mail", "name": "Mail", "browser": "b"}])"));
    QVERIFY2(read, qPrintable(read.error()));
    QVERIFY(
        store.importRules(read.value(), replace ? Store::Import::Replace : Store::Import::Merge));

    QCOMPARE(store.defaultBrowserId(), expectedDefault);
    QCOMPARE(sites(store.siteRules()), expectedSites);
    QCOMPARE(apps(store.appRules()), expectedApps);
    // A re-pointed rule stays the same rule; an app rule keeps the name it has here.
    if (!replace)
        QCOMPARE(store.siteRules().first().id(), exampleId);
    QCOMPARE(store.appRules().first().name(), replace ? u"Chat There"_s : u"Chat"_s);

    // All of it was saved: another Store reads the same.
    Store& again = fixture.open();
    QCOMPARE(sites(again.siteRules()), expectedSites);
    QCOMPARE(apps(again.appRules()), expectedApps);
    QCOMPARE(fixture.stored(u"defaultBrowserID"_s).toString(), expectedDefault.value_or(QString()));
}

void TestRulesFile::importedAppRuleFindsItsEntryHere()
{
    StoreFixture fixture;
    fixture.workspace.installed = {
        fixture.workspace.addApplication(u"org.example.Chat"_s, u"Chat"_s)};
    Store& store = fixture.open();
    RulesDocument document;
    document.appRules = {AppRule(u"org.example.Chat"_s, u"Chat"_s, QString(), u"b"_s),
                         AppRule(u"org.example.Elsewhere"_s, u"Elsewhere"_s, QString(), u"b"_s)};
    QVERIFY(store.importRules(document, Store::Import::Merge));
    QCOMPARE(store.appRules().at(0).desktopEntry(),
             FakeWorkspace::locationFor(u"org.example.Chat"_s).toLocalFile());
    QCOMPARE(store.appRules().at(1).desktopEntry(), QString());
}

void TestRulesFile::importForCorvaneChangesNothing()
{
    StoreFixture fixture;
    Store& store = fixture.open();
    RulesDocument document;
    document.siteRules = {SiteRule(u"example.com"_s, u"b"_s)};
    document.appRules = {AppRule(u"org.corvane.Corvane"_s, u"Corvane"_s, QString(), u"b"_s)};
    QVERIFY(!store.importRules(document, Store::Import::Replace));
    QVERIFY(store.siteRules().isEmpty());
    QVERIFY(!QFile::exists(fixture.dir.filePath(u"corvane.conf"_s)));
}

QTEST_GUILESS_MAIN(TestRulesFile)
#include "tst_rulesfile.moc"
