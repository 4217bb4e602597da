// An application that opens a link the way GTK and GIO programs do: in its own process, through
// GIO's default handler of the URL's scheme. Records its start like the fake browsers do, then
// opens every argument and waits a moment for the launch to be handed over.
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
    return failures == 0 ? 0 : 1;
}
