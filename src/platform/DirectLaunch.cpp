// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/DirectLaunch.h"

#include "platform/GioPtr.h"
#include "platform/GioSessionBus.h"

#include <gio/gdesktopappinfo.h>

#include <linux/close_range.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr const char* kPidVariable = "GIO_LAUNCHED_DESKTOP_FILE_PID=";
// Room for the decimal digits of any pid.
constexpr std::size_t kPidDigits = 20;
constexpr std::size_t kChildStack = 128 * 1024;

void appendQuoted(QByteArray& line, const char* text)
{
    const GCharPtr quoted(g_shell_quote(text));
    line += quoted.get();
}

// Expands the field codes of `exec` as GIO does for one link, or nothing where it is not
// expanded here.
std::optional<QByteArray> expanded(GDesktopAppInfo* entry, const char* exec, const QByteArray& uri)
{
    QByteArray line;
    bool linkPlaced = false;
    for (const char* at = exec; *at; ++at) {
        if (*at != '%' || !at[1]) {
            line += *at;
            continue;
        }
        switch (*++at) {
        case 'u':
        case 'U':
            // Only the first takes the link, as in GIO.
            if (!linkPlaced)
                appendQuoted(line, uri.constData());
            linkPlaced = true;
            break;
        case 'f': // a local file's path, its folder or its name: GIO's to work out
        case 'F':
        case 'd':
        case 'D':
        case 'n':
        case 'N':
            return std::nullopt;
        case 'i':
            if (const GCharPtr icon(g_desktop_app_info_get_locale_string(entry, "Icon")); icon) {
                line += "--icon ";
                appendQuoted(line, icon.get());
            }
            break;
        case 'c':
            if (const char* name = g_app_info_get_name(G_APP_INFO(entry)))
                appendQuoted(line, name);
            break;
        case 'k':
            if (const char* file = g_desktop_app_info_get_filename(entry))
                appendQuoted(line, file);
            break;
        case '%':
            line += '%';
            break;
        default: // deprecated and unknown codes expand to nothing
            break;
        }
    }
    if (!linkPlaced)
        return std::nullopt;
    return line;
}

struct Child {
    const char* program = nullptr;
    char* const* argv = nullptr;
    char* const* envp = nullptr;
    const char* claim = nullptr;
    char* pidDigits = nullptr;
    bool declined = false;
    int error = 0;
};

// Writes `value` in decimal into `out` (room for kPidDigits and the end): async-signal-safe.
void writeDecimal(char* out, long value)
{
    char digits[kPidDigits];
    std::size_t count = 0;
    do {
        digits[count++] = char('0' + value % 10);
        value /= 10;
    } while (value > 0 && count < kPidDigits);
    for (std::size_t i = 0; i < count; ++i)
        out[i] = digits[count - 1 - i];
    out[count] = '\0';
}

// Whether GLib gives every program it starts this signal's default, even where it is ignored here.
bool isSetBackAlways(int signal)
{
    return signal == SIGHUP || signal == SIGINT || signal == SIGPIPE || signal == SIGTERM ||
           signal == SIGCHLD;
}

// The child, in this process's memory until it execs (the parent waits meanwhile): only
// async-signal-safe calls. It starts with every signal blocked; no handler of this process may
// run in it, so each is set back to the default before the mask is cleared for the program. A
// signal ignored here stays ignored, as it does for GLib's children, but for GLib's few.
int runChild(void* data)
{
    auto* child = static_cast<Child*>(data);
    for (int signal = 1; signal < NSIG; ++signal) {
        struct sigaction action {};
        if (::sigaction(signal, nullptr, &action) != 0 || action.sa_handler == SIG_DFL ||
            (action.sa_handler == SIG_IGN && !isSetBackAlways(signal)))
            continue;
        action = {};
        action.sa_handler = SIG_DFL;
        ::sigaction(signal, &action, nullptr);
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (child->claim && ::unlink(child->claim) != 0) {
        child->declined = true;
        ::_exit(0);
    }
    writeDecimal(child->pidDigits, long(::getpid()));
    // GIO's children get no descriptor of this process but the standard three.
    ::syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC);
    ::execve(child->program, child->argv, child->envp);
    child->error = errno;
    ::_exit(127);
}

} // namespace

namespace DirectLaunch {

bool isTrue(GDesktopAppInfo* entry, const char* key)
{
    return g_desktop_app_info_has_key(entry, key) && g_desktop_app_info_get_boolean(entry, key);
}

std::optional<Command> commandFor(GDesktopAppInfo* entry, const QByteArray& uri)
{
    if (!entry || uri.isEmpty() || uri.contains('\0') ||
        isTrue(entry, G_KEY_FILE_DESKTOP_KEY_DBUS_ACTIVATABLE) ||
        isTrue(entry, G_KEY_FILE_DESKTOP_KEY_TERMINAL) ||
        g_desktop_app_info_has_key(entry, G_KEY_FILE_DESKTOP_KEY_PATH) ||
        g_ascii_strncasecmp(uri.constData(), "file:", 5) == 0)
        return std::nullopt;
    const char* exec = g_app_info_get_commandline(G_APP_INFO(entry));
    if (!exec)
        return std::nullopt;
    const std::optional<QByteArray> line = expanded(entry, exec, uri);
    if (!line)
        return std::nullopt;
    int count = 0;
    gchar** words = nullptr;
    if (!g_shell_parse_argv(line->constData(), &count, &words, nullptr))
        return std::nullopt;
    const GStrvPtr argv(words);
    const GCharPtr program(g_find_program_in_path(argv.get()[0]));
    if (!program)
        return std::nullopt;
    Command command{program.get(), {}};
    for (int i = 0; i < count; ++i)
        command.arguments.append(QByteArray(argv.get()[i]));
    return command;
}

Started spawn(const Command& command, const QList<QByteArray>& environment, const char* claimPath)
{
    std::vector<char*> argv;
    for (const QByteArray& argument : command.arguments)
        argv.push_back(const_cast<char*>(argument.constData()));
    argv.push_back(nullptr);
    // The variable that names the started process, filled in by the child itself.
    QByteArray pidVariable = QByteArray(kPidVariable) + QByteArray(kPidDigits + 1, '\0');
    std::vector<char*> envp;
    for (const QByteArray& variable : environment) {
        if (!variable.startsWith(kPidVariable))
            envp.push_back(const_cast<char*>(variable.constData()));
    }
    envp.push_back(pidVariable.data());
    envp.push_back(nullptr);

    // No process was made (out of memory, or at the user's process limit): the claim is taken
    // here, and only one taken is a failure.
    const auto notMade = [claimPath](int error) -> Started {
        if (claimPath && ::unlink(claimPath) != 0)
            return {0, true, 0};
        return {0, false, error};
    };
    Child child{command.program.c_str(), argv.data(), envp.data(), claimPath,
                pidVariable.data() + std::strlen(kPidVariable)};
    void* stack = ::mmap(nullptr, kChildStack, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (stack == MAP_FAILED)
        return notMade(errno);
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    ::pthread_sigmask(SIG_BLOCK, &all, &previous);
    const pid_t pid = ::clone(&runChild, static_cast<char*>(stack) + kChildStack,
                              CLONE_VM | CLONE_VFORK | SIGCHLD, &child);
    const int cloneError = errno;
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    ::munmap(stack, kChildStack);
    if (pid < 0)
        return notMade(cloneError);
    if (child.declined || child.error != 0) {
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        return {0, child.declined, child.error};
    }
    return {pid, false, 0};
}

void announce(GDesktopAppInfo* entry, qint64 pid, const QByteArray& uri,
              const QByteArray& startupId)
{
    const GObjectPtr<GDBusConnection> bus = GioSessionBus::connection();
    if (!bus)
        return;
    GVariantBuilder uris;
    g_variant_builder_init(&uris, G_VARIANT_TYPE("as"));
    if (g_utf8_validate(uri.constData(), uri.size(), nullptr))
        g_variant_builder_add(&uris, "s", uri.constData());
    GVariantBuilder extras;
    g_variant_builder_init(&extras, G_VARIANT_TYPE("a{sv}"));
    if (!startupId.isEmpty() && g_utf8_validate(startupId.constData(), startupId.size(), nullptr))
        g_variant_builder_add(&extras, "{sv}", "startup-id",
                              g_variant_new_string(startupId.constData()));
    if (const char* origin = g_getenv("GIO_LAUNCHED_DESKTOP_FILE"))
        g_variant_builder_add(&extras, "{sv}", "origin-desktop-file",
                              g_variant_new_bytestring(origin));
    if (const char* name = g_get_prgname())
        g_variant_builder_add(&extras, "{sv}", "origin-prgname", g_variant_new_bytestring(name));
    g_variant_builder_add(&extras, "{sv}", "origin-pid", g_variant_new_int64(::getpid()));
    const char* file = g_desktop_app_info_get_filename(entry);
    const char* id = g_app_info_get_id(G_APP_INFO(entry));
    const GObjectPtr<GDBusMessage> message(g_dbus_message_new_signal(
        "/org/gtk/gio/DesktopAppInfo", "org.gtk.gio.DesktopAppInfo", "Launched"));
    g_dbus_message_set_body(message.get(), g_variant_new("(@aysxasa{sv})",
                                                         g_variant_new_bytestring(file ? file
                                                                                  : id ? id
                                                                                       : ""),
                                                         "", gint64(pid), &uris, &extras));
    g_dbus_connection_send_message(bus.get(), message.get(), G_DBUS_SEND_MESSAGE_FLAGS_NONE,
                                   nullptr, nullptr);
}

} // namespace DirectLaunch
