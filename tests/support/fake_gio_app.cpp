// An application that opens a link the way GTK and GIO programs do: in its own process, through
// GIO's default handler of the URL's scheme. Opens every argument, then keeps running a while, as
// a real application does, so whoever receives the request can still see who sent it.
#include <gio/gio.h>

#include <cstdio>

int main(int argc, char* argv[])
{
    int failures = 0;
    for (int i = 1; i < argc; ++i) {
        GError* error = nullptr;
        if (!g_app_info_launch_default_for_uri(argv[i], nullptr, &error)) {
            std::fprintf(stderr, "fake-gio-app: %s\n", error ? error->message : "failed");
            g_clear_error(&error);
            ++failures;
        }
    }
    GMainContext* context = g_main_context_default();
    const gint64 until = g_get_monotonic_time() + G_USEC_PER_SEC;
    while (g_get_monotonic_time() < until)
        if (!g_main_context_iteration(context, FALSE))
            g_usleep(10000);
    return failures == 0 ? 0 : 1;
}
