// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/AppIdentity.h"
#include "platform/FreedesktopWorkspace.h"
#include "platform/GioSessionBus.h"
#include "XdgFixture.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QFile>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTest>

#include <gio/gio.h>

#include <atomic>
#include <csignal>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The part of the user's systemd manager a launch talks to: it records each StartTransientUnit
// call and answers only when told.
class FakeSystemd final : public QDBusVirtualObject {
public:
    struct Call {
        QString unit;
        QString mode;
        // The unique name of the connection that asked.
        QString sender;
        QVariantMap properties;
        QList<uint> pids;
    };

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.member() != u"StartTransientUnit"_s || message.arguments().size() != 4)
            return false;
        Call call;
        call.unit = message.arguments().at(0).toString();
        call.mode = message.arguments().at(1).toString();
        call.sender = message.service();
        const QDBusArgument properties = message.arguments().at(2).value<QDBusArgument>();
        properties.beginArray();
        while (!properties.atEnd()) {
            QString key;
            QDBusVariant value;
            properties.beginStructure();
            properties >> key >> value;
            properties.endStructure();
            if (key == u"PIDs"_s)
                value.variant().value<QDBusArgument>() >> call.pids;
            else
                call.properties.insert(key, value.variant());
        }
        properties.endArray();
        calls.append(call);
        message.setDelayedReply(true);
        pending.append(message);
        m_connection = connection.name();
        return true;
    }

    // Answers every call made so far.
    void answer()
    {
        QDBusConnection connection(m_connection);
        for (const QDBusMessage& message : std::as_const(pending))
            connection.send(message.createReply(
                QVariant::fromValue(QDBusObjectPath(u"/org/freedesktop/systemd1/job/1"_s))));
        pending.clear();
    }

    QList<Call> calls;
    QList<QDBusMessage> pending;

private:
    QString m_connection;
};

// The senders of GIO's announcements of its launches.
class LaunchAnnouncements final : public QObject {
    Q_OBJECT

public:
    QStringList senders;

public Q_SLOTS:
    void note(const QDBusMessage& message) { senders.append(message.service()); }
};

} // namespace

// Launched browsers go into a systemd scope of their own when the user's manager is on the bus;
// without one the launch is the same. Runs on a private session bus of its own.
class TestSystemdScope final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void withoutManager();
    void intoScope();
    void closedConnectionStaysWithItsUser();

private:
    // Opens a link with the fake browser and waits for the launch's completion and its record.
    qint64 openAndWait();

    XdgFixture m_xdg;
    std::unique_ptr<FreedesktopWorkspace> m_workspace;
    FakeSystemd m_systemd;
};

void TestSystemdScope::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_xdg.isValid());
    const QByteArray bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    QVERIFY(QDBusConnection::sessionBus().isConnected());
    m_xdg.apply();
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus);
    // It stays, as a browser does: a scope is asked for only while the process runs.
    m_xdg.addEntry(u"web-browser"_s, u"Name=Web Browser\nExec="_s +
                                         m_xdg.program(u"web-browser"_s) +
                                         u" --stay %U\nMimeType=x-scheme-handler/https;"_s);
    m_xdg.updateDatabase();
    m_workspace = std::make_unique<FreedesktopWorkspace>();
}

void TestSystemdScope::cleanupTestCase()
{
    m_systemd.answer();
    QDBusConnection::sessionBus().unregisterService(u"org.freedesktop.systemd1"_s);
    for (const QJsonObject& launch : m_xdg.launches()) {
        const qint64 pid = launch.value(u"pid"_s).toInteger();
        if (pid > 1 && QFile::symLinkTarget(u"/proc/%1/exe"_s.arg(pid)).startsWith(m_xdg.root()))
            ::kill(pid_t(pid), SIGKILL);
    }
}

qint64 TestSystemdScope::openAndWait()
{
    const qsizetype before = m_xdg.launches().size();
    auto done = std::make_shared<std::atomic<bool>>(false);
    auto error = std::make_shared<std::optional<QString>>();
    const QUrl browser = QUrl::fromLocalFile(
        m_xdg.applicationsFolder(XdgFixture::Location::System) + u"/web-browser.desktop"_s);
    m_workspace->open(u"https://example.com/"_s, browser, {}, QString(),
                      [done, error](const Result<>& outcome) {
                          if (!outcome)
                              *error = outcome.error();
                          done->store(true);
                      });
    [&] { QTRY_VERIFY_WITH_TIMEOUT(done->load(), 10000); }();
    [&] { QCOMPARE(*error, std::nullopt); }();
    [&] { QTRY_COMPARE_WITH_TIMEOUT(m_xdg.launches().size(), before + 1, 10000); }();
    return QTest::currentTestFailed() ? 0 : m_xdg.launches().last().value(u"pid"_s).toInteger();
}

void TestSystemdScope::withoutManager()
{
    QVERIFY(openAndWait() > 0);
}

void TestSystemdScope::intoScope()
{
    QVERIFY(QDBusConnection::sessionBus().registerVirtualObject(u"/org/freedesktop/systemd1"_s,
                                                                &m_systemd));
    QVERIFY(QDBusConnection::sessionBus().registerService(u"org.freedesktop.systemd1"_s));

    // systemd holds its answer back: the launch is complete all the same.
    const qint64 pid = openAndWait();
    QVERIFY(pid > 0);
    QTRY_COMPARE_WITH_TIMEOUT(m_systemd.calls.size(), 1, 10000);
    const FakeSystemd::Call& call = m_systemd.calls.first();
    QCOMPARE(call.unit, u"app-corvane-web\\x2dbrowser-%1.scope"_s.arg(pid));
    QCOMPARE(AppIdentity::applicationIdFromUnit(call.unit), std::optional(u"web-browser"_s));
    QCOMPARE(call.mode, u"fail"_s);
    QCOMPARE(call.pids, QList<uint>{uint(pid)});
    QVERIFY(!call.properties.value(u"Description"_s).toString().isEmpty());

    // Every launch and every scope request go over one connection, which stays: GIO's own
    // (it announces each launch on it), not one opened for each.
    LaunchAnnouncements announcements;
    QVERIFY(QDBusConnection::sessionBus().connect(QString(), u"/org/gtk/gio/DesktopAppInfo"_s,
                                                  u"org.gtk.gio.DesktopAppInfo"_s, u"Launched"_s,
                                                  &announcements, SLOT(note(QDBusMessage))));
    for (int launch = 0; launch < 2; ++launch)
        QVERIFY(openAndWait() > 0);
    QTRY_COMPARE_WITH_TIMEOUT(m_systemd.calls.size(), 3, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(announcements.senders.size(), 2, 10000);
    const QString connection = m_systemd.calls.first().sender;
    QVERIFY(!connection.isEmpty());
    QCOMPARE(m_systemd.calls.at(1).sender, connection);
    QCOMPARE(m_systemd.calls.at(2).sender, connection);
    QCOMPARE(announcements.senders, QStringList(2, connection));
}

void TestSystemdScope::closedConnectionStaysWithItsUser()
{
    // A launch worker still using the connection when the bus has closed it keeps it whole while
    // another worker asks for one; once nobody uses it, the next caller connects again.
    auto used = GioSessionBus::connection();
    GDBusConnection* first = used.get();
    QVERIFY(first);
    GWeakRef alive;
    g_weak_ref_init(&alive, first);
    QVERIFY(g_dbus_connection_close_sync(first, nullptr, nullptr));
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    GioSessionBus::connection();
    auto* still = static_cast<GDBusConnection*>(g_weak_ref_get(&alive));
    g_weak_ref_clear(&alive);
    QCOMPARE(still, first);
    g_object_unref(still);
    used.reset();
    // Calls still under way on it (the launches above) end in their own time.
    const auto reconnects = [] {
        const auto again = GioSessionBus::connection();
        return again && !g_dbus_connection_is_closed(again.get());
    };
    QTRY_VERIFY_WITH_TIMEOUT(reconnects(), 10000);
}

QTEST_GUILESS_MAIN(TestSystemdScope)
#include "tst_systemdscope.moc"
