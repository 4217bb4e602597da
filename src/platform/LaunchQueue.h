// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/DesktopEntry.h"
#include "platform/FileStamp.h"
#include "workspace/Workspace.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

typedef struct _GMainContext GMainContext;

// Starts browsers with links, in the order they were asked for, on a few threads of its own.
//
// A launch is taken by the first free worker (at most kWorkers run at once, whatever is queued),
// but the browsers' processes are started strictly in queue order; only what follows a start
// (placing the process in a systemd scope, watching for an exit) overlaps. A plain program the
// entry's Exec line names is started here (DirectLaunch: no copy of this process, no helper in
// between); GIO starts the rest. A launch's claim is taken in that order too, when its turn has
// come: where a process is started, by that process before it execs (DirectLaunch's child, or
// GIO's child setup; both return once the exec is done), so that a claim taken is a browser on
// its way even if this process is killed at that moment; where GIO activates the browser over
// D-Bus, here, right before the call. A browser whose process exits
// with a failure within kQuickExitMs counts as a failed launch. Started processes are this
// process's children and are reaped on a thread of their own.
//
// A launch asked for when nothing before it waits or is starting starts a plain program on the
// thread that asks for it, without waking a worker (the start blocks that thread only until the
// program is exec'd); what follows the start, which may wait on the session bus, goes to a
// worker. When no worker thread can be made, a launch runs whole on the thread that asks for it:
// nothing is refused and the process goes on. Destroying the queue finishes every queued launch
// first.
class LaunchQueue final {
public:
    static constexpr int kWorkers = 4;
    static constexpr int kQuickExitMs = 1000;

    struct Launch {
        QString entryPath;
        // Given to the browser before the link (a profile's), each one argument.
        QStringList arguments;
        // The link as the browser gets it: one argument.
        QByteArray uri;
        QString activationToken;
        Workspace::Completion completion;
        // Taken as the browser starts; when it is gone already the launch is left out (see
        // Workspace::open).
        LaunchClaim claim;
    };

    LaunchQueue();
    ~LaunchQueue();
    LaunchQueue(const LaunchQueue&) = delete;
    LaunchQueue& operator=(const LaunchQueue&) = delete;

    void submit(Launch launch);

    // What a launch came to (defined with the queue).
    struct Outcome;

private:
    struct Ticketed {
        std::uint64_t ticket = 0;
        Launch launch;
    };
    // The entry of a launch, read before its turn.
    struct Prepared;
    // Hands `job`, which waits for no turn, to the next free worker.
    void post(std::function<void()> job);
    void work();
    Prepared prepare(const Launch& launch);
    // The entry at `path`, as GIO reads it; read again only when its file has changed since.
    std::optional<DesktopEntry> entryAt(const QString& path);
    // Starts the launch when its ticket's turn has come (its entry read first, unless it is
    // `prepared` already), then finishes it.
    void run(Ticketed job, std::optional<Prepared> prepared);
    // Starts a plain program whose turn has come on this thread; a worker finishes the launch.
    void startHere(Launch launch, Prepared prepared);
    // Starts the launch, its turn come, and gives the turn to the next.
    Outcome begin(const Launch& launch, const Prepared& prepared);
    // What follows the start: the session told, the process watched, the launch completed.
    void finish(Launch& launch, const Prepared& prepared, const Outcome& outcome);
    // Hands the started process `pid` to the reaper, which completes the launch.
    void watch(std::int64_t pid, Workspace::Completion completion);
    bool startReaper();

    std::mutex m_mutex;
    std::condition_variable m_queued;
    std::condition_variable m_turn;
    // Launches and what follows their starts, for the workers.
    std::deque<std::function<void()>> m_queue;
    std::uint64_t m_nextTicket = 0;
    std::uint64_t m_nextStart = 0;
    int m_idle = 0;
    bool m_stopping = false;
    std::vector<std::thread> m_workers;
    // Shared with the children GIO forks (one start at a time): what a child did with its
    // launch's claim. Null when it could not be mapped: then claims are taken here.
    volatile sig_atomic_t* m_childClaim = nullptr;

    // The entries launched lately, with the stamp of their files as they were read.
    struct KnownEntry {
        FileStamp stamp;
        DesktopEntry entry;
    };
    static constexpr std::size_t kKnownEntries = 64;
    std::mutex m_entriesMutex;
    std::map<QString, KnownEntry> m_entries;

    GMainContext* m_reaperContext = nullptr;
    std::atomic<bool> m_reaperStopping = false;
    std::thread m_reaper;
};
