#include "platform/SourceCapture.h"

#include "platform/AppIdentity.h"
#include "platform/ProcessInfo.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

// Deep enough for any real chain of helpers; stops a loop on a corrupt answer.
constexpr int kMaximumDepth = 64;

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

// The first process at or above `pid` that is no launcher helper.
std::optional<ProcessInfo> walk(qint64 pid)
{
    for (int depth = 0; depth < kMaximumDepth && pid > 1; ++depth) {
        std::optional<ProcessInfo> process = ProcessInfo::read(pid);
        if (!process || isSessionRoot(*process))
            return std::nullopt;
        if (!isCorvane(*process) &&
            !AppIdentity::isLauncherHelper(process->executable, process->arguments))
            return process;
        pid = process->parentPid;
    }
    return std::nullopt;
}

} // namespace

qint64 SourceCapture::firstNonHelper(qint64 pid)
{
    const std::optional<ProcessInfo> process = walk(pid);
    return process ? process->pid : 0;
}

SourceCapture SourceCapture::fromProcess(qint64 pid, const QString& ownID)
{
    SourceCapture result;
    result.process = walk(pid);
    if (result.process)
        return result;
    if (const std::optional<ProcessInfo> evidence = ProcessInfo::read(pid)) {
        result.inheritedApplicationID =
            AppIdentity::applicationIDFromCgroup(evidence->cgroup, ownID);
        if (!result.inheritedApplicationID) {
            const std::optional<QString> launched =
                AppIdentity::applicationIDFromDesktopFile(evidence->launchedDesktopFile);
            if (launched && *launched != ownID)
                result.inheritedApplicationID = launched;
        }
    }
    return result;
}
