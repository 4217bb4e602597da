// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/HeldKeys.h"

#include <QByteArray>
#include <QMutex>
#include <QMutexLocker>
#include <QtGlobal>

#include <xcb/xcb.h>

#include <cstdlib>

namespace HeldKeys {

namespace {

// One connection for the life of the process, opened on first use.
struct Display {
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
};

bool waylandSession()
{
    return !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           qgetenv("XDG_SESSION_TYPE") == QByteArrayLiteral("wayland");
}

} // namespace

std::optional<Qt::KeyboardModifiers> read()
{
    if (waylandSession() || qEnvironmentVariableIsEmpty("DISPLAY"))
        return std::nullopt;
    static QMutex mutex;
    static Display display;
    const QMutexLocker locker(&mutex);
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

} // namespace HeldKeys
