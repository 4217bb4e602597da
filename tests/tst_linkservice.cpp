#include "app/AppDelegate.h"
#include "app/BusNames.h"
#include "app/LinkForwarder.h"
#include "app/LinkService.h"
#include "FakeWorkspace.h"
#include "model/Store.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QMutexLocker>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <future>
#include <unistd.h>

using namespace Qt::StringLiterals;
using Result = LinkForwarder::Result;

Q_DECLARE_METATYPE(LinkForwarder::Result)

namespace {

// A stand-in instance that takes calls and never answers them.
class SilentService final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

public Q_SLOTS:
    Q_SCRIPTABLE void Open(const QStringList&, const QVariantMap&) { setDelayedReply(true); }
};

// Runs a blocking forwarder call on its own thread while this thread serves the bus.
Result forwardFromThread(const std::function<Result()>& call)
{
    std::future<Result> result = std::async(std::launch::async, call);
    while (result.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        QCoreApplication::processEvents();
    return result.get();
}

} // namespace

// Runs on a private session bus (dbus-run-session). Installed: "a" (Alpha, the default) and "b";
// app rule com.example.chat -> b. The fake workspace knows this process as com.example.chat.
class TestLinkService final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void noInstance();
    void forwardedLinkComesFromTheForwarder();
    void senderIsTheSourceOfADirectCall();
    void activateShowsTheWindow();
    void hungInstanceIsNoAnswer();

private:
    QList<std::pair<QUrl, QUrl>> openedSince(qsizetype before);
    QUrl browser(const QString& id) { return FakeWorkspace::locationFor(id); }

    QTemporaryDir m_home;
    FakeWorkspace m_workspace;
    AppDelegate* m_delegate = nullptr;
};

void TestLinkService::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    qputenv("HOME", m_home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", m_home.filePath(u"config"_s).toUtf8());
    QVERIFY2(QDBusConnection::sessionBus().isConnected(), "needs a session bus");

    m_workspace.completeOnOtherThread = false;
    m_workspace.addBrowser(u"a"_s, u"Alpha"_s);
    m_workspace.addBrowser(u"b"_s, u"Beta"_s);
    m_workspace.running = {RunningApplication{
        ::getpid(), u"com.example.chat"_s, FakeWorkspace::locationFor(u"com.example.chat"_s),
        u"Chat"_s, RunningApplication::ActivationPolicy::Regular}};
    Store::setSharedWorkspace(m_workspace);
    Store& store = Store::shared();
    store.setDefaultBrowserID(u"a"_s);
    store.addRule(m_workspace.addApplication(u"com.example.chat"_s, u"Chat"_s));
    store.setBrowser(u"b"_s, store.rules().first());
}

QList<std::pair<QUrl, QUrl>> TestLinkService::openedSince(qsizetype before)
{
    QMutexLocker lock(&m_workspace.mutex);
    return m_workspace.opened.mid(before);
}

void TestLinkService::noInstance()
{
    const Result result = forwardFromThread([] {
        return LinkForwarder::open({{"https://example.com/"}, {}, {}});
    });
    QCOMPARE(result, Result::NoInstance);
}

void TestLinkService::forwardedLinkComesFromTheForwarder()
{
    m_delegate = new AppDelegate(m_workspace, this);
    auto* service = new LinkService(*m_delegate);
    QVERIFY(service->registerOnSessionBus());

    const qsizetype before = m_workspace.opened.size();
    const Result result = forwardFromThread([] {
        return LinkForwarder::open(
            {{"https://one.org/", "not a url", "https://two.org/"}, "token-9", {}});
    });
    QCOMPARE(result, Result::Delivered);
    QTRY_COMPARE(openedSince(before).size(), 2);
    // Routed as clicked in this process, the chat app.
    QCOMPARE(openedSince(before).at(0), std::pair(QUrl(u"https://one.org/"_s), browser(u"b"_s)));
    QCOMPARE(openedSince(before).at(1).first, QUrl(u"https://two.org/"_s));
    QCOMPARE(m_workspace.activationTokens.last(), u"token-9"_s);
    QVERIFY(m_delegate->launchedForLink());
}

void TestLinkService::senderIsTheSourceOfADirectCall()
{
    // GIO's launch of a D-Bus activatable entry calls Open straight from the application.
    const qsizetype before = m_workspace.opened.size();
    QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"o"_s);
    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(BusNames::kService), QString::fromLatin1(BusNames::kObjectPath),
        QString::fromLatin1(BusNames::kApplicationInterface), u"Open"_s);
    call << QStringList{u"https://three.org/"_s} << QVariantMap{};
    other.asyncCall(call);
    QTRY_COMPARE(openedSince(before).size(), 1);
    QCOMPARE(openedSince(before).at(0).second, browser(u"b"_s)); // this process is the chat app
    QDBusConnection::disconnectFromBus(u"o"_s);
}

void TestLinkService::activateShowsTheWindow()
{
    QVERIFY(!m_delegate->window());
    const Result result = forwardFromThread([] { return LinkForwarder::activate({}); });
    QCOMPARE(result, Result::Delivered);
    QTRY_VERIFY(m_delegate->window() && m_delegate->window()->isVisible());
}

void TestLinkService::hungInstanceIsNoAnswer()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterService(QString::fromLatin1(BusNames::kService));
    bus.unregisterObject(QString::fromLatin1(BusNames::kObjectPath));
    SilentService silent;
    QVERIFY(bus.registerObject(QString::fromLatin1(BusNames::kObjectPath), &silent,
                               QDBusConnection::ExportScriptableSlots));
    QVERIFY(bus.registerService(QString::fromLatin1(BusNames::kService)));
    const Result result = forwardFromThread([] {
        return LinkForwarder::open({{"https://example.com/"}, {}, {}}, 300);
    });
    QCOMPARE(result, Result::NoAnswer);
}

QTEST_MAIN(TestLinkService)
#include "tst_linkservice.moc"
