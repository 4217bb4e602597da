// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileSizeLimit.h"
#include "intake/CommandLine.h"
#include "model/BrowserChoice.h"
#include "model/RuleLimits.h"
#include "StoreFixture.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QTextStream>

using namespace Qt::StringLiterals;

// The command line over a Store on the fake workspace: installed browsers "a" (Alpha) and
// "b" (Beta), an application org.example.Chat (Chat).
class TestCommandLine final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once, before the first init(). Test mode moves the standard locations to separate test
    // folders, away from the settings of whoever runs the tests.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init();
    // Runs after every row, failed ones included, so no Store or settings file is left when the
    // next init() makes its own.
    void cleanup() { m_fixture.reset(); }
    void route_data();
    void route();
    void passedOverRules_data();
    void passedOverRules();
    void noBrowser();
    void usageErrors_data();
    void usageErrors();
    void neverReceived_data();
    void neverReceived();
    void listsAndDefault();
    void siteRules();
    void appRules();
    void status();
    void makeDefaultRefused();
    void help();
    void version();
    void toolkitOptions_data();
    void toolkitOptions();
    void exportAndImport();
    void absolutePaths_data();
    void absolutePaths();
    void profiles();
    void check_data();
    void check();

private:
    // What one command left behind. The tests expect status 0 for success, 1 when the answer is no
    // or the thing asked for isn't there, 2 for arguments or a rules file that can't be accepted,
    // and 3 when an export or make-default fails.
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
    // Beta is added before Alpha, yet the tests expect Alpha first, both in the list of browsers
    // and as the default.
    m_fixture->workspace.addBrowser(u"b"_s, u"Beta"_s);
    m_fixture->workspace.addBrowser(u"a"_s, u"Alpha"_s);
    m_fixture->workspace.installed.append(
        m_fixture->workspace.addApplication(u"org.example.Chat"_s, u"Chat"_s));
    // Comes last so that the Store starts with the browsers and the application in place. Tests
    // that write settings by hand call it again to have them read.
    m_fixture->open();
}

TestCommandLine::Result TestCommandLine::run(const QStringList& arguments)
{
    // Both outputs are caught in strings, with no process started. Calls within one test share the
    // Store, so a command sees what the commands before it changed.
    QString out;
    QString err;
    QTextStream outStream(&out);
    QTextStream errStream(&err);
    const int status = CommandLine::run(arguments, *m_fixture->store, outStream, errStream);
    return {status, out, err};
}

// The rows rely on the rules made in route(): example.com opens in a, docs.example.com in b, links
// from org.example.Chat in b, and a is the default. An answer is ID, name and reason, parted by
// tabs.
void TestCommandLine::route_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("expected");
    QTest::newRow("site rule, longest domain")
        << QStringList{u"route"_s, u"https://docs.example.com/x"_s}
        << u"b\tBeta\tsite rule docs.example.com\n"_s;
    // The app rule alone would give b, so the a in the answer shows that the site rule was asked
    // first.
    QTest::newRow("site rule beats app rule")
        << QStringList{u"route"_s, u"https://example.com"_s, u"--from"_s, u"org.example.Chat"_s}
        << u"a\tAlpha\tsite rule example.com\n"_s;
    // A rule covers longer IDs that continue it after a dot, so org.example.Chat also takes links
    // from org.example.Chat.helper. The option stands before the URL here and behind it in the row
    // above; both are accepted.
    QTest::newRow("app rule names the rule, not the helper")
        << QStringList{u"route"_s, u"--from"_s, u"org.example.Chat.helper"_s, u"https://x.org"_s}
        << u"b\tBeta\tapp rule org.example.Chat\n"_s;
    QTest::newRow("default browser")
        << QStringList{u"route"_s, u"https://x.org"_s} << u"a\tAlpha\tdefault browser\n"_s;
    QTest::newRow("other source") << QStringList{u"route"_s, u"https://x.org"_s, u"--from"_s,
                                                 u"org.example.Other"_s}
                                  << u"a\tAlpha\tdefault browser\n"_s;
    // The source has to be worked out from the process, so it gets a line of its own before the
    // answer. 4242 is the process that route() adds to the running applications.
    QTest::newRow("source of a process")
        << QStringList{u"route"_s, u"https://x.org"_s, u"--from-pid"_s, u"4242"_s}
        << u"source\torg.example.Chat.helper\t4242\nb\tBeta\tapp rule org.example.Chat\n"_s;
    // With --explain the answer takes one line per step, in the order the link goes through them.
    // A step that did nothing says "none" instead of being left out.
    QTest::newRow("source of a process, explained")
        << QStringList{u"route"_s, u"https://x.org/"_s, u"--from-pid"_s, u"4242"_s, u"--explain"_s}
        << u"source\torg.example.Chat.helper\t4242\nreceived\thttps://x.org/\nwrappers\tnone\n"
           "unwrapped\thttps://x.org/\nrule\tapp rule org.example.Chat\ndropped\tnone\n"
           "opened\thttps://x.org/\nbrowser\tb\tBeta\nprofile\tnone\n"
           "source\torg.example.Chat.helper\nevidence\tfound from process 4242\n"_s;
    // 77 is no running application. That is not an error: the source line has empty fields, the
    // status stays 0 and the link goes on as one of unknown source.
    QTest::newRow("a process of no application")
        << QStringList{u"route"_s, u"--from-pid"_s, u"77"_s, u"https://x.org"_s}
        << u"source\t\t\na\tAlpha\tdefault browser\n"_s;
    // The literal stands for two backslashes, which browsers read as slashes in web links. The
    // label "x-" ends in a hyphen and is still taken as part of the host, which makes this a
    // subdomain of docs.example.com.
    QTest::newRow("host as browsers read it")
        << QStringList{u"route"_s, u"https:\\\\x-.docs.example.com"_s}
        << u"b\tBeta\tsite rule docs.example.com\n"_s;
    // The file is named like a site with a rule, but a path has no host, so no site rule may
    // match. App rules still count for files, as the next row shows.
    QTest::newRow("local file") << QStringList{u"route"_s, u"/home/me/docs.example.com"_s}
                                << u"a\tAlpha\tdefault browser (local file)\n"_s;
    QTest::newRow("local file from an app with a rule")
        << QStringList{u"route"_s, u"/home/me/docs.example.com"_s, u"--from"_s,
                       u"org.example.Chat"_s}
        << u"b\tBeta\tapp rule org.example.Chat\n"_s;
    // The bracket is never closed, so there is no host to compare with site rules. The link still
    // gets a browser and status 0, with the reason saying what it was taken for.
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
    // A new app rule starts out with the default browser, a. Without this step the rows for app
    // rules could not be told from those for the default.
    store.setBrowser(u"b"_s, store.appRules().first());
    // The process belongs to the helper, not to the application the rule names, so the row has to
    // find the source first and then the rule covering it.
    m_fixture->workspace.running.append({4242, u"org.example.Chat.helper"_s, std::nullopt,
                                         std::nullopt, RunningApplication::EntryKind::NoEntry});
    const Result result = run(arguments);
    // Compared first, so that a command that fails shows its message and not just a wrong status.
    QCOMPARE(result.err, QString());
    QCOMPARE(result.status, 0);
    QCOMPARE(result.out, expected);
}

// A rule whose browser is not installed does not decide, and the reason names it.
void TestCommandLine::passedOverRules_data()
{
    // docs.example.com's browser as BROWSER-ID[:PROFILE], empty for no site rule.
    QTest::addColumn<QString>("siteBrowser");
    QTest::addColumn<QString>("appBrowser"); // org.example.Chat's
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("browser"); // BROWSER-ID<TAB>NAME
    // Shared by the rows in which the site rule is passed over. The reason in full is then
    // "default browser (site rule docs.example.com names gone, which is not installed)".
    const QString gone = u"site rule docs.example.com names gone, which is not installed"_s;
    // The app rule has no browser set and so stands for the default. It is not reported as passed
    // over, since it names nothing that could be absent.
    QTest::newRow("site rule, then an app rule for the default browser")
        << u"gone"_s << QString() << u"default browser ("_s + gone + u')' << u"a\tAlpha"_s;
    QTest::newRow("site rule, then an app rule")
        << u"gone"_s << u"b"_s << u"app rule org.example.Chat ("_s + gone + u')' << u"b\tBeta"_s;
    QTest::newRow("app rule with a profile")
        << QString() << u"gone:Work"_s
        << u"default browser (app rule org.example.Chat names gone:Work, which is not installed)"_s
        << u"a\tAlpha"_s;
    // Both rules are named in the order they were tried, site before app, with a semicolon between
    // them.
    QTest::newRow("both")
        << u"gone"_s << u"gone:Work"_s
        << u"default browser ("_s + gone +
               u"; app rule org.example.Chat names gone:Work, which is not installed)"_s
        << u"a\tAlpha"_s;
    // Asking needs no installed browser, so the site rule decides. The app rule is not reached,
    // and its absent browser goes unmentioned.
    QTest::newRow("a site rule that asks is the reason alone")
        << u"ask"_s << u"gone"_s << u"site rule docs.example.com"_s << u"ask\tAsk each time"_s;
}

void TestCommandLine::passedOverRules()
{
    QFETCH(QString, siteBrowser);
    QFETCH(QString, appBrowser);
    QFETCH(QString, reason);
    QFETCH(QString, browser);
    const BrowserChoice site = BrowserChoice::fromString(siteBrowser);
    const BrowserChoice app = BrowserChoice::fromString(appBrowser);
    const QString chat = u"org.example.Chat"_s;
    // The rules go straight into the settings because the command line refuses a browser that is
    // not installed. An empty cell means no site rule at all, while the app rule below is written
    // in every row, if need be without a browser.
    if (!siteBrowser.isEmpty())
        m_fixture->settings->setValue(
            u"siteRules"_s,
            SiteRule::encodeList({SiteRule(u"docs.example.com"_s, site.browserId, site.profile)}));
    m_fixture->settings->setValue(
        u"appRules"_s,
        AppRule::encodeList({AppRule(chat, u"Chat"_s, QString(), app.browserId, app.profile)}));
    // The Store from init() was opened before these settings were written, so it is opened anew to
    // read them.
    m_fixture->open();

    const QStringList arguments{u"route"_s, u"https://docs.example.com/x"_s, u"--from"_s, chat};
    QCOMPARE(run(arguments).out, browser + u'\t' + reason + u'\n');
    // The whole way names the same rule.
    QVERIFY(
        run(arguments + QStringList{u"--explain"_s}).out.contains(u"\nrule\t"_s + reason + u'\n'));
}

void TestCommandLine::noBrowser()
{
    Store& store = *m_fixture->store;
    // With a default that is not installed the first browser in the list takes over, and the
    // reason says so instead of "default browser".
    store.setDefaultBrowserId(u"gone"_s);
    QCOMPARE(run({u"route"_s, u"https://x.org"_s}).out, u"a\tAlpha\tfirst browser\n"_s);

    // Emptying the handlers is not enough: the Store keeps the browsers it has taken in until
    // refresh() is called.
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
    QTest::addColumn<QString>("expected");
    // The full usage text comes from the code under test, so rewording it needs no change here.
    // The usage lines of single commands are spelled out in the rows.
    const QString usage = CommandLine::usage();
    QTest::newRow("nothing") << QStringList() << usage;
    QTest::newRow("unknown command")
        << QStringList{u"frobnicate"_s} << u"corvane: unknown command \"frobnicate\"\n"_s + usage;
    const QString route =
        u"usage: corvane route URL [--from APP-ID | --from-pid PID] [--explain]\n"_s;
    QTest::newRow("route without URL")
        << QStringList{u"route"_s} << u"route: missing URL\n"_s + route;
    // The word after --from is its value and must not be taken for the URL, or the command would
    // go ahead without a link.
    QTest::newRow("route with only --from")
        << QStringList{u"route"_s, u"--from"_s, u"org.example.Chat"_s}
        << u"route: missing URL\n"_s + route;
    QTest::newRow("route with two URLs")
        << QStringList{u"route"_s, u"https://a.org"_s, u"https://b.org"_s}
        << u"route: unexpected argument \"https://b.org\"\n"_s + route;
    QTest::newRow("--from without app") << QStringList{u"route"_s, u"https://a.org"_s, u"--from"_s}
                                        << u"route: missing APP-ID after --from\n"_s + route;
    QTest::newRow("--from-pid without a number")
        << QStringList{u"route"_s, u"https://a.org"_s, u"--from-pid"_s, u"12x"_s}
        << u"route: not a process ID: 12x\n"_s + route;
    QTest::newRow("--from-pid 0") << QStringList{u"route"_s, u"https://a.org"_s, u"--from-pid"_s,
                                                 u"0"_s}
                                  << u"route: not a process ID: 0\n"_s + route;
    // The text is a proper number but lies above 4194304, the highest limit Linux allows for
    // process IDs. Together with the two rows before it this covers text, zero and range.
    QTest::newRow("--from-pid out of range")
        << QStringList{u"route"_s, u"https://a.org"_s, u"--from-pid"_s, u"99999999"_s}
        << u"route: not a process ID: 99999999\n"_s + route;
    QTest::newRow("--from and --from-pid")
        << QStringList{u"route"_s, u"https://a.org"_s, u"--from"_s, u"x"_s, u"--from-pid"_s, u"1"_s}
        << u"route: --from and --from-pid name one source\n"_s + route;
    QTest::newRow("route unknown option") << QStringList{u"route"_s, u"https://a.org"_s, u"--why"_s}
                                          << u"route: unknown option --why\n"_s + route;
    // Without a scheme the text is not guessed to be a web link. It is refused, and so would be a
    // relative path.
    QTest::newRow("relative URL") << QStringList{u"route"_s, u"example.com/x"_s}
                                  << u"corvane: not a URL or an absolute path: example.com/x\n"_s;
    QTest::newRow("file on another machine")
        << QStringList{u"route"_s, u"file://otherhost/x"_s}
        << u"corvane: a file link to another machine is no local file: file://otherhost/x\n"_s;
    // The line break comes back as a question mark. Printed as it is, it would start a second line
    // that reads like a message of Corvane's own.
    QTest::newRow("text split by a line break")
        << QStringList{u"route"_s, u"zz\nCorvane: x"_s}
        << u"corvane: not a URL or an absolute path: zz?Corvane: x\n"_s;
    // The text is trimmed before it is printed, so nothing follows the colon and its space.
    QTest::newRow("white space") << QStringList{u"route"_s, u" "_s}
                                 << u"corvane: not a URL or an absolute path: \n"_s;
    QTest::newRow("browsers with argument")
        << QStringList{u"browsers"_s, u"x"_s}
        << u"browsers: unexpected argument \"x\"\nusage: corvane browsers\n"_s;
    // Without a verb the usage lists all four forms of `site`. Once the verb is known, as in the
    // next row, only its own line is shown.
    QTest::newRow("site without verb")
        << QStringList{u"site"_s}
        << u"site: missing command\nusage: corvane site list\n       corvane site add TEXT "
           "BROWSER-ID\n       corvane site set DOMAIN BROWSER-ID\n       corvane site remove "
           "DOMAIN\n"_s;
    QTest::newRow("site add missing browser")
        << QStringList{u"site"_s, u"add"_s, u"docs.example.com"_s}
        << u"site add: missing BROWSER-ID\nusage: corvane site add TEXT BROWSER-ID\n"_s;
    QTest::newRow("site remove missing domain")
        << QStringList{u"site"_s, u"remove"_s}
        << u"site remove: missing DOMAIN\nusage: corvane site remove DOMAIN\n"_s;
    // A leading "*." is dropped from a site, as in "*.example.org". Here nothing is left after
    // that, so there is no domain to make a rule for.
    QTest::newRow("site add not a site")
        << QStringList{u"site"_s, u"add"_s, u"*."_s, u"a"_s} << u"corvane: not a site: *.\n"_s;
    QTest::newRow("site add unknown browser")
        << QStringList{u"site"_s, u"add"_s, u"x.org"_s, u"gone"_s}
        << u"corvane: no installed browser \"gone\" (see corvane browsers)\n"_s;
    QTest::newRow("app add unknown app")
        << QStringList{u"app"_s, u"add"_s, u"org.example.Nothing"_s}
        << u"corvane: no application org.example.Nothing\n"_s;
    // Corvane's own entry is refused even when given by its path. The message repeats the argument
    // as it was typed, not the ID behind it.
    const QString corvane = u"/usr/share/applications/org.corvane.Corvane.desktop"_s;
    QTest::newRow("app add Corvane")
        << QStringList{u"app"_s, u"add"_s, corvane}
        << u"corvane: no app rule can be made for "_s + corvane + u'\n';
    QTest::newRow("app unknown verb")
        << QStringList{u"app"_s, u"rename"_s}
        << u"app: unknown command \"rename\"\nusage: corvane app list\n       corvane app add "
           "APP-ID-OR-DESKTOP-FILE\n       corvane app set APP-ID BROWSER-ID\n       corvane app "
           "remove APP-ID\n"_s;
    QTest::newRow("default unknown browser")
        << QStringList{u"default"_s, u"gone"_s}
        << u"corvane: no installed browser \"gone\" (see corvane browsers)\n"_s;
    QTest::newRow("default with two")
        << QStringList{u"default"_s, u"a"_s, u"b"_s}
        << u"default: unexpected argument \"b\"\nusage: corvane default [BROWSER-ID]\n"_s;
    const QString status = u"usage: corvane status [--verbose]\n"_s;
    QTest::newRow("status with argument") << QStringList{u"status"_s, u"now"_s}
                                          << u"status: unexpected argument \"now\"\n"_s + status;
    QTest::newRow("status unknown option")
        << QStringList{u"status"_s, u"--quiet"_s} << u"status: unknown option --quiet\n"_s + status;
    const QString import = u"usage: corvane import FILE [--replace]\n"_s;
    QTest::newRow("import without file")
        << QStringList{u"import"_s} << u"import: missing FILE\n"_s + import;
    QTest::newRow("import only an option")
        << QStringList{u"import"_s, u"--replace"_s} << u"import: missing FILE\n"_s + import;
    QTest::newRow("import two files") << QStringList{u"import"_s, u"a.json"_s, u"b.json"_s}
                                      << u"import: unexpected argument \"b.json\"\n"_s + import;
    QTest::newRow("import missing file")
        << QStringList{u"import"_s, u"/nonexistent/rules.json"_s}
        << u"corvane: /nonexistent/rules.json: No such file or directory\n"_s;
    // These four rows are about the form BROWSER-ID[:PROFILE]. A colon needs something on both
    // sides: "a:" is not the same as "a", although a is installed, and a profile made of white
    // space counts as empty.
    QTest::newRow("site add to an empty browser ID")
        << QStringList{u"site"_s, u"add"_s, u"x.org"_s, u":"_s}
        << u"corvane: not a browser ID: \":\"\n"_s;
    QTest::newRow("site add to a profile of no browser")
        << QStringList{u"site"_s, u"add"_s, u"x.org"_s, u":Work"_s}
        << u"corvane: not a browser ID: \":Work\"\n"_s;
    QTest::newRow("default to an empty profile")
        << QStringList{u"default"_s, u"a:"_s} << u"corvane: not a browser ID: \"a:\"\n"_s;
    QTest::newRow("default to a blank profile")
        << QStringList{u"default"_s, u"a: "_s} << u"corvane: not a browser ID: \"a: \"\n"_s;
    // One character over the limit: the maximum less 3, plus the 4 of ".org", is the maximum plus
    // 1.
    const QString longDomain = QString(RuleLimits::kMaximumDomainLength - 3, u'a') + u".org"_s;
    QTest::newRow("site add a domain longer than a DNS name")
        << QStringList{u"site"_s, u"add"_s, longDomain, u"a"_s}
        << u"corvane: not a site: "_s + longDomain + u'\n';
    // Reading /dev/zero would never come to an end, so the kind of file has to be checked before
    // its contents are read.
    QTest::newRow("import a device") << QStringList{u"import"_s, u"/dev/zero"_s}
                                     << u"corvane: /dev/zero: not a regular file or a pipe\n"_s;
    QTest::newRow("export onto a folder")
        << QStringList{u"export"_s, u"/"_s} << u"corvane: /: not a regular file or a pipe\n"_s;
    QTest::newRow("export two files")
        << QStringList{u"export"_s, u"a.json"_s, u"b.json"_s}
        << u"export: unexpected argument \"b.json\"\nusage: corvane export [FILE]\n"_s;
}

void TestCommandLine::usageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, expected);
    // Reads the settings file as it is on disk. A file that can't be opened counts as empty, so
    // one that exists neither before nor after compares equal.
    const auto settings = [&] {
        QFile file(m_fixture->dir.filePath(u"corvane.conf"_s));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray before = settings();
    const Result result = run(arguments);
    QCOMPARE(result.status, 2);
    QCOMPARE(result.out, QString());
    QCOMPARE(result.err, expected);
    // The fixture starts without rules and with a as the default, so any trace of a refused
    // command shows here. The bytes on disk are compared too, as a save could happen without a
    // visible change in the Store.
    QVERIFY(m_fixture->store->siteRules().isEmpty());
    QVERIFY(m_fixture->store->appRules().isEmpty());
    QCOMPARE(m_fixture->store->defaultBrowserId(), std::optional(u"a"_s));
    QCOMPARE(settings(), before);
}

void TestCommandLine::neverReceived_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("expected");
    QTest::newRow("mailto") << u"mailto:someone@example.com"_s
                            << u"corvane: Corvane never receives mailto: links; the desktop opens "
                               "them with their own handler\n"_s;
    QTest::newRow("ftp") << u"ftp://example.com/file"_s
                         << u"corvane: Corvane never receives ftp: links; the desktop opens "
                            "them with their own handler\n"_s;
    // The scheme is one Corvane takes, but there is no host to go to. This is a different message
    // from that for a scheme it does not take.
    QTest::newRow("no host") << u"https:"_s
                             << u"corvane: Corvane never receives a link with no host\n"_s;
    QTest::newRow("nothing after the scheme")
        << u"http://"_s << u"corvane: Corvane never receives a link with no host\n"_s;
}

void TestCommandLine::neverReceived()
{
    QFETCH(QString, link);
    QFETCH(QString, expected);
    const Result result = run({u"route"_s, link});
    // Not a usage error, which would be 2: the link is understood, so the answer is still printed
    // and the explanation goes to the error output beside it.
    QCOMPARE(result.status, 1);
    // Where it would go, were it handed over.
    QCOMPARE(result.out, u"a\tAlpha\tdefault browser (not a web link)\n"_s);
    QCOMPARE(result.err, expected);
}

void TestCommandLine::listsAndDefault()
{
    QCOMPARE(run({u"browsers"_s}).out, u"a\tAlpha\nb\tBeta\n"_s);
    QCOMPARE(run({u"default"_s}).out, u"a\n"_s);
    QCOMPARE(run({u"default"_s, u"b"_s}).status, 0);
    QCOMPARE(m_fixture->store->defaultBrowserId(), std::optional(u"b"_s));
    // Checks the saved value as well as the Store's own, so a change that was made only in memory
    // would be noticed.
    QCOMPARE(m_fixture->stored(u"defaultBrowserID"_s).toString(), u"b"_s);
    QCOMPARE(run({u"default"_s}).out, u"b\n"_s);
    // Having no default is a state of its own, not an error. `default` then prints an empty line.
    m_fixture->store->setDefaultBrowserId(std::nullopt);
    QCOMPARE(run({u"default"_s}).out, u"\n"_s);
}

void TestCommandLine::siteRules()
{
    // What is stored is the host alone, in lower case: scheme, port 8443 and path are cut off. The
    // command prints the domain it ended up with, which may differ from what was typed.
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

    // A rule that isn't there gives status 1, while an unknown browser gives 2. In the second case
    // the rule must keep its browser, which the last line checks.
    const Result missing = run({u"site"_s, u"remove"_s, u"example.net"_s});
    QCOMPARE(missing.status, 1);
    QVERIFY(missing.err.startsWith(u"corvane: no site rule"_s));
    QCOMPARE(run({u"site"_s, u"set"_s, u"docs.example.com"_s, u"gone"_s}).status, 2);
    QCOMPARE(m_fixture->store->siteRules().first().browserId(), u"a"_s);
}

void TestCommandLine::appRules()
{
    // The ID may be given with its .desktop suffix, and the rule is stored without it. The third
    // field of the output is the browser the rule starts with, here the default, a.
    const Result added = run({u"app"_s, u"add"_s, u"org.example.Chat.desktop"_s});
    QCOMPARE(added.status, 0);
    QCOMPARE(added.out, u"org.example.Chat\tChat\ta\n"_s);
    // The path of the entry is kept with the rule besides the ID.
    QCOMPARE(m_fixture->store->appRules().first().desktopEntry(),
             FakeWorkspace::locationFor(u"org.example.Chat"_s).toLocalFile());
    // Again, by its entry's path: still one rule.
    const QString path = FakeWorkspace::locationFor(u"org.example.Chat"_s).toLocalFile();
    QCOMPARE(run({u"app"_s, u"add"_s, path}).out, u"org.example.Chat\tChat\ta\n"_s);
    QCOMPARE(m_fixture->store->appRules().size(), 1);

    QCOMPARE(run({u"app"_s, u"set"_s, u"org.example.Chat"_s, u"b"_s}).status, 0);
    QCOMPARE(run({u"app"_s, u"list"_s}).out, u"org.example.Chat\tChat\tb\n"_s);
    // `set` changes a rule but does not make one, so an application without a rule gives status 1.
    QCOMPARE(run({u"app"_s, u"set"_s, u"org.example.Other"_s, u"b"_s}).status, 1);
    QCOMPARE(run({u"app"_s, u"remove"_s, u"org.example.Chat"_s}).status, 0);
    QCOMPARE(run({u"app"_s, u"list"_s}).out, QString());
    QCOMPARE(run({u"app"_s, u"remove"_s, u"org.example.Chat"_s}).status, 1);
}

void TestCommandLine::status()
{
    using State = DefaultBrowserSetting::State;
    FakeWorkspace& workspace = m_fixture->workspace;
    // After make-default below, the entries with true at the end read yes, except the one that
    // could not be read, and $BROWSER, with false, stays as it was. An empty value leaves an empty
    // field after the last tab.
    workspace.browserSettings = {
        {u"mimeapps.list x-scheme-handler/https"_s, State::Other, u"firefox"_s, true},
        {u"mimeapps.list text/html"_s, State::Unset, QString(), true},
        {u"KDE kdeglobals BrowserApplication"_s, State::NotRead, QString(), true},
        {u"$BROWSER"_s, State::Other, u"w3m"_s, false},
    };
    // The exit status carries the answer too, 1 for no and 0 for yes, so a script needn't read the
    // output.
    const Result before = run({u"status"_s});
    QCOMPARE(before.status, 1);
    QCOMPARE(before.out, u"default browser: no\n"_s);
    const Result verbose = run({u"status"_s, u"--verbose"_s});
    QCOMPARE(verbose.status, 1);
    QCOMPARE(verbose.out, u"default browser: no\n"
                          "mimeapps.list x-scheme-handler/https\tno\tfirefox\n"
                          "mimeapps.list text/html\tunset\t\n"
                          "KDE kdeglobals BrowserApplication\tnot read\t\n"
                          "$BROWSER\tno\tw3m\n"_s);
    QCOMPARE(verbose.err, QString());

    // Where the desktop hides Corvane's own entry, the user is told what to do about it.
    workspace.browserSettings.append(
        {u"desktop entry /opt/c/share/applications/org.corvane.Corvane.desktop"_s, State::Hidden,
         u"its program corvane is not on PATH"_s, false});
    // The hidden entry was appended last, so its line ends the output. The advice goes to the
    // error output, which was empty in the run before.
    const Result hidden = run({u"status"_s, u"--verbose"_s});
    QVERIFY(hidden.out.endsWith(u"org.corvane.Corvane.desktop\thidden\tits program corvane is "
                                "not on PATH\n"_s));
    QVERIFY2(hidden.err.startsWith(u"corvane: the desktop does not see Corvane's entry"_s),
             qPrintable(hidden.err));
    // Taken out again, since the error output of make-default is compared as a whole below.
    workspace.browserSettings.removeLast();

    // The requests then complete on another thread, yet the status and both outputs must be whole
    // by the time run() returns.
    workspace.completeOnOtherThread = true;
    const Result made = run({u"make-default"_s});
    QCOMPARE(made.status, 0);
    QCOMPARE(made.out, u"default browser: yes\n"_s);
    // The parentheses keep the comma inside the braces from splitting the macro's arguments. The
    // order counts: http is asked for before https.
    QCOMPARE(workspace.defaultRequests, (QStringList{u"http"_s, u"https"_s}));
    // What Corvane cannot set is named, and why.
    QCOMPARE(made.err, u"corvane: $BROWSER still names w3m; Corvane cannot change the "
                       "environment: set or unset it where it is set\n"_s);

    const Result after = run({u"status"_s, u"--verbose"_s});
    // The answer is yes although $BROWSER still names w3m and one setting could not be read. These
    // do not turn the overall answer into no.
    QCOMPARE(after.status, 0);
    QCOMPARE(after.out, u"default browser: yes\n"
                        "mimeapps.list x-scheme-handler/https\tyes\torg.corvane.Corvane\n"
                        "mimeapps.list text/html\tyes\torg.corvane.Corvane\n"
                        "KDE kdeglobals BrowserApplication\tnot read\t\n"
                        "$BROWSER\tno\tw3m\n"_s);
}

void TestCommandLine::makeDefaultRefused()
{
    // Only https fails, while http would go through. One refused scheme is enough for the whole
    // command to fail.
    m_fixture->workspace.failingSchemes = {u"https"_s};
    const Result made = run({u"make-default"_s});
    QCOMPARE(made.status, 3);
    QCOMPARE(made.err, u"corvane: could not make Corvane the default browser: refused\n"_s);
}

void TestCommandLine::help()
{
    const Result result = run({u"--help"_s});
    QCOMPARE(result.status, 0);
    const QStringList lines = result.out.split(u'\n');
    QVERIFY(lines.first().startsWith(u"Usage: corvane "_s));
    // Leaving off the first letter matches both "Usage: " and "usage: ", so the heading must be
    // the one place where either occurs.
    QCOMPARE(result.out.count(u"sage: "_s), 1);
    // Every command has to start a line of its own, indented by two spaces; a mention inside some
    // description does not count. The failure message is the command that is missing.
    for (const QString& command :
         {u"route URL [--from APP-ID | --from-pid PID] [--explain]"_s, u"browsers"_s, u"default"_s,
          u"site add TEXT BROWSER-ID"_s, u"app add"_s, u"option [NAME [VALUE]]"_s,
          u"export [FILE]"_s, u"import FILE [--replace]"_s, u"status [--verbose]"_s,
          u"make-default"_s, u"restore-default"_s, u"--version"_s})
        QVERIFY2(result.out.contains(u"\n  "_s + command), qPrintable(command));
    // Descriptions run on over their lines; none stops short of its end.
    QVERIFY(result.out.simplified().contains(
        u"hand the links to the running instance, which opens each in its browser"_s));
}

void TestCommandLine::version()
{
    const Result result = run({u"--version"_s});
    QCOMPARE(result.status, 0);
    // The version is a macro set by the build. QStringLiteral takes only a literal, so the macro
    // has to expand to a quoted string.
    QCOMPARE(result.out, u"corvane "_s + QStringLiteral(CORVANE_VERSION) + u'\n');
    QVERIFY(CommandLine::isCommand({u"--version"_s}));
}

void TestCommandLine::toolkitOptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("toolkit");
    QTest::newRow("right to left") << QStringList{u"-reverse"_s} << true;
    QTest::newRow("two dashes") << QStringList{u"--reverse"_s} << true;
    // "Fusion" has to be taken as the value of -style. Seen as a word of its own, it would be
    // neither an option nor a command.
    QTest::newRow("with a value") << QStringList{u"-style"_s, u"Fusion"_s} << true;
    QTest::newRow("with a joined value") << QStringList{u"-style=Fusion"_s} << true;
    QTest::newRow("several") << QStringList{u"-reverse"_s, u"-platform"_s, u"xcb"_s} << true;
    QTest::newRow("value missing") << QStringList{u"-style"_s} << false;
    // All arguments have to be toolkit options. One link among them makes the whole line something
    // else, and so does the separator in the next row, after which "-reverse" is no option.
    QTest::newRow("and a link") << QStringList{u"-reverse"_s, u"https://example.com/"_s} << false;
    QTest::newRow("after the separator") << QStringList{u"--"_s, u"-reverse"_s} << false;
    QTest::newRow("unknown option") << QStringList{u"-rev"_s} << false;
    QTest::newRow("a command's word") << QStringList{u"reverse"_s} << false;
    QTest::newRow("a lone dash") << QStringList{u"-"_s} << false;
    QTest::newRow("nothing") << QStringList{} << false;
}

void TestCommandLine::toolkitOptions()
{
    // Qt's own options start the instance, whose QApplication reads them; anything else is a
    // command or a link as before.
    QFETCH(QStringList, arguments);
    QFETCH(bool, toolkit);
    QCOMPARE(CommandLine::isToolkitOptions(arguments), toolkit);
    // Checked in one direction: what starts the instance may not be a command too. Arguments that
    // are not toolkit options may be a command, a link or nothing known.
    if (toolkit)
        QVERIFY(!CommandLine::isCommand(arguments));
}

void TestCommandLine::exportAndImport()
{
    Store& store = *m_fixture->store;
    QVERIFY(store.addSiteRule(u"docs.example.com"_s, u"b"_s));
    QVERIFY(store.addAppRule(FakeWorkspace::locationFor(u"org.example.Chat"_s)));
    const Result printed = run({u"export"_s});
    QCOMPARE(printed.status, 0);
    QVERIFY(printed.out.contains(u"\"domain\": \"docs.example.com\""_s));
    const QString file = m_fixture->dir.filePath(u"rules.json"_s);
    QCOMPARE(run({u"export"_s, file}).status, 0);
    QFile written(file);
    QVERIFY(written.open(QIODevice::ReadOnly));
    // Export to a file and export to the standard output have to give the same text. `printed`
    // also serves below as the record of what the file held.
    QCOMPARE(QString::fromUtf8(written.readAll()), printed.out);
    written.close();

    // An export onto a full disk fails, and the file written before is kept whole.
    QVERIFY(store.addSiteRule(u"mail.example.com"_s, u"b"_s));
    {
        // The limit of 16 is far below the length of the export, so the write breaks off midway.
        // The block ends the limit before the later steps write their own files.
        const FileSizeLimit full(16);
        const Result failed = run({u"export"_s, file});
        QCOMPARE(failed.status, 3);
        QVERIFY(failed.err.startsWith(u"corvane: "_s + file + u": "_s));
    }
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(written.readAll()), printed.out);
    written.close();
    // The pattern also finds names that begin with rules.json, so a temporary file left beside it
    // by the failed export would show up.
    QCOMPARE(QDir(m_fixture->dir.path()).entryList({u"rules.json*"_s}, QDir::Files),
             QStringList{u"rules.json"_s});
    // Takes mail.example.com away again, so that the Store holds what the file holds before the
    // import is tried.
    QVERIFY(store.remove(store.siteRules().last()));

    QVERIFY(store.remove(store.siteRules().first()));
    // With the site rule gone and the default changed, the import has something to bring back: the
    // rule and the default a. The app rule is still there, and importing it again must not make a
    // second one.
    QVERIFY(store.setDefaultBrowserId(u"b"_s));
    QCOMPARE(run({u"import"_s, file}).status, 0);
    QCOMPARE(run({u"site"_s, u"list"_s}).out, u"docs.example.com\tb\n"_s);
    QCOMPARE(run({u"default"_s}).out, u"a\n"_s);
    QCOMPARE(store.appRules().size(), 1);

    // A file that does not read changes nothing.
    const QString bad = m_fixture->dir.filePath(u"bad.json"_s);
    QFile badFile(bad);
    QVERIFY(badFile.open(QIODevice::WriteOnly));
    // The default is valid and differs from the current one, and the mistake comes in the last
    // list. An import that applied values while reading would have changed the default by the time
    // it failed.
    badFile.write(R"({"format": "corvane-rules", "version": 1, "defaultBrowser": "b",
                     "siteRules": [], "appRules": [{"application": ""}]})");
    badFile.close();
    const QByteArray before = [&] {
        QFile conf(m_fixture->dir.filePath(u"corvane.conf"_s));
        return conf.open(QIODevice::ReadOnly) ? conf.readAll() : QByteArray();
    }();
    // Tried with --replace, where a mistake would cost most: the old lists must not be dropped
    // before the new ones have been accepted. Rules are counted from 1 in the message.
    const Result refused = run({u"import"_s, bad, u"--replace"_s});
    QCOMPARE(refused.status, 2);
    QCOMPARE(refused.err, u"corvane: "_s + bad +
                              u": not a Corvane rules file: app rule 1 needs an \"application\", "
                              "a \"name\" and a \"browser\"\n"_s);
    QFile conf(m_fixture->dir.filePath(u"corvane.conf"_s));
    QVERIFY(conf.open(QIODevice::ReadOnly));
    QCOMPARE(conf.readAll(), before);

    // Nor does one with a rule for Corvane itself.
    QVERIFY(badFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Well formed in every field, so it is refused for the application alone, as `app add` does.
    // Even under --replace the existing app rule stays.
    badFile.write(R"({"format": "corvane-rules", "version": 1, "defaultBrowser": null,
                     "siteRules": [], "appRules": [{"application": "org.corvane.Corvane",
                     "name": "Corvane", "browser": "a"}]})");
    badFile.close();
    QCOMPARE(run({u"import"_s, u"--replace"_s, bad}).status, 2);
    QCOMPARE(store.appRules().size(), 1);

    // An export that cannot be written.
    const Result unwritable = run({u"export"_s, u"/nonexistent/rules.json"_s});
    QCOMPARE(unwritable.status, 3);
    QVERIFY(unwritable.err.startsWith(u"corvane: /nonexistent/rules.json: "_s));

    // Replacing: the file's lists are all there is.
    QCOMPARE(run({u"import"_s, u"--replace"_s, file}).status, 0);
    // A rule the file doesn't hold. A merging import would keep it, so its absence from the list
    // shows that the old rules were replaced.
    QVERIFY(store.addSiteRule(u"other.org"_s, u"a"_s));
    QCOMPARE(run({u"import"_s, file, u"--replace"_s}).status, 0);
    QCOMPARE(run({u"site"_s, u"list"_s}).out, u"docs.example.com\tb\n"_s);
}

void TestCommandLine::absolutePaths_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("expected");
    const QString here = QDir::currentPath();
    QTest::newRow("import") << QStringList{u"import"_s, u"rules.json"_s, u"--replace"_s}
                            << QStringList{u"import"_s, here + u"/rules.json"_s, u"--replace"_s};
    // Parent steps are resolved, not just put behind the current folder: from /work/build,
    // "../rules.json" becomes "/work/rules.json".
    QTest::newRow("export") << QStringList{u"export"_s, u"../rules.json"_s}
                            << QStringList{u"export"_s,
                                           QDir::cleanPath(here + u"/../rules.json"_s)};
    // "-" stands for the standard output here, so it must not become a file of that name in the
    // current folder.
    QTest::newRow("export to stdout")
        << QStringList{u"export"_s, u"-"_s} << QStringList{u"export"_s, u"-"_s};
    // The slash is what makes the argument a path. In the next row "chat.desktop" has none and
    // stays an ID, so a file in the current folder has to be written with "./".
    QTest::newRow("app add by path") << QStringList{u"app"_s, u"add"_s, u"./chat.desktop"_s}
                                     << QStringList{u"app"_s, u"add"_s, here + u"/chat.desktop"_s};
    QTest::newRow("app add by ID") << QStringList{u"app"_s, u"add"_s, u"chat.desktop"_s}
                                   << QStringList{u"app"_s, u"add"_s, u"chat.desktop"_s};
    // Has a slash as well, but `site add` takes text and not a file, so the command decides which
    // arguments are looked at.
    QTest::newRow("site add") << QStringList{u"site"_s, u"add"_s, u"a/b"_s, u"x"_s}
                              << QStringList{u"site"_s, u"add"_s, u"a/b"_s, u"x"_s};
}

void TestCommandLine::absolutePaths()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, expected);
    QCOMPARE(CommandLine::withAbsolutePaths(arguments), expected);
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
    // Profiles are taken in with the browsers.
    m_fixture->store->refresh();
    struct Step {
        QStringList arguments;
        int status;
        QString out;
        QString err;
    };
    // The steps run in this order on one Store and build on each other. The new app rule gets
    // "b:Default", for instance, because that was made the default three steps earlier. The two
    // refused steps come last, when there are values they could spoil.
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
        // Status and both outputs are compared as one string, so a mismatch shows all three at
        // once. The step "default b:Default" should give "default b:Default -> 0||".
        QCOMPARE(command + QString::number(result.status) + u'|' + result.out + u'|' + result.err,
                 command + QString::number(step.status) + u'|' + step.out + u'|' + step.err);
    }
    // The refused "c:Default" has the same profile name but another browser. It must have left the
    // default set earlier as it was.
    QCOMPARE(m_fixture->store->defaultBrowserProfile(), u"Default"_s);
}

// The functions defined after this line are run as well: moc takes the test functions from the
// class declaration, not from where they are defined.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"

void TestCommandLine::check_data()
{
    QTest::addColumn<QList<SiteRule>>("siteRules");
    QTest::addColumn<QList<AppRule>>("appRules");
    QTest::addColumn<QString>("defaultBrowser");
    QTest::addColumn<QString>("expected");

    const QString chat = u"org.example.Chat"_s;
    const QString chatEntry = FakeWorkspace::locationFor(chat).toLocalFile();
    // The ID also serves as the rule's name. The browser is given as on the command line, so
    // "b:Old" becomes browser b with profile Old, and an empty string makes a rule without a
    // browser.
    const auto app = [](const QString& id, const QString& browser, const QString& entry = {}) {
        return AppRule(id, id, entry, BrowserChoice::fromString(browser).browserId,
                       BrowserChoice::fromString(browser).profile);
    };
    const auto site = [](const QString& domain, const QString& browser) {
        return SiteRule(domain, BrowserChoice::fromString(browser).browserId,
                        BrowserChoice::fromString(browser).profile);
    };
    using Sites = QList<SiteRule>;
    using Apps = QList<AppRule>;

    // Nothing to report means no output at all, which check() also takes as the sign to expect
    // status 0.
    QTest::newRow("every rule applies")
        << Sites{site(u"example.com"_s, u"a"_s), site(u"docs.example.com"_s, u"b:Profile 1"_s)}
        << Apps{app(chat, u"b"_s, chatEntry)} << u"a"_s << QString();
    // "ask" is no installed browser and must not be reported as one that is absent. The app rule
    // carries no entry path here, but its ID is that of an installed application.
    QTest::newRow("asking and an app rule without a browser need no browser")
        << Sites{site(u"example.com"_s, u"ask"_s)} << Apps{app(chat, QString())} << u"ask"_s
        << QString();
    // check() makes this entry known to the workspace without listing it as installed. The path
    // kept in the rule is what leads to it.
    QTest::newRow("an app with only a hidden entry is installed")
        << Sites{} << Apps{app(u"org.example.Hidden"_s, u"a"_s, u"/apps/org.example.Hidden"_s)}
        << u"a"_s << QString();
    QTest::newRow("site rule, browser not installed")
        << Sites{site(u"docs.example.com"_s, u"gone"_s)} << Apps{} << u"a"_s
        << u"browser-missing\tsite docs.example.com\tgone is not installed; its links go by the "
           "app rules, else to the default browser, Alpha\n"_s;
    // The default is b in this row, so the message has to name the browser that would really be
    // used, Beta, and not a fixed one.
    QTest::newRow("app rule, browser not installed")
        << Sites{} << Apps{app(chat, u"gone"_s)} << u"b"_s
        << u"browser-missing\tapp org.example.Chat\tgone is not installed; its links go to the "
           "default browser, Beta\n"_s;
    QTest::newRow("default browser not installed")
        << Sites{} << Apps{} << u"gone"_s
        << u"browser-missing\tdefault\tgone is not installed; links go to the first browser, "
           "Alpha\n"_s;
    QTest::newRow("profile gone")
        << Sites{site(u"example.com"_s, u"b:Old"_s)} << Apps{} << u"a"_s
        << u"profile-missing\tsite example.com\tBeta has no profile \"Old\"; the links open in "
           "Beta without it\n"_s;
    QTest::newRow("app not installed")
        << Sites{} << Apps{app(u"org.example.Gone"_s, u"a"_s, u"/nowhere/gone.desktop"_s)} << u"a"_s
        << u"app-missing\tapp org.example.Gone\tno installed application has this ID; no link "
           "comes from it\n"_s;
    // Three rules, of which the third repeats the first. Positions are counted from 1 in the
    // messages. The middle one is not overruled by example.com before it, because for sites the
    // longer domain wins whatever the order.
    QTest::newRow("an earlier site rule for the same domain")
        << Sites{site(u"example.com"_s, u"a"_s), site(u"docs.example.com"_s, u"a"_s),
                 site(u"example.com"_s, u"b"_s)}
        << Apps{} << u"a"_s
        << u"overruled\tsite example.com\tsite rule 1 for the same domain comes first and always "
           "wins\n"_s;
    QTest::newRow("an earlier app rule for the same app, alike in every field")
        << Sites{} << Apps{app(chat, u"a"_s), app(chat, u"a"_s)} << u"a"_s
        << u"overruled\tapp org.example.Chat\tapp rule 1 for the same app comes first and always "
           "wins\n"_s;
    // The same object goes into the list twice, so the two rules are equal down to their id. Only
    // their position tells them apart, and a search by value would find the first for both.
    const SiteRule twice = site(u"example.com"_s, u"a"_s);
    QTest::newRow("an earlier site rule alike in every field, its id too")
        << Sites{twice, twice} << Apps{} << u"a"_s
        << u"overruled\tsite example.com\tsite rule 1 for the same domain comes first and always "
           "wins\n"_s;
    // For apps the order decides, not the length: org.example comes first and covers
    // org.example.Chat, so the second rule gets no links. The first is reported too, because no
    // installed application has its ID, yet it still overrules.
    QTest::newRow("an earlier app rule covering the app")
        << Sites{} << Apps{app(u"org.example"_s, u"a"_s), app(chat, u"b"_s)} << u"a"_s
        << u"app-missing\tapp org.example\tno installed application has this ID; no link comes "
           "from it\noverruled\tapp org.example.Chat\tapp rule 1 for org.example, which covers "
           "this app, comes first and always wins\n"_s;
    // The other way round, with the longer app ID first, both rules keep their use. The helper is
    // still reported: the path in its rule leads to Chat's entry, whose ID is a different one.
    QTest::newRow("a rule for a longer name applies beside one for a shorter")
        << Sites{site(u"example.com"_s, u"a"_s), site(u"docs.example.com"_s, u"b"_s)}
        << Apps{app(u"org.example.Chat.helper"_s, u"b"_s, chatEntry), app(chat, u"a"_s)} << u"a"_s
        << u"app-missing\tapp org.example.Chat.helper\tno installed application has this ID; no "
           "link comes from it\n"_s;
    // The second rule also names a browser that is not installed. As no link reaches it, that
    // would make no difference, and one line is enough.
    QTest::newRow("an overruled rule is only that")
        << Sites{site(u"example.com"_s, u"a"_s), site(u"example.com"_s, u"gone"_s)} << Apps{}
        << u"a"_s
        << u"overruled\tsite example.com\tsite rule 1 for the same domain comes first and always "
           "wins\n"_s;
    // The messages depend on each other: since the default is absent as well, the site rule's
    // links end at the first browser and not at the default. The order of output is default,
    // sites, apps, whatever kind of finding it is.
    QTest::newRow("several, the default first, then sites, then apps")
        << Sites{site(u"example.com"_s, u"gone"_s)} << Apps{app(chat, u"b:Old"_s)} << u"gone"_s
        << u"browser-missing\tdefault\tgone is not installed; links go to the first browser, "
           "Alpha\nbrowser-missing\tsite example.com\tgone is not installed; its links go by the "
           "app rules, else to the first browser, Alpha\nprofile-missing\tapp org.example.Chat\t"
           "Beta has no profile \"Old\"; the links open in Beta without it\n"_s;
}

// `check` lists each rule that cannot do what it says, and exits 1 when there is one.
void TestCommandLine::check()
{
    QFETCH(QList<SiteRule>, siteRules);
    QFETCH(QList<AppRule>, appRules);
    QFETCH(QString, defaultBrowser);
    QFETCH(QString, expected);
    FakeWorkspace& workspace = m_fixture->workspace;
    // Only b has profiles here, among them the "Profile 1" that counts as present, while "Old" in
    // the rows is not one of them.
    workspace.browserProfiles = {
        {FakeWorkspace::locationFor(u"b"_s),
         {BrowserProfile(u"Default"_s, u"Personal"_s, BrowserProfile::Launch::ChromiumDirectory),
          BrowserProfile(u"Profile 1"_s, u"Work"_s, BrowserProfile::Launch::ChromiumDirectory)}}};
    // Installed, but not among the applications to pick from.
    workspace.infos.insert(QUrl::fromLocalFile(u"/apps/org.example.Hidden"_s),
                           {u"org.example.Hidden"_s, u"Hidden"_s});
    // Written straight to the settings, since the commands refuse most of what these rows need,
    // such as absent browsers and repeated domains. Opening the fixture again makes the Store read
    // them, along with the profiles set above.
    m_fixture->settings->setValue(u"siteRules"_s, SiteRule::encodeList(siteRules));
    m_fixture->settings->setValue(u"appRules"_s, AppRule::encodeList(appRules));
    m_fixture->settings->setValue(u"defaultBrowserID"_s, defaultBrowser);
    m_fixture->open();

    const Result result = run({u"check"_s});
    QCOMPARE(result.out, expected);
    QCOMPARE(result.err, QString());
    // The status follows from the output: one reported line is enough for 1. Findings are the
    // command's answer, so they go to the standard output and the error output stays empty.
    QCOMPARE(result.status, expected.isEmpty() ? 0 : 1);
}
