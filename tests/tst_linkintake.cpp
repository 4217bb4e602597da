// SPDX-License-Identifier: GPL-3.0-or-later
#include "CorvaneSession.h"
#include "SilentPeer.h"

#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <optional>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(std::optional<SilentPeer::Mode>)

// Links from xdg-open, GIO applications and the command line, end to end (see CorvaneSession).
class TestLinkIntake final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void xdgOpen_data();
    void xdgOpen();
    void applicationRuleDecides_data();
    void applicationRuleDecides();
    void commandLineGoesThroughTheInstance();
    void instanceRepliesWithControlCharactersEscaped();
    void linkArrivesAsClicked_data();
    void linkArrivesAsClicked();
    void bytesThatAreNoUtf8_data();
    void bytesThatAreNoUtf8();
    void burstOfLinks();
    void hungInstance();
    void senderGoneBeforeTheInstanceLooks();
    void noSessionBus_data();
    void noSessionBus();
    void rulesFileThroughTheInstance();
    void specialFilesThroughTheInstance_data();
    void specialFilesThroughTheInstance();

private:
    using Result = CorvaneSession::Result;
    Result run(const QString& program, const QStringList& arguments,
               const QProcessEnvironment& environment) const
    {
        return m_session.run(program, arguments, environment);
    }
    Result corvane(const QStringList& arguments) const { return m_session.corvane(arguments); }
    QProcessEnvironment environment(const QString& desktop = QString()) const
    {
        return m_session.environment(desktop);
    }
    // The browsers that received exactly `text` as an argument, one entry per launch.
    QStringList receivers(const QString& text) const { return m_session.receivers(text); }
    qint64 instance() const { return m_session.instance(); }
    void startInstance() { m_session.startInstance(); }
    void stopInstance() { m_session.stopInstance(); }

    CorvaneSession m_session;
    XdgFixture& m_xdg = m_session.xdg();
    QList<QProcess*> m_applications;
};

void TestLinkIntake::initTestCase()
{
    m_session.setUp();
}

void TestLinkIntake::cleanupTestCase()
{
    for (QProcess* application : std::as_const(m_applications)) {
        application->kill();
        application->waitForFinished();
        delete application;
    }
    stopInstance();
}

void TestLinkIntake::xdgOpen_data()
{
    QTest::addColumn<QString>("desktop");
    QTest::addColumn<bool>("running");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("browser");

    for (const QString& desktop : {QString(), u"GNOME"_s}) {
        const QString path = desktop.isEmpty() ? u"generic"_s : desktop;
        for (const bool running : {false, true}) {
            const QString state = running ? u"running"_s : u"started"_s;
            const QString name = path + u", "_s + state;
            QTest::newRow(qPrintable(name + u", site rule"_s))
                << desktop << running << u"https://docs.example.com/%1/%2"_s.arg(path, state)
                << u"chromium"_s;
            QTest::newRow(qPrintable(name + u", default"_s))
                << desktop << running
                << u"https://other.org/%1/%2?q=a%20b&x=$y;`z`"_s.arg(path, state) << u"firefox"_s;
        }
    }
}

void TestLinkIntake::xdgOpen()
{
    QFETCH(QString, desktop);
    QFETCH(bool, running);
    QFETCH(QString, url);
    QFETCH(QString, browser);

    if (running)
        startInstance();
    else
        stopInstance();
    const Result opened = run(u"xdg-open"_s, {url}, environment(desktop));
    QCOMPARE(opened.status, 0);
    QTRY_COMPARE_WITH_TIMEOUT(receivers(url), QStringList{browser}, 10000);
    QVERIFY(instance() != 0); // the instance stays in the tray
}

void TestLinkIntake::applicationRuleDecides_data()
{
    QTest::addColumn<QString>("desktop");
    QTest::addColumn<bool>("inProcess");
    // Whether Corvane's entry is D-Bus activatable, as installed; else as written for a tree
    // build, so that GIO starts the forwarder detached from the app.
    QTest::addColumn<bool>("activatable");
    QTest::addColumn<QString>("browser");
    QTest::newRow("xdg-open, generic") << QString() << false << true << u"chromium"_s;
    QTest::newRow("xdg-open, GNOME") << u"GNOME"_s << false << true << u"chromium"_s;
    QTest::newRow("GIO in the app's process") << QString() << true << true << u"chromium"_s;
    QTest::newRow("GIO in the app's process, a tree build's entry")
        << QString() << true << false << u"chromium"_s;
}

void TestLinkIntake::applicationRuleDecides()
{
    QFETCH(QString, desktop);
    QFETCH(bool, inProcess);
    QFETCH(bool, activatable);
    QFETCH(QString, browser);
    const QString entry =
        m_xdg.applicationsFolder(XdgFixture::Location::User) + u"/org.corvane.Corvane.desktop"_s;
    QFile file(entry);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray shipped = file.readAll();
    file.close();
    const auto restore = qScopeGuard([&] {
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(shipped);
    });
    if (!activatable) {
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray(shipped).replace("DBusActivatable=true\n", ""));
        file.close();
    }
    startInstance();
    const QString url = u"https://app.example.org/%1/%2"_s
                            .arg(QString::fromLatin1(QUrl::toPercentEncoding(
                                QString::fromUtf8(QTest::currentDataTag()))))
                            .arg(inProcess);
    if (inProcess) {
        QCOMPARE(run(m_xdg.root() + u"/bin/gioapp"_s, {url}, environment(desktop)).status, 0);
    } else {
        // The app stays running with xdg-open below it, as a real one does.
        auto* chat = new QProcess;
        m_applications.append(chat);
        chat->setProcessEnvironment(environment(desktop));
        chat->start(m_xdg.program(u"chat"_s), {u"--spawn"_s, u"/usr/bin/xdg-open"_s, url});
        QVERIFY(chat->waitForStarted());
    }
    QTRY_COMPARE_WITH_TIMEOUT(receivers(url), QStringList{browser}, 10000);
}

void TestLinkIntake::commandLineGoesThroughTheInstance()
{
    startInstance();
    QCOMPARE(corvane({u"site"_s, u"add"_s, u"https://www.Example.net/x"_s, u"chromium"_s}).out,
             u"example.net\n"_s);
    // The running instance routes with the new rule at once.
    const QString url = u"https://example.net/after-add"_s;
    QCOMPARE(corvane({u"--"_s, url}).status, 0);
    QTRY_COMPARE_WITH_TIMEOUT(receivers(url), QStringList{u"chromium"_s}, 10000);
    QVERIFY(m_xdg.configFile(u"corvane/corvane.conf"_s).contains("example.net"));
    QCOMPARE(corvane({u"site"_s, u"remove"_s, u"example.net"_s}).status, 0);
}

// A D-Bus string cannot hold a NUL: a decoded "%00" printed as it is cut the instance's reply.
void TestLinkIntake::instanceRepliesWithControlCharactersEscaped()
{
    startInstance();
    QCOMPARE(corvane({u"option"_s, u"drop-tracking"_s, u"on"_s}).status, 0);
    const Result result = corvane({u"route"_s, u"https://x.org/?utm_a%00b%1B=1"_s, u"--explain"_s});
    QCOMPARE(corvane({u"option"_s, u"drop-tracking"_s, u"off"_s}).status, 0);
    QCOMPARE(result.status, 0);
    QVERIFY2(result.out.contains(u"\ndropped\tutm_a\\x00b\\x1b\n"_s), qPrintable(result.out));
    QVERIFY2(result.out.endsWith(u"\nevidence\tnone\n"_s), qPrintable(result.out));
}

void TestLinkIntake::rulesFileThroughTheInstance()
{
    startInstance();
    QTemporaryDir folder;
    // Run from another folder than the instance's, with a $BROWSER the instance does not have.
    const auto corvaneHere = [&](const QStringList& arguments) {
        QProcess process;
        QProcessEnvironment environment = this->environment();
        environment.insert(u"BROWSER"_s, u"w3m"_s);
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(folder.path());
        process.start(QStringLiteral(CORVANE_PROGRAM), arguments);
        process.waitForFinished(30000);
        return Result{process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                      QString::fromUtf8(process.readAllStandardError())};
    };
    const QString before = corvane({u"site"_s, u"list"_s}).out;
    QCOMPARE(corvaneHere({u"export"_s, u"rules.json"_s}).status, 0);
    QVERIFY(QFile::exists(folder.filePath(u"rules.json"_s)));
    QCOMPARE(corvane({u"site"_s, u"add"_s, u"example.org"_s, u"firefox"_s}).status, 0);
    const Result imported = corvaneHere({u"import"_s, u"rules.json"_s, u"--replace"_s});
    QCOMPARE(imported.err, QString());
    QCOMPARE(imported.status, 0);
    QCOMPARE(corvane({u"site"_s, u"list"_s}).out, before);

    // status reads the session of the one who asks.
    const Result status = corvaneHere({u"status"_s, u"--verbose"_s});
    QCOMPARE(status.status, 0);
    QVERIFY2(status.out.endsWith(u"$BROWSER\tno\tw3m\n"_s), qPrintable(status.out));
}

void TestLinkIntake::specialFilesThroughTheInstance_data()
{
    QTest::addColumn<QString>("script"); // run by bash in a folder holding rules.json
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("exported"); // a file that ends up holding the export, if any
    QTest::newRow("import from a process substitution")
        << u"\"$CORVANE\" import --replace <(cat rules.json)"_s << 0 << QString();
    QTest::newRow("export into a process substitution")
        << u"\"$CORVANE\" export >(cat > copy.part && mv copy.part copy.json)"_s << 0
        << u"copy.json"_s;
    QTest::newRow("import from a FIFO nothing writes to")
        << u"mkfifo in.fifo && timeout 20 \"$CORVANE\" import in.fifo"_s << 2 << QString();
    QTest::newRow("export onto a FIFO nothing reads")
        << u"mkfifo out.fifo && timeout 20 \"$CORVANE\" export out.fifo; s=$?; "
           "test -p out.fifo && exit $s"_s
        << 3 << QString();
    QTest::newRow("export onto a FIFO being read")
        << u"mkfifo out.fifo && { timeout 20 cat out.fifo > got.json & } && "
           "timeout 20 \"$CORVANE\" export out.fifo; s=$?; wait; test -p out.fifo && exit $s"_s
        << 0 << u"got.json"_s;
    QTest::newRow("export onto a folder")
        << u"mkdir out && \"$CORVANE\" export out; s=$?; test -d out && exit $s"_s << 2
        << QString();
    // As the shell's '>' does: the link stays, its file gets the rules.
    QTest::newRow("export onto a symbolic link")
        << u"echo old > real.json && ln -s real.json link.json && \"$CORVANE\" export link.json; "
           "s=$?; test -L link.json && exit $s"_s
        << 0 << u"real.json"_s;
    // Such a name read as text is another file's, the one with U+FFFD in its place.
    QTest::newRow("export to a name that is no UTF-8")
        << u"\"$CORVANE\" export $'x\\xff.json'; s=$?; test ! -e $'x\\xef\\xbf\\xbd.json' && "
           "exit $s"_s
        << 2 << QString();
    QTest::newRow("import from a name that is no UTF-8, beside its look-alike")
        << u"cp rules.json $'y\\xfe.json' && cp rules.json $'y\\xef\\xbf\\xbd.json' && "
           "\"$CORVANE\" import $'y\\xfe.json'; s=$?; rm $'y\\xfe.json' && exit $s"_s
        << 2 << QString();
}

// The files a command names are the caller's: read and written by the program the user ran,
// which hands their content to the instance, so a shell's pipes work and no FIFO stops the
// instance or turns into a file.
void TestLinkIntake::specialFilesThroughTheInstance()
{
    QFETCH(QString, script);
    QFETCH(int, status);
    QFETCH(QString, exported);
    startInstance();
    const Result rules = corvane({u"export"_s});
    QCOMPARE(rules.status, 0);
    const QString before = corvane({u"site"_s, u"list"_s}).out;
    QTemporaryDir folder;
    QFile file(folder.filePath(u"rules.json"_s));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(rules.out.toUtf8());
    file.close();

    QProcess shell;
    QProcessEnvironment environment = this->environment();
    environment.insert(u"CORVANE"_s, QStringLiteral(CORVANE_PROGRAM));
    shell.setProcessEnvironment(environment);
    shell.setWorkingDirectory(folder.path());
    shell.start(u"bash"_s, {u"-c"_s, script});
    QVERIFY(shell.waitForFinished(60000));
    QVERIFY2(shell.exitCode() == status,
             qPrintable(QString::fromUtf8(shell.readAllStandardError())));
    if (!exported.isEmpty()) {
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(folder.filePath(exported)), 10000);
        QFile copy(folder.filePath(exported));
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(copy.readAll()), rules.out);
    }
    // The instance still answers, with the rules it had.
    QCOMPARE(corvane({u"site"_s, u"list"_s}).out, before);
}

void TestLinkIntake::linkArrivesAsClicked_data()
{
    QTest::addColumn<bool>("bus");
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("handedOn");
    QTest::addColumn<QString>("browser");

    for (const bool bus : {true, false}) {
        const QString path = bus ? u"instance"_s : u"no-bus"_s;
        const auto row = [&](const char* name, const QString& given, const QString& handedOn,
                             const QString& browser) {
            QTest::newRow(qPrintable(path + u", "_s + QString::fromLatin1(name)))
                << bus << given.arg(path) << handedOn.arg(path) << browser;
        };
        const QString stray = u"https://x.org/%1/a%20b/100%"_s;
        row("escapes next to a stray %", stray, stray, u"firefox"_s);
        const QString query = u"https://x.org/%1?sale=50%off&token=abc%3D%3D"_s;
        row("escapes in the query", query, query, u"firefox"_s);
        row("host strict parsers refuse", u"https://x-.example.com/%1"_s,
            u"https://x-.example.com/%1"_s, u"chromium"_s);
        row("host without slashes", u"https:docs.example.com/%1"_s, u"https:docs.example.com/%1"_s,
            u"chromium"_s);
        row("white space first", u" https://example.com/%1/space"_s,
            u"https://example.com/%1/space"_s, u"chromium"_s);
        row("IDN host", u"https://bücher.example.com/%1"_s,
            u"https://xn--bcher-kva.example.com/%1"_s, u"chromium"_s);
        // Handed on as a file: URL, which GIO gives the browser as a path.
        row("local file", u"/home/me/%1/page.html"_s, u"/home/me/%1/page.html"_s, u"firefox"_s);
        row("file URL", u"file:///home/me/%1/a%20b.html"_s, u"/home/me/%1/a b.html"_s,
            u"firefox"_s);
        row("not a web link", u"ftp://example.com/%1"_s, u"ftp://example.com/%1"_s, u"firefox"_s);
        row("two hashes", u"https://x.org/%1#a#b"_s, u"https://x.org/%1#a#b"_s, u"firefox"_s);
        row("backslashes", u"https:\\\\docs.example.com\\%1"_s, u"https:\\\\docs.example.com\\%1"_s,
            u"chromium"_s);
        const QString large = u"https://x.org/%1?q="_s + QString(100 * 1000, u'a');
        row("100 kB link", large, large, u"firefox"_s);
    }
}

// `corvane -- LINK`, what a desktop runs for a link or a local HTML file, through the instance
// and, with no session bus, routed by itself: the browser gets the link as it was clicked.
void TestLinkIntake::linkArrivesAsClicked()
{
    QFETCH(bool, bus);
    QFETCH(QString, given);
    QFETCH(QString, handedOn);
    QFETCH(QString, browser);

    QProcessEnvironment environment = this->environment();
    if (bus)
        startInstance();
    else
        environment.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, u"unix:path=/nonexistent/corvane-test"_s);
    QCOMPARE(run(QStringLiteral(CORVANE_PROGRAM), {u"--"_s, given}, environment).status, 0);
    QTRY_COMPARE_WITH_TIMEOUT(receivers(handedOn), QStringList{browser}, 10000);
}

void TestLinkIntake::burstOfLinks()
{
    startInstance();
    constexpr int kLinks = 200;
    QList<QProcess*> senders;
    for (int i = 0; i < kLinks; ++i) {
        auto* sender = new QProcess(this);
        sender->setProcessEnvironment(environment());
        sender->start(QStringLiteral(CORVANE_PROGRAM),
                      {u"--"_s, u"https://burst.example.org/%1"_s.arg(i)});
        senders.append(sender);
    }
    for (QProcess* sender : std::as_const(senders)) {
        QVERIFY(sender->waitForFinished(60000));
        QCOMPARE(sender->exitCode(), 0);
        delete sender;
    }
    const auto burstLaunches = [this] {
        QStringList urls;
        for (const QJsonObject& launch : m_xdg.launches()) {
            for (const QJsonValue& argument : launch.value(u"args"_s).toArray()) {
                if (argument.toString().startsWith(u"https://burst.example.org/"_s))
                    urls.append(argument.toString());
            }
        }
        return urls;
    };
    QTRY_COMPARE_WITH_TIMEOUT(burstLaunches().size(), kLinks, 30000);
    QTest::qWait(500);
    QStringList urls = burstLaunches();
    urls.sort();
    urls.removeDuplicates();
    QCOMPARE(urls.size(), kLinks); // each exactly once
}

void TestLinkIntake::hungInstance()
{
    startInstance();
    const qint64 pid = instance();
    ::kill(pid_t(pid), SIGSTOP);
    const QString url = u"https://hung.example.org/"_s;
    const Result forwarded = corvane({u"--"_s, url});
    ::kill(pid_t(pid), SIGCONT);
    QCOMPARE(forwarded.status, 0);
    // Routed by the forwarder itself.
    QTRY_COMPARE_WITH_TIMEOUT(receivers(url), QStringList{u"firefox"_s}, 10000);
    // The instance, awake again, does not open it a second time.
    QTest::qWait(1000);
    QCOMPARE(receivers(url), QStringList{u"firefox"_s});
    QCOMPARE(instance(), pid);
}

void TestLinkIntake::senderGoneBeforeTheInstanceLooks()
{
    // An application that asks to open a link and exits at once: by the time the instance reads
    // who sent the request, nobody is there. The link still opens (with no source).
    startInstance();
    const qint64 pid = instance();
    ::kill(pid_t(pid), SIGSTOP);
    const QString url = u"https://gone.example.org/"_s;
    QCOMPARE(run(m_xdg.root() + u"/bin/gioapp"_s, {u"--exit-at-once"_s, url}, environment()).status,
             0);
    ::kill(pid_t(pid), SIGCONT);
    QTRY_COMPARE_WITH_TIMEOUT(receivers(url), QStringList{u"firefox"_s}, 10000);
}

void TestLinkIntake::bytesThatAreNoUtf8_data()
{
    QTest::addColumn<bool>("bus");
    QTest::addColumn<QByteArray>("given");
    // What the browser gets, as the fake browser records it (bytes that are no UTF-8 as U+FFFD).
    QTest::addColumn<QString>("handedOn");

    for (const bool bus : {true, false}) {
        const QByteArray path = bus ? "instance" : "no-bus";
        // A Latin-1 file name reaches the browser as the same bytes: GIO turns the escaped file:
        // URL back into the path.
        const QByteArray file = m_xdg.root().toUtf8() + "/" + path + "-caf\xe9.html";
        QTest::newRow(QByteArray(path + ", Latin-1 file name").constData())
            << bus << file << QString::fromLocal8Bit(file);
        QTest::newRow(QByteArray(path + ", a byte that is no UTF-8").constData())
            << bus << "https://c.example/" + path + "/\xff"
            << u"https://c.example/"_s + QString::fromLatin1(path) + u"/%FF"_s;
    }
}

// A desktop passes a file's name as its bytes: `corvane -- BYTES` hands on what is no UTF-8,
// escaped, with the bus and without it.
void TestLinkIntake::bytesThatAreNoUtf8()
{
    QFETCH(bool, bus);
    QFETCH(QByteArray, given);
    QFETCH(QString, handedOn);

    if (given.startsWith('/')) {
        QFile page(QString::fromLocal8Bit(given));
        QVERIFY(page.open(QIODevice::WriteOnly));
    }
    // The argument's bytes, which a QString argument could not carry, from a file.
    QFile argument(m_xdg.root() + u"/argument"_s);
    QVERIFY(argument.open(QIODevice::WriteOnly | QIODevice::Truncate));
    argument.write(given);
    argument.close();
    QProcessEnvironment environment = this->environment();
    if (bus)
        startInstance();
    else
        environment.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, u"unix:path=/nonexistent/corvane-test"_s);
    const Result result = run(u"/bin/sh"_s,
                              {u"-c"_s, u"exec \"$0\" -- \"$(cat \"$1\")\""_s,
                               QStringLiteral(CORVANE_PROGRAM), argument.fileName()},
                              environment);
    QCOMPARE(result.status, 0);
    QTRY_COMPARE_WITH_TIMEOUT(receivers(handedOn), QStringList{u"firefox"_s}, 10000);
}

void TestLinkIntake::noSessionBus_data()
{
    // Where the session bus should be: nothing, or a bus that never answers.
    QTest::addColumn<std::optional<SilentPeer::Mode>>("peer");
    QTest::newRow("no socket") << std::optional<SilentPeer::Mode>();
    QTest::newRow("connection accepted, never answered")
        << std::optional(SilentPeer::Mode::Accepts);
    QTest::newRow("connection never accepted") << std::optional(SilentPeer::Mode::Listens);
    QTest::newRow("queue full") << std::optional(SilentPeer::Mode::Full);
}

void TestLinkIntake::noSessionBus()
{
    QFETCH(std::optional<SilentPeer::Mode>, peer);
    std::optional<SilentPeer> silent;
    QString address = u"unix:path=/nonexistent/corvane-test"_s;
    if (peer) {
        silent.emplace(*peer);
        address = silent->address();
        QVERIFY(!address.isEmpty());
    }
    QProcessEnvironment noBus = environment();
    noBus.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, address);
    const QString url = u"https://example.com/no-bus/"_s +
                        QString::fromUtf8(QTest::currentDataTag()).replace(u' ', u'-').remove(u',');
    QProcess forwarder;
    forwarder.setProcessEnvironment(noBus);
    forwarder.start(QStringLiteral(CORVANE_PROGRAM), {u"--"_s, url});
    // Waited for with the event loop running, which the accepting peer needs.
    QTRY_VERIFY_WITH_TIMEOUT(forwarder.state() == QProcess::NotRunning, 30000);
    QCOMPARE(forwarder.exitStatus(), QProcess::NormalExit);
    QCOMPARE(forwarder.exitCode(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(receivers(url), QStringList{u"chromium"_s}, 10000);
    QTest::qWait(500); // no second launch
    QCOMPARE(receivers(url), QStringList{u"chromium"_s});
    // The browser gets the session bus it would have had, whatever Corvane made of it.
    for (const QJsonObject& launch : m_xdg.launches()) {
        if (launch.value(u"args"_s).toArray().contains(url))
            QCOMPARE(launch.value(u"DBUS_SESSION_BUS_ADDRESS"_s).toString(), address);
    }
}

QTEST_GUILESS_MAIN(TestLinkIntake)
#include "tst_linkintake.moc"
