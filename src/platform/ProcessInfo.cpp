// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ProcessInfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

const QString kProcRoot = u"/proc"_s;
// Longer environment values than this are no paths or startup IDs a desktop makes.
constexpr qsizetype kMaximumValue = 4096;

QString procPath(qint64 pid, const QString& entry)
{
    return kProcRoot + u'/' + QString::number(pid) + u'/' + entry;
}

// Longer than any /proc file read here that a process of the user can make.
constexpr qsizetype kMaximumFile = 1024 * 1024;

// A /proc file (they report no size), at most kMaximumFile bytes of it.
QByteArray readAll(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    QByteArray text;
    qsizetype used = 0;
    for (;;) {
        if (used == text.size()) {
            if (text.size() >= kMaximumFile)
                break;
            text.resize(std::min(std::max(text.size() * 4, qsizetype(4096)), kMaximumFile));
        }
        const ssize_t got = ::read(fd, text.data() + used, std::size_t(text.size() - used));
        if (got <= 0)
            break;
        used += got;
    }
    ::close(fd);
    text.truncate(used);
    return text;
}

bool isOwn(qint64 pid)
{
    struct stat info {};
    const QByteArray path = QFile::encodeName(kProcRoot + u'/' + QString::number(pid));
    return ::stat(path.constData(), &info) == 0 && info.st_uid == ::getuid();
}

// The parent from /proc/PID/stat: the field after the command name, which itself may hold
// spaces and parentheses, so it is found after the last ")".
qint64 parentFromStat(const QByteArray& stat)
{
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return 0;
    // ") STATE PPID ...": the parent is the second field after the name.
    const qsizetype start = stat.indexOf(' ', close + 2);
    if (start < 0)
        return 0;
    const qsizetype end = stat.indexOf(' ', start + 1);
    return QByteArrayView(stat)
        .sliced(start + 1, (end < 0 ? stat.size() : end) - start - 1)
        .toLongLong();
}

// The value of the variable `name` ("NAME=") in an environ text, at most kMaximumValue bytes.
QByteArrayView variable(QByteArrayView environment, QByteArrayView name)
{
    for (qsizetype at = 0; at < environment.size();) {
        qsizetype end = environment.indexOf('\0', at);
        if (end < 0)
            end = environment.size();
        const QByteArrayView entry = environment.sliced(at, end - at);
        if (entry.startsWith(name))
            return entry.sliced(name.size())
                .first(std::min(entry.size() - name.size(), kMaximumValue));
        at = end + 1;
    }
    return {};
}

// Whether `ancestor` is `pid` or above it.
bool isAncestor(qint64 ancestor, qint64 pid)
{
    // Deeper than any real process tree; stops a loop on a corrupt answer.
    for (int depth = 0; depth < 64 && pid > 1; ++depth) {
        if (pid == ancestor)
            return true;
        pid = ProcessInfo::parentOf(pid);
    }
    return false;
}

} // namespace

std::optional<ProcessInfo> ProcessInfo::read(qint64 pid, Detail detail)
{
    if (pid <= 0 || !isOwn(pid))
        return std::nullopt;
    const QByteArray stat = readAll(procPath(pid, u"stat"_s));
    if (stat.isEmpty())
        return std::nullopt;

    ProcessInfo info;
    info.pid = pid;
    info.parentPid = parentFromStat(stat);
    info.executable = QFileInfo(procPath(pid, u"exe"_s)).symLinkTarget();
    // A replaced executable reads as "PATH (deleted)".
    if (info.executable.endsWith(u" (deleted)"_s))
        info.executable.chop(10);
    const QByteArray commandLine = readAll(procPath(pid, u"cmdline"_s));
    for (const QByteArray& argument : commandLine.split('\0'))
        info.arguments.append(QString::fromLocal8Bit(argument));
    if (!info.arguments.isEmpty() && commandLine.endsWith('\0'))
        info.arguments.removeLast();
    if (detail == Detail::Full)
        info.readEvidence();
    return info;
}

void ProcessInfo::readEvidence()
{
    if (evidenceRead)
        return;
    evidenceRead = true;
    cgroup = cgroupOf(pid);
    flatpakInfo = readAll(procPath(pid, u"root/.flatpak-info"_s));
    const QByteArray environment = readAll(procPath(pid, u"environ"_s));
    launchedDesktopFile =
        QFile::decodeName(variable(environment, "GIO_LAUNCHED_DESKTOP_FILE=").toByteArray());
    launchedDesktopFilePid = variable(environment, "GIO_LAUNCHED_DESKTOP_FILE_PID=").toLongLong();
    startupId = QString::fromUtf8(variable(environment, "DESKTOP_STARTUP_ID="));
    launchedHere = launchedDesktopFilePid > 0 &&
                   (launchedDesktopFilePid == pid || isAncestor(launchedDesktopFilePid, parentPid));
}

QByteArray ProcessInfo::cgroupOf(qint64 pid)
{
    if (pid <= 0 || !isOwn(pid))
        return {};
    return readAll(procPath(pid, u"cgroup"_s));
}

qint64 ProcessInfo::parentOf(qint64 pid)
{
    if (pid <= 0 || !isOwn(pid))
        return 0;
    return parentFromStat(readAll(procPath(pid, u"stat"_s)));
}

QHash<QByteArray, QByteArray> ProcessInfo::environmentOf(qint64 pid, const QList<QByteArray>& names)
{
    QHash<QByteArray, QByteArray> found;
    if (pid <= 0 || !isOwn(pid))
        return found;
    const QByteArray environment = readAll(procPath(pid, u"environ"_s));
    for (const QByteArray& name : names) {
        const QByteArray key = name + '=';
        const QByteArrayView value = variable(environment, key);
        if (!value.isEmpty())
            found.insert(name, value.toByteArray());
    }
    return found;
}

QList<qint64> ProcessInfo::userProcesses()
{
    QList<qint64> pids;
    const QStringList entries = QDir(kProcRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        if (ok && pid > 0 && isOwn(pid))
            pids.append(pid);
    }
    std::sort(pids.begin(), pids.end());
    return pids;
}
