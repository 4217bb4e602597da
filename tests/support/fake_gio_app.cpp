// SPDX-License-Identifier: GPL-3.0-or-later
// An application that opens a link the way GTK and GIO programs do: in its own process, through
// GIO's default handler of the URL's scheme. Opens every argument, then keeps running a while, as
// a real application does, so whoever receives the request can still see who sent it.
//
//   fake-gio-app [--exit-at-once] URL...   with --exit-at-once it leaves as soon as the request
//                                           is on its way, as a short-lived tool does
#include <gio/gio.h>

#include <cstdio>
#include <cstring>

int main(int argc, char* argv[])
{
    const bool exitAtOnce = argc > 1 && std::strcmp(argv[1], "--exit-at-once") == 0;
    int failures = 0;
    for (int i = exitAtOnce ? 2 : 1; i < argc; ++i) {
        GError* error = nullptr;
        if (!g_app_info_launch_default_for_uri(argv[i], nullptr, &error)) {
            std::fprintf(stderr, "fake-gio-app: %s\n", error ? error->message : "failed");
            g_clear_error(&error);
            ++failures;
        }
    }
    if (exitAtOnce) {
        if (GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
            g_dbus_connection_flush_sync(bus, nullptr, nullptr);
            g_object_unref(bus);
        }
        return failures == 0 ? 0 : 1;
    }
    GMainContext* context = g_main_context_default();
    const gint64 until = g_get_monotonic_time() + G_USEC_PER_SEC;
    while (g_get_monotonic_time() < until)
        if (!g_main_context_iteration(context, FALSE))
            g_usleep(10000);
    return failures == 0 ? 0 : 1;
}
