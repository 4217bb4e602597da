// SPDX-License-Identifier: GPL-3.0-or-later
#include "StampWatch.h"

#include "Processes.h"

#include <QDir>
#include <QFile>

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

// Turns files that appear in a folder into start records. The watch is set up here, and wait()
// then alternates between looking for the named file and sleeping in poll() until the folder
// changes or time runs out. If the watch cannot be added, the descriptor is closed and reset to
// -1, which isValid() reports.
StampWatch::StampWatch(const QString& folder) : m_folder(folder)
{
    QDir().mkpath(folder);
    m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd >= 0 && inotify_add_watch(m_fd, QFile::encodeName(folder).constData(),
                                       IN_MOVED_TO | IN_CLOSE_WRITE) < 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

StampWatch::~StampWatch()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

std::optional<StampWatch::Stamp> StampWatch::take(const QString& name) const
{
    QFile file(m_folder + u'/' + name);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QList<QByteArray> fields = file.read(64).simplified().split(' ');
    file.remove();
    // A record is two numbers, such as "81250000 4321": the start time, then the process ID.
    if (fields.size() != 2)
        return std::nullopt;
    return Stamp{fields[0].toLongLong(), pid_t(fields[1].toInt())};
}

std::optional<StampWatch::Stamp> StampWatch::wait(const QString& name, int timeoutMs)
{
    const qint64 until = Processes::monotonicNs() + qint64(timeoutMs) * 1000000;
    for (;;) {
        // The watch was set before the record could be written: a record that appears after
        // this look wakes the poll below.
        if (std::optional<Stamp> stamp = take(name))
            return stamp;
        const qint64 left = (until - Processes::monotonicNs()) / 1000000;
        if (left <= 0)
            return std::nullopt;
        pollfd events{m_fd, POLLIN, 0};
        if (::poll(&events, 1, int(left)) > 0) {
            char buffer[4096];
            // Queued events must be drained, or poll() would return at once every time. The
            // descriptor is non-blocking, so the read fails when the queue is empty and ends the
            // loop.
            while (::read(m_fd, buffer, sizeof buffer) > 0) {
            }
        }
    }
}
