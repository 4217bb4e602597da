// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/LaunchQueue.h"

#include "platform/DesktopEntry.h"
#include "platform/DirectLaunch.h"
#include "platform/GioPtr.h"
#include "platform/SystemdScope.h"
#include "platform/TokenLaunchContext.h"

#include <QFile>

#include <gio/gdesktopappinfo.h>

#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <optional>
#include <system_error>

using namespace Qt::StringLiterals;

struct LaunchQueue::Outcome {
    std::optional<QString> error;
    // The process started, 0 when none was (a D-Bus activated browser).
    std::int64_t pid = 0;
    // The claim was gone: the link was another's, and nothing ran the browser.
    bool declined = false;
    // Started here rather than by GIO: announced once the next launch may start.
    bool direct = false;
};

struct LaunchQueue::Prepared {
    std::optional<DesktopEntry> entry;
    // Its process is this process's to reap (the reaper runs).
    bool reaped = false;
    // The entry's plain program with the link, started here rather than by GIO.
    std::optional<DirectLaunch::Command> command;
};

namespace {

using Outcome = LaunchQueue::Outcome;

void started(GDesktopAppInfo*, GPid pid, gpointer data)
{
    static_cast<Outcome*>(data)->pid = pid;
}

// What the child GIO forks did with its launch's claim, in the word it shares with this process.
enum ChildClaim : sig_atomic_t { kUntouched = 0, kTaken = 1, kGone = 2 };

struct ChildSetup {
    const char* path = nullptr;
    volatile sig_atomic_t* state = nullptr;
};

// Runs in the child GIO forked, right before it execs the browser's program (or GIO's
// gio-launch-desktop, which execs it in turn): only async-signal-safe calls, on a path made before
// the fork. A child whose claim is gone ends at once with status 0, having run nothing; GIO counts
// it as started, and the word tells this process it was not.
void takeClaimInChild(gpointer data)
{
    const auto* setup = static_cast<const ChildSetup*>(data);
    if (::unlink(setup->path) == 0) {
        *setup->state = kTaken;
        return;
    }
    *setup->state = kGone;
    ::_exit(0);
}

// GIO activates over D-Bus only an entry that says DBusActivatable (and only with a session bus
// and a file named like a bus name); its browser has no process of ours to take the claim in.
bool maybeActivated(const DesktopEntry& entry)
{
    return DirectLaunch::isTrue(entry.info(), G_KEY_FILE_DESKTOP_KEY_DBUS_ACTIVATABLE);
}

// Starts `command`, the program of `entry`, in the environment GIO would give it under `context`.
Outcome startDirectly(const DesktopEntry& entry, const DirectLaunch::Command& command,
                      GAppLaunchContext* context, const LaunchClaim& claim)
{
    QList<QByteArray> environment;
    const GStrvPtr variables(g_app_launch_context_get_environment(context));
    // Not copied: they outlive the start, and each ends with its NUL.
    for (gchar** variable = variables.get(); variable && *variable; ++variable)
        environment.append(QByteArray::fromRawData(*variable, qstrlen(*variable)));
    if (const char* file = g_desktop_app_info_get_filename(entry.info())) {
        environment.removeIf([](const QByteArray& variable) {
            return variable.startsWith("GIO_LAUNCHED_DESKTOP_FILE=");
        });
        environment.append(QByteArray("GIO_LAUNCHED_DESKTOP_FILE=") + file);
    }
    const DirectLaunch::Started started = DirectLaunch::spawn(
        command, environment, claim.isNone() ? nullptr : claim.path().constData());
    Outcome outcome;
    outcome.pid = started.pid;
    outcome.direct = true;
    outcome.declined = started.declined;
    if (started.error != 0)
        outcome.error =
            u"cannot run %1: %2"_s.arg(QString::fromLocal8Bit(command.program.c_str()),
                                       QString::fromLocal8Bit(std::strerror(started.error)));
    return outcome;
}

// Starts `entry` with `uri` as its one argument once `claim` is taken (then nothing is started
// and nothing failed): `command` when there is one (its plain program), else through GIO. With
// `ownChild`, the process is left for this process to reap; otherwise GLib reaps it.
// `childClaim`, when there is one, is the word shared with the forked children.
Outcome start(const DesktopEntry& entry, const std::optional<DirectLaunch::Command>& command,
              const QByteArray& uri, const QString& token, bool ownChild, const LaunchClaim& claim,
              volatile sig_atomic_t* childClaim)
{
    // The token in a started program's environment and in a D-Bus activated one's platform data.
    const GObjectPtr<GAppLaunchContext> context(TokenLaunchContext::create(token));
    // GIO names the entry a process was started from only when it read the entry from a file;
    // a copy carrying extra arguments names the file it was made from.
    if (!g_desktop_app_info_get_filename(entry.info())) {
        const QByteArray file = QFile::encodeName(entry.path());
        g_app_launch_context_setenv(context.get(), "GIO_LAUNCHED_DESKTOP_FILE", file.constData());
    }
    // A plain program is started here, without GIO's fork of this whole process; GIO starts
    // the rest.
    if (command)
        return startDirectly(entry, *command, context.get(), claim);
    GList uris{};
    uris.data = const_cast<char*>(uri.constData());
    const auto flags =
        GSpawnFlags(G_SPAWN_SEARCH_PATH | (ownChild ? G_SPAWN_DO_NOT_REAP_CHILD : 0));
    Outcome outcome;
    const bool inChild = !claim.isNone() && childClaim && !maybeActivated(entry);
    if (!inChild && !claim.take()) {
        outcome.declined = true;
        return outcome;
    }
    ChildSetup setup{claim.path().constData(), childClaim};
    if (inChild)
        *childClaim = kUntouched;
    GError* rawError = nullptr;
    if (!g_desktop_app_info_launch_uris_as_manager(entry.info(), &uris, context.get(), flags,
                                                   inChild ? &takeClaimInChild : nullptr, &setup,
                                                   &started, &outcome, &rawError)) {
        const GErrorPtr error(rawError);
        outcome.error = error ? QString::fromUtf8(error->message) : u"launch failed"_s;
    }
    if (inChild) {
        // GIO returns once the child has exec'd or ended. One that found the claim gone ran
        // nothing; where no child got that far (GIO failed before it forked) the claim is still
        // there to be taken here, and a failure is only ours to report when it is.
        const sig_atomic_t state = *childClaim;
        outcome.declined = state == kGone || (state == kUntouched && !claim.take());
    }
    if (outcome.declined)
        outcome.error.reset();
    else if (outcome.error)
        outcome.pid = 0;
    return outcome;
}

// Reaps the child `pid` that ended in its setup.
void reapDeclined(std::int64_t pid)
{
    while (::waitpid(pid_t(pid), nullptr, 0) < 0 && errno == EINTR) {
    }
}

// A started browser the reaper watches until it exits; its launch completes when it has run for
// kQuickExitMs, or when it exits before.
struct Watch {
    Workspace::Completion completion;
    GSource* timeout = nullptr;
    bool done = false;
};

std::optional<QString> quickExitError(int status)
{
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return std::nullopt;
    if (WIFSIGNALED(status))
        return u"the browser was ended at once by signal %1"_s.arg(WTERMSIG(status));
    return u"the browser exited at once with status %1"_s.arg(WEXITSTATUS(status));
}

void childExited(GPid pid, gint status, gpointer data)
{
    auto* watch = static_cast<Watch*>(data);
    g_spawn_close_pid(pid);
    if (watch->done)
        return;
    watch->done = true;
    g_source_destroy(watch->timeout);
    watch->timeout = nullptr;
    const std::optional<QString> error = quickExitError(status);
    watch->completion(error ? Result<>::failure(*error) : success());
}

gboolean stillRunning(gpointer data)
{
    auto* watch = static_cast<Watch*>(data);
    watch->done = true;
    watch->timeout = nullptr;
    watch->completion(success());
    return G_SOURCE_REMOVE;
}

void deleteWatch(gpointer data)
{
    delete static_cast<Watch*>(data);
}

} // namespace

LaunchQueue::LaunchQueue()
{
    void* word = ::mmap(nullptr, sizeof(sig_atomic_t), PROT_READ | PROT_WRITE,
                        MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (word != MAP_FAILED)
        m_childClaim = static_cast<volatile sig_atomic_t*>(word);
}

LaunchQueue::~LaunchQueue()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_queued.notify_all();
    for (std::thread& worker : m_workers)
        worker.join();
    if (m_reaper.joinable()) {
        m_reaperStopping.store(true);
        g_main_context_wakeup(m_reaperContext);
        m_reaper.join();
    }
    // Launches still within their quick-exit time are not completed: the process is ending.
    if (m_reaperContext)
        g_main_context_unref(m_reaperContext);
    if (m_childClaim)
        ::munmap(const_cast<sig_atomic_t*>(m_childClaim), sizeof(sig_atomic_t));
}

void LaunchQueue::submit(Launch launch)
{
    std::unique_lock lock(m_mutex);
    if (m_idle == 0 && int(m_workers.size()) < kWorkers) {
        try {
            m_workers.emplace_back([this] { work(); });
        } catch (const std::system_error&) {
            // The workers there are take it; with none at all it runs right here.
        }
    }
    if (m_workers.empty()) {
        Ticketed job{m_nextTicket++, std::move(launch)};
        lock.unlock();
        run(std::move(job), std::nullopt);
        return;
    }
    // Nothing asked for earlier waits or is starting: a plain program may start right here rather
    // than once a worker has woken. Its entry is read first, outside the lock.
    std::optional<Prepared> prepared;
    if (m_nextStart == m_nextTicket) {
        lock.unlock();
        prepared = prepare(launch);
        lock.lock();
    }
    Ticketed job{m_nextTicket++, std::move(launch)};
    if (prepared && prepared->command && m_nextStart == job.ticket) {
        lock.unlock();
        startHere(std::move(job.launch), std::move(*prepared));
        return;
    }
    // Queued under the lock that hands out the tickets, so in the order of their turns: a worker
    // waiting for its turn always waits for a launch already taken.
    m_queue.push_back([this, job = std::move(job), prepared = std::move(prepared)]() mutable {
        run(std::move(job), std::move(prepared));
    });
    lock.unlock();
    m_queued.notify_one();
}

void LaunchQueue::post(std::function<void()> job)
{
    {
        const std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(job));
    }
    m_queued.notify_one();
}

void LaunchQueue::work()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        ++m_idle;
        m_queued.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
        --m_idle;
        if (m_queue.empty())
            return;
        std::function<void()> job = std::move(m_queue.front());
        m_queue.pop_front();
        lock.unlock();
        job();
        lock.lock();
    }
}

LaunchQueue::Prepared LaunchQueue::prepare(const Launch& launch)
{
    Prepared prepared;
    prepared.entry = entryAt(launch.entryPath);
    // Extra arguments go into a copy of the entry; one whose Exec line cannot take them still
    // opens the link.
    if (prepared.entry && !launch.arguments.isEmpty())
        prepared.entry = prepared.entry->withArguments(launch.arguments).value_or(*prepared.entry);
    prepared.reaped = startReaper();
    // Only a process this one reaps can be started without GIO.
    if (prepared.entry && prepared.reaped)
        prepared.command = DirectLaunch::commandFor(prepared.entry->info(), launch.uri);
    return prepared;
}

std::optional<DesktopEntry> LaunchQueue::entryAt(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat status {};
    const bool found = !name.isEmpty() && ::stat(name.constData(), &status) == 0;
    const std::optional<FileStamp> stamp = found ? FileStamp::ofRegular(status) : std::nullopt;
    // Anything but a file (a FIFO would hold the reading thread until someone writes to it) is no
    // entry.
    if (found && !stamp) {
        const std::lock_guard lock(m_entriesMutex);
        m_entries.erase(path);
        return std::nullopt;
    }
    if (stamp) {
        const std::lock_guard lock(m_entriesMutex);
        const auto known = m_entries.find(path);
        if (known != m_entries.end() && known->second.stamp == *stamp)
            return known->second.entry;
    }
    std::optional<DesktopEntry> entry = DesktopEntry::atPath(path);
    const std::lock_guard lock(m_entriesMutex);
    if (!entry || !stamp) {
        m_entries.erase(path);
    } else {
        if (m_entries.size() >= kKnownEntries && !m_entries.contains(path))
            m_entries.clear();
        m_entries.insert_or_assign(path, KnownEntry{*stamp, *entry});
    }
    return entry;
}

void LaunchQueue::run(Ticketed job, std::optional<Prepared> prepared)
{
    if (!prepared)
        prepared = prepare(job.launch);
    {
        std::unique_lock lock(m_mutex);
        m_turn.wait(lock, [&] { return m_nextStart == job.ticket; });
    }
    const Outcome outcome = begin(job.launch, *prepared);
    finish(job.launch, *prepared, outcome);
}

void LaunchQueue::startHere(Launch launch, Prepared prepared)
{
    Outcome outcome = begin(launch, prepared);
    // What follows the start (the session told of it, the systemd scope) can wait on the bus.
    post([this, launch = std::move(launch), prepared = std::move(prepared),
          outcome = std::move(outcome)]() mutable { finish(launch, prepared, outcome); });
}

LaunchQueue::Outcome LaunchQueue::begin(const Launch& launch, const Prepared& prepared)
{
    Outcome outcome;
    if (prepared.entry)
        outcome = start(*prepared.entry, prepared.command, launch.uri, launch.activationToken,
                        prepared.reaped, launch.claim, m_childClaim);
    else if (launch.claim.take()) // one another took has not failed
        outcome.error = u"no application at "_s + launch.entryPath;
    {
        const std::lock_guard lock(m_mutex);
        ++m_nextStart;
    }
    m_turn.notify_all();
    return outcome;
}

void LaunchQueue::finish(Launch& launch, const Prepared& prepared, const Outcome& outcome)
{
    const std::optional<DesktopEntry>& entry = prepared.entry;
    if (outcome.direct && outcome.pid > 0) {
        const bool notifies = DirectLaunch::isTrue(entry->info(), "StartupNotify");
        DirectLaunch::announce(entry->info(), outcome.pid, launch.uri,
                               notifies ? launch.activationToken.toUtf8() : QByteArray());
    }

    if (outcome.declined && outcome.pid > 0 && prepared.reaped)
        reapDeclined(outcome.pid);
    if (outcome.error || outcome.pid <= 0 || outcome.declined) {
        launch.completion(outcome.error ? Result<>::failure(*outcome.error) : success());
        return;
    }
    if (prepared.reaped)
        watch(outcome.pid, std::move(launch.completion));
    else
        launch.completion(success());
    // After the launch is handed on: its completion never waits for systemd.
    SystemdScope::place(entry->id(), outcome.pid);
}

bool LaunchQueue::startReaper()
{
    const std::lock_guard lock(m_mutex);
    if (m_reaper.joinable())
        return true;
    if (!m_reaperContext)
        m_reaperContext = g_main_context_new();
    try {
        m_reaper = std::thread([this] {
            g_main_context_push_thread_default(m_reaperContext);
            while (!m_reaperStopping.load())
                g_main_context_iteration(m_reaperContext, TRUE);
            g_main_context_pop_thread_default(m_reaperContext);
        });
    } catch (const std::system_error&) {
        // Without a reaper GLib reaps the browsers, and a quick exit goes unnoticed.
        return false;
    }
    return true;
}

void LaunchQueue::watch(std::int64_t pid, Workspace::Completion completion)
{
    auto* watch = new Watch{std::move(completion)};
    watch->timeout = g_timeout_source_new(kQuickExitMs);
    g_source_set_callback(watch->timeout, &stillRunning, watch, nullptr);
    GSource* exited = g_child_watch_source_new(GPid(pid));
    g_source_set_callback(exited, G_SOURCE_FUNC(&childExited), watch, &deleteWatch);
    // Both are dispatched on the reaper's thread, one at a time; the timeout goes first, so
    // the exit's callback always finds it attached or cleared.
    g_source_attach(watch->timeout, m_reaperContext);
    g_source_unref(watch->timeout);
    g_source_attach(exited, m_reaperContext);
    g_source_unref(exited);
}
