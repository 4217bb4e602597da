// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/HeldKeys.h"

#include <QByteArray>
#include <QtGlobal>

#include <xcb/xcb.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace HeldKeys {

namespace {

// How long a link waits for the answer. A server that takes longer is as good as none: the link
// goes on as if no key were held.
constexpr std::chrono::milliseconds kAnswerWithin{100};

// One connection for the life of the process, opened on first use.
struct Display {
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
};

// The thread that speaks to the X server and the links that ask it. xcb has no bound on how long
// it waits for the server, either while connecting or for a reply, so it is asked from a thread
// of its own: a server that accepts the connection and never answers keeps only that thread.
struct Reader {
    std::mutex mutex;
    std::condition_variable asked;
    std::condition_variable answered;
    std::uint64_t asks = 0;
    std::uint64_t answers = 0;
    std::optional<Qt::KeyboardModifiers> answer;
};

bool waylandSession()
{
    return !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           qgetenv("XDG_SESSION_TYPE") == QByteArrayLiteral("wayland");
}

std::optional<Qt::KeyboardModifiers> query(Display& display)
{
    if (display.connection && xcb_connection_has_error(display.connection)) {
        xcb_disconnect(display.connection);
        display = {};
    }
    if (!display.connection) {
        int screenNumber = 0;
        xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
        if (xcb_connection_has_error(connection)) {
            xcb_disconnect(connection);
            return std::nullopt;
        }
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
        for (int i = 0; i < screenNumber && screens.rem; ++i)
            xcb_screen_next(&screens);
        if (!screens.rem) {
            xcb_disconnect(connection);
            return std::nullopt;
        }
        display = {connection, screens.data->root};
    }
    xcb_query_pointer_reply_t* reply = xcb_query_pointer_reply(
        display.connection, xcb_query_pointer(display.connection, display.root), nullptr);
    if (!reply)
        return std::nullopt;
    const uint16_t mask = reply->mask;
    std::free(reply);
    Qt::KeyboardModifiers held;
    // The core protocol's bits; Alt is Mod1 on every common keyboard map.
    held.setFlag(Qt::ShiftModifier, mask & XCB_MOD_MASK_SHIFT);
    held.setFlag(Qt::ControlModifier, mask & XCB_MOD_MASK_CONTROL);
    held.setFlag(Qt::AltModifier, mask & XCB_MOD_MASK_1);
    return held;
}

// The reader's own loop; it holds `reader` for as long as it runs, past the end of main.
void serve(const std::shared_ptr<Reader>& reader)
{
    Display display;
    std::unique_lock lock(reader->mutex);
    for (;;) {
        reader->asked.wait(lock, [&] { return reader->answers != reader->asks; });
        const std::uint64_t ask = reader->asks;
        lock.unlock();
        const std::optional<Qt::KeyboardModifiers> held = query(display);
        lock.lock();
        reader->answer = held;
        reader->answers = ask;
        reader->answered.notify_all();
    }
}

std::shared_ptr<Reader> startReader()
{
    auto reader = std::make_shared<Reader>();
    try {
        std::thread([reader] { serve(reader); }).detach();
    } catch (const std::system_error&) {
        return nullptr;
    }
    return reader;
}

} // namespace

std::optional<Qt::KeyboardModifiers> read()
{
    if (waylandSession() || qEnvironmentVariableIsEmpty("DISPLAY"))
        return std::nullopt;
    static std::mutex starting;
    static std::shared_ptr<Reader> reader;
    {
        const std::lock_guard lock(starting);
        if (!reader)
            reader = startReader();
        if (!reader)
            return std::nullopt;
    }
    std::unique_lock lock(reader->mutex);
    // The server has not answered an earlier link yet: it will not answer this one in time.
    if (reader->answers != reader->asks)
        return std::nullopt;
    const std::uint64_t ask = ++reader->asks;
    reader->asked.notify_one();
    if (!reader->answered.wait_for(lock, kAnswerWithin, [&] { return reader->answers == ask; }))
        return std::nullopt;
    return reader->answer;
}

} // namespace HeldKeys
