// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/RuleLimits.h"
#include "model/RulesDocument.h"
#include "StoreFixture.h"

#include <QRandomGenerator>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The three arguments are spliced in as raw JSON, with no quoting or escaping. A browser is
// therefore passed as "\"b\"" with its own quotes and an absent default as null, and a test can
// also put a value of the wrong type, such as 7, in any of the three places.
QByteArray document(const QByteArray& defaultBrowser, const QByteArray& sites,
                    const QByteArray& apps)
{
    // The format name and version written here are ones decode accepts, so when a document built
    // here is refused, the cause lies in the values passed in.
    return R"({"format": "corvane-rules", "version": 1, "defaultBrowser": )" + defaultBrowser +
           R"(, "siteRules": )" + sites + R"(, "appRules": )" + apps + "}";
}

// "domain=browser" for each site rule, "app=browser" for each app rule.
QStringList sites(const QList<SiteRule>& rules)
{
    // Keeps the order of the rules, so comparing two of these lists checks order as well as
    // content. The profile and the rule's ID are left out, and tests that care about those check
    // them separately.
    QStringList result;
    for (const SiteRule& rule : rules)
        result.append(rule.domain() + u'=' + rule.browserId());
    return result;
}

QStringList apps(const QList<AppRule>& rules)
{
    // Works like sites() for application rules. The name, profile and desktop entry don't appear
    // in the text, so a difference in those would not show here.
    QStringList result;
    for (const AppRule& rule : rules)
        result.append(rule.applicationId() + u'=' + rule.browserId());
    return result;
}

// Every rule as "domain=browser:profile" or "application|name=browser:profile", the default
// first: what a round trip must keep.
QStringList everything(const Store& store)
{
    // A store without a default gives "(none):" while one with default "b" and no profile gives
    // "b:", so a lost default can't pass for one that was kept.
    QStringList result{store.defaultBrowserId().value_or(u"(none)"_s) + u':' +
                       store.defaultBrowserProfile()};
    for (const SiteRule& rule : store.siteRules())
        result.append(rule.domain() + u'=' + rule.browserId() + u':' + rule.profile());
    // The name is included here, unlike in apps(), because it travels in the file. The desktop
    // entry is not, since it is a path on one machine and encode drops it.
    for (const AppRule& rule : store.appRules())
        result.append(rule.applicationId() + u'|' + rule.name() + u'=' + rule.browserId() + u':' +
                      rule.profile());
    return result;
}

// Up to `longest` characters drawn from those a rules file has to carry with care.
QString hostileText(QRandomGenerator& random, qsizetype longest)
{
    // The NUL and the lone surrogate 0xd800 are appended as single QChars. The last character,
    // U+1F600, takes two UTF-16 units, and the draw below picks single units, so its halves
    // usually land apart and give further unpaired surrogates.
    static const QString kAlphabet = u"ab:\\\" \u20ac\u202e\u2028\u00a0\t\u0001"_s + QChar(u'\0') +
                                     QChar(0xd800) + QString::fromUcs4(U"\U0001f600");
    QString text;
    // The upper bound of bounded() is exclusive, so the + 1 makes the longest length possible: a
    // call with 3 gives 0 to 3 UTF-16 units. Empty text is a wanted result.
    const qsizetype length = random.bounded(longest + 1);
    for (qsizetype i = 0; i < length; ++i)
        text.append(kAlphabet.at(random.bounded(kAlphabet.size())));
    return text;
}

} // namespace

// The rules file that travels between machines, and taking it into a Store.
class TestRulesFile final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Test mode points the writable QStandardPaths locations at separate test folders, so code
    // that asks for them doesn't touch the settings of the user running the tests.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void roundTrip();
    void largestDocumentRoundTrips();
    void refused_data();
    void refused();
    void import_data();
    void import();
    void importedAppRuleFindsItsEntryHere();
    void importForCorvaneChangesNothing();
    void overruledRulesRoundTrip_data();
    void overruledRulesRoundTrip();
    void everyStoreRoundTrips();
    void browserChoice_data();
    void browserChoice();
};

void TestRulesFile::roundTrip()
{
    // Covers the parts of a document in one pass: a default with a profile, a rule with and one
    // without a profile, a browser that need not exist, and a name whose quotes must be escaped in
    // JSON.
    RulesDocument written;
    written.defaultBrowserId = u"firefox"_s;
    written.defaultBrowserProfile = u"Profile 1"_s;
    written.siteRules = {SiteRule(u"docs.example.com"_s, u"chromium"_s, u"Default"_s),
                         SiteRule(u"example.org"_s, u"gone-browser"_s)};
    // The desktop entry is set to a path under /home/me on purpose. Without it, the check that no
    // such path shows up in the encoded text would prove nothing.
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
    // The file has no field of its own for a profile. ID and profile share one string joined by a
    // colon, and decode has to split "chromium:Default" back into "chromium" and "Default".
    QVERIFY(text.contains(R"("browser": "chromium:Default")"));
    QCOMPARE(read->siteRules.first().profile(), u"Default"_s);
    QCOMPARE(sites(read->siteRules), sites(written.siteRules));
    QCOMPARE(apps(read->appRules), apps(written.appRules));
    QCOMPARE(read->appRules.first().name(), u"Chat \"Pro\""_s);

    // A document with nothing set must still decode. The absent default has to come back as no
    // value at all rather than as an empty string, which decode refuses as a default.
    RulesDocument empty;
    const Result<RulesDocument> none = RulesDocument::decode(empty.encode());
    QVERIFY(none);
    QCOMPARE(none->defaultBrowserId, std::nullopt);
    QVERIFY(none->siteRules.isEmpty() && none->appRules.isEmpty());
}

// Every store within the limits exports to a file that imports to the same rules: all rules at
// their longest, of characters that take the most bytes.
void TestRulesFile::largestDocumentRoundTrips()
{
    // Builds text of exactly `length` UTF-16 units that ends in `tail`: a length of 5 with tail
    // "12" gives three euro signs and then 12. The tail must not be longer than the length. A euro
    // sign takes three bytes in UTF-8, the most a single unit can need.
    const auto longest = [](qsizetype length, const QString& tail) {
        QString text(length - tail.size(), QChar(u'\u20ac'));
        text.append(tail);
        return text;
    };
    // The ID ends in a quote and the profile in a backslash, two characters that JSON must escape.
    // The joined text is thus at its longest and also goes through the escaping.
    const QString browser = longest(RuleLimits::kMaximumIdLength, u"\""_s);
    const QString profile = longest(RuleLimits::kMaximumIdLength, u"\\"_s);
    RulesDocument written;
    written.defaultBrowserId = browser;
    written.defaultBrowserProfile = profile;
    for (qsizetype i = 0; i < RuleLimits::kMaximumRules; ++i) {
        const QString number = QString::number(i);
        // The padding leaves room for the digits and the four characters of ".org", so each domain
        // is exactly at the limit. For rule 12 that is the maximum less 6 letters, then "12", then
        // ".org". The number keeps the domains distinct.
        QString domain(RuleLimits::kMaximumDomainLength - 4 - number.size(), u'a');
        domain.append(number).append(u".org"_s);
        written.siteRules.append(SiteRule(domain, browser, profile));
        // The rule's number is the tail of the application ID, so that the IDs differ while
        // keeping full length. The desktop entry stays empty because encode would drop it and the
        // lists could not compare equal afterwards.
        written.appRules.append(AppRule(longest(RuleLimits::kMaximumIdLength, number),
                                        longest(RuleLimits::kMaximumNameLength, u"n"_s), QString(),
                                        browser, profile));
    }
    const QByteArray text = written.encode();
    // decode refuses a text above kMaximumSize, so the fullest document must fit below it. Raising
    // one of the limits in RuleLimits can break this, and kMaximumSize then has to grow too.
    QVERIFY(text.size() <= RulesDocument::kMaximumSize);
    const Result<RulesDocument> read = RulesDocument::decode(text);
    QVERIFY2(read, qPrintable(read.error()));
    QCOMPARE(read->defaultBrowserId, written.defaultBrowserId);
    QCOMPARE(read->defaultBrowserProfile, profile);
    QCOMPARE(read->appRules, written.appRules);
    QCOMPARE(read->siteRules.size(), written.siteRules.size());
    QCOMPARE(read->siteRules.last().domain(), written.siteRules.last().domain());
    QCOMPARE(read->siteRules.last().profile(), profile);
}

void TestRulesFile::refused_data()
{
    // Each row holds a text to decode and a fragment its error must contain. The fragment names
    // the field or the rule at fault, so a row can't pass because something else in the text was
    // refused first.
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("error");
    // These two lists are valid. Rows that test another part pass them along, which leaves one
    // thing wrong per document.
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
    // JSON has a single number type, so 1.5 parses without trouble. It must be turned down as not
    // whole instead of being cut to 1 and accepted.
    QTest::newRow("fractional version")
        << QByteArray(R"({"format": "corvane-rules", "version": 1.5, "siteRules": [],
                         "appRules": []})")
        << u"no whole \"version\""_s;
    // The one row with a whole sentence as its fragment: the user has to learn both the version of
    // the file and the version this program reads.
    QTest::newRow("newer version")
        << QByteArray(R"({"format": "corvane-rules", "version": 2, "siteRules": [],
                         "appRules": []})")
        << u"the rules file has version 2; this Corvane reads version 1"_s;
    QTest::newRow("default not a string") << document("7", site, app) << u"\"defaultBrowser\""_s;
    // Absence of a default is written as null. An empty string is not another spelling of that and
    // is refused.
    QTest::newRow("default empty") << document("\"\"", site, app) << u"\"defaultBrowser\""_s;
    // null is fine for the default but not for a rule list, which has to be an array even when it
    // holds nothing.
    QTest::newRow("no site rules") << document("null", "null", app) << u"\"siteRules\""_s;
    QTest::newRow("not a site") << document("null", R"([{"domain": "*.", "browser": "firefox"}])",
                                            app)
                                << u"site rule 1 needs"_s;
    // The first rule is complete and the second lacks its browser, so the expected "site rule 2"
    // shows that the message counts from 1 and names the rule at fault.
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
    // One character over the limit. An ID of exactly kMaximumIdLength is accepted, as
    // largestDocumentRoundTrips shows, so the two tests together pin the boundary.
    const QByteArray longId(RuleLimits::kMaximumIdLength + 1, 'a');
    QTest::newRow("ID too long") << document("\"" + longId + "\"", site, app)
                                 << u"\"defaultBrowser\""_s;
    QByteArray many = "[";
    // The <= is deliberate: it appends one rule more than kMaximumRules. Repeating the same domain
    // does no harm, since the expected error concerns the list and not one of its rules.
    for (qsizetype i = 0; i <= RuleLimits::kMaximumRules; ++i)
        many += R"({"domain": "a.org", "browser": "a"},)";
    // Each rule was appended with a comma after it. Overwriting the last comma with the closing
    // bracket keeps the text valid JSON, without which the row would fail as a parse error.
    many.back() = ']';
    QTest::newRow("too many rules") << document("null", many, app) << u"\"siteRules\""_s;
    // What import takes must export to a file that imports: no browser ID that writes as none, no
    // control character, nothing longer than the window and the command line take.
    const auto siteTo = [](const QByteArray& browser) {
        // The browser is again raw JSON, so callers include the quotes. With no default and no
        // application rules, the single site rule is the only thing decode can object to.
        return document("null", R"([{"domain": "a.org", "browser": )" + browser + "}]", "[]");
    };
    const auto appWith = [](const QByteArray& application, const QByteArray& name,
                            const QByteArray& browser) {
        return document("null", "[]",
                        R"([{"application": )" + application + R"(, "name": )" + name +
                            R"(, "browser": )" + browser + "}]");
    };
    QTest::newRow("site browser of an empty ID") << siteTo(R"(":")") << u"site rule 1"_s;
    QTest::newRow("site browser of an empty ID and a profile")
        << siteTo(R"(":Work")") << u"site rule 1"_s;
    // A colon promises a profile. "firefox:" has none after it, and reading it as plain "firefox"
    // would make two spellings of one choice.
    QTest::newRow("site browser of an empty profile")
        << siteTo(R"("firefox:")") << u"site rule 1"_s;
    // The \t stands in a raw string literal, so it is the JSON parser that turns it into a tab.
    // The profile is then a space and a tab: not empty, but blank.
    QTest::newRow("site browser of a blank profile")
        << siteTo(R"("firefox: \t")") << u"site rule 1"_s;
    QTest::newRow("site browser with a newline") << siteTo(R"("fire\nfox")") << u"site rule 1"_s;
    QTest::newRow("site browser with a NUL in its profile")
        << siteTo(R"("firefox:a\u0000b")") << u"site rule 1"_s;
    QTest::newRow("site browser ID too long")
        << siteTo('"' + QByteArray(RuleLimits::kMaximumIdLength + 1, 'b') + '"')
        << u"site rule 1"_s;
    // The letters come to the maximum less 3 and ".org" adds 4, which makes the domain exactly one
    // character too long.
    QTest::newRow("domain longer than a DNS name")
        << document("null",
                    R"([{"domain": ")" + QByteArray(RuleLimits::kMaximumDomainLength - 3, 'a') +
                        R"(.org", "browser": "a"}])",
                    "[]")
        << u"site rule 1"_s;
    QTest::newRow("app browser of an empty ID and a profile")
        << appWith(R"("org.example.Chat")", R"("Chat")", R"(":Work")") << u"app rule 1"_s;
    QTest::newRow("application ID with a NUL")
        << appWith(R"("org.example\u0000Chat")", R"("Chat")", R"("")") << u"app rule 1"_s;
    QTest::newRow("name with an escape sequence")
        << appWith(R"("org.example.Chat")", R"("\u001b[2JChat")", R"("")") << u"app rule 1"_s;
    QTest::newRow("name with a lone surrogate")
        << appWith(R"("org.example.Chat")", R"("Chat \ud800")", R"("")") << u"app rule 1"_s;
    QTest::newRow("name too long")
        << appWith(R"("org.example.Chat")",
                   '"' + QByteArray(RuleLimits::kMaximumNameLength + 1, 'n') + '"', R"("")")
        << u"app rule 1"_s;
    QTest::newRow("default of an empty ID and a profile")
        << document(R"(":Work")", site, app) << u"\"defaultBrowser\""_s;
    QTest::newRow("default with an escape")
        << document(R"("fire\u001bfox")", site, app) << u"\"defaultBrowser\""_s;
    // Spaces alone would also fail as JSON. That the size is reported instead shows it is checked
    // before the parser gets to work on the text.
    QTest::newRow("too large") << QByteArray(RulesDocument::kMaximumSize + 1, ' ')
                               << u"larger than 64 MiB"_s;
}

void TestRulesFile::refused()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, error);
    const Result<RulesDocument> read = RulesDocument::decode(text);
    // Must come before the next check, because an error message is there to look at only when
    // decoding failed.
    QVERIFY(!read);
    QVERIFY2(read.error().contains(error), qPrintable(read.error()));
}

void TestRulesFile::import_data()
{
    // The expected default is an optional so that a row can ask for no default at all, which
    // differs from an empty ID.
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
    // With merge, a null default means the file has no say in it, so the "a" already in the store
    // stays.
    QTest::newRow("merge without a default")
        << false << QByteArray("null") << std::optional(u"a"_s)
        << QStringList{u"example.com=b"_s, u"keep.org=a"_s, u"new.org=gone"_s}
        << QStringList{u"org.example.Chat=b"_s, u"org.example.Mail=b"_s};
    // Replacing drops keep.org, which the file doesn't name. The default may also be a browser
    // that isn't installed here.
    QTest::newRow("replace") << true << QByteArray("\"gone\"") << std::optional(u"gone"_s)
                             << QStringList{u"example.com=b"_s, u"new.org=gone"_s}
                             << QStringList{u"org.example.Chat=b"_s, u"org.example.Mail=b"_s};
    // With replace, the same null clears the default, since the store is to hold what the file
    // holds and nothing more.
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
    // Only "a" and "b" exist in the workspace, which makes the "gone" of the imported document a
    // browser this machine lacks.
    fixture.workspace.addBrowser(u"a"_s, u"Alpha"_s);
    fixture.workspace.addBrowser(u"b"_s, u"Beta"_s);
    fixture.workspace.installed = {
        fixture.workspace.addApplication(u"org.example.Chat"_s, u"Chat"_s)};
    Store& store = fixture.open();
    QVERIFY(store.setDefaultBrowserId(u"a"_s));
    QVERIFY(store.addSiteRule(u"example.com"_s, u"a"_s));
    QVERIFY(store.addSiteRule(u"keep.org"_s, u"a"_s));
    QVERIFY(store.addAppRule(FakeWorkspace::locationFor(u"org.example.Chat"_s)));
    // Taken before the import, so that the merge can be shown to have changed the existing rule
    // and not swapped it for a new one with the same domain.
    const QUuid exampleId = store.siteRules().first().id();

    // The domain is spelled Example.COM here and example.com in the store. They must count as the
    // same site, or a merge would end up with two rules for it.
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
    // The file calls the application "Chat There". Replace takes that name, while merge keeps the
    // "Chat" the rule had before.
    QCOMPARE(store.appRules().first().name(), replace ? u"Chat There"_s : u"Chat"_s);

    // All of it was saved: another Store reads the same.
    Store& again = fixture.open();
    QCOMPARE(sites(again.siteRules()), expectedSites);
    QCOMPARE(apps(again.appRules()), expectedApps);
    // Without one, the next start chooses one and keeps it.
    QCOMPARE(fixture.stored(u"defaultBrowserID"_s).toString(), expectedDefault.value_or(u"a"_s));
}

void TestRulesFile::importedAppRuleFindsItsEntryHere()
{
    StoreFixture fixture;
    fixture.workspace.installed = {
        fixture.workspace.addApplication(u"org.example.Chat"_s, u"Chat"_s)};
    Store& store = fixture.open();
    RulesDocument document;
    // Neither rule carries a desktop entry, just as after decoding a file. Only the first
    // application is installed here, so the import can find an entry for that one alone.
    document.appRules = {AppRule(u"org.example.Chat"_s, u"Chat"_s, QString(), u"b"_s),
                         AppRule(u"org.example.Elsewhere"_s, u"Elsewhere"_s, QString(), u"b"_s)};
    QVERIFY(store.importRules(document, Store::Import::Merge));
    QCOMPARE(store.appRules().at(0).desktopEntry(),
             FakeWorkspace::locationFor(u"org.example.Chat"_s).toLocalFile());
    // An application that isn't installed keeps its rule with an empty desktop entry; it is no
    // reason to drop the rule or refuse the file.
    QCOMPARE(store.appRules().at(1).desktopEntry(), QString());
}

void TestRulesFile::importForCorvaneChangesNothing()
{
    StoreFixture fixture;
    Store& store = fixture.open();
    RulesDocument document;
    // A perfectly good site rule next to the one for Corvane itself. It must not be taken in
    // either: the import is refused as a whole, not rule by rule.
    document.siteRules = {SiteRule(u"example.com"_s, u"b"_s)};
    document.appRules = {AppRule(u"org.corvane.Corvane"_s, u"Corvane"_s, QString(), u"b"_s)};
    QVERIFY(!store.importRules(document, Store::Import::Replace));
    QVERIFY(store.siteRules().isEmpty());
    // Beyond the rules in memory, nothing may have reached the disk. Replace is the stricter mode
    // to test, since it would have thrown the old rules away.
    QVERIFY(!QFile::exists(fixture.dir.filePath(u"corvane.conf"_s)));
}

void TestRulesFile::overruledRulesRoundTrip_data()
{
    QTest::addColumn<bool>("replace");
    QTest::addColumn<QStringList>("expectedSites");
    QTest::addColumn<QStringList>("expectedApps");
    // The store holds example.com=a, then example.com=b, which the first overrules; the same for
    // the app org.example.Chat. The file exported from it is imported into a store that holds
    // example.com=c and org.example.Chat=c.
    QTest::newRow("replace") << true << QStringList{u"example.com=a"_s, u"example.com=b"_s}
                             << QStringList{u"org.example.Chat=a"_s, u"org.example.Chat=b"_s};
    // The single rule for "c" has to become both rules, "a" first. If the file's second rule
    // re-pointed the one its first had just changed, only "b" would remain and another browser
    // would win.
    QTest::newRow("merge") << false << QStringList{u"example.com=a"_s, u"example.com=b"_s}
                           << QStringList{u"org.example.Chat=a"_s, u"org.example.Chat=b"_s};
}

// A hand-edited settings file may give one domain or one application two rules, the first of
// which wins: exported and imported again, the same rule wins.
void TestRulesFile::overruledRulesRoundTrip()
{
    QFETCH(bool, replace);
    QFETCH(QStringList, expectedSites);
    QFETCH(QStringList, expectedApps);

    StoreFixture source;
    // Written into the settings before open(), the way a hand edit would be found at the start,
    // with both rules giving the same domain.
    source.settings->setValue(u"siteRules"_s,
                              SiteRule::encodeList({SiteRule(u"example.com"_s, u"a"_s),
                                                    SiteRule(u"example.com"_s, u"b"_s)}));
    source.settings->setValue(
        u"appRules"_s,
        AppRule::encodeList({AppRule(u"org.example.Chat"_s, u"Chat"_s, QString(), u"a"_s),
                             AppRule(u"org.example.Chat"_s, u"Chat"_s, QString(), u"b"_s)}));
    // Goes through encode and decode rather than handing the document over directly, so the order
    // of the two rules is tested in the text that would travel.
    const Result<RulesDocument> exported =
        RulesDocument::decode(source.open().exportRules().encode());
    QVERIFY2(exported, qPrintable(exported.error()));

    StoreFixture target;
    target.settings->setValue(u"siteRules"_s,
                              SiteRule::encodeList({SiteRule(u"example.com"_s, u"c"_s)}));
    target.settings->setValue(
        u"appRules"_s,
        AppRule::encodeList({AppRule(u"org.example.Chat"_s, u"Chat"_s, QString(), u"c"_s)}));
    Store& store = target.open();
    QVERIFY(store.importRules(exported.value(),
                              replace ? Store::Import::Replace : Store::Import::Merge));
    QCOMPARE(sites(store.siteRules()), expectedSites);
    QCOMPARE(apps(store.appRules()), expectedApps);
}

// Whatever rules a settings file holds, those the Store takes in export to a file that imports to
// the same rules.
void TestRulesFile::everyStoreRoundTrips()
{
    // The seed is fixed, so every run draws the same texts and a failing round can be repeated.
    QRandomGenerator random(20270103);
    for (int round = 0; round < 300; ++round) {
        const auto someText = [&random](qsizetype longest) { return hostileText(random, longest); };
        QList<SiteRule> siteRules;
        QList<AppRule> appRules;
        // Gives 0 to 3 rules of each kind, so empty lists are covered as well.
        for (int i = random.bounded(4); i > 0; --i) {
            // Mostly a domain as the window stores it, at times one with any character.
            const QString domain =
                u"x"_s + (random.bounded(4) ? QString::number(random.bounded(1000)) : someText(3)) +
                u".org"_s;
            // The leading "b" keeps the browser ID from being empty, but the random part may add a
            // colon, a NUL or half a surrogate pair. Such rules go into the settings to see what
            // the Store makes of them.
            siteRules.append(SiteRule(domain, u"b"_s + someText(3), someText(3)));
            // In one case out of three the browser ID is empty, and the profile may still be set.
            // Without a browser, that profile has nothing to belong to.
            appRules.append(AppRule(u"org.e"_s + someText(3), someText(4), QString(),
                                    random.bounded(3) ? u"b"_s + someText(3) : QString(),
                                    someText(3)));
        }
        StoreFixture source;
        source.settings->setValue(u"defaultBrowserID"_s, QString(u"d"_s + someText(3)));
        source.settings->setValue(u"defaultBrowserProfile"_s, someText(3));
        source.settings->setValue(u"siteRules"_s, SiteRule::encodeList(siteRules));
        source.settings->setValue(u"appRules"_s, AppRule::encodeList(appRules));
        const Store& store = source.open();
        // Decoding must succeed whatever was drawn above. A rule the Store takes in but decode
        // refuses would make its own export useless.
        const Result<RulesDocument> exported = RulesDocument::decode(store.exportRules().encode());
        QVERIFY2(exported, qPrintable(exported.error()));
        StoreFixture target;
        // Opened on settings of its own and filled with Replace, so what it holds afterwards comes
        // from the file and not from earlier rules.
        Store& imported = target.open();
        QVERIFY(imported.importRules(exported.value(), Store::Import::Replace));
        // Compared with what the source store holds, not with the generated lists, because the
        // Store need not take in every rule found in its settings.
        QCOMPARE(everything(imported), everything(store));
    }
}

void TestRulesFile::browserChoice_data()
{
    QTest::addColumn<BrowserChoice>("choice");
    QTest::addColumn<bool>("usable");
    QTest::newRow("ID") << BrowserChoice{u"firefox"_s, QString()} << true;
    QTest::newRow("profile") << BrowserChoice{u"firefox"_s, u"Work"_s} << true;
    // The text "firefox:Work:" has to be split at its first colon. Split at the last one, it would
    // give the ID "firefox:Work" and an empty profile.
    QTest::newRow("profile ending in a colon") << BrowserChoice{u"firefox"_s, u"Work:"_s} << true;
    QTest::newRow("profile of colons") << BrowserChoice{u"firefox"_s, u"a:b:"_s} << true;
    // Written out, this would be "fire:fox", which reads back as browser "fire" with profile
    // "fox". An ID can therefore hold no colon, whereas a profile can.
    QTest::newRow("ID with a colon") << BrowserChoice{u"fire:fox"_s, QString()} << false;
    QTest::newRow("ID with a colon and a profile")
        << BrowserChoice{u"fire:fox"_s, u"Work"_s} << false;
}

// A choice a rule or the default can hold is written as one text that reads back as the same
// choice, and every other is refused where it enters.
void TestRulesFile::browserChoice()
{
    QFETCH(BrowserChoice, choice);
    QFETCH(bool, usable);
    QCOMPARE(RuleLimits::isUsableChoice(choice), usable);
    // Only a usable choice has a text that leads back to it, so the round trip is not asked of the
    // others.
    if (usable)
        QCOMPARE(RuleLimits::choiceOf(choice.toString()), std::optional(choice));
}

// The guiless main creates a QCoreApplication, so the tests need no display. The moc file is
// included below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestRulesFile)
#include "tst_rulesfile.moc"
