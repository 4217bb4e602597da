// SPDX-License-Identifier: GPL-3.0-or-later
#include "intake/CommandLine.h"
#include "intake/Router.h"
#include "model/Routing.h"
#include "StoreFixture.h"

#include <QSignalSpy>
#include <QTest>
#include <QTextStream>

using namespace Qt::StringLiterals;

// Checks how a clicked link is routed, unwrapped, stripped of tracking parameters, recorded or
// handed to a chooser, without starting a browser. Tests of the whole path build a Fixture, set
// options or rules through the store or the command line, and send a link through Router::open;
// the fake workspace then shows which link went to which browser. The choice of browser is also
// tested on its own, with a Routing built from plain lists. Rules and options must be in place
// before the link is opened. LinkOptions is made a metatype here because QTest::addColumn accepts
// only declared types.
Q_DECLARE_METATYPE(LinkOptions)

namespace {

// Installed: "a" (Alpha, the default) and "b" (Beta); site rule docs.example.com -> b.
struct Fixture {
    // The browsers are added before the store is opened, and the default and the site rule are set
    // through the store that open() returns. Tests count on this state: a link that no rule
    // matches goes to "a", so a result of "b" shows that the docs.example.com rule was applied.
    Fixture()
    {
        base.workspace.addBrowser(u"a"_s, u"Alpha"_s);
        base.workspace.addBrowser(u"b"_s, u"Beta"_s);
        Store& store = base.open();
        store.setDefaultBrowserId(u"a"_s);
        store.addSiteRule(u"docs.example.com"_s, u"b"_s);
    }

    // Goes through base.store at each call instead of keeping a reference, since some tests call
    // base.open() a second time.
    Store& store() { return *base.store; }

    // The command line's output, or its error output when it fails.
    QString run(const QStringList& arguments)
    {
        // Output and error output are collected apart and only one is returned. A caller that
        // expects QString() therefore checks for silent success, and when a command fails its
        // error text shows up in the failed comparison.
        QString out;
        QString err;
        QTextStream outStream(&out);
        QTextStream errStream(&err);
        const int status = CommandLine::run(arguments, store(), outStream, errStream);
        return status == 0 ? out : err;
    }

    StoreFixture base;
};

const QString safeLinked =
    u"https://eur01.safelinks.protection.outlook.com/?url=https%3A%2F%2Fdocs.example.com%2Fguide%3Futm_source%3Dmail%26id%3D7&data=05"_s;

} // namespace

// QTest runs initTestCase first, then the other slots in the order declared, calling a slot once
// for each row of the _data slot that shares its name. State does not pass from one row to the
// next through a Fixture, as each is a local of the test function.
class TestLinkHandling final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Test mode points the standard writable locations at separate test folders, so a run does not
    // touch the user's own settings.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void whatIsOpened_data();
    void whatIsOpened();
    void optionsAreSaved();
    void unreadableOptionsKeepTheirDefaults();
    void commandLine_data();
    void commandLine();
    void askDecisions_data();
    void askDecisions();
    void askHandsTheLinkOver();
    void askWithoutAWindowOpensTheFallback();
    void keyHeldToAsk_data();
    void keyHeldToAsk();
    void recentLinks();
};

// End to end through the Router: the rule for the link behind the wrapper decides; the options
// decide what the browser receives.
void TestLinkHandling::whatIsOpened_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<LinkOptions>("options");
    QTest::addColumn<QString>("browser");
    // The exact text the browser must receive, compared character by character, so a change of
    // escaping fails a row just as a wrong link does.
    QTest::addColumn<QString>("handedOn");
    // The three switches are, in order, opening the unwrapped link, dropping tracking parameters
    // and keeping recent links. Only the first two vary here; the third stays on, as it is by
    // default.
    const LinkOptions off;
    const LinkOptions unwrapped{true, false, true};
    const LinkOptions dropping{false, true, true};
    const LinkOptions both{true, true, true};

    // Routing looks inside the wrapper even with unwrapping off: the Safe Links host has no rule
    // and would give "a", but the inner docs.example.com gives "b".
    QTest::newRow("wrapped, rule of the inner site, wrapper opened")
        << safeLinked << off << u"b"_s << safeLinked;
    QTest::newRow("wrapped, unwrapped link opened")
        << safeLinked << unwrapped << u"b"_s
        << u"https://docs.example.com/guide?utm_source=mail&id=7"_s;
    // Tracking parameters inside the wrapper's own parameter stay: the wrapper is opened as sent.
    QTest::newRow("wrapped, dropping tracking") << safeLinked << dropping << u"b"_s << safeLinked;
    // Unwrapping comes first, so the dropping then works on the inner link's own query:
    // utm_source=mail&id=7 becomes id=7.
    QTest::newRow("wrapped, both")
        << safeLinked << both << u"b"_s << u"https://docs.example.com/guide?id=7"_s;
    // Hostile wrappers: routed by the host the browser opens, handed on as clicked.
    const QString backslashInside =
        u"https://eur01.safelinks.protection.outlook.com/?url=https%3A%2F%2Fother.org%5C%40docs.example.com%2F"_s;
    QTest::newRow("inner link with a backslash before the @")
        << backslashInside << off << u"a"_s << backslashInside;
    const QString facebookNotGoogle =
        u"https://l.facebook.com\\@www.google.com/url?q=https%3A%2F%2Fdocs.example.com%2F"_s;
    // The doubled backslash in the literal is a single one in the link. The host is l.facebook.com
    // and the rest is its path, so Google's url?q= form does not apply: the link stays wrapped
    // although unwrapping is on, and goes to the default browser.
    QTest::newRow("Facebook host, Google after a backslash")
        << facebookNotGoogle << unwrapped << u"a"_s << facebookNotGoogle;
    const QString lookalike =
        u"https://www.google.com.xx/url?q=https%3A%2F%2Fdocs.example.com%2F"_s;
    QTest::newRow("Google look-alike") << lookalike << unwrapped << u"a"_s << lookalike;
    // A trailing dot only marks a host name as fully qualified, so this is the same Safe Links
    // host and is unwrapped like it.
    QTest::newRow("wrapper host with a trailing dot")
        << u"https://eur01.safelinks.protection.outlook.com./?url=https%3A%2F%2Fdocs.example.com%2F"_s
        << unwrapped << u"b"_s << u"https://docs.example.com/"_s;
    // The parameter is decoded exactly once: %2541 becomes %41 and not "A", %257e becomes %7e, and
    // %7B%7D becomes {}. A second decoding would open a different link. The wrapper's path
    // /x/../l.php also has to count as /l.php to be recognised.
    QTest::newRow("unwrapped link keeps its escapes")
        << u"https://l.facebook.com/x/../l.php?u=https%3A%2F%2Fdocs.example.com%2F%2541%257e%7B%7D"_s
        << unwrapped << u"b"_s << u"https://docs.example.com/%41%7e{}"_s;
    const QString proofpointV3 =
        u"https://urldefense.com/v3/__https://docs.example.com/guide?utm_source=x&id=7__;!!Abc!xyz$"_s;
    // This form carries the inner link unescaped between the double underscores, so utm_source
    // looks like a parameter of the wrapper itself. Taking it out would alter the wrapped text, so
    // the wrapper is left whole.
    QTest::newRow("Proofpoint v3 opened as it is, dropping tracking")
        << proofpointV3 << dropping << u"b"_s << proofpointV3;
    QTest::newRow("Proofpoint v3 unwrapped, dropping tracking")
        << proofpointV3 << both << u"b"_s << u"https://docs.example.com/guide?id=7"_s;
    const QString signed_ =
        u"https://bucket.s3.amazonaws.com/k?X-Amz-Credential=a&utm_source=x&X-Amz-Signature=ab"_s;
    // The signature covers the query, so removing utm_source would make the server reject the
    // link. A signed link keeps all its parameters even with dropping on.
    QTest::newRow("signed link, dropping tracking") << signed_ << dropping << u"a"_s << signed_;
    // Only fbclid goes, and the rest of the query keeps its spelling: %2B must not turn into a
    // plain "+", which a server may read as a space.
    QTest::newRow("plain link, dropping tracking")
        << u"https://other.org/a?fbclid=x&q=a%2Bb"_s << dropping << u"a"_s
        << u"https://other.org/a?q=a%2Bb"_s;
    QTest::newRow("plain link, options off") << u"https://other.org/a?fbclid=x&q=a%2Bb"_s << off
                                             << u"a"_s << u"https://other.org/a?fbclid=x&q=a%2Bb"_s;
}

void TestLinkHandling::whatIsOpened()
{
    QFETCH(QString, link);
    QFETCH(LinkOptions, options);
    QFETCH(QString, browser);
    QFETCH(QString, handedOn);
    Fixture fixture;
    fixture.store().linkHandling().setOptions(options);
    Router::open(fixture.store(), Router::parseLink(link), std::nullopt);
    // The size is checked first because a failed QCOMPARE leaves the function, so first() is not
    // called on an empty list. It also catches a link opened twice.
    QCOMPARE(fixture.base.workspace.opened.size(), 1);
    QCOMPARE(fixture.base.workspace.opened.first().first, handedOn);
    QCOMPARE(fixture.base.workspace.opened.first().second, FakeWorkspace::locationFor(browser));
}

void TestLinkHandling::optionsAreSaved()
{
    Fixture fixture;
    QCOMPARE(fixture.store().linkHandling().options(), LinkOptions{});
    // Pins both the defaults and the order of the fields that the other tests fill by position.
    // The extra parentheses are needed because the macro would split its arguments at the commas
    // inside the braces.
    QCOMPARE(LinkOptions{}, (LinkOptions{false, false, true}));

    QSignalSpy changed(&fixture.store().linkHandling(), &LinkHandling::optionsChanged);
    QVERIFY(fixture.store().linkHandling().setOption(u"open-unwrapped"_s, true));
    QVERIFY(fixture.store().linkHandling().setOption(u"recent-links"_s, false));
    QVERIFY(!fixture.store().linkHandling().setOption(u"no-such-option"_s, true));
    // Two of the three calls were accepted; the unknown name returned false and sent no signal.
    QCOMPARE(changed.size(), 2);
    QCOMPARE(fixture.base.stored(u"openUnwrappedLink"_s).toString(), u"true"_s);
    // This option was never set, yet its value is stored: a change to one option writes the others
    // too.
    QCOMPARE(fixture.base.stored(u"dropTrackingParameters"_s).toString(), u"false"_s);
    QCOMPARE(fixture.base.stored(u"recentLinks"_s).toString(), u"false"_s);

    QVERIFY(fixture.store().linkHandling().setOption(u"ask-key"_s, u"ctrl"_s));
    // Neither an unknown key name nor a switch value is taken for ask-key, and a refused call
    // leaves the stored "ctrl" as it was.
    QVERIFY(!fixture.store().linkHandling().setOption(u"ask-key"_s, u"super"_s));
    QVERIFY(!fixture.store().linkHandling().setOption(u"ask-key"_s, true));
    QCOMPARE(fixture.base.stored(u"askKey"_s).toString(), u"ctrl"_s);

    const LinkOptions expected{true, false, false, LinkOptions::AskKey::Control};
    // Opening the store again reads the options back from the settings, so this compares what was
    // saved and not what was held in memory.
    QCOMPARE(fixture.base.open().linkHandling().options(), expected);
}

void TestLinkHandling::unreadableOptionsKeepTheirDefaults()
{
    Fixture fixture;
    // Each value here would flip a switch under QVariant's own conversion to bool: "yes" and 1
    // give true where the default is off, and a list gives false where the default is on. Only
    // recognised values may count, and the rest leave the default.
    fixture.base.settings->setValue(u"openUnwrappedLink"_s, u"yes"_s);
    fixture.base.settings->setValue(u"dropTrackingParameters"_s, 1);
    fixture.base.settings->setValue(u"recentLinks"_s, QStringList{u"a"_s, u"b"_s});
    fixture.base.settings->setValue(u"askKey"_s, u"super"_s);
    QCOMPARE(fixture.base.open().linkHandling().options(), LinkOptions{});
}

void TestLinkHandling::commandLine_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("expected");
    const QStringList none;

    // A route is printed as browser id, browser name and reason, separated by tabs. The wrapper is
    // named even though the options are off, because the rule was found through it.
    QTest::newRow("reason names the wrapper")
        << none << QStringList{u"route"_s, safeLinked}
        << u"b\tBeta\tsite rule docs.example.com, unwrapped from Microsoft Safe Links\n"_s;
    // Dropped names are listed in the order they have in the link, with a space between them.
    QTest::newRow("reason names what was dropped")
        << QStringList{u"drop-tracking"_s}
        << QStringList{u"route"_s, u"https://x.org/?gclid=1&utm_term=a"_s}
        << u"a\tAlpha\tdefault browser, dropped gclid utm_term\n"_s;
    // The explanation follows the link through its stages. The unwrapped line still has
    // utm_source, and only the opened line shows the link after dropping.
    QTest::newRow("explain")
        << QStringList{u"open-unwrapped"_s, u"drop-tracking"_s}
        << QStringList{u"route"_s, safeLinked, u"--explain"_s, u"--from"_s, u"org.example.Mail"_s}
        << u"received\t"_s + safeLinked +
               u"\n"
               u"wrappers\tMicrosoft Safe Links\n"
               u"unwrapped\thttps://docs.example.com/guide?utm_source=mail&id=7\n"
               u"rule\tsite rule docs.example.com\n"
               u"dropped\tutm_source\n"
               u"opened\thttps://docs.example.com/guide?id=7\n"
               u"browser\tb\tBeta\n"
               u"profile\tnone\n"
               u"source\torg.example.Mail\n"
               u"evidence\tgiven with --from\n"_s;
    // Decoded names hold what the link's escapes said: printed, they stay inside their field.
    QTest::newRow("control characters in a dropped name")
        << QStringList{u"drop-tracking"_s}
        << QStringList{u"route"_s, u"https://x.org/?utm_%1B%5B2J=1&utm_a%00b%0A%E2%80%A8=2"_s}
        << u"a\tAlpha\tdefault browser, dropped utm_\\x1b[2J utm_a\\x00b\\x0a\\u2028\n"_s;
    // The received and unwrapped lines repeat the link with its own escapes. Only the dropped name
    // is decoded, to a tab, a carriage return and U+0085, each of which could break the line or
    // field if printed raw. With its sole parameter gone, the opened link loses the "?" too.
    QTest::newRow("control characters in a dropped name, explained")
        << QStringList{u"drop-tracking"_s}
        << QStringList{u"route"_s, u"https://x.org/?utm_%09%0D%C2%85=1"_s, u"--explain"_s}
        << u"received\thttps://x.org/?utm_%09%0D%C2%85=1\n"
           u"wrappers\tnone\n"
           u"unwrapped\thttps://x.org/?utm_%09%0D%C2%85=1\n"
           u"rule\tdefault browser\n"
           u"dropped\tutm_\\x09\\x0d\\x85\n"
           u"opened\thttps://x.org/\n"
           u"browser\ta\tAlpha\n"
           u"profile\tnone\n"
           u"source\tunknown\n"
           u"evidence\tnone\n"_s;
    QTest::newRow("options listed")
        << QStringList{u"drop-tracking"_s} << QStringList{u"option"_s}
        << u"open-unwrapped\toff\ndrop-tracking\ton\nrecent-links\ton\nask-key\tnone\n"_s;
    QTest::newRow("one option") << QStringList{u"open-unwrapped"_s}
                                << QStringList{u"option"_s, u"open-unwrapped"_s} << u"on\n"_s;
    QTest::newRow("the key held to ask")
        << none << QStringList{u"option"_s, u"ask-key"_s} << u"none\n"_s;
    const QString usage = u"usage: corvane option [NAME [VALUE]]\n"_s;
    // From here on the commands fail, so the expected text is the error output: a line with the
    // reason, then the usage.
    QTest::newRow("unknown option")
        << none << QStringList{u"option"_s, u"speed"_s, u"on"_s}
        << u"option: no option speed (one of open-unwrapped, drop-tracking, recent-links, "
           u"ask-key)\n"_s +
               usage;
    QTest::newRow("neither on nor off")
        << none << QStringList{u"option"_s, u"drop-tracking"_s, u"yes"_s}
        << u"option: not on or off: yes\n"_s + usage;
    // A value is checked against the option it is meant for: shift is a valid value, but only for
    // ask-key.
    QTest::newRow("a switch is not a key")
        << none << QStringList{u"option"_s, u"drop-tracking"_s, u"shift"_s}
        << u"option: not on or off: shift\n"_s + usage;
    QTest::newRow("not a key to hold")
        << none << QStringList{u"option"_s, u"ask-key"_s, u"super"_s}
        << u"option: not none or shift or ctrl or alt: super\n"_s + usage;
    QTest::newRow("the key is not a switch")
        << none << QStringList{u"option"_s, u"ask-key"_s, u"on"_s}
        << u"option: not none or shift or ctrl or alt: on\n"_s + usage;
}

void TestLinkHandling::commandLine()
{
    QFETCH(QStringList, options);
    QFETCH(QStringList, arguments);
    QFETCH(QString, expected);
    Fixture fixture;
    for (const QString& name : options)
        QCOMPARE(fixture.run({u"option"_s, name, u"on"_s}), QString());
    QCOMPARE(fixture.run(arguments), expected);
}

// A stage that asks decides, and carries what the later stages would choose.
void TestLinkHandling::askDecisions_data()
{
    // An empty browser in the site or app column means that there is no such rule, while "ask"
    // stands where a browser id would.
    QTest::addColumn<QString>("siteBrowser");
    QTest::addColumn<QString>("appBrowser");
    QTest::addColumn<QString>("defaultBrowser");
    QTest::addColumn<bool>("ask");
    QTest::addColumn<int>("reason");
    // The browser the decision must carry. In rows that do not ask, it is simply the browser
    // chosen.
    QTest::addColumn<QString>("fallback");
    using Reason = RouteDecision::Reason;

    // The stages run from site rule to app rule to default. The site stage asks, so the search for
    // a fallback goes on behind it and stops at the app rule's "b" before reaching the default
    // "a".
    QTest::newRow("site asks, app rule behind")
        << u"ask"_s << u"b"_s << u"a"_s << true << int(Reason::SiteRule) << u"b"_s;
    QTest::newRow("site asks, default behind")
        << u"ask"_s << QString() << u"a"_s << true << int(Reason::SiteRule) << u"a"_s;
    // The default is "b" here, so that a fallback taken from the default can be told from one that
    // is just the first browser in the list.
    QTest::newRow("app asks") << QString() << u"ask"_s << u"b"_s << true << int(Reason::AppRule)
                              << u"b"_s;
    // No stage is left behind the default, so the first browser in the list is the fallback.
    QTest::newRow("default asks, first browser behind")
        << QString() << QString() << u"ask"_s << true << int(Reason::DefaultBrowser) << u"a"_s;
    QTest::newRow("site rule with a browser wins over an app that asks")
        << u"b"_s << u"ask"_s << u"a"_s << false << int(Reason::SiteRule) << u"b"_s;
    // "gone" is not among the browsers, so the site rule is passed over as if absent. The app rule
    // then decides, and the reason must name it and not the site rule.
    QTest::newRow("missing browser moves on to asking")
        << u"gone"_s << u"ask"_s << u"a"_s << true << int(Reason::AppRule) << u"a"_s;
}

void TestLinkHandling::askDecisions()
{
    QFETCH(QString, siteBrowser);
    QFETCH(QString, appBrowser);
    QFETCH(QString, defaultBrowser);
    QFETCH(bool, ask);
    QFETCH(int, reason);
    QFETCH(QString, fallback);
    // Routing gets its lists directly, with no store or settings. The link and the source app
    // below match both rules, so whether a rule takes part depends only on the row.
    const QList<Browser> browsers{Browser(u"a"_s, u"Alpha"_s, QUrl(u"file:///a.desktop"_s)),
                                  Browser(u"b"_s, u"Beta"_s, QUrl(u"file:///b.desktop"_s))};
    QList<SiteRule> sites;
    if (!siteBrowser.isEmpty())
        sites.append(SiteRule(u"docs.example.com"_s, siteBrowser));
    QList<AppRule> apps;
    if (!appBrowser.isEmpty())
        apps.append(AppRule(u"org.example.Mail"_s, u"Mail"_s, QString(), appBrowser));
    const Routing routing(browsers, defaultBrowser, apps, sites);

    const RouteDecision decision =
        routing.route(LinkText::read(u"https://docs.example.com/"), u"org.example.Mail"_s);
    QCOMPARE(decision.ask, ask);
    QCOMPARE(int(decision.reason), reason);
    // A decision that asks must still carry a browser, for use when no chooser can be shown.
    // Checking it first also keeps the next line from reading an empty one.
    QVERIFY(decision.browser);
    QCOMPARE(decision.browser->id(), fallback);
}

void TestLinkHandling::askHandsTheLinkOver()
{
    Fixture fixture;
    // Replaces the Fixture's rule, which sends this host to "b".
    QCOMPARE(fixture.run({u"site"_s, u"set"_s, u"docs.example.com"_s, u"ask"_s}), QString());
    QCOMPARE(
        fixture.run({u"route"_s, safeLinked}),
        u"ask\tAsk each time\tsite rule docs.example.com, unwrapped from Microsoft Safe Links\n"_s);

    LinkHandling& handling = fixture.store().linkHandling();
    QList<std::pair<LinkRoute, QString>> asked;
    // Ties the connection to this function. Being declared after the list, it is destroyed before
    // it, so the lambda cannot run with a reference to a list that is gone.
    QObject receiver;
    connect(&handling, &LinkHandling::choiceRequested, &receiver,
            [&](const LinkRoute& route, const QString& token) {
                asked.append({route, token});
            });
    bool done = false;
    Router::open(fixture.store(), Router::parseLink(safeLinked), std::nullopt, u"token"_s,
                 [&] { done = true; });
    // The callback runs although no browser was started: for the caller, handing the link to the
    // chooser completes the request.
    QVERIFY(done);
    QVERIFY(fixture.base.workspace.opened.isEmpty());
    QCOMPARE(asked.size(), 1);
    const LinkRoute& route = asked.first().first;
    // The chooser receives both forms: the link to open, still wrapped because unwrapping is off,
    // and the inner one whose host matched the rule.
    QCOMPARE(route.opened.text(), safeLinked);
    QCOMPARE(route.unwrapped.host(), u"docs.example.com"_s);
    QCOMPARE(asked.first().second, u"token"_s);
}

void TestLinkHandling::askWithoutAWindowOpensTheFallback()
{
    Fixture fixture;
    QCOMPARE(fixture.run({u"default"_s, u"ask"_s}), QString());
    QCOMPARE(fixture.run({u"route"_s, u"https://x.org/"_s}),
             u"ask\tAsk each time\tdefault browser\n"_s);
    // Nobody listens for choices in a process without a window: the first browser opens it.
    Router::open(fixture.store(), Router::parseLink(u"https://x.org/"_s), std::nullopt);
    // The default itself asks and nothing stands behind it, so the fallback is the first browser,
    // "a". The link must neither be lost nor wait for an answer.
    QCOMPARE(fixture.base.workspace.opened.size(), 1);
    QCOMPARE(fixture.base.workspace.opened.first().second, FakeWorkspace::locationFor(u"a"_s));
}

void TestLinkHandling::keyHeldToAsk_data()
{
    QTest::addColumn<QString>("askKey");
    QTest::addColumn<bool>("canTell");
    QTest::addColumn<int>("held");
    QTest::addColumn<bool>("asks");
    QTest::newRow("Shift named and held") << u"shift"_s << true << int(Qt::ShiftModifier) << true;
    // The named key only has to be among those held; others held with it do not matter.
    QTest::newRow("Alt named, Alt and Ctrl held")
        << u"alt"_s << true << int(Qt::AltModifier | Qt::ControlModifier) << true;
    QTest::newRow("Shift named, Ctrl held")
        << u"shift"_s << true << int(Qt::ControlModifier) << false;
    QTest::newRow("Ctrl named, nothing held") << u"ctrl"_s << true << 0 << false;
    QTest::newRow("no key named") << u"none"_s << true << int(Qt::ShiftModifier) << false;
    // Not knowing the keys differs from knowing that none is held, but neither may bring up the
    // chooser. The held column is not used in this row.
    QTest::newRow("the display server cannot tell") << u"shift"_s << false << 0 << false;
}

// The key held as a link arrived brings up the chooser for it, over a site rule that names a
// browser.
void TestLinkHandling::keyHeldToAsk()
{
    QFETCH(QString, askKey);
    QFETCH(bool, canTell);
    QFETCH(int, held);
    QFETCH(bool, asks);
    Fixture fixture;
    // The Fixture already has this rule; adding it again still prints the host.
    QCOMPARE(fixture.run({u"site"_s, u"add"_s, u"docs.example.com"_s, u"b"_s}),
             u"docs.example.com\n"_s);
    QCOMPARE(fixture.run({u"option"_s, u"ask-key"_s, askKey}), QString());
    // Stays empty when the display server cannot tell, and holds no modifiers when it can tell
    // that nothing is pressed.
    std::optional<Qt::KeyboardModifiers> heldKeys;
    if (canTell)
        heldKeys = Qt::KeyboardModifiers(held);
    QList<LinkRoute> asked;
    QObject receiver;
    connect(&fixture.store().linkHandling(), &LinkHandling::choiceRequested, &receiver,
            [&](const LinkRoute& route) { asked.append(route); });
    Router::open(fixture.store(), Router::parseLink(u"https://docs.example.com/a"_s), std::nullopt,
                 QString(), {}, {}, heldKeys);
    // Exactly one of the two must happen: the link is either handed to the chooser or opened in
    // the rule's browser, not both and not neither.
    QCOMPARE(asked.size(), asks ? 1 : 0);
    QCOMPARE(fixture.base.workspace.opened.size(), asks ? 0 : 1);
    if (!asks)
        QCOMPARE(fixture.base.workspace.opened.first().second, FakeWorkspace::locationFor(u"b"_s));
}

void TestLinkHandling::recentLinks()
{
    Fixture fixture;
    // The reference is kept across the calls below, so each check sees the list as it is at that
    // point.
    const RecentLinks& recent = fixture.store().linkHandling().recentLinks();
    for (int i = 0; i < 12; ++i)
        Router::open(fixture.store(), Router::parseLink(u"https://x.org/%1"_s.arg(i)),
                     std::nullopt);
    Router::open(fixture.store(), Router::parseLink(safeLinked), std::nullopt);
    Router::open(fixture.store(), Router::parseLink(u"https://x.org/5"_s), std::nullopt);

    // Newest first, the list now reads 5, the wrapped link, 11 to 6, 4 and 3, ten in all. Opening
    // 5 again moved its entry to the front; had it been added a second time, 3 would have fallen
    // off and 4 would be last.
    QCOMPARE(recent.entries().size(), RecentLinks::kLimit);
    QCOMPARE(recent.entries().at(0).link, u"https://x.org/5"_s);
    // What was opened, and what it meant.
    QCOMPARE(recent.entries().at(1).link, safeLinked);
    // The inner link is recorded even though the wrapper was opened, and it keeps its tracking
    // parameter because nothing was dropped.
    QCOMPARE(recent.entries().at(1).meant,
             u"https://docs.example.com/guide?utm_source=mail&id=7"_s);
    QCOMPARE(recent.entries().at(2).link, u"https://x.org/11"_s);
    QCOMPARE(recent.entries().last().link, u"https://x.org/3"_s);

    // Switching the option off empties the list at once, and a link opened afterwards is not
    // recorded.
    fixture.store().linkHandling().setOption(u"recent-links"_s, false);
    QVERIFY(recent.entries().isEmpty());
    Router::open(fixture.store(), Router::parseLink(u"https://x.org/"_s), std::nullopt);
    QVERIFY(recent.entries().isEmpty());
}

// An application without a GUI is enough, since held keys are passed in as values and the
// workspace is a fake, so the tests need no display.
QTEST_GUILESS_MAIN(TestLinkHandling)
#include "tst_linkhandling.moc"
