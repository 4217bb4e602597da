// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SourceCapture.h"

#include "platform/AppIdentity.h"
#include "platform/ProcessInfo.h"

#include <QDateTime>
#include <QFileInfo>
#include <QSysInfo>

using namespace Qt::StringLiterals;

namespace {

// Deep enough for any real chain of helpers; stops a loop on a corrupt answer.
constexpr int kMaximumDepth = 64;
// How many processes without evidence of their own a walk looks past.
constexpr qsizetype kMaximumChain = 4;

bool isSessionRoot(const ProcessInfo& process)
{
    return process.pid == 1 || QFileInfo(process.executable).fileName() == u"systemd"_s;
}

// A `corvane -- URL` process passes the links it was started with on like any launcher helper,
// and so does this program when such a process became it to route them: the source is above.
bool isCorvane(const ProcessInfo& process)
{
    static const QString own = QFileInfo(u"/proc/self/exe"_s).symLinkTarget();
    return (!own.isEmpty() && process.executable == own) ||
           QFileInfo(process.executable).fileName() == u"corvane"_s;
}

bool isHelper(const ProcessInfo& process)
{
    return isCorvane(process) ||
           AppIdentity::isLauncherHelper(process.executable, process.arguments);
}

// Up to `limit` processes at or above `pid` that are no launcher helpers, nearest first.
// `start`, when given, is `pid` as already read.
QList<ProcessInfo> walk(qint64 pid, qsizetype limit, std::optional<ProcessInfo> start = {})
{
    QList<ProcessInfo> chain;
    for (int depth = 0; depth < kMaximumDepth && pid > 1 && chain.size() < limit; ++depth) {
        // A helper's evidence is never looked at: it is read for the others only.
        std::optional<ProcessInfo> process =
            depth == 0 && start ? std::move(start)
                                : ProcessInfo::read(pid, ProcessInfo::Detail::Identity);
        if (!process || isSessionRoot(*process))
            break;
        pid = process->parentPid;
        if (!isHelper(*process)) {
            process->readEvidence();
            chain.append(std::move(*process));
        }
    }
    return chain;
}

} // namespace

QString SourceCapture::originName(Origin origin)
{
    switch (origin) {
    case Origin::Sender:
        return u"sender"_s;
    case Origin::StartupId:
        return u"startup ID"_s;
    case Origin::Launched:
        return u"inherited GIO launch"_s;
    }
    return {};
}

SourceCapture SourceCapture::fromProcess(qint64 pid, const QString& startupId)
{
    SourceCapture result;
    if (pid <= 0)
        return result;
    result.sender = ProcessInfo::read(pid);
    result.walks.append({Origin::Sender, pid, walk(pid, kMaximumChain, result.sender)});
    if (!result.sender)
        return result;

    // The startup ID the request came with, else the one the sender was started with.
    const QString hostName = QSysInfo::machineHostName();
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    for (const QString& id : {startupId, result.sender->startupId}) {
        const std::optional<qint64> named = AppIdentity::pidFromStartupId(id, hostName, now);
        if (named && *named != pid) {
            result.walks.append({Origin::StartupId, *named, walk(*named, kMaximumChain)});
            break;
        }
    }
    // Launch variables inherited from a process that is no longer above the sender: that
    // process alone, if it still runs and is no helper. (GIO names the entry's file only when it
    // knows it: `gio launch FILE` sets the PID alone.)
    const ProcessInfo& sender = *result.sender;
    if (!sender.launchedHere && sender.launchedDesktopFilePid > 1) {
        // GIO launched that very process with the same entry, so it is no reused PID.
        QList<ProcessInfo> launched = walk(sender.launchedDesktopFilePid, 1);
        if (!launched.isEmpty() && launched.first().pid == sender.launchedDesktopFilePid &&
            launched.first().launchedDesktopFilePid == sender.launchedDesktopFilePid &&
            launched.first().launchedDesktopFile == sender.launchedDesktopFile)
            result.walks.append({Origin::Launched, sender.launchedDesktopFilePid, launched});
    }
    return result;
}
