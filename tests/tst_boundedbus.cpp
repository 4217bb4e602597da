// SPDX-License-Identifier: GPL-3.0-or-later
#include "intake/BoundedBus.h"
#include "intake/DBusHandle.h"

#include <QTemporaryDir>
#include <QTest>

#include <dbus/dbus.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <future>
#include <string>
#include <thread>

using namespace Qt::StringLiterals;
using DBusHandle::Message;

namespace {

constexpr int kWaitMs = 20000;

// A bus of one connection that says what the test has it say: it lets the client in, answers
// Hello with a name or an error, and then does `after` (on its own thread) once released.
class ScriptedBus final {
public:
    enum class Hello { Name, Error };

    explicit ScriptedBus(Hello hello, std::function<void(ScriptedBus&)> after = {})
        : m_hello(hello), m_after(std::move(after))
    {
        const QByteArray path = m_dir.filePath(u"bus"_s).toUtf8();
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
        m_listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_listener < 0 ||
            ::bind(m_listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(m_listener, 1) != 0)
            return;
        m_address = "unix:path=" + path.toStdString();
        m_released = m_release.get_future();
        m_finished = m_done.get_future();
        m_thread = std::thread([this] { serve(); });
    }
    ~ScriptedBus()
    {
        ::shutdown(m_listener, SHUT_RDWR);
        if (m_finished.valid())
            m_release.set_value();
        if (m_thread.joinable())
            m_thread.join();
        ::close(m_listener);
    }
    ScriptedBus(const ScriptedBus&) = delete;
    ScriptedBus& operator=(const ScriptedBus&) = delete;

    const std::string& address() const { return m_address; }
    // Lets the bus do `after`, and waits until it has (once).
    void release()
    {
        m_release.set_value();
        m_finished.get();
    }
    // From `after`: sends a method return answering the call `serial`; ends what it sends.
    void answer(dbus_uint32_t serial)
    {
        const Message reply(dbus_message_new(DBUS_MESSAGE_TYPE_METHOD_RETURN));
        dbus_message_set_reply_serial(reply.get(), serial);
        send(reply.get());
    }
    void endOutput() { ::shutdown(m_peer, SHUT_WR); }

private:
    bool readMore()
    {
        char chunk[4096];
        const ssize_t got = ::recv(m_peer, chunk, sizeof chunk, 0);
        if (got <= 0)
            return false;
        m_input.append(chunk, std::size_t(got));
        return true;
    }
    std::string line()
    {
        std::size_t end = 0;
        while ((end = m_input.find("\r\n")) == std::string::npos) {
            if (!readMore())
                return {};
        }
        std::string text = m_input.substr(0, end);
        m_input.erase(0, end + 2);
        return text;
    }
    Message message()
    {
        int needed = 0;
        while (m_input.size() < 16 ||
               (needed = dbus_message_demarshal_bytes_needed(m_input.data(), int(m_input.size()))) >
                   int(m_input.size())) {
            if (needed < 0 || !readMore())
                return nullptr;
        }
        Message received(dbus_message_demarshal(m_input.data(), needed, nullptr));
        m_input.erase(0, std::size_t(needed));
        return received;
    }
    void send(DBusMessage* message)
    {
        dbus_message_set_serial(message, ++m_serial);
        char* bytes = nullptr;
        int length = 0;
        if (dbus_message_marshal(message, &bytes, &length)) {
            [[maybe_unused]] const ssize_t sent = ::send(m_peer, bytes, std::size_t(length), 0);
            dbus_free(bytes);
        }
    }
    void serve()
    {
        m_peer = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (m_peer < 0) {
            m_done.set_value();
            return;
        }
        // The client's nul byte, then its AUTH line; every one of its lines is agreed to.
        for (std::string request = line(); !request.empty() && request != "BEGIN";
             request = line()) {
            const char* answer = request.find("AUTH") != std::string::npos
                                     ? "OK 0123456789abcdef0123456789abcdef\r\n"
                                     : "AGREE_UNIX_FD\r\n";
            [[maybe_unused]] const ssize_t sent = ::send(m_peer, answer, std::strlen(answer), 0);
        }
        if (const Message hello = message()) {
            const Message answer(
                m_hello == Hello::Name
                    ? dbus_message_new_method_return(hello.get())
                    : dbus_message_new_error(hello.get(), DBUS_ERROR_LIMITS_EXCEEDED, "full"));
            const char* name = ":1.1";
            if (m_hello == Hello::Name)
                dbus_message_append_args(answer.get(), DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID);
            send(answer.get());
        }
        m_released.wait();
        if (m_after)
            m_after(*this);
        m_done.set_value();
        ::close(m_peer);
    }

private:
    QTemporaryDir m_dir;
    Hello m_hello;
    std::function<void(ScriptedBus&)> m_after;
    std::string m_address;
    int m_listener = -1;
    int m_peer = -1;
    std::string m_input;
    dbus_uint32_t m_serial = 0;
    std::thread m_thread;
    std::promise<void> m_release;
    std::future<void> m_released;
    std::promise<void> m_done;
    std::future<void> m_finished;
};

} // namespace

// Talking to a bus without waiting on it for ever: what its answers are taken for.
class TestBoundedBus final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void helloRefusedIsNoConnection();
    void answerBeforeTheCloseIsKept();
};

void TestBoundedBus::helloRefusedIsNoConnection()
{
    // An error is no name: a bus that refuses Hello has not let the client in.
    ScriptedBus bus(ScriptedBus::Hello::Error);
    QVERIFY(!bus.address().empty());
    QVERIFY(!BoundedBus::connect(bus.address(), kWaitMs));

    ScriptedBus welcoming(ScriptedBus::Hello::Name);
    QVERIFY(BoundedBus::connect(welcoming.address(), kWaitMs));
}

void TestBoundedBus::answerBeforeTheCloseIsKept()
{
    // A bus that answers and then closes the connection, as one that is ending does: the client
    // reads the answer and the end together, and the answer still counts.
    ScriptedBus bus(ScriptedBus::Hello::Name, [](ScriptedBus& self) {
        self.answer(2); // the call after Hello
        self.endOutput();
    });
    QVERIFY(!bus.address().empty());
    const DBusHandle::Connection connection = BoundedBus::connect(bus.address(), kWaitMs);
    QVERIFY(connection);
    bus.release();
    const Message call(
        dbus_message_new_method_call("org.example.Peer", "/", "org.example.Peer", "Ping"));
    const Message reply = BoundedBus::call(connection.get(), call.get(), kWaitMs);
    QCOMPARE(dbus_message_get_serial(call.get()), 2u);
    QVERIFY(reply);
    QCOMPARE(dbus_message_get_type(reply.get()), DBUS_MESSAGE_TYPE_METHOD_RETURN);
}

QTEST_GUILESS_MAIN(TestBoundedBus)
#include "tst_boundedbus.moc"
