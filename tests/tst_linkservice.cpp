// SPDX-License-Identifier: GPL-3.0-or-later
#include "intake/BusNames.h"
#include "intake/InstanceSocket.h"
#include "intake/LinkForwarder.h"
#include "intake/LinkService.h"
#include "intake/LinkSocket.h"
#include "intake/PortalWatch.h"
#include "model/Store.h"
#include "model/StoreOwner.h"
#include "SilentPeer.h"
#include "StderrCapture.h"
#include "StoreFixture.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QMutexLocker>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cstring>
#include <future>
#include <thread>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using Delivery = LinkForwarder::Delivery;

Q_DECLARE_METATYPE(LinkForwarder::Delivery)
Q_DECLARE_METATYPE(SilentPeer::Mode)
Q_DECLARE_METATYPE(InstanceSocket::Reply::Result)

namespace {

// Long enough for anything that does go through, on a loaded machine or under sanitizers.
constexpr int kWaitMs = 20000;

// A stand-in instance that takes calls and never answers them.
class SilentService final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

public Q_SLOTS:
    Q_SCRIPTABLE void Open(const QStringList&, const QVariantMap&) { setDelayedReply(true); }
};

// A stand-in desktop portal that takes requests to open a link and never answers them, as one
// that asks the user would not for a while.
class SilentPortal final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.OpenURI")

public Q_SLOTS:
    Q_SCRIPTABLE void OpenURI(const QString&, const QString&) { setDelayedReply(true); }
};

// Asks the desktop portal on `connection` to open `uri`, without waiting for an answer (and
// without starting a portal the bus may not have).
bool askPortal(const QDBusConnection& connection, const QString& uri)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        u"org.freedesktop.portal.Desktop"_s, u"/org/freedesktop/portal/desktop"_s,
        u"org.freedesktop.portal.OpenURI"_s, u"OpenURI"_s);
    call.setAutoStartService(false);
    call << QString() << uri << QVariantMap{};
    return connection.send(call);
}

// The lines of the source log ("corvane.source") while keepSourceLog() is the message handler.
QMutex sourceLogMutex;
QStringList sourceLog;

void keepSourceLog(QtMsgType, const QMessageLogContext& context, const QString& message)
{
    if (context.category && QByteArrayView(context.category) == "corvane.source") {
        const QMutexLocker lock(&sourceLogMutex);
        sourceLog.append(message);
    }
}

QStringList takeSourceLog()
{
    const QMutexLocker lock(&sourceLogMutex);
    return std::exchange(sourceLog, {});
}

// Runs a blocking forwarder call on its own thread while this thread serves the bus.
template <typename Call> auto forwardFromThread(const Call& call)
{
    auto result = std::async(std::launch::async, call);
    while (result.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        QCoreApplication::processEvents();
    return result.get();
}

// A fresh instance for one test: the workspace, its Store and the service, not yet on the bus.
struct ServiceFixture {
    enum class Rules { AppRule, NoAppRule, NoStoreYet };

    explicit ServiceFixture(Rules rules = Rules::AppRule,
                            LinkDispatcher::Start start = LinkDispatcher::Start::WarmUp)
        : service(base.workspace, owner, start)
    {
        base.workspace.addBrowser(u"a"_s, u"Alpha"_s);
        base.workspace.addBrowser(u"b"_s, u"Beta"_s);
        base.workspace.running = {RunningApplication{
            ::getpid(), u"com.example.chat"_s, FakeWorkspace::locationFor(u"com.example.chat"_s),
            u"Chat"_s, RunningApplication::EntryKind::Visible}};
        if (rules == Rules::NoStoreYet)
            return;
        Store& store = owner.store();
        store.setDefaultBrowserId(u"a"_s);
        if (rules == Rules::NoAppRule)
            return;
        store.addAppRule(base.workspace.addApplication(u"com.example.chat"_s, u"Chat"_s));
        store.setBrowser(u"b"_s, store.appRules().first());
    }
    ~ServiceFixture()
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.unregisterService(QString::fromLatin1(BusNames::kService));
        bus.unregisterObject(QString::fromLatin1(BusNames::kObjectPath));
    }

    QList<std::pair<QString, QUrl>> opened()
    {
        QMutexLocker lock(&base.workspace.mutex);
        return base.workspace.opened;
    }

    StoreFixture base;
    StoreOwner owner{base.workspace, base.dir.filePath(u"owned.conf"_s)};
    LinkService service;
};

QUrl browser(const QString& id)
{
    return FakeWorkspace::locationFor(id);
}

using SocketResult = InstanceSocket::Reply::Result;

// A listening Unix socket at `path`; -1 on failure.
int listenAt(const std::string& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size());
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, 16) != 0) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    return fd;
}

bool hasPendingConnection(int listener)
{
    pollfd watch{listener, POLLIN, 0};
    return ::poll(&watch, 1, 0) > 0;
}

// The instance's socket of this test's bus, in a runtime folder of the test's own.
struct SocketFixture {
    SocketFixture()
    {
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        path = InstanceSocket::path(bus, true).value_or(std::string());
    }
    ~SocketFixture() { qunsetenv("XDG_RUNTIME_DIR"); }

    InstanceSocket::Reply send(const std::string& request, int timeoutMs = 300) const
    {
        return InstanceSocket::send(bus, request, timeoutMs);
    }

    // A connection to the socket, made without the forwarder's checks; -1 when there is none.
    int connectRaw() const
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.c_str(), path.size());
        if (fd >= 0 &&
            ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }

    QTemporaryDir runtime;
    std::string bus = LinkForwarder::sessionBusAddress();
    std::string path;
};

std::string linkRequest(const std::vector<std::string>& uris,
                        std::int64_t sentAt = LinkForwarder::now())
{
    return InstanceSocket::request({{LinkForwarder::kSentAtKey, std::to_string(sentAt)}}, uris);
}

// Makes `portal` the desktop portal, once the instance's watch (which notes the calls it sees in
// `fixture`'s workspace) sees calls.
bool becomeWatchedPortal(ServiceFixture& fixture, QDBusConnection& portal, SilentPortal& silent)
{
    const auto noted = [&fixture] {
        const QMutexLocker lock(&fixture.base.workspace.mutex);
        return !fixture.base.workspace.captured.isEmpty();
    };
    // The watch gets ready on a thread of its own: asked until it has noted a call.
    QElapsedTimer elapsed;
    elapsed.start();
    while (!(askPortal(portal, u"https://probe.example/"_s), noted())) {
        if (elapsed.elapsed() > kWaitMs)
            return false;
        QTest::qWait(10);
    }
    return portal.registerObject(u"/org/freedesktop/portal/desktop"_s, &silent,
                                 QDBusConnection::ExportScriptableSlots) &&
           portal.registerService(u"org.freedesktop.portal.Desktop"_s);
}

// A call of Open with `uris` and no platform data.
QDBusMessage openCall(const QStringList& uris)
{
    QDBusMessage open = QDBusMessage::createMethodCall(
        QString::fromLatin1(BusNames::kService), QString::fromLatin1(BusNames::kObjectPath),
        QString::fromLatin1(BusNames::kApplicationInterface), u"Open"_s);
    open << uris << QVariantMap{};
    return open;
}

} // namespace

Q_DECLARE_METATYPE(ServiceFixture::Rules)
Q_DECLARE_METATYPE(LinkDispatcher::Start)

// Runs on a private session bus (dbus-run-session). Installed: "a" (Alpha, the default) and "b";
// app rule com.example.chat -> b. The fake workspace knows this process as com.example.chat.
class TestLinkService final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void noInstance();
    void forwardedLinkComesFromTheForwarder();
    void tokenThatIsNoTextIsLeftOut_data();
    void tokenThatIsNoTextIsLeftOut();
    void senderIsTheSourceOfADirectCall();
    void sourceReadOnlyWhereItDecides_data();
    void sourceReadOnlyWhereItDecides();
    void routingAnnouncedWithTheStoreMade();
    void firstRequestsShareOneBrowserScan_data();
    void firstRequestsShareOneBrowserScan();
    void keysHeldAsTheRequestArrives_data();
    void keysHeldAsTheRequestArrives();
    void activateAsksForTheWindow();
    void hungInstanceIsNoAnswer();
    void portalWatchReportsOpenUriCalls();
    void portalFloodIsBounded();
    void waitingPortalLinkOpensAsTheInstanceEnds();
    void waitingLinksCountAsPending();
    void silentBusHoldsNothingUp_data();
    void silentBusHoldsNothingUp();
    void silentBusIsUnreachable_data() { silentBusHoldsNothingUp_data(); }
    void silentBusIsUnreachable();
    void socketThatIsNoInstanceIsPassedBy_data();
    void socketThatIsNoInstanceIsPassedBy();
    void silentSocketIsNoAnswer_data();
    void silentSocketIsNoAnswer();
    void socketRequestIsTakenAsOpen_data();
    void socketRequestIsTakenAsOpen();
    void stalledSocketCallerHoldsNothingUp();
    void otherUsersCallerIsRefused();
    void fullSocketSendsCallersToTheBus_data();
    void fullSocketSendsCallersToTheBus();
    void requestsKeepTheirOrderWhateverTheirSource();

private:
    QTemporaryDir m_home;
};

void TestLinkService::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    qputenv("HOME", m_home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", m_home.filePath(u"config"_s).toUtf8());
    QVERIFY2(QDBusConnection::sessionBus().isConnected(), "needs a session bus");
}

void TestLinkService::noInstance()
{
    const Delivery result = forwardFromThread([] {
        return LinkForwarder::open({{"https://example.com/"}, {}, {}});
    });
    QCOMPARE(result, Delivery::NoInstance);
}

void TestLinkService::forwardedLinkComesFromTheForwarder()
{
    ServiceFixture fixture;
    QSignalSpy received(&fixture.service, &LinkService::linksReceived);
    QVERIFY(fixture.service.registerOnSessionBus());

    const Delivery result = forwardFromThread([] {
        return LinkForwarder::open(
            {{"https://one.org/", "mailto:me@example.com", "https://two.org/"}, "token-9", {}});
    });
    QCOMPARE(result, Delivery::Delivered);
    QTRY_COMPARE(fixture.opened().size(), 3);
    // Routed as clicked in this process, the chat app, whose rule a link without a host follows
    // too.
    QCOMPARE(fixture.opened().at(0), std::pair(u"https://one.org/"_s, browser(u"b"_s)));
    QCOMPARE(fixture.opened().at(1), std::pair(u"mailto:me@example.com"_s, browser(u"b"_s)));
    QCOMPARE(fixture.opened().at(2).first, u"https://two.org/"_s);
    QCOMPARE(fixture.base.workspace.activationTokens.last(), u"token-9"_s);
    QCOMPARE(received.size(), 1);
}

void TestLinkService::tokenThatIsNoTextIsLeftOut_data()
{
    QTest::addColumn<bool>("socket");
    QTest::newRow("over the bus") << false;
    QTest::newRow("over the instance's socket") << true;
}

// The environment's startup tokens are whatever bytes the clicked application left there: ones
// that are no UTF-8 text (which a D-Bus string cannot hold) are left out, the links go.
void TestLinkService::tokenThatIsNoTextIsLeftOut()
{
    QFETCH(bool, socket);
    std::optional<SocketFixture> runtime;
    if (socket)
        runtime.emplace();
    ServiceFixture fixture;
    LinkSocket linkSocket(fixture.service);
    QVERIFY(fixture.service.registerOnSessionBus());
    QCOMPARE(linkSocket.listen(), socket);
    const Delivery result = forwardFromThread([] {
        return LinkForwarder::open({{"https://one.org/"}, "token-\xff", "id-\xc3("});
    });
    QCOMPARE(result, Delivery::Delivered);
    QTRY_COMPARE(fixture.opened().size(), 1);
    QCOMPARE(fixture.opened().at(0).first, u"https://one.org/"_s);
}

void TestLinkService::senderIsTheSourceOfADirectCall()
{
    // GIO's launch of a D-Bus activatable entry calls Open straight from the application.
    ServiceFixture fixture;
    QVERIFY(fixture.service.registerOnSessionBus());
    QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"o"_s);
    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(BusNames::kService), QString::fromLatin1(BusNames::kObjectPath),
        QString::fromLatin1(BusNames::kApplicationInterface), u"Open"_s);
    call << QStringList{u"https://three.org/"_s} << QVariantMap{};
    other.asyncCall(call);
    QTRY_COMPARE(fixture.opened().size(), 1);
    QCOMPARE(fixture.opened().at(0).second, browser(u"b"_s)); // this process is the chat app
    QDBusConnection::disconnectFromBus(u"o"_s);
}

void TestLinkService::sourceReadOnlyWhereItDecides_data()
{
    using Start = LinkDispatcher::Start;
    QTest::addColumn<ServiceFixture::Rules>("rules");
    QTest::addColumn<Start>("start");
    QTest::addColumn<bool>("read");
    QTest::newRow("app rule") << ServiceFixture::Rules::AppRule << Start::WarmUp << true;
    // The first link of an instance: the rules are not read yet.
    QTest::newRow("no store yet") << ServiceFixture::Rules::NoStoreYet << Start::WarmUp << true;
    QTest::newRow("no app rule") << ServiceFixture::Rules::NoAppRule << Start::WarmUp << false;
    // Started by the bus for a link: the rules are read before it comes, and hold none.
    QTest::newRow("store made at start")
        << ServiceFixture::Rules::NoStoreYet << Start::MakeStore << false;
}

void TestLinkService::sourceReadOnlyWhereItDecides()
{
    QFETCH(ServiceFixture::Rules, rules);
    QFETCH(LinkDispatcher::Start, start);
    QFETCH(bool, read);
    ServiceFixture fixture(rules, start);
    if (start == LinkDispatcher::Start::MakeStore)
        QTRY_VERIFY(fixture.owner.hasStore());
    QVERIFY(fixture.service.registerOnSessionBus());
    const Delivery result = forwardFromThread([] {
        return LinkForwarder::open({{"https://four.org/"}, {}, {}});
    });
    QCOMPARE(result, Delivery::Delivered);
    QTRY_COMPARE(fixture.opened().size(), 1);
    QCOMPARE(fixture.opened().first().second,
             browser(rules == ServiceFixture::Rules::AppRule ? u"b"_s : u"a"_s));
    const QMutexLocker lock(&fixture.base.workspace.mutex);
    QCOMPARE(fixture.base.workspace.captured, read ? QList<qint64>{::getpid()} : QList<qint64>{});
}

void TestLinkService::routingAnnouncedWithTheStoreMade()
{
    // The shell takes the choices a link asks for once the Store exists, before the link routes.
    ServiceFixture fixture(ServiceFixture::Rules::NoStoreYet);
    QList<std::pair<bool, qsizetype>> seen;
    connect(&fixture.service, &LinkService::linksRouting, this, [&] {
        seen.append({fixture.owner.hasStore(), fixture.opened().size()});
    });
    QVERIFY(fixture.service.registerOnSessionBus());
    for (const char* link : {"https://five.org/", "https://six.org/"}) {
        const qsizetype before = fixture.opened().size();
        const Delivery result = forwardFromThread([link] {
            return LinkForwarder::open({{link}, {}, {}});
        });
        QCOMPARE(result, Delivery::Delivered);
        QTRY_COMPARE(fixture.opened().size(), before + 1);
    }
    QCOMPARE(seen, (QList<std::pair<bool, qsizetype>>{{true, 0}, {true, 1}}));
}

void TestLinkService::firstRequestsShareOneBrowserScan_data()
{
    QTest::addColumn<LinkDispatcher::Start>("start");
    QTest::newRow("Store made for the first request") << LinkDispatcher::Start::WarmUp;
    QTest::newRow("Store made at start") << LinkDispatcher::Start::MakeStore;
}

void TestLinkService::firstRequestsShareOneBrowserScan()
{
    // Requests that come before the Store is made (a burst that started the instance) wait for
    // the one reading of the browsers it is made from, in order, rather than each reading them.
    QFETCH(LinkDispatcher::Start, start);
    ServiceFixture fixture(ServiceFixture::Rules::NoStoreYet, start);
    const QStringList links{u"https://one.org/"_s, u"https://two.org/"_s, u"https://three.org/"_s};
    for (const QString& link : links)
        fixture.service.openLinks({link}, 0, QString());
    QTRY_COMPARE(fixture.opened().size(), links.size());
    QStringList opened;
    for (const auto& [text, application] : fixture.opened())
        opened.append(text);
    QCOMPARE(opened, links);
    // Two browsers, each asked for its profiles once.
    QCOMPARE(fixture.base.workspace.profileReads.load(), 2);
}

void TestLinkService::keysHeldAsTheRequestArrives_data()
{
    QTest::addColumn<QVariant>("sentAgo"); // ms before the call; invalid: not said
    QTest::addColumn<QString>("askKey");
    QTest::addColumn<bool>("asks");
    QTest::addColumn<int>("reads");
    QTest::newRow("a desktop's own call") << QVariant() << u"shift"_s << true << 1;
    QTest::newRow("sent a moment ago") << QVariant(qint64(20)) << u"shift"_s << true << 1;
    // Still the instance's to open, but the user may have let go of the key since.
    QTest::newRow("sent too long ago")
        << QVariant(qint64(LinkService::kHeldKeysMs + 300)) << u"shift"_s << false << 0;
    QTest::newRow("no key asks") << QVariant(qint64(20)) << u"none"_s << false << 0;
}

// The keys are read once, from the workspace, as the request arrives: not when it is routed.
void TestLinkService::keysHeldAsTheRequestArrives()
{
    QFETCH(QVariant, sentAgo);
    QFETCH(QString, askKey);
    QFETCH(bool, asks);
    QFETCH(int, reads);
    ServiceFixture fixture(ServiceFixture::Rules::NoAppRule);
    QVERIFY(fixture.owner.store().linkHandling().setOption(u"ask-key"_s, askKey));
    fixture.base.workspace.held = Qt::ShiftModifier;
    int asked = 0;
    connect(&fixture.owner.store().linkHandling(), &LinkHandling::choiceRequested, this,
            [&] { ++asked; });
    QVERIFY(fixture.service.registerOnSessionBus());
    QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"k"_s);
    const auto disconnect = qScopeGuard([] { QDBusConnection::disconnectFromBus(u"k"_s); });
    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(BusNames::kService), QString::fromLatin1(BusNames::kObjectPath),
        QString::fromLatin1(BusNames::kApplicationInterface), u"Open"_s);
    QVariantMap platformData;
    if (sentAgo.isValid())
        platformData.insert(QString::fromLatin1(LinkForwarder::kSentAtKey),
                            QVariant(qint64(LinkForwarder::now() - sentAgo.toLongLong())));
    call << QStringList{u"https://seven.org/"_s} << platformData;
    other.asyncCall(call);
    QTRY_COMPARE(asked + fixture.opened().size(), 1);
    QCOMPARE(asked, asks ? 1 : 0);
    QCOMPARE(fixture.base.workspace.heldReads, reads);
}

void TestLinkService::activateAsksForTheWindow()
{
    ServiceFixture fixture;
    QSignalSpy asked(&fixture.service, &LinkService::activationRequested);
    QVERIFY(fixture.service.registerOnSessionBus());
    const Delivery result = forwardFromThread([] { return LinkForwarder::activate({}); });
    QCOMPARE(result, Delivery::Delivered);
    QTRY_COMPARE(asked.size(), 1);
}

void TestLinkService::hungInstanceIsNoAnswer()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    SilentService silent;
    QVERIFY(bus.registerObject(QString::fromLatin1(BusNames::kObjectPath), &silent,
                               QDBusConnection::ExportScriptableSlots));
    QVERIFY(bus.registerService(QString::fromLatin1(BusNames::kService)));
    const Delivery result = forwardFromThread([] {
        return LinkForwarder::open({{"https://example.com/"}, {}, {}}, 300);
    });
    QCOMPARE(result, Delivery::NoAnswer);
}

void TestLinkService::portalWatchReportsOpenUriCalls()
{
    // An application asks the portal, which this bus does not have: the call fails, and the
    // watch sees it all the same.
    QDBusConnection app = QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"app"_s);
    const auto ask = [&app](const QString& uri) { return askPortal(app, uri); };
    PortalWatch watch;
    QSignalSpy reported(&watch, &PortalWatch::openRequested);
    QVERIFY(watch.start());
    const QString tooLong = u"https://example.com/"_s + QString(64 * 1024, u'a');
    // Asked until the watch, which gets ready on a thread of its own, has seen it; then once more,
    // so that any report of the long link would come before the last.
    QTRY_VERIFY_WITH_TIMEOUT((ask(tooLong), ask(u"https://portal.example/"_s), !reported.isEmpty()),
                             kWaitMs);
    QVERIFY(ask(tooLong) && ask(u"https://last.example/"_s));
    QTRY_COMPARE_WITH_TIMEOUT(reported.last().at(1).toString(), u"https://last.example/"_s,
                              kWaitMs);
    // Each with the caller's process, which a caller that leaves the bus at once no longer has
    // by the time the report is read.
    for (const QList<QVariant>& report : std::as_const(reported)) {
        QCOMPARE(report.at(0).toString(), app.baseService());
        QVERIFY(report.at(1).toString() != tooLong);
        QCOMPARE(report.at(2).toLongLong(), QCoreApplication::applicationPid());
    }
    QDBusConnection::disconnectFromBus(u"app"_s);
}

void TestLinkService::portalFloodIsBounded()
{
    // The instance watches the portal. Another application floods the bus with OpenURI calls;
    // then an application asks the portal for a link, and the portal passes it on.
    ServiceFixture fixture;
    QVERIFY(fixture.service.registerOnSessionBus());
    QDBusConnection flood = QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"flood"_s);
    const auto ask = [&flood](const QString& uri) { return askPortal(flood, uri); };
    const auto noted = [&fixture] {
        const QMutexLocker lock(&fixture.base.workspace.mutex);
        return fixture.base.workspace.captured;
    };
    // The instance's watch gets ready on a thread of its own: asked until it has noted a call.
    QTRY_VERIFY_WITH_TIMEOUT((ask(u"https://probe.example/"_s), !noted().isEmpty()), kWaitMs);
    QTest::qWait(500); // the last probes are noted
    const qsizetype notedBefore = noted().size();

    StderrCapture capture;
    // The source log names the hosts of the calls it notes, never the rest of another's link.
    QLoggingCategory::setFilterRules(u"corvane.source.debug=true"_s);
    const QtMessageHandler previous = qInstallMessageHandler(&keepSourceLog);
    const auto quiet = qScopeGuard([previous] {
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QString());
    });
    QElapsedTimer elapsed;
    elapsed.start();
    constexpr int calls = 20000;
    for (int i = 0; i < calls; ++i)
        QVERIFY(ask(u"https://flood.example/private-"_s + QString::number(i)));
    // A line counts what was passed over once the flood has stopped: every call is then either
    // noted or counted. (A machine that stalls the watch mid-flood makes a pause of it, and
    // a second line.)
    const QRegularExpression line(u"Corvane: (\\d+) requests to the desktop portal to open a "
                                  "link were passed over[^\n]*\n"_s);
    const auto passedOver = [&line, &capture] {
        qint64 count = 0;
        for (auto lines = line.globalMatch(QString::fromUtf8(capture.text())); lines.hasNext();)
            count += lines.next().captured(1).toLongLong();
        return count;
    };
    QTRY_COMPARE_WITH_TIMEOUT(passedOver() + (noted().size() - notedBefore), qint64(calls),
                              3 * kWaitMs);
    // Windows of a second: the one under way when the flood began, and those begun since.
    const qint64 seconds = elapsed.elapsed() / 1000 + 2;
    const qsizetype floodNoted = noted().size() - notedBefore;
    QVERIFY2(floodNoted <= PortalWatch::kReportsPerSecond * seconds,
             qPrintable(QString::number(floodNoted) + u" noted in "_s + QString::number(seconds) +
                        u" s"_s));
    // The second the flood ended in may have used up what it can note.
    QTest::qWait(1100);

    // An application asks the portal, which passes the link on: it is matched with the caller,
    // an application without a rule, so it opens in the default browser, not in the chat app's.
    QDBusConnection portal =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"portal"_s);
    SilentPortal silent;
    QVERIFY(portal.registerObject(u"/org/freedesktop/portal/desktop"_s, &silent,
                                  QDBusConnection::ExportScriptableSlots));
    QVERIFY(portal.registerService(u"org.freedesktop.portal.Desktop"_s));
    // It waits for the portal's answer, as applications do.
    QProcess app;
    const auto stopApp = qScopeGuard([&app] {
        app.kill();
        app.waitForFinished();
    });
    app.start(u"dbus-send"_s,
              {u"--session"_s, u"--print-reply"_s, u"--reply-timeout=60000"_s,
               u"--dest=org.freedesktop.portal.Desktop"_s, u"/org/freedesktop/portal/desktop"_s,
               u"org.freedesktop.portal.OpenURI.OpenURI"_s, u"string:"_s,
               u"string:https://real.example/"_s});
    QVERIFY(app.waitForStarted());
    {
        const QMutexLocker lock(&fixture.base.workspace.mutex);
        fixture.base.workspace.running.append(
            RunningApplication{app.processId(), u"org.example.Sandboxed"_s,
                               FakeWorkspace::locationFor(u"org.example.Sandboxed"_s),
                               u"Sandboxed"_s, RunningApplication::EntryKind::Visible});
    }
    QTRY_VERIFY_WITH_TIMEOUT(noted().contains(app.processId()), kWaitMs);
    QDBusMessage open = QDBusMessage::createMethodCall(
        QString::fromLatin1(BusNames::kService), QString::fromLatin1(BusNames::kObjectPath),
        QString::fromLatin1(BusNames::kApplicationInterface), u"Open"_s);
    open << QStringList{u"https://real.example/"_s} << QVariantMap{};
    portal.asyncCall(open);
    QTRY_COMPARE_WITH_TIMEOUT(fixture.opened().size(), 1, kWaitMs);
    QCOMPARE(fixture.opened().first(), std::pair(u"https://real.example/"_s, browser(u"a"_s)));

    // Still the lines of the flood alone, a few and not one a call, counting every call not
    // noted.
    const QString text = QString::fromUtf8(capture.text());
    const QString sourceLog = takeSourceLog().join(u'\n');
    QVERIFY(sourceLog.contains(u"to open a link to flood.example"_s));
    QVERIFY(!sourceLog.contains(u"private-"_s));
    QVERIFY2(text.count(line) >= 1 && text.count(line) <= 3, qPrintable(text));
    QCOMPARE(passedOver() + floodNoted, qint64(calls));
    QDBusConnection::disconnectFromBus(u"flood"_s);
    QDBusConnection::disconnectFromBus(u"portal"_s);
}

void TestLinkService::waitingPortalLinkOpensAsTheInstanceEnds()
{
    // The portal passes on a link before the watch has reported who asked for it, and the
    // instance ends (a quit, a takeover) while the link waits for that report: the portal asks
    // no forwarder, so nobody else would ever open it.
    ServiceFixture fixture;
    auto service = std::make_unique<LinkService>(fixture.base.workspace, fixture.owner);
    QVERIFY(service->registerOnSessionBus());
    QDBusConnection portal =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"portal"_s);
    const auto leave = qScopeGuard([] { QDBusConnection::disconnectFromBus(u"portal"_s); });
    SilentPortal silent;
    QVERIFY(becomeWatchedPortal(fixture, portal, silent));
    QDBusPendingCall opened = portal.asyncCall(openCall({u"https://waiting.example/"_s}));
    // A call after it from the same connection is taken after it: the link then waits.
    QSignalSpy asked(service.get(), &LinkService::activationRequested);
    QDBusMessage activate = QDBusMessage::createMethodCall(
        QString::fromLatin1(BusNames::kService), QString::fromLatin1(BusNames::kObjectPath),
        QString::fromLatin1(BusNames::kApplicationInterface), u"Activate"_s);
    activate << QVariantMap{};
    portal.asyncCall(activate);
    QTRY_COMPARE_WITH_TIMEOUT(asked.size(), 1, kWaitMs);
    QVERIFY(fixture.opened().isEmpty());
    service.reset();
    QTRY_COMPARE_WITH_TIMEOUT(fixture.opened().size(), 1, kWaitMs);
    QCOMPARE(fixture.opened().first().first, u"https://waiting.example/"_s);
    // And the portal is told so.
    QTRY_VERIFY_WITH_TIMEOUT(opened.isFinished(), kWaitMs);
    QVERIFY2(!opened.isError(), qPrintable(opened.error().message()));
}

void TestLinkService::waitingLinksCountAsPending()
{
    // Requests of many links each that wait for the watch's report: past the bound of links
    // accepted and not yet handed on, the next is refused rather than held with them.
    ServiceFixture fixture;
    QVERIFY(fixture.service.registerOnSessionBus());
    QDBusConnection portal =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"portal"_s);
    const auto leave = qScopeGuard([] { QDBusConnection::disconnectFromBus(u"portal"_s); });
    SilentPortal silent;
    QVERIFY(becomeWatchedPortal(fixture, portal, silent));
    QList<QDBusPendingCall> calls;
    constexpr qsizetype requests = LinkService::kMaxPendingLinks / LinkService::kMaxLinks + 1;
    for (qsizetype i = 0; i < requests; ++i) {
        // Texts that are no links: only their number counts.
        const QStringList texts(LinkService::kMaxLinks, u"waiting-"_s + QString::number(i));
        calls.append(portal.asyncCall(openCall(texts)));
    }
    QTRY_VERIFY_WITH_TIMEOUT(
        std::all_of(calls.cbegin(), calls.cend(),
                    [](const QDBusPendingCall& call) { return call.isFinished(); }),
        kWaitMs);
    for (qsizetype i = 0; i + 1 < requests; ++i)
        QVERIFY2(!calls.at(i).isError(), qPrintable(calls.at(i).error().message()));
    QCOMPARE(calls.last().error().name(), QString::fromLatin1(LinkForwarder::kRefusedError));
}

void TestLinkService::silentBusHoldsNothingUp_data()
{
    QTest::addColumn<SilentPeer::Mode>("mode");
    QTest::newRow("connection accepted, never answered") << SilentPeer::Mode::Accepts;
    QTest::newRow("connection never accepted") << SilentPeer::Mode::Listens;
    QTest::newRow("no connection taken at all") << SilentPeer::Mode::Full;
}

void TestLinkService::silentBusHoldsNothingUp()
{
    // The instance is on the bus; the portal watch it starts then finds a bus that never answers.
    QFETCH(SilentPeer::Mode, mode);
    SilentPeer peer(mode);
    QVERIFY(!peer.address().isEmpty());
    auto fixture = std::make_unique<ServiceFixture>();
    const QByteArray bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("DBUS_SESSION_BUS_ADDRESS", peer.address().toUtf8());
    const bool registered = fixture->service.registerOnSessionBus();
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus);
    QVERIFY(registered);
    if (mode == SilentPeer::Mode::Accepts)
        QTRY_COMPARE_WITH_TIMEOUT(peer.accepted(), 1, kWaitMs);

    // Links go through, and so does a new connection to the bus (the tray makes one).
    const Delivery result = forwardFromThread([] {
        return LinkForwarder::open({{"https://seven.org/"}, {}, {}});
    });
    QCOMPARE(result, Delivery::Delivered);
    QTRY_COMPARE_WITH_TIMEOUT(fixture->opened().size(), 1, kWaitMs);
    QCOMPARE(fixture->opened().first(), std::pair(u"https://seven.org/"_s, browser(u"b"_s)));
    QVERIFY(QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"late"_s).isConnected());
    QDBusConnection::disconnectFromBus(u"late"_s);
    // The watch gives up on a bus that does not answer, and lets its connection go.
    if (mode == SilentPeer::Mode::Accepts)
        QTRY_COMPARE_WITH_TIMEOUT(peer.closedByPeer(), 1, kWaitMs);
    // And the service ends, whatever its watch still waits for.
    fixture.reset();
}

void TestLinkService::silentBusIsUnreachable()
{
    // The forwarder gives up on a session bus that never lets it in, within its time, and leaves
    // every link to be routed where it runs.
    QFETCH(SilentPeer::Mode, mode);
    SilentPeer peer(mode);
    QVERIFY(!peer.address().isEmpty());
    const QByteArray bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("DBUS_SESSION_BUS_ADDRESS", peer.address().toUtf8());
    const auto restore = qScopeGuard([&bus] { qputenv("DBUS_SESSION_BUS_ADDRESS", bus); });
    const std::vector<std::string> links{"https://one.org/", "https://two.org/"};
    std::vector<std::string> left;
    QCOMPARE(forwardFromThread([&] {
                 return LinkForwarder::open({links, {}, {}}, LinkForwarder::kTimeoutMs, &left);
             }),
             Delivery::Unreachable);
    QVERIFY(left == links);
    QCOMPARE(forwardFromThread([] { return LinkForwarder::activate({}); }), Delivery::Unreachable);
}

void TestLinkService::socketThatIsNoInstanceIsPassedBy_data()
{
    QTest::addColumn<QString>("place");
    QTest::newRow("nothing there") << u"nothing"_s;
    QTest::newRow("a stale socket file") << u"stale"_s;
    QTest::newRow("a socket of another user") << u"other user"_s;
    QTest::newRow("a plain file") << u"file"_s;
    QTest::newRow("a folder others can use") << u"open folder"_s;
}

// What lies at the instance's socket but is no instance of the user's gets no link: the
// forwarder goes to the bus (NoSocket) without connecting.
void TestLinkService::socketThatIsNoInstanceIsPassedBy()
{
    QFETCH(QString, place);
    SocketFixture fixture;
    QVERIFY(!fixture.path.empty());
    int listener = -1;
    const auto closeListener = qScopeGuard([&] {
        if (listener >= 0)
            ::close(listener);
    });
    if (place == u"stale"_s) {
        ::close(listenAt(fixture.path));
    } else if (place == u"other user"_s || place == u"open folder"_s) {
        listener = listenAt(fixture.path);
        QVERIFY(listener >= 0);
        if (place == u"other user"_s)
            QCOMPARE(::chown(fixture.path.c_str(), 65534, 65534), 0);
        else
            QCOMPARE(::chmod(fixture.path.substr(0, fixture.path.rfind('/')).c_str(), 0777), 0);
    } else if (place == u"file"_s) {
        QFile file(QString::fromStdString(fixture.path));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QCOMPARE(fixture.send(linkRequest({"https://example.com/"})).result, SocketResult::NoSocket);
    if (listener >= 0)
        QVERIFY(!hasPendingConnection(listener));
}

void TestLinkService::silentSocketIsNoAnswer_data()
{
    QTest::addColumn<QString>("peer");
    QTest::newRow("never accepts") << u"never accepts"_s;
    QTest::newRow("accepts, never answers") << u"silent"_s;
    QTest::newRow("ends mid-request") << u"ends"_s;
    QTest::newRow("answers nonsense") << u"nonsense"_s;
}

// An instance that took the connection and gave no answer in time leaves the links to the
// forwarder's claims (NoAnswer), within the time allowed.
void TestLinkService::silentSocketIsNoAnswer()
{
    QFETCH(QString, peer);
    SocketFixture fixture;
    const int listener = listenAt(fixture.path);
    QVERIFY(listener >= 0);
    std::atomic<bool> done = false;
    std::thread server([&] {
        if (peer == u"never accepts"_s)
            return;
        const int fd = ::accept(listener, nullptr, nullptr);
        char byte = 0;
        ::recv(fd, &byte, 1, 0);
        if (peer == u"nonsense"_s)
            ::send(fd, "?", 1, MSG_NOSIGNAL);
        while (peer == u"silent"_s && !done)
            QThread::msleep(10);
        ::close(fd);
    });
    const auto finish = qScopeGuard([&] {
        done = true;
        server.join();
        ::close(listener);
    });
    // Far more than the socket holds: an instance that ends stops the forwarder mid-way.
    const std::vector<std::string> links(2000, "https://example.com/" + std::string(2000, 'a'));
    const std::int64_t start = LinkForwarder::now();
    const InstanceSocket::Reply reply = fixture.send(linkRequest(links), 500);
    QCOMPARE(reply.result, SocketResult::NoAnswer);
    QCOMPARE(reply.instance, ::getpid());
    QVERIFY(LinkForwarder::now() - start < 2000);
}

void TestLinkService::socketRequestIsTakenAsOpen_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<SocketResult>("result");
    QTest::addColumn<bool>("opens");
    QTest::newRow("links") << QByteArray::fromStdString(
                                  linkRequest({"https://one.example/", "https://two.example/"}))
                           << SocketResult::Accepted << true;
    const std::vector<std::string> tooMany(LinkService::kMaxLinks + 1, "https://example.com/");
    QTest::newRow("beyond the bounds")
        << QByteArray::fromStdString(linkRequest(tooMany)) << SocketResult::Refused << false;
    QTest::newRow("came too late")
        << QByteArray::fromStdString(linkRequest({"https://late.example/"},
                                                 LinkForwarder::now() - LinkForwarder::kTimeoutMs))
        << SocketResult::Expired << false;
    QTest::newRow("not a request")
        << QByteArray("GET / HTTP/1.0\r\n\r\n") << SocketResult::Refused << false;
    QTest::newRow("a link that is not UTF-8")
        << QByteArray::fromStdString(linkRequest({"https://x.example/\xff"}))
        << SocketResult::Refused << false;
}

// A request over the instance's socket is taken as Open takes one: checked, answered, and routed
// as clicked in the process that sent it.
void TestLinkService::socketRequestIsTakenAsOpen()
{
    QFETCH(QByteArray, request);
    QFETCH(SocketResult, result);
    QFETCH(bool, opens);
    SocketFixture fixture;
    ServiceFixture instance;
    LinkSocket socket(instance.service);
    QVERIFY(socket.listen());
    QCOMPARE(forwardFromThread([&] { return fixture.send(request.toStdString(), kWaitMs).result; }),
             result);
    if (!opens) {
        QTest::qWait(100);
        QCOMPARE(instance.opened().size(), 0);
        return;
    }
    // Clicked in com.example.chat (this process): its app rule sends them to b.
    QTRY_COMPARE_WITH_TIMEOUT(instance.opened().size(), 2, kWaitMs);
    QCOMPARE(instance.opened().at(0), std::pair(u"https://one.example/"_s, browser(u"b"_s)));
    QCOMPARE(instance.opened().at(1), std::pair(u"https://two.example/"_s, browser(u"b"_s)));
}

// A caller that connects and never ends its request keeps no other caller waiting, and is
// hung up on in the end.
void TestLinkService::stalledSocketCallerHoldsNothingUp()
{
    SocketFixture fixture;
    ServiceFixture instance;
    LinkSocket socket(instance.service);
    QVERIFY(socket.listen());
    const int stalled = fixture.connectRaw();
    QVERIFY(stalled >= 0);
    const auto closeStalled = qScopeGuard([&] { ::close(stalled); });
    const std::string half = linkRequest({"https://stalled.example/"});
    QVERIFY(::send(stalled, half.data(), half.size() / 2, MSG_NOSIGNAL) > 0);

    const std::string request = linkRequest({"https://one.example/", "https://two.example/"});
    QCOMPARE(forwardFromThread([&] { return fixture.send(request, kWaitMs).result; }),
             SocketResult::Accepted);
    QTRY_COMPARE_WITH_TIMEOUT(instance.opened().size(), 2, kWaitMs);
    // Hung up on without an answer once its time is up.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            char byte = 0;
            return ::recv(stalled, &byte, 1, MSG_DONTWAIT) == 0;
        }(),
        kWaitMs);
}

// Only the session's user's processes are served: another user's, who reached the socket (here
// through folders opened to everyone after the instance made them), has its links refused.
void TestLinkService::otherUsersCallerIsRefused()
{
    if (::getuid() != 0)
        QSKIP("only root can be another user here");
    SocketFixture fixture;
    ServiceFixture instance;
    LinkSocket socket(instance.service);
    QVERIFY(socket.listen());
    const std::string folder = fixture.path.substr(0, fixture.path.rfind('/'));
    QCOMPARE(::chmod(QFile::encodeName(fixture.runtime.path()).constData(), 0711), 0);
    QCOMPARE(::chmod(folder.c_str(), 0711), 0);
    QCOMPARE(::chmod(fixture.path.c_str(), 0777), 0);
    const std::string request = linkRequest({"https://other.example/"});
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        if (::setuid(65534) != 0)
            ::_exit(1);
        const int fd = fixture.connectRaw();
        if (fd < 0)
            ::_exit(2);
        ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        ::shutdown(fd, SHUT_WR);
        char answer = 0;
        ::_exit(::recv(fd, &answer, 1, 0) == 1 ? answer : 3);
    }
    int status = 0;
    pid_t ended = 0;
    QTRY_VERIFY_WITH_TIMEOUT((ended = ended ? ended : ::waitpid(child, &status, WNOHANG)) != 0,
                             kWaitMs);
    QCOMPARE(ended, child);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), int(InstanceSocket::kRefused));
    QTest::qWait(100);
    QCOMPARE(instance.opened().size(), 0);
}

void TestLinkService::fullSocketSendsCallersToTheBus_data()
{
    QTest::addColumn<int>("links");
    QTest::newRow("a short request") << 1;
    // Hung up on while it still writes: the answer is there to read all the same.
    QTest::newRow("more than the socket holds") << 2000;
}

// With as many callers as it serves at once, the socket turns the next to the bus, which takes
// its links, instead of refusing them.
void TestLinkService::fullSocketSendsCallersToTheBus()
{
    QFETCH(int, links);
    SocketFixture fixture;
    ServiceFixture instance;
    LinkSocket socket(instance.service);
    QVERIFY(socket.listen());
    std::vector<int> stalled;
    const auto closeStalled = qScopeGuard([&] {
        for (const int fd : stalled)
            ::close(fd);
    });
    for (std::size_t i = 0; i < LinkSocket::kMaxConnections; ++i) {
        stalled.push_back(fixture.connectRaw());
        QVERIFY(stalled.back() >= 0);
    }
    // Each taken in before the next caller comes.
    QTest::qWait(50);
    const std::string request = linkRequest(
        std::vector<std::string>(links, "https://example.com/" + std::string(2000, 'a')));
    QCOMPARE(forwardFromThread([&] { return fixture.send(request, kWaitMs).result; }),
             SocketResult::OverBus);
    QCOMPARE(instance.opened().size(), 0);
}

// A request with no source to name is handed on without the dispatcher's thread, but never ahead
// of one that came before it and is still there.
void TestLinkService::requestsKeepTheirOrderWhateverTheirSource()
{
    ServiceFixture instance;
    instance.service.openLinks({u"https://first.example/"_s}, 0, QString());
    QTRY_COMPARE_WITH_TIMEOUT(instance.opened().size(), 1, kWaitMs);
    instance.service.openLinks({u"https://named.example/"_s}, ::getpid(), QString());
    instance.service.openLinks({u"https://unnamed.example/"_s}, 0, QString());
    QTRY_COMPARE_WITH_TIMEOUT(instance.opened().size(), 3, kWaitMs);
    QCOMPARE(instance.opened().at(1).first, u"https://named.example/"_s);
    QCOMPARE(instance.opened().at(2).first, u"https://unnamed.example/"_s);
}

QTEST_GUILESS_MAIN(TestLinkService)
#include "tst_linkservice.moc"
