// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/Routing.h"
#include "StoreFixture.h"

#include <QTest>

using namespace Qt::StringLiterals;

using Pairs = QList<std::pair<QString, QString>>;
// addColumn and QFETCH need a type known to Qt's meta-type system. The optional has to be declared
// here, while Pairs needs no line of its own because Qt declares lists and pairs of known types
// itself.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// The installed browsers in the Store's order, by name.
const QList<Browser> kAlphaBeta{Browser(u"a"_s, u"Alpha"_s, QUrl(u"file:///a.desktop"_s)),
                                Browser(u"b"_s, u"Beta"_s, QUrl(u"file:///b.desktop"_s))};

} // namespace

// Installed browsers "a" (Alpha) and "b" (Beta); "gone" names a browser that is not installed.
// The decision is a value of the rules alone; the Store rebuilds it for every change.
class TestRouting final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the first test, so standard paths point to Qt's test locations before any
    // StoreFixture is built.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void decision_data();
    void decision();
    void noBrowsers();
    void browserByID_data();
    void browserByID();
    void rulesTakeEffectForTheNextLink();
    void profileOfTheDecision_data();
    void profileOfTheDecision();
};

void TestRouting::decision_data()
{
    QTest::addColumn<Pairs>("sites");
    QTest::addColumn<Pairs>("apps");
    QTest::addColumn<QString>("defaultID");
    QTest::addColumn<QString>("url");
    QTest::addColumn<std::optional<QString>>("source");
    QTest::addColumn<QString>("expected");

    // A link whose sending application is unknown. Rows that pass it leave site rules and
    // fallbacks as the only possible sources of the result.
    const std::optional<QString> noSource;
    const Pairs twoSites{{u"example.com"_s, u"a"_s}, {u"docs.example.com"_s, u"b"_s}};
    // The parameters follow the order of the columns above and have exactly their types. QTest
    // checks the type of each streamed value, so a bare string in the optional column would fail;
    // the typed parameters convert literals and braced lists first.
    const auto row = [&](const char* name, const Pairs& sites, const Pairs& apps,
                         const QString& defaultID, const QString& url,
                         const std::optional<QString>& source, const QString& expected) {
        QTest::newRow(name) << sites << apps << defaultID << url << source << expected;
    };

    // Site rules: the longest matching domain wins.
    row("subdomain rule wins", twoSites, {}, u"a"_s, u"https://docs.example.com/x"_s, noSource,
        u"b"_s);
    // The host lies under both rules. "docs.example.com" has 16 characters and "example.com" 11,
    // so the longer one gives b.
    row("deeper subdomain", twoSites, {}, u"a"_s, u"https://api.docs.example.com"_s, noSource,
        u"b"_s);
    // The default is b here, so that a can only come from the rule. Most rows set the default to
    // differ from the expected browser for this reason.
    row("domain itself", twoSites, {}, u"b"_s, u"https://example.com"_s, noSource, u"a"_s);
    row("other subdomain", twoSites, {}, u"b"_s, u"http://shop.example.com"_s, noSource, u"a"_s);
    // The host ends in the letters "example.com", but no dot precedes them. A rule covers the
    // domain itself and names below it, so this link falls through to the default b.
    row("same letters, other site", twoSites, {}, u"b"_s, u"https://notexample.com"_s, noSource,
        u"b"_s);
    row("host case ignored", twoSites, {}, u"a"_s, u"https://Docs.Example.COM/"_s, noSource,
        u"b"_s);
    row("trailing dot is the same site", twoSites, {}, u"b"_s, u"https://example.com./"_s, noSource,
        u"a"_s);
    row("trailing dot on subdomain", twoSites, {}, u"a"_s, u"https://docs.example.com./"_s,
        noSource, u"b"_s);
    row("with port and user", twoSites, {}, u"a"_s, u"https://me@docs.example.com:8443/"_s,
        noSource, u"b"_s);
    // The rule is stored in its ASCII form, so the host of the link must be converted to that
    // form, and lower-cased, before the two can match.
    row("unicode host matches its ascii rule", {{u"xn--bcher-kva.de"_s, u"b"_s}}, {}, u"a"_s,
        u"https://Bücher.de/"_s, noSource, u"b"_s);
    row("IPv4 host", {{u"192.0.2.1"_s, u"b"_s}}, {}, u"a"_s, u"http://192.0.2.1:8080/"_s, noSource,
        u"b"_s);
    row("equal length: earlier rule wins", {{u"example.com"_s, u"b"_s}, {u"example.com"_s, u"a"_s}},
        {}, u"a"_s, u"https://example.com"_s, noSource, u"b"_s);
    // The longest match names a browser that is not installed, which ends the site stage. The
    // shorter rule and the default both name a, so b shows that routing went on to the app rules.
    row("winner not installed: shorter rule unused",
        {{u"example.com"_s, u"a"_s}, {u"docs.example.com"_s, u"gone"_s}},
        {{u"com.example.chat"_s, u"b"_s}}, u"a"_s, u"https://docs.example.com"_s,
        std::optional(u"com.example.chat"_s), u"b"_s);
    // Only the link's host is lower-cased. The stored domain is compared as it stands, so this
    // rule matches nothing and the default a is used.
    row("upper-case stored domain never matches", {{u"Example.com"_s, u"b"_s}}, {}, u"a"_s,
        u"https://example.com"_s, noSource, u"a"_s);
    row("host as browsers read it: no slashes", twoSites, {}, u"a"_s, u"https:docs.example.com"_s,
        noSource, u"b"_s);
    row("host as browsers read it: three slashes", twoSites, {}, u"a"_s,
        u"https:///docs.example.com/"_s, noSource, u"b"_s);
    row("host as browsers read it: backslashes", twoSites, {}, u"a"_s,
        u"https:\\\\docs.example.com\\x"_s, noSource, u"b"_s);
    row("host strict parsers refuse", twoSites, {}, u"b"_s, u"https://x-.example.com/"_s, noSource,
        u"a"_s);
    row("hex IPv4 host", {{u"192.0.2.1"_s, u"b"_s}}, {}, u"a"_s, u"http://0xc0000201/"_s, noSource,
        u"b"_s);
    // The part after the @ in a mail address is not a host, so the rule for example.com must not
    // apply.
    row("no host skips site rules", {{u"example.com"_s, u"b"_s}}, {}, u"a"_s,
        u"mailto:me@example.com"_s, noSource, u"a"_s);
    // Without a host only the site rules are skipped.
    const Pairs chatToB{{u"com.example.chat"_s, u"b"_s}};
    const std::optional<QString> chat = u"com.example.chat"_s;
    row("mailto follows app rules", {{u"example.com"_s, u"a"_s}}, chatToB, u"a"_s,
        u"mailto:me@example.com"_s, chat, u"b"_s);
    row("other scheme follows app rules", {}, chatToB, u"a"_s, u"ftp://example.com/"_s, chat,
        u"b"_s);
    row("local file follows app rules", {{u"example.com"_s, u"a"_s}}, chatToB, u"a"_s,
        u"/home/me/example.com"_s, chat, u"b"_s);
    // Unlike the https link with three slashes above, a file URL keeps "example.com" as part of
    // its path. The site rule and the default both give a, so b proves that the app rule decided.
    row("file URL follows app rules", {{u"example.com"_s, u"a"_s}}, chatToB, u"a"_s,
        u"file:///example.com/x"_s, chat, u"b"_s);
    row("no host, other app: the default", {}, chatToB, u"a"_s, u"mailto:me@example.com"_s,
        std::optional(u"org.example.Mail"_s), u"a"_s);
    row("site rule beats app rule", twoSites, {{u"com.example.chat"_s, u"b"_s}}, u"b"_s,
        u"https://example.com"_s, std::optional(u"com.example.chat"_s), u"a"_s);

    // App rules: the first matching rule decides.
    row("app rule", {}, {{u"com.example.chat"_s, u"b"_s}}, u"a"_s, u"https://x.org"_s,
        std::optional(u"com.example.chat"_s), u"b"_s);
    // The app id continues after a dot, so it counts as part of com.example.chat. In the next row
    // it continues with a letter, and the rule does not match.
    row("helper process of the app", {}, {{u"com.example.chat"_s, u"b"_s}}, u"a"_s,
        u"https://x.org"_s, std::optional(u"com.example.chat.agent"_s), u"b"_s);
    row("longer name is another app", {}, {{u"com.example.chat"_s, u"b"_s}}, u"a"_s,
        u"https://x.org"_s, std::optional(u"com.example.chatter"_s), u"a"_s);
    row("app id case matters", {}, {{u"com.example.chat"_s, u"b"_s}}, u"a"_s, u"https://x.org"_s,
        std::optional(u"COM.EXAMPLE.CHAT"_s), u"a"_s);
    // Order counts here, not length: the second rule matches the source exactly, yet the first one
    // decides. Site rules work the other way round.
    row("earlier matching rule wins", {},
        {{u"com.example.chat"_s, u"a"_s}, {u"com.example.chat.agent"_s, u"b"_s}}, u"b"_s,
        u"https://x.org"_s, std::optional(u"com.example.chat.agent"_s), u"a"_s);
    // A first match without an installed browser ends the app stage. Had the search gone on, the
    // second rule would have given b.
    row("first match not installed: default, not a later rule", {},
        {{u"com.example.chat"_s, u"gone"_s}, {u"com.example.chat.agent"_s, u"b"_s}}, u"a"_s,
        u"https://x.org"_s, std::optional(u"com.example.chat.agent"_s), u"a"_s);
    row("no source skips app rules", {}, {{u"com.example.chat"_s, u"b"_s}}, u"a"_s,
        u"https://x.org"_s, noSource, u"a"_s);

    // Fallbacks.
    row("default browser", {}, {}, u"b"_s, u"https://x.org"_s, noSource, u"b"_s);
    row("default not installed: first browser", {}, {}, u"gone"_s, u"https://x.org"_s, noSource,
        u"a"_s);
    // Browser ids are compared with case, so "B" names no installed browser and the first in the
    // list is taken.
    row("default differs in case: first browser", {}, {}, u"B"_s, u"https://x.org"_s, noSource,
        u"a"_s);
}

void TestRouting::decision()
{
    QFETCH(Pairs, sites);
    QFETCH(Pairs, apps);
    QFETCH(QString, defaultID);
    QFETCH(QString, url);
    QFETCH(std::optional<QString>, source);
    QFETCH(QString, expected);

    QList<SiteRule> siteRules;
    // The rules are appended in row order, which the rows on equal length and on earlier app rules
    // depend on.
    for (const auto& [domain, browserId] : sites)
        siteRules.append(SiteRule(domain, browserId));
    QList<AppRule> appRules;
    for (const auto& [applicationId, browserId] : apps)
        appRules.append(AppRule(applicationId, applicationId, QString(), browserId));
    const Routing routing(kAlphaBeta, defaultID, appRules, siteRules);

    const Browser* chosen = routing.route(LinkText::read(url), source).browser;
    // QVERIFY leaves the function on failure, so a null pointer is not dereferenced in the next
    // line.
    QVERIFY(chosen);
    QCOMPARE(chosen->id(), expected);
}

void TestRouting::noBrowsers()
{
    // The default and the matching site rule both name a, but the browser list is empty, so
    // neither can be resolved.
    const Routing routing({}, u"a"_s, {}, {SiteRule(u"example.com"_s, u"a"_s)});
    const RouteDecision decision =
        routing.route(LinkText::read(u"https://example.com"_s), u"com.example.chat"_s);
    QVERIFY(!decision.browser);
    QCOMPARE(decision.reason, RouteDecision::Reason::NoBrowser);
    // A missing link must also be accepted and give no browser.
    QVERIFY(!routing.route(std::nullopt).browser);
}

void TestRouting::browserByID_data()
{
    QTest::addColumn<std::optional<QString>>("id");
    QTest::addColumn<bool>("found");
    QTest::newRow("installed") << std::optional(u"a"_s) << true;
    QTest::newRow("other case") << std::optional(u"A"_s) << false;
    // An empty id is a value that matches no browser, whereas the last row has no value at all.
    // Both must find nothing.
    QTest::newRow("empty") << std::optional(QString()) << false;
    QTest::newRow("absent") << std::optional<QString>() << false;
}

void TestRouting::browserByID()
{
    QFETCH(std::optional<QString>, id);
    QFETCH(bool, found);
    const Routing routing(kAlphaBeta.mid(0, 1), std::nullopt, {}, {});
    QCOMPARE(routing.browser(id).has_value(), found);
}

void TestRouting::rulesTakeEffectForTheNextLink()
{
    StoreFixture fixture;
    fixture.workspace.addBrowser(u"a"_s, u"Alpha"_s);
    fixture.workspace.addBrowser(u"b"_s, u"Beta"_s);
    Store& store = fixture.open();
    // The link is read once and asked about three times, so a changed answer can only come from
    // the Store's rules.
    const LinkText link = LinkText::read(u"https://docs.example.com/"_s);
    QCOMPARE(store.browserFor(link, std::nullopt)->id(), u"a"_s);
    QVERIFY(store.addSiteRule(u"example.com"_s, u"b"_s));
    QCOMPARE(store.browserFor(link, std::nullopt)->id(), u"b"_s);
    // Removing the only rule must bring back the earlier answer, which shows that no old decision
    // is kept.
    store.remove(store.siteRules().first());
    QCOMPARE(store.browserFor(link, std::nullopt)->id(), u"a"_s);
}

void TestRouting::profileOfTheDecision_data()
{
    QTest::addColumn<QString>("defaultID");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("expected"); // BROWSER:PROFILE

    QTest::newRow("site rule") << u"b"_s << u"https://docs.example.com/"_s << u"b:Work"_s;
    // An empty profile in the winning rule stays empty; the default's "Personal" does not fill it
    // in.
    QTest::newRow("site rule without a profile")
        << u"b"_s << u"https://plain.example.com/"_s << u"a:"_s;
    QTest::newRow("app rule") << u"b"_s << u"https://x.org/"_s << u"a:Chat"_s;
    // The app rule and the default both lead to a, so only the profile tells which of them
    // decided.
    QTest::newRow("the rule's, not the default's, when both name one browser")
        << u"a"_s << u"https://x.org/"_s << u"a:Chat"_s;
    // The rule for gone.example.com carries profile X. It must be dropped together with its
    // browser, and the app rule then supplies both a and Chat.
    QTest::newRow("winner not installed: the next stage's profile")
        << u"b"_s << u"https://gone.example.com/"_s << u"a:Chat"_s;
    QTest::newRow("default browser") << u"b"_s << u"mailto:x@y.org"_s << u"b:Personal"_s;
    // "Personal" belongs to the configured default. When that browser is not installed, the first
    // browser is used without it.
    QTest::newRow("first browser: none") << u"gone"_s << u"mailto:x@y.org"_s << u"a:"_s;
}

void TestRouting::profileOfTheDecision()
{
    QFETCH(QString, defaultID);
    QFETCH(QString, url);
    QFETCH(QString, expected);

    StoreFixture fixture;
    fixture.workspace.addBrowser(u"a"_s, u"Alpha"_s);
    fixture.workspace.addBrowser(u"b"_s, u"Beta"_s);
    // Rules and defaults are written to the settings before open() creates the Store, so they are
    // in place when it starts.
    fixture.settings->setValue(
        u"siteRules"_s, SiteRule::encodeList({SiteRule(u"docs.example.com"_s, u"b"_s, u"Work"_s),
                                              SiteRule(u"plain.example.com"_s, u"a"_s),
                                              SiteRule(u"gone.example.com"_s, u"gone"_s, u"X"_s)}));
    const QString source = u"com.example.chat"_s;
    fixture.settings->setValue(
        u"appRules"_s,
        AppRule::encodeList({AppRule(source, source, QString(), u"a"_s, u"Chat"_s)}));
    fixture.settings->setValue(u"defaultBrowserID"_s, defaultID);
    fixture.settings->setValue(u"defaultBrowserProfile"_s, u"Personal"_s);
    const Store& store = fixture.open();

    // Links from the chat application, except the mailto links, which come from nowhere.
    const bool fromChat = !url.startsWith(u"mailto:"_s);
    const RouteDecision decision =
        store.route(LinkText::read(url), fromChat ? std::optional(source) : std::nullopt);
    QVERIFY(decision.browser);
    // The colon is always added, so an empty profile shows as "a:".
    QCOMPARE(decision.browser->id() + u':' + decision.profile, expected);
}

// Runs the tests under a QCoreApplication, without a GUI. The moc file is included below because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestRouting)
#include "tst_routing.moc"
