// SPDX-License-Identifier: GPL-3.0-or-later
#include "XdgFixture.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

using namespace Qt::StringLiterals;

// The corvane program itself, run in a fresh throw-away XDG tree per case.
class TestCommandLineEndToEnd final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    // Dropping the fixture after each case, and after each data row of makeDefault, means no
    // settings or recorded launches reach the next one.
    void cleanup() { m_xdg.reset(); }
    void browsersAndRouting();
    void rulesPersist();
    void makeDefault_data();
    void makeDefault();
    void usage();
    void linkOpensInAProfile();

private:
    struct Result {
        // The exit code, or -1 with both texts empty when the program did not start or finish. The
        // cases expect only 0, 1 or 2, so -1 can never pass for one of them.
        int status;
        QString out;
        QString err;
    };
    Result corvane(const QStringList& arguments) const;

    std::unique_ptr<XdgFixture> m_xdg;
};

void TestCommandLineEndToEnd::init()
{
    m_xdg = std::make_unique<XdgFixture>();
    QVERIFY(m_xdg->isValid());
    // The two browsers differ on purpose: firefox has a display name unlike its ID, while
    // chromium's name equals its ID and its entry lies in the user's folder.
    m_xdg->addBrowser(u"firefox"_s, u"Firefox"_s);
    m_xdg->addBrowser(u"chromium"_s, u"chromium"_s, XdgFixture::Location::User);
    m_xdg->updateDatabase();
    // Only the two link schemes are given a default. text/html stays out, which is why makeDefault
    // first sees it as unset.
    m_xdg->setMimeApps("[Default Applications]\nx-scheme-handler/https=firefox.desktop\n"
                       "x-scheme-handler/http=firefox.desktop\n");
}

// Each call is a new process, so one call can affect the next only through the files in the tree.
// That makes a pair of calls a test of what was really saved.
TestCommandLineEndToEnd::Result TestCommandLineEndToEnd::corvane(const QStringList& arguments) const
{
    QProcess process;
    QProcessEnvironment environment = m_xdg->environment();
    // Whatever the session's $BROWSER is, status --verbose shows it.
    environment.remove(u"BROWSER"_s);
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(CORVANE_PROGRAM), arguments);
    // This is also false when the program could not be started at all, not only after the 60
    // seconds.
    if (!process.waitForFinished(60000))
        return {-1, {}, {}};
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

void TestCommandLineEndToEnd::browsersAndRouting()
{
    // The lines are not in the order of adding: init adds firefox first, yet chromium is expected
    // first.
    QCOMPARE(corvane({u"browsers"_s}).out, u"chromium\tchromium\nfirefox\tFirefox\n"_s);
    // The system's default becomes Corvane's default browser on first start.
    QCOMPARE(corvane({u"default"_s}).out, u"firefox\n"_s);
    // The third column gives the reason for the choice; rulesPersist expects a site rule there
    // instead.
    QCOMPARE(corvane({u"route"_s, u"https://example.com/"_s}).out,
             u"firefox\tFirefox\tdefault browser\n"_s);
    QCOMPARE(corvane({u"status"_s}).out, u"default browser: no\n"_s);
}

void TestCommandLineEndToEnd::rulesPersist()
{
    QCOMPARE(corvane({u"site"_s, u"add"_s, u"https://www.Example.com/x"_s, u"chromium"_s}).out,
             u"example.com\n"_s);
    QCOMPARE(corvane({u"site"_s, u"list"_s}).out, u"example.com\tchromium\n"_s);
    QCOMPARE(corvane({u"route"_s, u"https://www.example.com/a"_s}).out,
             u"chromium\tchromium\tsite rule example.com\n"_s);
    QVERIFY(m_xdg->configFile(u"corvane/corvane.conf"_s).contains("siteRules"));
    // Nothing was opened: routing only decides.
    QCOMPARE(m_xdg->launches().size(), 0);
}

void TestCommandLineEndToEnd::makeDefault_data()
{
    QTest::addColumn<QString>("desktop");
    QTest::newRow("GNOME") << u"GNOME"_s;
    QTest::newRow("Plasma") << u"KDE"_s;
}

void TestCommandLineEndToEnd::makeDefault()
{
    QFETCH(QString, desktop);
    // This must come before the first run, because corvane() asks the fixture for the environment
    // at each call.
    m_xdg->setDesktop(desktop);
    // The file is written for GNOME too, where it must keep naming firefox. ColorScheme and the
    // [KDE] group are there to show that an edit leaves other lines alone.
    m_xdg->setConfigFile(u"kdeglobals"_s, "[General]\nBrowserApplication=firefox.desktop\n"
                                          "ColorScheme=Breeze\n\n[KDE]\nSingleClick=false\n");

    const Result before = corvane({u"status"_s, u"--verbose"_s});
    // While Corvane is not the default, status exits with 1, so a script can tell without reading
    // the output.
    QCOMPARE(before.status, 1);
    // Only the beginning is compared, as further lines follow these.
    QVERIFY2(before.out.startsWith(u"default browser: no\n"
                                   "mimeapps.list x-scheme-handler/http\tno\tfirefox\n"
                                   "mimeapps.list x-scheme-handler/https\tno\tfirefox\n"
                                   "mimeapps.list text/html\tunset\t\n"_s),
             qPrintable(before.out));

    const Result made = corvane({u"make-default"_s});
    QCOMPARE(made.err, QString());
    QCOMPARE(made.out, u"default browser: yes\n"_s);
    // A separate process confirms the change from the files, not from what make-default had in
    // memory.
    const Result status = corvane({u"status"_s});
    QCOMPARE(status.status, 0);
    QCOMPARE(status.out, u"default browser: yes\n"_s);
    // Every place this desktop reads names Corvane; the other desktop's are not read.
    const QString kde = desktop == u"KDE"_s ? u"yes\torg.corvane.Corvane.desktop"_s
                                            : u"not read\tfirefox.desktop"_s;
    const QString xdgSettings = QStandardPaths::findExecutable(u"xdg-settings"_s).isEmpty()
                                    ? QString()
                                    : u"xdg-settings default-web-browser\tyes\t"
                                      "org.corvane.Corvane.desktop\n"_s;
    // The whole text is compared, so an added, missing or reordered place fails here. The $BROWSER
    // line can be fixed text because corvane() takes the variable out of the environment.
    QCOMPARE(corvane({u"status"_s, u"--verbose"_s}).out,
             u"default browser: yes\n"
             "mimeapps.list x-scheme-handler/http\tyes\torg.corvane.Corvane\n"
             "mimeapps.list x-scheme-handler/https\tyes\torg.corvane.Corvane\n"
             "mimeapps.list text/html\tyes\torg.corvane.Corvane\n"
             "mimeapps.list application/xhtml+xml\tyes\torg.corvane.Corvane\n"
             "GIO x-scheme-handler/http\tyes\torg.corvane.Corvane\n"
             "GIO x-scheme-handler/https\tyes\torg.corvane.Corvane\n"
             "KDE kdeglobals BrowserApplication\t"_s +
                 kde + u"\nXFCE helpers.rc WebBrowser\tnot read\t\n"_s + xdgSettings +
                 u"$BROWSER\tunset\t\n"_s);

    // The tree build had no entry of its own: a user-level one runs this very program, named
    // unquoted so that every opener can run it (tst_makedefault covers other paths).
    const QByteArray entry = [&] {
        QFile file(m_xdg->applicationsFolder(XdgFixture::Location::User) +
                   u"/org.corvane.Corvane.desktop"_s);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    // The leading newline ties the match to the start of a line, so a TryExec= line cannot be
    // taken for it.
    const qsizetype exec = entry.indexOf("\nExec=");
    QVERIFY(exec >= 0);
    // "\nExec=" is 6 characters long, so the text after it runs to the end of the line.
    // "/x/corvane -- %U" splits into the program, "--" and "%U"; a path with a space in it would
    // split wrongly.
    const QList<QByteArray> command = entry.mid(exec + 6).split('\n').first().split(' ');
    QCOMPARE(command.mid(1), (QList<QByteArray>{"--", "%U"}));
    // Canonical paths are compared because the same program may be reached through a symbolic
    // link.
    QCOMPARE(QFileInfo(QFile::decodeName(command.first())).canonicalFilePath(),
             QFileInfo(QStringLiteral(CORVANE_PROGRAM)).canonicalFilePath());
    const QByteArray mimeApps = m_xdg->mimeApps();
    for (const char* type :
         {"x-scheme-handler/http", "x-scheme-handler/https", "text/html", "application/xhtml+xml"})
        QVERIFY2(mimeApps.contains(QByteArray(type).append("=org.corvane.Corvane.desktop")), type);
    // Corvane does not list itself.
    QVERIFY(!corvane({u"browsers"_s}).out.contains(u"org.corvane.Corvane"_s));

    const QByteArray kdeglobals = m_xdg->configFile(u"kdeglobals"_s);
    // On KDE the old browser must be gone and the neighbouring keys intact.
    if (desktop == u"KDE"_s) {
        QVERIFY(kdeglobals.contains("BrowserApplication=org.corvane.Corvane.desktop"));
        QVERIFY(!kdeglobals.contains("firefox.desktop"));
        QVERIFY(kdeglobals.contains("ColorScheme=Breeze"));
        QVERIFY(kdeglobals.contains("[KDE]\nSingleClick=false"));
    } else {
        QVERIFY(kdeglobals.contains("BrowserApplication=firefox.desktop"));
    }
}

void TestCommandLineEndToEnd::usage()
{
    // Status 2 stands for wrong usage throughout this case, apart from status 1, which means "not
    // the default".
    const Result unknown = corvane({u"frobnicate"_s});
    QCOMPARE(unknown.status, 2);
    QVERIFY(unknown.err.startsWith(u"corvane: unknown command \"frobnicate\"\nusage: corvane"_s));
    // An unknown command writes no settings.
    QCOMPARE(m_xdg->configFile(u"corvane/corvane.conf"_s), QByteArray());
    QCOMPARE(corvane({u"route"_s, u"not a url"_s}).status, 2);
    const Result help = corvane({u"--help"_s});
    QCOMPARE(help.status, 0);
    QVERIFY(help.out.contains(u"make-default"_s));
    // Leaving out the first letter counts both "Usage: " and "usage: ", so help that prints its
    // usage twice is caught.
    QCOMPARE(help.out.count(u"sage: "_s), 1);
    const Result version = corvane({u"--version"_s});
    QCOMPARE(version.status, 0);
    QCOMPARE(version.out, u"corvane "_s + QStringLiteral(CORVANE_VERSION) + u'\n');
    // A bare host name without a scheme is refused when given as the only argument, though "site
    // add" takes one.
    const Result link = corvane({u"docs.example.com"_s});
    QCOMPARE(link.status, 2);
    QVERIFY(link.err.startsWith(u"corvane: neither a command nor a link: docs.example.com\n"_s));
}

// A Chromium-family browser with two profiles: a site rule names one, and the browser receives
// --profile-directory and the link as its last argument; once that profile has gone the link
// still opens there, without it, and one line says so.
void TestCommandLineEndToEnd::linkOpensInAProfile()
{
    m_xdg->addBrowser(u"google-chrome"_s, u"Google Chrome"_s);
    m_xdg->updateDatabase();
    m_xdg->setConfigFile(u"google-chrome/Local State"_s,
                         R"({"profile":{"info_cache":{"Default":{"name":"Personal"},
                             "Profile 1":{"name":"Work"}}}})");
    const QString store = m_xdg->configHome() + u"/google-chrome"_s;
    // The folders are needed besides Local State, since removing one is what later makes the
    // profile count as gone.
    QVERIFY(QDir(store).mkpath(u"Default"_s) && QDir(store).mkpath(u"Profile 1"_s));

    // The ID is built from the profile's folder name and the label from its display name: "Profile
    // 1" is shown as "Work".
    QVERIFY(corvane({u"browsers"_s})
                .out.contains(u"google-chrome\tGoogle Chrome\n"
                              "google-chrome:Default\tGoogle Chrome \u2014 Personal\n"
                              "google-chrome:Profile 1\tGoogle Chrome \u2014 Work\n"_s));
    QCOMPARE(corvane({u"site"_s, u"add"_s, u"example.com"_s, u"google-chrome:Profile 1"_s}).status,
             0);
    // The "--" inside the query checks that the link arrives as one unchanged argument.
    const QString link = u"https://example.com/a?b=--c"_s;
    const Result opened = corvane({u"--"_s, link});
    QCOMPARE(opened.status, 0);
    QCOMPARE(opened.err, QString());
    // The browser may record its arguments only after corvane has exited, so the result is polled
    // for up to 10 seconds.
    QTRY_COMPARE_WITH_TIMEOUT(m_xdg->argumentsOf(u"google-chrome"_s),
                              (QList<QStringList>{{u"--profile-directory=Profile 1"_s, link}}),
                              10000);

    // Local State and the site rule still name "Profile 1"; only its folder is missing.
    QVERIFY(QDir(store + u"/Profile 1"_s).removeRecursively());
    const QString later = u"https://example.com/later"_s;
    const Result withoutProfile = corvane({u"--"_s, later});
    QCOMPARE(withoutProfile.status, 0);
    QCOMPARE(withoutProfile.err, u"Corvane: Google Chrome has no profile \"Profile 1\" any more; "
                                 "opening the link without it\n"_s);
    // Waiting for the second launch comes first, or last() could still return the one from before.
    QTRY_COMPARE_WITH_TIMEOUT(m_xdg->argumentsOf(u"google-chrome"_s).size(), 2, 10000);
    QCOMPARE(m_xdg->argumentsOf(u"google-chrome"_s).last(), QStringList{later});
}

QTEST_GUILESS_MAIN(TestCommandLineEndToEnd)
#include "tst_commandline_e2e.moc"
