// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/AppRule.h"
#include "model/Browser.h"
#include "model/JsonList.h"
#include "model/RuleLimits.h"
#include "model/SiteRule.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;

// Checks that the rule and browser records compare and hash by value, survive a trip through JSON,
// and refuse stored text that is malformed. The data-driven tests feed bytes to decodeList() and
// compare the answer with JsonList's document reader, so the quick reader for the plain form and
// the general one have to agree on each row. Decoding answers with an optional: an unreadable list
// gives no value, while an empty array gives an empty list. The tests share no state, so they can
// run in any order.
class TestRecords final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void equalityAndHash();
    void siteRuleRoundTrip();
    void appRuleListRoundTrip();
    void readAppRules_data();
    void readAppRules();
    void readSiteRules_data();
    void readSiteRules();
    void plainFormReadsAsADocument_data();
    void plainFormReadsAsADocument();
    void storedFieldsAreNotNormalised();
    void profileMember();
};

void TestRecords::equalityAndHash()
{
    const AppRule chat(u"com.example.chat"_s, u"Chat"_s, u"/a/chat.desktop"_s, u"firefox"_s);
    AppRule repointed = chat;
    repointed.setBrowserId(u"chromium"_s);
    // The browser takes part in equality but not in the id, so a rule pointed at another browser
    // is a different value with the same identity.
    QCOMPARE_NE(chat, repointed);
    QCOMPARE(chat.id(), repointed.id());
    // Equal values must hash alike, or a QHash or QSet would fail to find them.
    QCOMPARE(qHash(chat), qHash(AppRule(chat)));

    const SiteRule site(u"example.com"_s, u"firefox"_s);
    // Passing the id is the way to build an equal rule, since the constructor without one makes a
    // new id each time.
    QCOMPARE(site, SiteRule(site.id(), u"example.com"_s, u"firefox"_s));
    QCOMPARE(qHash(site), qHash(SiteRule(site.id(), u"example.com"_s, u"firefox"_s)));
    QCOMPARE_NE(site, SiteRule(u"example.com"_s, u"firefox"_s)); // a fresh id
    QVERIFY(!site.id().isNull());

    const Browser firefox(u"firefox"_s, u"Firefox"_s, QUrl(u"file:///a/firefox.desktop"_s));
    // The id and desktop entry are the same here, so the name alone must make two browsers
    // unequal.
    QCOMPARE_NE(firefox, Browser(u"firefox"_s, u"Firefox ESR"_s, firefox.desktopEntry()));
    QCOMPARE(qHash(firefox), qHash(Browser(firefox)));
}

void TestRecords::siteRuleRoundTrip()
{
    const QList<SiteRule> rules{SiteRule(u"example.com"_s, u"firefox"_s),
                                SiteRule(u"docs.example.com"_s, u"chromium"_s)};
    const QByteArray json = SiteRule::encodeList(rules);
    QVERIFY2(!json.contains('\n') && !json.contains(' '), json.constData()); // compact

    // Read through QJsonDocument and not decodeList(), to see the id exactly as it was written.
    const QString id = QJsonDocument::fromJson(json).array().at(0)[u"id"_s].toString();
    // QUuid::toString() gives lower case and braces by default, so this form holds only if the
    // writer converts the id.
    static const QRegularExpression upperUuid(
        u"^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"_s);
    QVERIFY2(upperUuid.match(id).hasMatch(), qPrintable(id));

    // Equality covers the ids and the order of the list, so both have to come back unchanged.
    QCOMPARE(SiteRule::decodeList(json), std::optional(rules));
}

void TestRecords::appRuleListRoundTrip()
{
    // The quotation marks need escapes in JSON, the check mark lies outside ASCII, and the second
    // rule has an empty browser id, which must read back as an empty string and not fail the list.
    const QList<AppRule> rules{
        AppRule(u"org.gnome.Evolution"_s, u"Evolution \"Mail\""_s,
                u"/usr/share/applications/org.gnome.Evolution.desktop"_s, u"firefox"_s),
        AppRule(u"slack"_s, u"Slack ✓"_s, u"/opt/slack.desktop"_s, QString())};
    QCOMPARE(AppRule::decodeList(AppRule::encodeList(rules)), std::optional(rules));
    // An empty list must come back as a value that holds no rules; no value at all would mean that
    // the text was unreadable.
    QCOMPARE(AppRule::decodeList(AppRule::encodeList({})), std::optional(QList<AppRule>()));
}

void TestRecords::readAppRules_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("readable");

    QTest::newRow("valid, members in any order")
        << R"([{"browserID":"b","path":"/p","name":"N","bundleID":"a"}])"_ba << true;
    QTest::newRow("extra member ignored")
        << R"([{"bundleID":"a","name":"N","path":"/p","browserID":"b","x":1}])"_ba << true;
    // JSON allows a backslash before a slash, so this path reads as /usr/p.
    QTest::newRow("escaped slashes")
        << R"([{"bundleID":"a","name":"N","path":"\/usr\/p","browserID":"b"}])"_ba << true;
    QTest::newRow("empty array") << "[]"_ba << true;
    QTest::newRow("with a profile")
        << R"([{"bundleID":"a","name":"N","path":"/p","browserID":"b","profile":"Profile 1"}])"_ba
        << true;
    // The profile may be left out, but one that is present must be a string.
    QTest::newRow("number for profile")
        << R"([{"bundleID":"a","name":"N","path":"/p","browserID":"b","profile":1}])"_ba << false;
    QTest::newRow("missing path") << R"([{"bundleID":"a","name":"N","browserID":"b"}])"_ba << false;
    QTest::newRow("number for name")
        << R"([{"bundleID":"a","name":3,"path":"/p","browserID":"b"}])"_ba << false;
    QTest::newRow("null browser")
        << R"([{"bundleID":"a","name":"N","path":"/p","browserID":null}])"_ba << false;
    // The second element lacks three members. The good first element is not rescued: the answer is
    // no list at all.
    QTest::newRow("one bad element fails the list")
        << R"([{"bundleID":"a","name":"N","path":"/p","browserID":"b"},{"bundleID":"c"}])"_ba
        << false;
    QTest::newRow("element not an object") << R"(["a"])"_ba << false;
    QTest::newRow("object, not array")
        << R"({"bundleID":"a","name":"N","path":"/p","browserID":"b"})"_ba << false;
    QTest::newRow("not JSON") << "appRules"_ba << false;
    QTest::newRow("truncated") << R"([{"bundleID":"a","name":"N")"_ba << false;
    // No bytes are not a JSON document, unlike the two bytes of the empty array above.
    QTest::newRow("empty bytes") << QByteArray() << false;
    QTest::newRow("trailing garbage")
        << R"([{"bundleID":"a","name":"N","path":"/p","browserID":"b"}] x)"_ba << false;
}

void TestRecords::readAppRules()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, readable);
    QCOMPARE(AppRule::decodeList(json).has_value(), readable);
    // Whole optionals are compared, so this checks the decoded rules as well as whether there are
    // any.
    QCOMPARE(AppRule::decodeList(json), JsonList::decodeDocument<AppRule>(json));
}

void TestRecords::readSiteRules_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("readable");

    QTest::newRow("upper-case id")
        << R"([{"id":"0F3C9A2E-1B4D-4E5F-8A6B-7C8D9E0F1A2B","domain":"a.b","browserID":"x"}])"_ba
        << true;
    // Either letter case is read, although encodeList() writes upper case.
    QTest::newRow("lower-case id")
        << R"([{"id":"0f3c9a2e-1b4d-4e5f-8a6b-7c8d9e0f1a2b","domain":"a.b","browserID":"x"}])"_ba
        << true;
    QTest::newRow("nil uuid is a uuid")
        << R"([{"id":"00000000-0000-0000-0000-000000000000","domain":"a.b","browserID":"x"}])"_ba
        << true;
    // QUuid::fromString() accepts braces, so this row fails only if the reader checks the form of
    // the id as well.
    QTest::newRow("braced id")
        << R"([{"id":"{0F3C9A2E-1B4D-4E5F-8A6B-7C8D9E0F1A2B}","domain":"a.b","browserID":"x"}])"_ba
        << false;
    QTest::newRow("id without hyphens")
        << R"([{"id":"0F3C9A2E1B4D4E5F8A6B7C8D9E0F1A2B","domain":"a.b","browserID":"x"}])"_ba
        << false;
    // Only the last character differs from the valid id above: G is not a hexadecimal digit.
    QTest::newRow("id not hex")
        << R"([{"id":"0F3C9A2E-1B4D-4E5F-8A6B-7C8D9E0F1A2G","domain":"a.b","browserID":"x"}])"_ba
        << false;
    QTest::newRow("id a number") << R"([{"id":7,"domain":"a.b","browserID":"x"}])"_ba << false;
    // The raw string runs over two lines, so the text has a line break and spaces between members.
    // That is valid JSON but not the plain form, so it also exercises the document reader.
    QTest::newRow("with a profile") << R"([{"id":"0F3C9A2E-1B4D-4E5F-8A6B-7C8D9E0F1A2B",
        "domain":"a.b","browserID":"x","profile":"Work"}])"_ba
                                    << true;
    // A null member is not the same as a missing one: without a profile member the rule is
    // readable.
    QTest::newRow("null profile") << R"([{"id":"0F3C9A2E-1B4D-4E5F-8A6B-7C8D9E0F1A2B",
        "domain":"a.b","browserID":"x","profile":null}])"_ba
                                  << false;
    QTest::newRow("missing domain")
        << R"([{"id":"0F3C9A2E-1B4D-4E5F-8A6B-7C8D9E0F1A2B","browserID":"x"}])"_ba << false;
    QTest::newRow("domain not a string")
        << R"([{"id":"0F3C9A2E-1B4D-4E5F-8A6B-7C8D9E0F1A2B","domain":[],"browserID":"x"}])"_ba
        << false;
}

void TestRecords::readSiteRules()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, readable);
    QCOMPARE(SiteRule::decodeList(json).has_value(), readable);
    QCOMPARE(SiteRule::decodeList(json), JsonList::decodeDocument<SiteRule>(json));
}

// The plain form is read without parsing a document, to the same rules; anything else is left to
// QJsonDocument.
void TestRecords::plainFormReadsAsADocument_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("plain");

    // These values go beyond ASCII and include DEL and noncharacters, yet JSON requires no escape
    // for them, so the written list stays in the plain form.
    const QList<SiteRule> sites{
        SiteRule(u"example.com"_s, u"firefox"_s),
        SiteRule(u"xn--bcher-kva.example"_s, u"google-chrome"_s, u"Profile 1"_s),
        SiteRule(u"Ünïcödé.日本"_s, u"a,b;c=d:e"_s, u"Work — 😀 \x7f \uFFFE \uFFFF"_s)};
    const QList<AppRule> apps{AppRule(u"org.gnome.Evolution"_s, u"Évolution"_s,
                                      u"/usr/share/applications/e.desktop"_s, u"ask"_s),
                              AppRule(u"x"_s, u"\uFDD0 \U0010FFFF"_s, QString(), QString())};
    // The members stand in alphabetical order, as encodeList() writes them.
    const QByteArray site =
        R"({"browserID":"x","domain":"a.b","id":"0F3C9A2E-1B4D-4E5F-8A6B-7C8D9E0F1A2B"})"_ba;
    const QByteArray app = R"({"browserID":"b","bundleID":"a","name":"N","path":"/p"})"_ba;

    QTest::newRow("site rules written") << SiteRule::encodeList(sites) << true;
    QTest::newRow("app rules written") << AppRule::encodeList(apps) << true;
    // The plain form is a matter of shape alone. This mixed list has it, though neither record
    // type can decode the list, because each lacks members the other has.
    QTest::newRow("both kinds") << "[" + site + "," + app + "]" << true;
    QTest::newRow("empty object") << "[{}]"_ba << true;
    // The bytes EF BF BE are the valid UTF-8 for U+FFFE.
    QTest::newRow("noncharacter") << "[{\"a\":\"\xef\xbf\xbe\"}]"_ba << true;
    QTest::newRow("DEL") << "[{\"browserID\":\"\x7f\"}]"_ba << true;

    // The escape that encodeList() writes for the quotation mark takes the text out of the plain
    // form; it is still valid JSON, read as a document.
    QTest::newRow("quote escaped") << SiteRule::encodeList({SiteRule(u"a\"b"_s, u"x"_s)}) << false;
    QTest::newRow("control escaped")
        << AppRule::encodeList({AppRule(u"a"_s, u"\t"_s, {}, {})}) << false;
    // Which of the two values counts is left to the document parser.
    QTest::newRow("member twice")
        << R"([{"browserID":"x","browserID":"y","domain":"a.b","id":"0F3C9A2E-1B4D-4E5F-8A6B-7C8D9E0F1A2B"}])"_ba
        << false;
    QTest::newRow("white space") << "[ " + site + "]" << false;
    QTest::newRow("line break") << "[" + site + "\n]" << false;
    QTest::newRow("trailing comma") << "[" + site + ",]" << false;
    QTest::newRow("comma in front") << "[," + site + "]" << false;
    QTest::newRow("two objects without a comma") << "[" + site + site + "]" << false;
    QTest::newRow("nested array") << "[[" + site + "]]" << false;
    QTest::newRow("number member") << R"([{"a":1}])"_ba << false;
    QTest::newRow("raw control character") << "[{\"a\":\"\x01\"}]"_ba << false;
    QTest::newRow("invalid UTF-8") << "[{\"a\":\"\xff\"}]"_ba << false;
    // C0 80 would spell NUL in two bytes where one is enough, and UTF-8 allows only the shortest
    // form.
    QTest::newRow("overlong UTF-8") << "[{\"a\":\"\xc0\x80\"}]"_ba << false;
    // ED A0 80 would decode to U+D800, one half of a surrogate pair, which UTF-8 may not encode.
    QTest::newRow("UTF-8 of a surrogate") << "[{\"a\":\"\xed\xa0\x80\"}]"_ba << false;
    QTest::newRow("unclosed string") << R"([{"a":"b}])"_ba << false;
    QTest::newRow("missing colon") << R"([{"a""b"}])"_ba << false;
    QTest::newRow("unclosed object") << R"([{"a":"b"])"_ba << false;
    // The length is given because QByteArray would otherwise stop at the NUL and hold just the
    // empty list, which is plain.
    QTest::newRow("NUL after the list") << QByteArray("[]\0", 3) << false;
}

void TestRecords::plainFormReadsAsADocument()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, plain);
    // The callback accepts each object, so the answer tells whether the text has the plain form,
    // not whether its objects are valid rules.
    QCOMPARE(JsonList::readPlain(json, [](const JsonList::PlainObject&) { return true; }), plain);
    // Both record types read each row, so a list of the other type must be refused in the same way
    // by both readers.
    QCOMPARE(SiteRule::decodeList(json), JsonList::decodeDocument<SiteRule>(json));
    QCOMPARE(AppRule::decodeList(json), JsonList::decodeDocument<AppRule>(json));
    // The rules left out too, and why.
    QCOMPARE(SiteRule::readList(json),
             JsonList::readDocument<SiteRule>(json, RuleLimits::kMaximumRules));
    QCOMPARE(AppRule::readList(json),
             JsonList::readDocument<AppRule>(json, RuleLimits::kMaximumRules));
}

// Decoding keeps the stored text as it stands, here the capital E of the domain. The id is
// compared as a value, so its letter case plays no part.
void TestRecords::storedFieldsAreNotNormalised()
{
    const auto rules = SiteRule::decodeList(
        R"([{"id":"0F3C9A2E-1B4D-4E5F-8A6B-7C8D9E0F1A2B","domain":"Example.com","browserID":"firefox"}])"_ba);
    QVERIFY(rules);
    QCOMPARE(rules->at(0).domain(), u"Example.com"_s);
    QCOMPARE(rules->at(0).id(), QUuid::fromString(u"0f3c9a2e-1b4d-4e5f-8a6b-7c8d9e0f1a2b"_s));
}

// A rule stores its profile only when it has one: without one it is written as before profiles
// existed, and reads back with none.
void TestRecords::profileMember()
{
    const QUuid id = QUuid::fromString(u"0f3c9a2e-1b4d-4e5f-8a6b-7c8d9e0f1a2b"_s);
    // Compared byte for byte: there is no profile member, and the id is in upper case although it
    // was made from lower-case text.
    QCOMPARE(
        SiteRule::encodeList({SiteRule(id, u"a.b"_s, u"x"_s)}),
        R"([{"browserID":"x","domain":"a.b","id":"0F3C9A2E-1B4D-4E5F-8A6B-7C8D9E0F1A2B"}])"_ba);
    QCOMPARE(AppRule::encodeList({AppRule(u"a"_s, u"N"_s, u"/p"_s, u"b"_s)}),
             R"([{"browserID":"b","bundleID":"a","name":"N","path":"/p"}])"_ba);

    // A rule with a profile comes before one without, so a reader that carried the first profile
    // over to the second would be caught.
    const QList<SiteRule> sites{SiteRule(id, u"a.b"_s, u"x"_s, u"Profile 1"_s),
                                SiteRule(u"c.d"_s, u"x"_s)};
    const std::optional<QList<SiteRule>> readSites =
        SiteRule::decodeList(SiteRule::encodeList(sites));
    QCOMPARE(readSites, std::optional(sites));
    // The comparison above ends the test if nothing was read, so the optional holds a value here.
    QCOMPARE(readSites->at(0).profile(), u"Profile 1"_s);
    QVERIFY(readSites->at(1).profile().isEmpty());

    const QList<AppRule> apps{AppRule(u"a"_s, u"N"_s, u"/p"_s, u"firefox"_s, u"Client, Inc."_s)};
    QCOMPARE(AppRule::decodeList(AppRule::encodeList(apps)), std::optional(apps));
    // The other four fields are the same, so this shows that the profile takes part in equality.
    QCOMPARE_NE(apps.first(), AppRule(u"a"_s, u"N"_s, u"/p"_s, u"firefox"_s));
}

// The records need no windows, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestRecords)
#include "tst_records.moc"
