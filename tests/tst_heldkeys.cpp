// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/HeldKeys.h"
#include "XServer.h"

#include <QTest>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

// The keys of Xvfb's default keyboard map.
constexpr xcb_keycode_t kShiftLeft = 50;
constexpr xcb_keycode_t kControlLeft = 37;
constexpr xcb_keycode_t kAltLeft = 64;

// Presses or lets go of `key` on the server `connection` speaks to, as a keyboard would.
void fakeKey(xcb_connection_t* connection, xcb_keycode_t key, bool press)
{
    const xcb_void_cookie_t cookie =
        xcb_test_fake_input_checked(connection, press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, key,
                                    XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    std::free(xcb_request_check(connection, cookie));
}

} // namespace

class TestHeldKeys final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void nothingWhereTheServerCannotTell_data();
    void nothingWhereTheServerCannotTell();
    void keysHeldOnTheXServer_data();
    void keysHeldOnTheXServer();

private:
    XServer m_x;
};

void TestHeldKeys::nothingWhereTheServerCannotTell_data()
{
    QTest::addColumn<QByteArray>("display");
    QTest::addColumn<QByteArray>("waylandDisplay");
    QTest::addColumn<QByteArray>("sessionType");
    QTest::newRow("no display") << QByteArray() << QByteArray() << QByteArray();
    QTest::newRow("a display nobody serves") << ":9876"_ba << QByteArray() << QByteArray();
    // Its X server sees only the keys typed into its own clients' windows.
    QTest::newRow("Wayland, with Xwayland")
        << m_x.display().toLatin1() << "wayland-0"_ba << QByteArray();
    QTest::newRow("a Wayland session") << m_x.display().toLatin1() << QByteArray() << "wayland"_ba;
}

void TestHeldKeys::nothingWhereTheServerCannotTell()
{
    QFETCH(QByteArray, display);
    QFETCH(QByteArray, waylandDisplay);
    QFETCH(QByteArray, sessionType);
    qputenv("DISPLAY", display);
    qputenv("WAYLAND_DISPLAY", waylandDisplay);
    qputenv("XDG_SESSION_TYPE", sessionType);
    QCOMPARE(HeldKeys::read(), std::nullopt);
}

void TestHeldKeys::keysHeldOnTheXServer_data()
{
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<int>("held");
    QTest::newRow("none") << QList<int>{} << int(Qt::NoModifier);
    QTest::newRow("Shift") << QList<int>{kShiftLeft} << int(Qt::ShiftModifier);
    QTest::newRow("Ctrl") << QList<int>{kControlLeft} << int(Qt::ControlModifier);
    QTest::newRow("Alt") << QList<int>{kAltLeft} << int(Qt::AltModifier);
    QTest::newRow("Ctrl and Shift")
        << QList<int>{kControlLeft, kShiftLeft} << int(Qt::ControlModifier | Qt::ShiftModifier);
}

void TestHeldKeys::keysHeldOnTheXServer()
{
    QFETCH(QList<int>, keys);
    QFETCH(int, held);
    if (!m_x.isRunning())
        QSKIP("no X server");
    qputenv("DISPLAY", m_x.display().toLatin1());
    qunsetenv("WAYLAND_DISPLAY");
    qunsetenv("XDG_SESSION_TYPE");
    xcb_connection_t* keyboard = xcb_connect(m_x.display().toLatin1().constData(), nullptr);
    QVERIFY(!xcb_connection_has_error(keyboard));
    for (const int key : keys)
        fakeKey(keyboard, xcb_keycode_t(key), true);
    const std::optional<Qt::KeyboardModifiers> read = HeldKeys::read();
    for (const int key : keys)
        fakeKey(keyboard, xcb_keycode_t(key), false);
    xcb_disconnect(keyboard);
    QVERIFY(read);
    QCOMPARE(int(*read), held);
}

QTEST_GUILESS_MAIN(TestHeldKeys)
#include "tst_heldkeys.moc"
