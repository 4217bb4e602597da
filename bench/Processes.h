// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <vector>

#include <sys/types.h>

// Starting and ending the benchmark's processes, without Qt's process machinery on the measured
// path: posix_spawn, and the monotonic clock the stamping browser shares.
namespace Processes {

constexpr int kTimeoutMs = 10000;

// CLOCK_MONOTONIC in nanoseconds.
qint64 monotonicNs();

// Starts `command` with `environment`, stdin from /dev/null, stdout and stderr appended to
// `outputPath`. `startNs` gets the clock just before the process is spawned. The process ID, or
// -1.
pid_t spawn(const QStringList& command, const QProcessEnvironment& environment,
            const QString& outputPath, qint64* startNs = nullptr);
// Waits for the child `pid` to exit, killing it after `timeoutMs`. Its exit status, or -1 when it
// did not exit by itself. `cpuMs` gets the CPU time it used (user and system).
int waitExit(pid_t pid, int timeoutMs = kTimeoutMs, double* cpuMs = nullptr);
// Sends SIGTERM to the child `pid` and waits for it, killing it after `timeoutMs`.
void stop(pid_t pid, int timeoutMs = kTimeoutMs);
// Makes this process the reaper of its descendants' orphans (the browsers a launcher leaves).
void becomeSubreaper();

} // namespace Processes

// Browsers that may have been handed to this process as orphans: each is reaped once it is this
// process's zombie, or forgotten once another process reaped it.
class Orphans final {
public:
    void add(pid_t pid) { m_pids.push_back(pid); }
    // Reaps what has exited. With a `timeoutMs`, waits that long for the rest, then kills them
    // and forgets them.
    void sweep(int timeoutMs = 0);

private:
    std::vector<pid_t> m_pids;
};
