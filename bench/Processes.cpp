// SPDX-License-Identifier: GPL-3.0-or-later
#include "Processes.h"

#include <QFile>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <ctime>

#include <fcntl.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>

namespace Processes {

// Starts, times and reaps processes with plain POSIX calls, using this clock for start times and
// deadlines alike, so wall clock changes do not matter. Direct children go from spawn() to
// waitExit() or stop(). Orphans holds processes that may become children only later, which needs
// becomeSubreaper() to have been called.
qint64 monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

pid_t spawn(const QStringList& command, const QProcessEnvironment& environment,
            const QString& outputPath, qint64* startNs)
{
    if (command.isEmpty())
        return -1;
    // These arrays own the text that argv and envp point into, so they must stay alive and
    // unchanged until posix_spawn() returns.
    QList<QByteArray> arguments;
    for (const QString& argument : command)
        arguments.append(QFile::encodeName(argument));
    QList<QByteArray> variables;
    for (const QString& variable : environment.toStringList())
        variables.append(variable.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (QByteArray& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    const QByteArray output = QFile::encodeName(outputPath);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output.constData(), O_WRONLY | O_CREAT | O_APPEND,
                                     0600);
    // The order counts: descriptor 1 must be open before 2 is copied from it. Appending keeps
    // programs that share the log from overwriting each other.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    if (startNs != nullptr)
        *startNs = monotonicNs();
    // No PATH search happens here, so the command's first element must be a path. Failure is the
    // returned value, not errno.
    const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? pid : -1;
}

int waitExit(pid_t pid, int timeoutMs, double* cpuMs)
{
    const qint64 until = monotonicNs() + qint64(timeoutMs) * 1000000;
    for (;;) {
        int status = 0;
        rusage usage{};
        // wait4() rather than waitpid(), as it also reports the CPU time of this one child and of
        // the descendants it waited for. 0 means it is still running.
        const pid_t done = ::wait4(pid, &status, WNOHANG, &usage);
        if (done == pid) {
            if (cpuMs != nullptr) {
                const auto ms = [](const timeval& t) {
                    return double(t.tv_sec) * 1000.0 + double(t.tv_usec) / 1000.0;
                };
                *cpuMs = ms(usage.ru_utime) + ms(usage.ru_stime);
            }
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        if (done < 0)
            return -1;
        // The blocking wait after SIGKILL leaves no zombie behind. `cpuMs` is not written on this
        // path.
        if (monotonicNs() > until) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1;
        }
        QThread::usleep(200);
    }
}

void stop(pid_t pid, int timeoutMs)
{
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    waitExit(pid, timeoutMs);
}

void becomeSubreaper()
{
    prctl(PR_SET_CHILD_SUBREAPER, 1);
}

} // namespace Processes

void Orphans::sweep(int timeoutMs)
{
    // With a timeout of 0 the deadline is now, so one pass is made and the remaining IDs stay
    // listed for a later call.
    const qint64 until = Processes::monotonicNs() + qint64(timeoutMs) * 1000000;
    for (;;) {
        std::erase_if(m_pids, [](pid_t pid) {
            if (::waitpid(pid, nullptr, WNOHANG) == pid)
                return true;
            // Gone: its own parent reaped it. A zombie of another parent stays on the list, as
            // it may still be handed over.
            return ::kill(pid, 0) != 0 && errno == ESRCH;
        });
        if (m_pids.empty() || Processes::monotonicNs() >= until)
            break;
        QThread::msleep(2);
    }
    if (timeoutMs > 0) {
        for (const pid_t pid : m_pids) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, WNOHANG);
        }
        m_pids.clear();
    }
}
