#include "intake/CommandLine.h"
#include "StoreFixture.h"

#include <QTest>
#include <QTextStream>

using namespace Qt::StringLiterals;

// The command line over a Store on the fake workspace: installed browsers "a" (Alpha) and
// "b" (Beta), an application org.example.Chat (Chat).
class TestCommandLine final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init();
    void cleanup() { m_fixture.reset(); }
    void route_data();
    void route();
    void noBrowser();
    void usageErrors_data();
    void usageErrors();
    void listsAndDefault();
    void siteRules();
    void appRules();
    void status();
    void help();
    void profiles();

private:
    struct Result {
        int status;
        QString out;
        QString err;
    };
    Result run(const QStringList& arguments);

    std::unique_ptr<StoreFixture> m_fixture;
};

void TestCommandLine::init()
{
    m_fixture = std::make_unique<StoreFixture>();
    m_fixture->workspace.addBrowser(u"b"_s, u"Beta"_s);
    m_fixture->workspace.addBrowser(u"a"_s, u"Alpha"_s);
    m_fixture->workspace.installed.append(
        m_fixture->workspace.addApplication(u"org.example.Chat"_s, u"Chat"_s));
    m_fixture->open();
}

TestCommandLine::Result TestCommandLine::run(const QStringList& arguments)
{
    QString out;
    QString err;
    QTextStream outStream(&out);
    QTextStream errStream(&err);
    const int status = CommandLine::run(arguments, *m_fixture->store, outStream, errStream);
    return {status, out, err};
}

void TestCommandLine::route_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("expected");
    QTest::newRow("site rule, longest domain")
        << QStringList{u"route"_s, u"https://docs.example.com/x"_s}
        << u"b\tBeta\tsite rule docs.example.com\n"_s;
    QTest::newRow("site rule beats app rule")
        << QStringList{u"route"_s, u"https://example.com"_s, u"--from"_s, u"org.example.Chat"_s}
        << u"a\tAlpha\tsite rule example.com\n"_s;
    QTest::newRow("app rule names the rule, not the helper")
        << QStringList{u"route"_s, u"--from"_s, u"org.example.Chat.helper"_s, u"https://x.org"_s}
        << u"b\tBeta\tapp rule org.example.Chat\n"_s;
    QTest::newRow("default browser")
        << QStringList{u"route"_s, u"https://x.org"_s} << u"a\tAlpha\tdefault browser\n"_s;
    QTest::newRow("other source") << QStringList{u"route"_s, u"https://x.org"_s, u"--from"_s,
                                                 u"org.example.Other"_s}
                                  << u"a\tAlpha\tdefault browser\n"_s;
    QTest::newRow("source of a process")
        << QStringList{u"route"_s, u"https://x.org"_s, u"--from-pid"_s, u"4242"_s}
        << u"source\torg.example.Chat.helper\t4242\nb\tBeta\tapp rule org.example.Chat\n"_s;
    QTest::newRow("a process of no application")
        << QStringList{u"route"_s, u"--from-pid"_s, u"77"_s, u"https://x.org"_s}
        << u"source\t\t\na\tAlpha\tdefault browser\n"_s;
    QTest::newRow("host as browsers read it")
        << QStringList{u"route"_s, u"https:\\\\x-.docs.example.com"_s}
        << u"b\tBeta\tsite rule docs.example.com\n"_s;
    QTest::newRow("local file") << QStringList{u"route"_s, u"/home/me/docs.example.com"_s,
                                               u"--from"_s, u"org.example.Chat"_s}
                                << u"a\tAlpha\tdefault browser (local file)\n"_s;
    QTest::newRow("host browsers refuse") << QStringList{u"route"_s, u"http://[::1"_s}
                                          << u"a\tAlpha\tdefault browser (not a web link)\n"_s;
}

void TestCommandLine::route()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, expected);
    Store& store = *m_fixture->store;
    QVERIFY(store.addSiteRule(u"example.com"_s, u"a"_s));
    QVERIFY(store.addSiteRule(u"docs.example.com"_s, u"b"_s));
    store.addAppRule(FakeWorkspace::locationFor(u"org.example.Chat"_s));
    store.setBrowser(u"b"_s, store.appRules().first());
    m_fixture->workspace.running.append({4242, u"org.example.Chat.helper"_s, std::nullopt,
                                         std::nullopt, RunningApplication::EntryKind::NoEntry});
    const Result result = run(arguments);
    QCOMPARE(result.err, QString());
    QCOMPARE(result.status, 0);
    QCOMPARE(result.out, expected);
}

void TestCommandLine::noBrowser()
{
    Store& store = *m_fixture->store;
    store.setDefaultBrowserId(u"gone"_s);
    QCOMPARE(run({u"route"_s, u"https://x.org"_s}).out, u"a\tAlpha\tfirst browser\n"_s);

    m_fixture->workspace.handlers.clear();
    store.refresh();
    const Result result = run({u"route"_s, u"https://x.org"_s});
    QCOMPARE(result.status, 1);
    QCOMPARE(result.out, QString());
    QCOMPARE(result.err, u"Corvane: no browser available\n"_s);
}

void TestCommandLine::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("errorStart");
    const QString usage = u"usage: corvane"_s;
    QTest::newRow("nothing") << QStringList() << usage;
    QTest::newRow("unknown command") << QStringList{u"frobnicate"_s} << usage;
    QTest::newRow("route without URL") << QStringList{u"route"_s} << usage;
    QTest::newRow("route with two URLs")
        << QStringList{u"route"_s, u"https://a.org"_s, u"https://b.org"_s} << usage;
    QTest::newRow("--from without app")
        << QStringList{u"route"_s, u"https://a.org"_s, u"--from"_s} << usage;
    QTest::newRow("--from-pid without a number")
        << QStringList{u"route"_s, u"https://a.org"_s, u"--from-pid"_s, u"12x"_s}
        << u"corvane: not a process ID"_s;
    QTest::newRow("--from-pid 0") << QStringList{u"route"_s, u"https://a.org"_s, u"--from-pid"_s,
                                                 u"0"_s}
                                  << u"corvane: not a process ID"_s;
    QTest::newRow("--from-pid out of range")
        << QStringList{u"route"_s, u"https://a.org"_s, u"--from-pid"_s, u"99999999"_s}
        << u"corvane: not a process ID"_s;
    QTest::newRow("--from and --from-pid")
        << QStringList{u"route"_s, u"https://a.org"_s, u"--from"_s, u"x"_s, u"--from-pid"_s, u"1"_s}
        << usage;
    QTest::newRow("relative URL") << QStringList{u"route"_s, u"example.com/x"_s}
                                  << u"corvane: not a URL or an absolute path: example.com/x"_s;
    QTest::newRow("white space") << QStringList{u"route"_s, u" "_s}
                                 << u"corvane: not a URL or an absolute path"_s;
    QTest::newRow("browsers with argument") << QStringList{u"browsers"_s, u"x"_s} << usage;
    QTest::newRow("site without verb") << QStringList{u"site"_s} << usage;
    QTest::newRow("site add missing browser")
        << QStringList{u"site"_s, u"add"_s, u"x.org"_s} << usage;
    QTest::newRow("site add not a site")
        << QStringList{u"site"_s, u"add"_s, u"*."_s, u"a"_s} << u"corvane: not a site"_s;
    QTest::newRow("site add unknown browser")
        << QStringList{u"site"_s, u"add"_s, u"x.org"_s, u"gone"_s}
        << u"corvane: no installed browser"_s;
    QTest::newRow("app add unknown app")
        << QStringList{u"app"_s, u"add"_s, u"org.example.Nothing"_s}
        << u"corvane: no application"_s;
    QTest::newRow("app add Corvane")
        << QStringList{u"app"_s, u"add"_s, u"/usr/share/applications/org.corvane.Corvane.desktop"_s}
        << u"corvane: no app rule can be made"_s;
    QTest::newRow("app unknown verb") << QStringList{u"app"_s, u"rename"_s} << usage;
    QTest::newRow("default unknown browser")
        << QStringList{u"default"_s, u"gone"_s} << u"corvane: no installed browser"_s;
    QTest::newRow("default with two") << QStringList{u"default"_s, u"a"_s, u"b"_s} << usage;
    QTest::newRow("status with argument") << QStringList{u"status"_s, u"now"_s} << usage;
}

void TestCommandLine::usageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, errorStart);
    const Result result = run(arguments);
    QCOMPARE(result.status, 2);
    QCOMPARE(result.out, QString());
    QVERIFY2(result.err.startsWith(errorStart), qPrintable(result.err));
    QCOMPARE(result.err.count(u'\n'), 1);
    QVERIFY(m_fixture->store->siteRules().isEmpty());
    QVERIFY(m_fixture->store->appRules().isEmpty());
    QCOMPARE(m_fixture->store->defaultBrowserId(), std::optional(u"a"_s));
}

void TestCommandLine::listsAndDefault()
{
    QCOMPARE(run({u"browsers"_s}).out, u"a\tAlpha\nb\tBeta\n"_s);
    QCOMPARE(run({u"default"_s}).out, u"a\n"_s);
    QCOMPARE(run({u"default"_s, u"b"_s}).status, 0);
    QCOMPARE(m_fixture->store->defaultBrowserId(), std::optional(u"b"_s));
    QCOMPARE(m_fixture->stored(u"defaultBrowserID"_s).toString(), u"b"_s);
    QCOMPARE(run({u"default"_s}).out, u"b\n"_s);
    m_fixture->store->setDefaultBrowserId(std::nullopt);
    QCOMPARE(run({u"default"_s}).out, u"\n"_s);
}

void TestCommandLine::siteRules()
{
    Result added = run({u"site"_s, u"add"_s, u"https://Docs.Example.com:8443/path"_s, u"b"_s});
    QCOMPARE(added.status, 0);
    QCOMPARE(added.out, u"docs.example.com\n"_s);
    QCOMPARE(run({u"site"_s, u"add"_s, u"*.example.org"_s, u"a"_s}).out, u"example.org\n"_s);
    QCOMPARE(run({u"site"_s, u"list"_s}).out, u"docs.example.com\tb\nexample.org\ta\n"_s);

    // Adding an existing domain re-points it.
    QCOMPARE(run({u"site"_s, u"add"_s, u"example.org"_s, u"b"_s}).status, 0);
    QCOMPARE(run({u"site"_s, u"list"_s}).out, u"docs.example.com\tb\nexample.org\tb\n"_s);

    QCOMPARE(run({u"site"_s, u"set"_s, u"docs.example.com"_s, u"a"_s}).status, 0);
    // The domain may be given as it would be typed.
    QCOMPARE(run({u"site"_s, u"remove"_s, u"https://example.org/"_s}).status, 0);
    QCOMPARE(run({u"site"_s, u"list"_s}).out, u"docs.example.com\ta\n"_s);

    const Result missing = run({u"site"_s, u"remove"_s, u"example.net"_s});
    QCOMPARE(missing.status, 1);
    QVERIFY(missing.err.startsWith(u"corvane: no site rule"_s));
    QCOMPARE(run({u"site"_s, u"set"_s, u"docs.example.com"_s, u"gone"_s}).status, 2);
    QCOMPARE(m_fixture->store->siteRules().first().browserId(), u"a"_s);
}

void TestCommandLine::appRules()
{
    const Result added = run({u"app"_s, u"add"_s, u"org.example.Chat.desktop"_s});
    QCOMPARE(added.status, 0);
    QCOMPARE(added.out, u"org.example.Chat\tChat\ta\n"_s);
    QCOMPARE(m_fixture->store->appRules().first().desktopEntry(),
             FakeWorkspace::locationFor(u"org.example.Chat"_s).toLocalFile());
    // Again, by its entry's path: still one rule.
    const QString path = FakeWorkspace::locationFor(u"org.example.Chat"_s).toLocalFile();
    QCOMPARE(run({u"app"_s, u"add"_s, path}).out, u"org.example.Chat\tChat\ta\n"_s);
    QCOMPARE(m_fixture->store->appRules().size(), 1);

    QCOMPARE(run({u"app"_s, u"set"_s, u"org.example.Chat"_s, u"b"_s}).status, 0);
    QCOMPARE(run({u"app"_s, u"list"_s}).out, u"org.example.Chat\tChat\tb\n"_s);
    QCOMPARE(run({u"app"_s, u"set"_s, u"org.example.Other"_s, u"b"_s}).status, 1);
    QCOMPARE(run({u"app"_s, u"remove"_s, u"org.example.Chat"_s}).status, 0);
    QCOMPARE(run({u"app"_s, u"list"_s}).out, QString());
    QCOMPARE(run({u"app"_s, u"remove"_s, u"org.example.Chat"_s}).status, 1);
}

void TestCommandLine::status()
{
    QCOMPARE(run({u"status"_s}).out, u"default browser: no\n"_s);
    m_fixture->workspace.completeOnOtherThread = true;
    const Result made = run({u"make-default"_s});
    QCOMPARE(made.status, 0);
    QCOMPARE(made.out, u"default browser: yes\n"_s);
    QCOMPARE(m_fixture->workspace.defaultRequests, (QStringList{u"http"_s, u"https"_s}));
}

void TestCommandLine::help()
{
    const Result result = run({u"--help"_s});
    QCOMPARE(result.status, 0);
    for (const QString& command :
         {u"route URL [--from APP-ID | --from-pid PID]"_s, u"browsers"_s, u"default"_s,
          u"site add TEXT BROWSER-ID"_s, u"app add"_s, u"status"_s, u"make-default"_s})
        QVERIFY2(result.out.contains(command), qPrintable(command));
}

// Beta has two profiles, listed and accepted as "b:PROFILE"; Alpha has one, which is not listed
// but accepted.
void TestCommandLine::profiles()
{
    using Launch = BrowserProfile::Launch;
    m_fixture->workspace.browserProfiles = {
        {FakeWorkspace::locationFor(u"b"_s),
         {BrowserProfile(u"Default"_s, u"Personal"_s, Launch::ChromiumDirectory),
          BrowserProfile(u"Profile 1"_s, u"Work"_s, Launch::ChromiumDirectory)}},
        {FakeWorkspace::locationFor(u"a"_s),
         {BrowserProfile(u"default-release"_s, u"default-release"_s, Launch::FirefoxName)}}};
    struct Step {
        QStringList arguments;
        int status;
        QString out;
        QString err;
    };
    const QList<Step> steps{
        {{u"browsers"_s},
         0,
         u"a\tAlpha\nb\tBeta\nb:Default\tBeta \u2014 Personal\nb:Profile 1\tBeta \u2014 Work\n"_s,
         {}},
        {{u"site"_s, u"add"_s, u"example.com"_s, u"b:Profile 1"_s}, 0, u"example.com\n"_s, {}},
        {{u"site"_s, u"list"_s}, 0, u"example.com\tb:Profile 1\n"_s, {}},
        {{u"route"_s, u"https://example.com/"_s},
         0,
         u"b:Profile 1\tBeta \u2014 Work\tsite rule example.com\n"_s,
         {}},
        {{u"default"_s, u"b:Default"_s}, 0, {}, {}},
        {{u"default"_s}, 0, u"b:Default\n"_s, {}},
        {{u"route"_s, u"https://x.org/"_s},
         0,
         u"b:Default\tBeta \u2014 Personal\tdefault browser\n"_s,
         {}},
        {{u"app"_s, u"add"_s, u"org.example.Chat"_s},
         0,
         u"org.example.Chat\tChat\tb:Default\n"_s,
         {}},
        {{u"app"_s, u"set"_s, u"org.example.Chat"_s, u"a:default-release"_s}, 0, {}, {}},
        {{u"app"_s, u"list"_s}, 0, u"org.example.Chat\tChat\ta:default-release\n"_s, {}},
        {{u"site"_s, u"set"_s, u"example.com"_s, u"b"_s}, 0, {}, {}},
        {{u"site"_s, u"list"_s}, 0, u"example.com\tb\n"_s, {}},
        {{u"site"_s, u"add"_s, u"x.org"_s, u"b:Nope"_s},
         2,
         {},
         u"corvane: no profile \"Nope\" of b (see corvane browsers)\n"_s},
        {{u"default"_s, u"c:Default"_s},
         2,
         {},
         u"corvane: no installed browser \"c\" (see corvane browsers)\n"_s},
    };
    for (const Step& step : steps) {
        const Result result = run(step.arguments);
        // The command in both sides, so that a failure says which step it was.
        const QString command = step.arguments.join(u' ') + u" -> "_s;
        QCOMPARE(command + QString::number(result.status) + u'|' + result.out + u'|' + result.err,
                 command + QString::number(step.status) + u'|' + step.out + u'|' + step.err);
    }
    QCOMPARE(m_fixture->store->defaultBrowserProfile(), u"Default"_s);
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
