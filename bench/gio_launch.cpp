// SPDX-License-Identifier: GPL-3.0-or-later
// corvane_gio_launch ENTRY [URL...]: starts the application of the desktop entry file ENTRY with
// the URLs through GIO, as a desktop's launcher or a GTK application does, and exits. The
// baseline of the link latency benchmark: one process start and one GIO launch. Without URLs it
// only reads the entry and exits.
#include <gio/gdesktopappinfo.h>

#include <cstdio>

int main(int argc, char* argv[])
{
    if (argc < 2) {
        std::fputs("usage: corvane_gio_launch ENTRY [URL...]\n", stderr);
        return 2;
    }
    GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(argv[1]);
    if (info == nullptr) {
        std::fprintf(stderr, "corvane_gio_launch: cannot read %s\n", argv[1]);
        return 1;
    }
    GList* uris = nullptr;
    for (int i = argc - 1; i >= 2; --i)
        uris = g_list_prepend(uris, argv[i]);
    int status = 0;
    if (uris != nullptr) {
        GAppLaunchContext* context = g_app_launch_context_new();
        GError* error = nullptr;
        if (!g_app_info_launch_uris(G_APP_INFO(info), uris, context, &error)) {
            std::fprintf(stderr, "corvane_gio_launch: %s\n", error ? error->message : "failed");
            g_clear_error(&error);
            status = 1;
        }
        g_object_unref(context);
        g_list_free(uris);
    }
    g_object_unref(info);
    return status;
}
