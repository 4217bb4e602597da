// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/HeldKeys.h"
#include "XServer.h"

#include <QTest>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <future>
#include <thread>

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

// An X display whose socket takes connections and never says a word: they wait in its queue.
// Its socket is in the abstract namespace, where xcb looks first, so no file is made for it.
class SilentDisplay final {
public:
    SilentDisplay()
    {
        for (int number = 7300; number < 7400 && m_display.isEmpty(); ++number) {
            const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            const QByteArray name = "/tmp/.X11-unix/X" + QByteArray::number(number);
            std::memcpy(address.sun_path + 1, name.constData(), std::size_t(name.size()));
            const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size());
            if (::bind(listener, reinterpret_cast<const sockaddr*>(&address), length) == 0 &&
                ::listen(listener, 16) == 0) {
                m_listener = listener;
                m_display = ":" + QByteArray::number(number);
            } else {
                ::close(listener);
            }
        }
    }
    ~SilentDisplay() { close(); }
    SilentDisplay(const SilentDisplay&) = delete;
    SilentDisplay& operator=(const SilentDisplay&) = delete;

    QByteArray display() const { return m_display; }
    // Those waiting in the queue find the connection gone.
    void close()
    {
        if (m_listener >= 0)
            ::close(m_listener);
        m_listener = -1;
    }

private:
    int m_listener = -1;
    QByteArray m_display;
};

// HeldKeys::read() on a thread of its own, so that a read that never returns fails the test
// rather than hanging it; nothing after `wait`.
std::optional<std::optional<Qt::KeyboardModifiers>> readUnlessStuck(std::chrono::seconds wait)
{
    auto promise = std::make_shared<std::promise<std::optional<Qt::KeyboardModifiers>>>();
    std::future<std::optional<Qt::KeyboardModifiers>> answer = promise->get_future();
    std::thread([promise] { promise->set_value(HeldKeys::read()); }).detach();
    if (answer.wait_for(wait) != std::future_status::ready)
        return std::nullopt;
    return answer.get();
}

} // namespace

class TestHeldKeys final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void nothingWhereTheServerCannotTell_data();
    void nothingWhereTheServerCannotTell();
    // Before the keys are read from Xvfb: a connection made stays.
    void aServerThatNeverAnswers();
    void keysHeldOnTheXServer_data();
    void keysHeldOnTheXServer();

private:
    XServer m_x;
};

void TestHeldKeys::aServerThatNeverAnswers()
{
    SilentDisplay silent;
    if (silent.display().isEmpty())
        QSKIP("no free display number");
    qputenv("DISPLAY", silent.display());
    qunsetenv("WAYLAND_DISPLAY");
    qunsetenv("XDG_SESSION_TYPE");
    // Each link goes on as if no key were held, the second without waiting on the first.
    for (int link = 0; link < 2; ++link) {
        const auto read = readUnlessStuck(std::chrono::seconds(10));
        QVERIFY2(read, "the read waits for as long as the server says nothing");
        QCOMPARE(*read, std::nullopt);
    }
    // Once that server is gone, the display that answers is asked.
    silent.close();
    if (!m_x.isRunning())
        return;
    qputenv("DISPLAY", m_x.display().toLatin1());
    QTRY_VERIFY(HeldKeys::read().has_value());
}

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
