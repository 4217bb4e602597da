// SPDX-License-Identifier: GPL-3.0-or-later
#include "CorvaneSession.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>

#include <climits>
#include <csignal>
#include <cstring>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr const char* kService = "org.corvane.Corvane";
constexpr const char* kPath = "/org/corvane/Corvane";
constexpr const char* kInterface = "org.freedesktop.Application";

bool hasExited(qint64 pid)
{
    QFile stat(u"/proc/%1/stat"_s.arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = stat.readAll();
    return text.mid(text.lastIndexOf(')') + 2, 1) == "Z";
}

} // namespace

// The ways a link could be lost, opened twice, opened out of order or in a browser that is gone,
// end to end on a private session bus (see CorvaneSession), each tried the way it happens.
class TestLinkFaults final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void stalledInstanceOpensEachLinkOnce_data();
    void stalledInstanceOpensEachLinkOnce();
    void browsersStartInTheOrderAsked();
    void hugeRequestLetsLaterClicksThrough();
    void killedInstanceLeavesItsLinksToTheForwarder();
    void killedInstanceLeavesBusCallersLinksToTheNext();
    void claimsTheInstanceCannotFindAreTheForwarders_data();
    void claimsTheInstanceCannotFindAreTheForwarders();
    void requestBeyondTheBoundsIsRefused();
    void threadsAndProcessesRunOut();
    void busInputIsChecked_data();
    void busInputIsChecked();
    void followsTheInstalledBrowsers();
    void deliveryFailureIsLoggedOnce_data();
    void deliveryFailureIsLoggedOnce();
    void routesWithoutADisplay();
    void routesWithADisplayItCannotOpen();
    void quitsWhenTheBusCloses();
    void anotherUsersBusIsNotUsed();

private:
    // Open on the session's bus from this process, with a connection of its own.
    QDBusMessage open(const QStringList& uris, const QVariantMap& platformData);
    void setActivationEnvironment(const QStringList& variables);
    // Kills the instance `pid` (SIGKILL) once it has launched some of the links with `prefix`.
    void killOnceLaunching(qint64 pid, const QString& prefix);

    CorvaneSession m_session;
    QString m_bulkData;
};

void TestLinkFaults::initTestCase()
{
    m_session.setUp();
    QVERIFY(!QTest::currentTestFailed());
    // Thousands of entries make an instance's first source lookup slow, as on a full desktop.
    m_bulkData = m_session.xdg().root() + u"/bulk"_s;
    QVERIFY(QDir().mkpath(m_bulkData + u"/applications"_s));
    for (int i = 0; i < 3000; ++i) {
        QFile entry(m_bulkData + u"/applications/org.example.Bulk%1.desktop"_s.arg(i));
        QVERIFY(entry.open(QIODevice::WriteOnly));
        entry.write("[Desktop Entry]\nType=Application\nName=Bulk " + QByteArray::number(i) +
                    "\nExec=/usr/bin/true --bulk-" + QByteArray::number(i) + " %U\n");
    }
}

void TestLinkFaults::cleanupTestCase()
{
    m_session.stopInstance();
}

QDBusMessage TestLinkFaults::open(const QStringList& uris, const QVariantMap& platformData)
{
    const QString name = u"caller"_s;
    QDBusMessage reply;
    {
        QDBusConnection bus = QDBusConnection::connectToBus(m_session.bus().address(), name);
        QDBusMessage call = QDBusMessage::createMethodCall(
            QString::fromLatin1(kService), QString::fromLatin1(kPath),
            QString::fromLatin1(kInterface), u"Open"_s);
        call << uris << platformData;
        reply = bus.call(call, QDBus::Block, 30000);
    }
    QDBusConnection::disconnectFromBus(name);
    return reply;
}

void TestLinkFaults::setActivationEnvironment(const QStringList& variables)
{
    QCOMPARE(
        m_session.run(u"dbus-update-activation-environment"_s, variables, m_session.environment())
            .status,
        0);
}

void TestLinkFaults::killOnceLaunching(qint64 pid, const QString& prefix)
{
    QTRY_VERIFY_WITH_TIMEOUT(m_session.launchedWithPrefix(prefix).size() >= 20, 20000);
    ::kill(pid_t(pid), SIGKILL);
}

void TestLinkFaults::stalledInstanceOpensEachLinkOnce_data()
{
    // When the stalled instance wakes, around the forwarder's deadline of two seconds.
    QTest::addColumn<int>("stalledMs");
    for (const int ms : {1000, 1550, 1650, 1720, 2300})
        QTest::newRow(qPrintable(u"%1 ms"_s.arg(ms))) << ms;
}

void TestLinkFaults::stalledInstanceOpensEachLinkOnce()
{
    QFETCH(int, stalledMs);
    // A fresh instance: its first lookup indexes every entry.
    m_session.stopInstance();
    QProcessEnvironment environment = m_session.environment();
    environment.insert(u"XDG_DATA_DIRS"_s,
                       m_bulkData + u':' + environment.value(u"XDG_DATA_DIRS"_s));
    m_session.startInstance(environment);
    const qint64 pid = m_session.instance();

    const QString url = u"https://stalled.example.org/%1"_s.arg(stalledMs);
    ::kill(pid_t(pid), SIGSTOP);
    QProcess forwarder;
    m_session.startCorvane(forwarder, {u"--"_s, url});
    QVERIFY(forwarder.waitForStarted());
    QTest::qWait(stalledMs);
    ::kill(pid_t(pid), SIGCONT);
    QVERIFY(forwarder.state() == QProcess::NotRunning || forwarder.waitForFinished(30000));
    QCOMPARE(forwarder.exitCode(), 0);

    QTRY_VERIFY_WITH_TIMEOUT(!m_session.receivers(url).isEmpty(), 20000);
    // Time enough for a second launch, if one were to come.
    QTest::qWait(1500);
    QCOMPARE(m_session.receivers(url), QStringList{u"firefox"_s});
}

void TestLinkFaults::browsersStartInTheOrderAsked()
{
    m_session.startInstance();
    for (int trial = 0; trial < 5; ++trial) {
        const QString prefix = u"https://order.example.org/%1/"_s.arg(trial);
        const QStringList links = CorvaneSession::numberedLinks(prefix, 6);
        QCOMPARE(m_session.corvane(QStringList{u"--"_s} + links).status, 0);
        QTRY_COMPARE_WITH_TIMEOUT(m_session.launchedWithPrefix(prefix).size(), links.size(), 20000);
        QCOMPARE(m_session.launchedWithPrefix(prefix), links);
    }
}

void TestLinkFaults::hugeRequestLetsLaterClicksThrough()
{
    m_session.startInstance();
    constexpr int kLinks = 3000;
    const QString prefix = u"https://huge.example.org/"_s;
    const QStringList links = CorvaneSession::numberedLinks(prefix, kLinks);
    QProcess huge;
    m_session.startCorvane(huge, QStringList{u"--"_s} + links);
    QTRY_VERIFY_WITH_TIMEOUT(!m_session.launchedWithPrefix(prefix).isEmpty(), 20000);

    const QString later = u"https://later.example.org/"_s;
    QCOMPARE(m_session.corvane({u"--"_s, later}).status, 0);
    QTRY_COMPARE_WITH_TIMEOUT(m_session.receivers(later), QStringList{u"firefox"_s}, 30000);
    // The later click went in among the huge request's links, not after them.
    QVERIFY(m_session.launchedWithPrefix(prefix).size() < kLinks / 2);

    // The forwarder stays until the instance has taken each of its links.
    QVERIFY(huge.state() == QProcess::NotRunning || huge.waitForFinished(180000));
    QCOMPARE(huge.exitCode(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(m_session.launchedWithPrefix(prefix).size(), kLinks, 180000);
    QCOMPARE(m_session.launchedWithPrefix(prefix), links); // each once, in order
    QCOMPARE(m_session.instance() != 0, true);
}

void TestLinkFaults::killedInstanceLeavesItsLinksToTheForwarder()
{
    m_session.startInstance();
    const qint64 pid = m_session.instance();
    constexpr int kLinks = 400;
    const QString prefix = u"https://killed.example.org/"_s;
    const QStringList links = CorvaneSession::numberedLinks(prefix, kLinks);
    QProcess forwarder;
    m_session.startCorvane(forwarder, QStringList{u"--"_s} + links);
    killOnceLaunching(pid, prefix);
    QVERIFY(forwarder.state() == QProcess::NotRunning || forwarder.waitForFinished(60000));
    QCOMPARE(forwarder.exitCode(), 0);

    // What the instance had not started a browser for, queued for a launch or not, the
    // forwarder opened, after the others; a browser whose process the instance had made goes on
    // without it: each link once, in order, none lost.
    QTRY_VERIFY_WITH_TIMEOUT(m_session.launchedWithPrefix(links.last()).size() == 1, 30000);
    QTest::qWait(500);
    QCOMPARE(m_session.launchedWithPrefix(prefix), links);
}

void TestLinkFaults::claimsTheInstanceCannotFindAreTheForwarders_data()
{
    // The instance's XDG_RUNTIME_DIR, as a bus started without the session's environment, or
    // with another one, passes it on; empty for none at all.
    QTest::addColumn<QString>("runtime");
    QTest::newRow("none") << QString();
    QTest::newRow("another folder") << u"other-runtime"_s;
}

void TestLinkFaults::claimsTheInstanceCannotFindAreTheForwarders()
{
    QFETCH(QString, runtime);
    m_session.stopInstance();
    QProcessEnvironment environment = m_session.environment();
    if (runtime.isEmpty()) {
        environment.remove(u"XDG_RUNTIME_DIR"_s);
    } else {
        const QString folder = m_session.xdg().root() + u'/' + runtime;
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        environment.insert(u"XDG_RUNTIME_DIR"_s, folder);
    }
    m_session.startInstance(environment);
    const auto restore = qScopeGuard([this] { m_session.stopInstance(); });

    const QString prefix =
        u"https://elsewhere.example.org/%1/"_s.arg(runtime.isEmpty() ? u"unset"_s : runtime);
    const QStringList links = CorvaneSession::numberedLinks(prefix, 3);
    QCOMPARE(m_session.corvane(QStringList{u"--"_s} + links).status, 0);
    // The forwarder opened them, each once and in order.
    QTRY_COMPARE_WITH_TIMEOUT(m_session.launchedWithPrefix(prefix), links, 20000);
    QTest::qWait(500);
    QCOMPARE(m_session.launchedWithPrefix(prefix), links);
}

void TestLinkFaults::killedInstanceLeavesBusCallersLinksToTheNext()
{
    // A program that opens links through GIO calls the instance itself: no forwarder waits to
    // open what the instance leaves.
    m_session.startInstance();
    const qint64 pid = m_session.instance();
    constexpr int kLinks = 400;
    const QString prefix = u"https://bus-killed.example.org/"_s;
    const QStringList links = CorvaneSession::numberedLinks(prefix, kLinks);
    QCOMPARE(open(links, {}).type(), QDBusMessage::ReplyMessage);
    killOnceLaunching(pid, prefix);
    QTRY_COMPARE_WITH_TIMEOUT(m_session.instance(), 0, 20000);

    // The next instance, started for the next link, opens what the killed one had not started a
    // browser for: each link once, in order, none lost.
    const QString next = u"https://bus-next.example.org/"_s;
    QCOMPARE(open({next}, {}).type(), QDBusMessage::ReplyMessage);
    QTRY_COMPARE_WITH_TIMEOUT(m_session.receivers(next).size(), 1, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(m_session.launchedWithPrefix(links.last()).size() == 1, 30000);
    QTest::qWait(500);
    QCOMPARE(m_session.launchedWithPrefix(prefix), links);
    // Nothing is left for a later instance to open again.
    m_session.stopInstance();
    m_session.startInstance();
    QTest::qWait(1000);
    QCOMPARE(m_session.launchedWithPrefix(prefix), links);
}

void TestLinkFaults::requestBeyondTheBoundsIsRefused()
{
    m_session.startInstance();
    const QStringList links(10001, u"https://bounds.example.org/"_s);
    const QDBusMessage reply = open(links, {});
    QCOMPARE(reply.type(), QDBusMessage::ErrorMessage);
    QCOMPARE(reply.errorName(), u"org.corvane.Corvane.Error.Refused"_s);
    QTRY_VERIFY_WITH_TIMEOUT(m_session.instanceLog().contains(u"Corvane: refused 10001 links"_s),
                             20000);
    QVERIFY(m_session.receivers(links.first()).isEmpty());
}

void TestLinkFaults::threadsAndProcessesRunOut()
{
    // A fresh instance, its launch workers not yet made, in a control group that admits no
    // further thread or process.
    const QString pids = u"/sys/fs/cgroup/pids"_s;
    const QString group = pids + u"/corvane-test-%1"_s.arg(::getpid());
    if (!QDir().mkpath(group))
        QSKIP("no pids control group to limit the instance with");
    m_session.stopInstance();
    m_session.startInstance();
    const qint64 pid = m_session.instance();
    const auto write = [](const QString& path, const QByteArray& text) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
    };
    const auto release = qScopeGuard([&] {
        write(pids + u"/cgroup.procs"_s, QByteArray::number(pid));
        QDir().rmdir(group);
    });
    QVERIFY(write(group + u"/cgroup.procs"_s, QByteArray::number(pid)));
    QFile current(group + u"/pids.current"_s);
    QVERIFY(current.open(QIODevice::ReadOnly));
    QVERIFY(write(group + u"/pids.max"_s, current.readAll().trimmed()));

    const QString prefix = u"https://limited.example.org/"_s;
    const QStringList links = CorvaneSession::numberedLinks(prefix, 20);
    QCOMPARE(open(links, {}).type(), QDBusMessage::ReplyMessage);
    // Each link either opened or left its line; the instance lives on.
    QTRY_COMPARE_WITH_TIMEOUT(m_session.launchedWithPrefix(prefix).size() +
                                  m_session.instanceLog().count(u"a link to limited.example.org"_s),
                              links.size(), 30000);
    QCOMPARE(m_session.instance(), pid);

    QVERIFY(write(group + u"/pids.max"_s, "max"));
    const QString after = u"https://after-limit.example.org/"_s;
    QCOMPARE(open({after}, {}).type(), QDBusMessage::ReplyMessage);
    QTRY_COMPARE_WITH_TIMEOUT(m_session.receivers(after), QStringList{u"firefox"_s}, 20000);
}

void TestLinkFaults::busInputIsChecked_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("token"); // what the browser gets

    const QString sentAt = u"org.corvane.sent-at"_s;
    QTest::newRow("sent-at, lowest") << sentAt << QVariant(qint64(LLONG_MIN)) << QString();
    QTest::newRow("sent-at, highest") << sentAt << QVariant(qint64(LLONG_MAX)) << QString();
    QTest::newRow("sent-at, not a number") << sentAt << QVariant(u"soon"_s) << QString();
    const QString token = u"activation-token"_s;
    QTest::newRow("token") << token << QVariant(u"gnome-shell/Corvane/42-0_TIME9"_s)
                           << u"gnome-shell/Corvane/42-0_TIME9"_s;
    QTest::newRow("token, 1 MB") << token << QVariant(QString(1 << 20, u'x')) << QString();
    QTest::newRow("token, a new line") << token << QVariant(u"a\nDISPLAY=:1"_s) << QString();
    QTest::newRow("claim, not a name")
        << u"org.corvane.claim"_s << QVariant(u"../../x"_s) << QString();
}

void TestLinkFaults::busInputIsChecked()
{
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    QFETCH(QString, token);
    m_session.startInstance();
    const qint64 pid = m_session.instance();
    const QString url = u"https://input.example.org/"_s +
                        QString::fromUtf8(QTest::currentDataTag()).replace(u' ', u'-').remove(u',');
    const QDBusMessage reply = open({url}, {{key, value}});
    if (key == u"org.corvane.claim"_s) {
        // A claim that is not one is no claim of this request's: the links are not taken.
        QCOMPARE(reply.errorName(), u"org.corvane.Corvane.Error.Expired"_s);
        QCOMPARE(m_session.instance(), pid);
        return;
    }
    QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
    QTRY_COMPARE_WITH_TIMEOUT(m_session.receivers(url), QStringList{u"firefox"_s}, 20000);
    QCOMPARE(m_session.instance(), pid);
    for (const QJsonObject& launch : m_session.xdg().launches()) {
        if (launch.value(u"args"_s).toArray().contains(url))
            QCOMPARE(launch.value(u"XDG_ACTIVATION_TOKEN"_s).toString(), token);
    }
}

void TestLinkFaults::followsTheInstalledBrowsers()
{
    m_session.startInstance();
    XdgFixture& xdg = m_session.xdg();
    QCOMPARE(m_session.corvane({u"browsers"_s}).out, u"chromium\tChromium\nfirefox\tFirefox\n"_s);

    // A browser installed while the instance runs is there at once for rules and links.
    xdg.addBrowser(u"vivaldi"_s, u"Vivaldi"_s);
    xdg.updateDatabase();
    QTRY_VERIFY_WITH_TIMEOUT(m_session.corvane({u"browsers"_s}).out.contains(u"vivaldi\tVivaldi"_s),
                             20000);
    QCOMPARE(m_session.corvane({u"site"_s, u"add"_s, u"new.example"_s, u"vivaldi"_s}).status, 0);
    QCOMPARE(m_session.corvane({u"--"_s, u"https://new.example/"_s}).status, 0);
    QTRY_COMPARE_WITH_TIMEOUT(m_session.receivers(u"https://new.example/"_s),
                              QStringList{u"vivaldi"_s}, 20000);

    // The default browser uninstalled: links go to an installed one, not to the one gone.
    const QString firefox =
        xdg.applicationsFolder(XdgFixture::Location::System) + u"/firefox.desktop"_s;
    QVERIFY(QFile::remove(firefox));
    xdg.updateDatabase();
    QTRY_VERIFY_WITH_TIMEOUT(!m_session.corvane({u"browsers"_s}).out.contains(u"firefox"_s), 20000);
    QCOMPARE(m_session.corvane({u"--"_s, u"https://after.example.org/"_s}).status, 0);
    QTRY_COMPARE_WITH_TIMEOUT(m_session.receivers(u"https://after.example.org/"_s),
                              QStringList{u"chromium"_s}, 20000);
    xdg.addBrowser(u"firefox"_s, u"Firefox"_s);
    xdg.updateDatabase();
    QTRY_VERIFY_WITH_TIMEOUT(m_session.corvane({u"browsers"_s}).out.contains(u"firefox"_s), 20000);

    // Another program takes the default, then gives it back.
    const QByteArray associations = xdg.mimeApps();
    xdg.setMimeApps("[Default Applications]\nx-scheme-handler/http=firefox.desktop\n"
                    "x-scheme-handler/https=firefox.desktop\n");
    QTRY_COMPARE_WITH_TIMEOUT(m_session.corvane({u"status"_s}).out, u"default browser: no\n"_s,
                              20000);
    xdg.setMimeApps(associations);
    QTRY_COMPARE_WITH_TIMEOUT(m_session.corvane({u"status"_s}).out, u"default browser: yes\n"_s,
                              20000);
    QCOMPARE(m_session.corvane({u"site"_s, u"remove"_s, u"new.example"_s}).status, 0);
}

void TestLinkFaults::deliveryFailureIsLoggedOnce_data()
{
    QTest::addColumn<QString>("browser");
    QTest::addColumn<QString>("reason");
    // Who gets the link in the end: a browser gone since it was listed leaves the rules to decide
    // again (the default browser here); one that fails is not tried again.
    QTest::addColumn<QStringList>("receivers");
    QTest::newRow("program gone") << u"gone"_s << u"no application at"_s
                                  << QStringList{u"firefox"_s};
    QTest::newRow("exits at once") << u"failing"_s << u"the browser exited at once with status 3"_s
                                   << QStringList{u"failing"_s};
}

void TestLinkFaults::deliveryFailureIsLoggedOnce()
{
    QFETCH(QString, browser);
    QFETCH(QString, reason);
    QFETCH(QStringList, receivers);
    XdgFixture& xdg = m_session.xdg();
    const QString host = browser + u".example.net"_s;
    const QString name = browser.toUpper();
    xdg.addEntry(
        browser,
        u"Name=%1\nExec=%2%3 %U\nMimeType=x-scheme-handler/http;x-scheme-handler/https;"_s.arg(
            name, xdg.program(browser), browser == u"failing"_s ? u" --exit 3"_s : QString()));
    xdg.updateDatabase();
    m_session.stopInstance();
    QCOMPARE(m_session.corvane({u"site"_s, u"add"_s, host, browser}).status, 0);
    m_session.startInstance();
    // Its program goes after the instance has seen it installed.
    const QString warmUp = u"https://warm-up.example.org/"_s + browser;
    QCOMPARE(m_session.corvane({u"--"_s, warmUp}).status, 0);
    QTRY_COMPARE_WITH_TIMEOUT(m_session.receivers(warmUp), QStringList{u"firefox"_s}, 20000);
    if (browser == u"gone"_s)
        QVERIFY(QFile::remove(xdg.program(browser)));

    const QString url = u"https://"_s + host + u"/page"_s;
    QCOMPARE(m_session.corvane({u"--"_s, url}).status, 0);
    const QString line =
        u"Corvane: could not open a link to "_s + host + u" in "_s + name + u": "_s;
    QTRY_VERIFY_WITH_TIMEOUT(m_session.instanceLog().contains(line), 20000);
    QTest::qWait(1500); // no second try
    QCOMPARE(m_session.instanceLog().count(line), 1);
    QVERIFY2(m_session.instanceLog().contains(line + reason), qPrintable(m_session.instanceLog()));
    QTRY_COMPARE_WITH_TIMEOUT(m_session.receivers(url), receivers, 20000);
    QTest::qWait(500);
    QCOMPARE(m_session.receivers(url), receivers);
    QCOMPARE(m_session.corvane({u"site"_s, u"remove"_s, host}).status, 0);
}

void TestLinkFaults::routesWithADisplayItCannotOpen()
{
    // A DISPLAY left in the bus's environment from an X server that has gone: a caller over the
    // bus has no forwarder to fall back on, so the instance must come up and route its link.
    m_session.stopInstance();
    setActivationEnvironment({u"QT_QPA_PLATFORM="_s, u"DISPLAY=:7777"_s, u"WAYLAND_DISPLAY="_s});
    const QString url = u"https://gonedisplay.example.org/"_s;
    QCOMPARE(open({url}, {}).type(), QDBusMessage::ReplyMessage);
    QTRY_COMPARE_WITH_TIMEOUT(m_session.receivers(url), QStringList{u"firefox"_s}, 20000);
    setActivationEnvironment({u"QT_QPA_PLATFORM=offscreen"_s, u"DISPLAY="_s});
    m_session.stopInstance();
}

void TestLinkFaults::routesWithoutADisplay()
{
    // Started by the bus before the desktop has told it about a display.
    m_session.stopInstance();
    setActivationEnvironment({u"QT_QPA_PLATFORM="_s, u"DISPLAY="_s, u"WAYLAND_DISPLAY="_s});
    const QString url = u"https://nodisplay.example.org/"_s;
    QCOMPARE(open({url}, {}).type(), QDBusMessage::ReplyMessage);
    QTRY_COMPARE_WITH_TIMEOUT(m_session.receivers(url), QStringList{u"firefox"_s}, 20000);
    const qint64 headless = m_session.instance();
    QVERIFY(headless != 0);
    // No chooser could be seen: a site that asks opens in the browser the rule falls back to.
    const QString asked = u"https://asks.example.org/"_s;
    QCOMPARE(m_session.corvane({u"site"_s, u"add"_s, u"asks.example.org"_s, u"ask"_s}).status, 0);
    QCOMPARE(open({asked}, {}).type(), QDBusMessage::ReplyMessage);
    QTRY_COMPARE_WITH_TIMEOUT(m_session.receivers(asked), QStringList{u"firefox"_s}, 20000);
    QCOMPARE(m_session.corvane({u"site"_s, u"remove"_s, u"asks.example.org"_s}).status, 0);

    // Asked for the window by a process with a display, it hands over to an instance there.
    QCOMPARE(m_session.corvane({}).status, 0);
    QTRY_VERIFY_WITH_TIMEOUT(m_session.instance() != 0 && m_session.instance() != headless, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(hasExited(headless), 20000);
    setActivationEnvironment({u"QT_QPA_PLATFORM=offscreen"_s});
    m_session.stopInstance();
}

void TestLinkFaults::quitsWhenTheBusCloses()
{
    auto bus = std::make_unique<SessionBus>(m_session.environment());
    QVERIFY(bus->isRunning());
    QProcess process;
    QProcessEnvironment environment = bus->environment();
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    process.setProcessEnvironment(environment);
    process.setProgram(QStringLiteral(CORVANE_PROGRAM));
    process.setArguments({u"--gapplication-service"_s});
    QVERIFY(process.startDetached());
    QTRY_VERIFY_WITH_TIMEOUT(bus->ownerOf(u"org.corvane.Corvane"_s) != 0, 20000);
    const qint64 pid = bus->ownerOf(u"org.corvane.Corvane"_s);
    bus.reset(); // the session ends
    QTRY_VERIFY_WITH_TIMEOUT(hasExited(pid), 20000);
}

void TestLinkFaults::anotherUsersBusIsNotUsed()
{
    // A runtime folder others can write to, holding a bus socket of another user's, and no bus
    // address in the environment: the forwarder must not hand that socket the link.
    const QString runtime = m_session.xdg().root() + u"/shared-runtime"_s;
    QVERIFY(QDir().mkpath(runtime));
    QVERIFY(QFile::setPermissions(runtime, QFileDevice::Permissions(0x7777)));
    const QByteArray path = QFile::encodeName(runtime + u"/bus"_s);
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    QVERIFY(listener >= 0);
    const auto closeListener = qScopeGuard([&] {
        ::close(listener);
        ::unlink(path.constData());
    });
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    QVERIFY(std::size_t(path.size()) < sizeof address.sun_path);
    std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
    QCOMPARE(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    QCOMPARE(::listen(listener, 16), 0);
    QCOMPARE(::chown(path.constData(), 65534, 65534), 0);

    QProcessEnvironment environment = m_session.environment();
    environment.remove(u"DBUS_SESSION_BUS_ADDRESS"_s);
    environment.insert(u"XDG_RUNTIME_DIR"_s, runtime);
    const QString url = u"https://token.example.org/?secret=1"_s;
    QCOMPARE(m_session.run(QStringLiteral(CORVANE_PROGRAM), {u"--"_s, url}, environment).status, 0);
    QTRY_COMPARE_WITH_TIMEOUT(m_session.receivers(url), QStringList{u"firefox"_s}, 20000);
    pollfd waiting{listener, POLLIN, 0};
    QCOMPARE(::poll(&waiting, 1, 0), 0);
}

QTEST_GUILESS_MAIN(TestLinkFaults)
#include "tst_linkfaults.moc"
