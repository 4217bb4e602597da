// SPDX-License-Identifier: GPL-3.0-or-later
// corvane_bare_tray: a Qt Widgets program with a tray icon and nothing else, the memory floor the
// link latency benchmark sets the idle instance against. It runs until it is ended.
//
// Built as corvane_bare_router (CORVANE_BARE_ROUTER), it also does the least any link router of
// this kind must: it owns a name on the session bus and launches one link through GIO, as
// `corvane_bare_router ENTRY URL`, keeping GIO's session-bus connection as the instance does.
#include <QApplication>
#include <QPixmap>
#include <QSystemTrayIcon>

#ifdef CORVANE_BARE_ROUTER
#include <QDBusConnection>
#include <QTimer>

#include <gio/gdesktopappinfo.h>

#include <cstdio>

namespace {

void launchOnce(const char* entry, char* url)
{
    GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(entry);
    if (info == nullptr) {
        std::fprintf(stderr, "corvane_bare_router: cannot read %s\n", entry);
        return;
    }
    GList uris{url, nullptr, nullptr};
    GAppLaunchContext* context = g_app_launch_context_new();
    GError* error = nullptr;
    if (!g_app_info_launch_uris(G_APP_INFO(info), &uris, context, &error)) {
        std::fprintf(stderr, "corvane_bare_router: %s\n", error ? error->message : "failed");
        g_clear_error(&error);
    }
    g_object_unref(context);
    g_object_unref(info);
}

} // namespace
#endif

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QPixmap pixmap(22, 22);
    pixmap.fill(Qt::darkCyan);
    QSystemTrayIcon icon{QIcon(pixmap)};
    icon.show();
#ifdef CORVANE_BARE_ROUTER
    if (argc != 3) {
        std::fputs("usage: corvane_bare_router ENTRY URL\n", stderr);
        return 2;
    }
    QDBusConnection::sessionBus().registerService(QStringLiteral("org.corvane.BareRouter"));
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    QTimer::singleShot(0, &app, [entry = argv[1], url = argv[2]] { launchOnce(entry, url); });
    const int status = app.exec();
    g_clear_object(&bus);
    return status;
#else
    return app.exec();
#endif
}
