// SPDX-License-Identifier: GPL-3.0-or-later
#include "BenchSession.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <cerrno>
#include <csignal>

#include <sys/wait.h>

using namespace Qt::StringLiterals;

namespace {

// Builds a disposable session around a link router and times links through it. setUp() must
// succeed first; its steps run in a fixed order because later ones use the stamp folder, display
// or bus of earlier ones. A timed link is spawned with a start clock, and the browser's stamp
// record supplies the end clock and a process ID, which goes to the orphan list for reaping.
// Instances are found by asking the bus who owns the name below, so activated ones and ones
// started here are ended the same way.
constexpr const char* kService = "org.corvane.Corvane";

} // namespace

BenchSession::~BenchSession()
{
    // The instance has to be stopped while the bus still runs, since only the bus can tell its
    // process ID. The bus is null when setUp() failed early.
    if (m_bus && m_bus->isRunning())
        stopInstance();
    m_orphans.sweep(2000);
}

// A forwarder set to /opt/b/corvane gives /opt/b/corvane-app. setUp() puts this path into the bus
// service, so a later change of forwarder would not reach activation.
QString BenchSession::application() const
{
    // Another build's corvane runs with that build's instance.
    if (m_forwarder != QStringLiteral(CORVANE_PROGRAM))
        return QFileInfo(m_forwarder).dir().filePath(u"corvane-app"_s);
    return QStringLiteral(CORVANE_APP_PROGRAM);
}

QString BenchSession::launcher() const
{
    return QStringLiteral(CORVANE_GIO_LAUNCH);
}

QString BenchSession::url(const QString& name)
{
    return u"https://latency.example.org/"_s + name;
}

// Works on a copy, so the caller's environment keeps its display. QT_QPA_PLATFORM steers Qt alone;
// without the two display variables other toolkits find no screen either.
QProcessEnvironment BenchSession::offscreen(QProcessEnvironment environment)
{
    environment.remove(u"DISPLAY"_s);
    environment.remove(u"WAYLAND_DISPLAY"_s);
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    return environment;
}

bool BenchSession::setUp(bool withDesktop, QString& error)
{
    if (!m_xdg.isValid()) {
        error = u"no temporary folder"_s;
        return false;
    }
    m_stamps = std::make_unique<StampWatch>(m_xdg.root() + u"/stamps"_s);
    if (!m_stamps->isValid()) {
        error = u"cannot watch the stamp folder"_s;
        return false;
    }
    // The stamping browser, and Corvane as the default browser, activatable on the bus.
    m_browserEntry = m_xdg.addEntry(
        u"firefox"_s,
        u"Name=Firefox\nExec="_s + QStringLiteral(CORVANE_STAMP_BROWSER) + u' ' +
            m_stamps->folder() +
            u" %U\nMimeType=x-scheme-handler/http;x-scheme-handler/https;text/html;"_s);
    const QByteArray browser =
        QByteArray(CORVANE_STAMP_BROWSER " ") + QFile::encodeName(m_stamps->folder()) + " \"$1\"";
    QFile script(m_xdg.root() + u"/script-router"_s);
    if (!script.open(QIODevice::WriteOnly) ||
        script.write("#!/bin/sh\nhost=${1#*://}\nhost=${host%%/*}\ncase $host in\n"
                     "*.work.example | work.example) exec " +
                     browser + " ;;\n*) exec " + browser + " ;;\nesac\n") < 0 ||
        !script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
        error = u"cannot write the script router"_s;
        return false;
    }
    // Closing flushes the buffered text, and Linux refuses to execute a file that is still open
    // for writing.
    script.close();
    m_xdg.installCorvane(forwarder());
    m_xdg.updateDatabase();

    QProcessEnvironment session = m_xdg.environment();
    // Dropped for the X11 case too, so that no program prefers the Wayland compositor of the
    // surrounding session.
    session.remove(u"WAYLAND_DISPLAY"_s);
    if (withDesktop) {
        m_desktop = std::make_unique<VirtualDesktop>();
        if (!m_desktop->start(error))
            return false;
        session.insert(u"DISPLAY"_s, m_desktop->display());
        session.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    } else {
        session = offscreen(session);
    }
    m_noBusEnvironment = session;
    m_bus = std::make_unique<SessionBus>(session);
    if (!m_bus->isRunning()) {
        error = u"the private session bus did not start"_s;
        return false;
    }
    m_bus->addService(QString::fromLatin1(kService), application() + u" --gapplication-service"_s);
    m_busEnvironment = m_bus->environment();

    // Written while no instance runs.
    if (runToEnd({forwarder(), u"default"_s, u"firefox"_s}, m_noBusEnvironment) != 0) {
        error = u"`corvane default firefox` failed"_s;
        return false;
    }
    return true;
}

QStringList BenchSession::directCommand(const QString& url) const
{
    return {QStringLiteral(CORVANE_STAMP_BROWSER), m_stamps->folder(), url};
}

QStringList BenchSession::scriptCommand(const QString& url) const
{
    return {m_xdg.root() + u"/script-router"_s, url};
}

std::optional<double> BenchSession::timeLink(const QStringList& command,
                                             const QProcessEnvironment& environment,
                                             const QString& name, double* cpuMs)
{
    qint64 startNs = 0;
    const pid_t pid = Processes::spawn(command, environment, output(), &startNs);
    if (pid <= 0)
        return std::nullopt;
    // The stamp is awaited before the exit status, each with its own timeout, so a failing link
    // can take up to twice kTimeoutMs.
    const std::optional<StampWatch::Stamp> stamp = m_stamps->wait(name, Processes::kTimeoutMs);
    const int status = Processes::waitExit(pid, Processes::kTimeoutMs, cpuMs);
    // Listed even if the command failed, so the browser still gets reaped. When the command became
    // the browser itself, waitExit() has reaped it already and the next sweep just drops the ID.
    if (stamp)
        m_orphans.add(stamp->pid);
    if (!stamp || status != 0)
        return std::nullopt;
    // Both values come from the monotonic clock, which processes share: a start at 5000000000 and
    // a stamp at 5012500000 give 12.5 ms.
    return double(stamp->startNs - startNs) / 1e6;
}

bool BenchSession::waitForBrowser(const QString& name)
{
    const std::optional<StampWatch::Stamp> stamp = m_stamps->wait(name, Processes::kTimeoutMs);
    if (stamp)
        m_orphans.add(stamp->pid);
    return stamp.has_value();
}

int BenchSession::runToEnd(const QStringList& command, const QProcessEnvironment& environment)
{
    const pid_t pid = Processes::spawn(command, environment, output());
    // -1 stands for a failed spawn as well as for a command that was killed or timed out.
    return pid > 0 ? Processes::waitExit(pid) : -1;
}

pid_t BenchSession::instance() const
{
    return pid_t(m_bus->ownerOf(QString::fromLatin1(kService)));
}

bool BenchSession::waitForInstance(bool running) const
{
    const qint64 until = Processes::monotonicNs() + qint64(Processes::kTimeoutMs) * 1000000;
    while ((instance() != 0) != running) {
        if (Processes::monotonicNs() > until)
            return false;
        QThread::msleep(2);
    }
    return true;
}

pid_t BenchSession::startInstance(const QProcessEnvironment& environment)
{
    if (!stopInstance())
        return 0;
    // If the name never appears, the ID stays in m_ownInstance, so the next stopInstance() can
    // still end that process.
    m_ownInstance =
        Processes::spawn({application(), u"--gapplication-service"_s}, environment, output());
    if (m_ownInstance <= 0 || !waitForInstance(true))
        return 0;
    return m_ownInstance;
}

bool BenchSession::stopInstance()
{
    const pid_t pid = instance();
    if (pid > 0) {
        ::kill(pid, SIGTERM);
        if (!waitForInstance(false))
            return false;
        // This process reaps it: it started it, or was handed it when the bus's launcher left
        // it (this process is the subreaper).
        const qint64 until = Processes::monotonicNs() + qint64(Processes::kTimeoutMs) * 1000000;
        // Giving up the name comes before the end of the process, hence this second wait.
        // waitpid() succeeds once the process is a child that exited; ESRCH means another parent
        // reaped it. A zombie still held by another parent answers signal 0, so the loop goes on
        // until it is handed over or time runs out.
        while (::waitpid(pid, nullptr, WNOHANG) != pid &&
               !(::kill(pid, 0) != 0 && errno == ESRCH)) {
            if (Processes::monotonicNs() > until)
                return false;
            QThread::msleep(1);
        }
    }
    // An own instance without the name is invisible to the lookup above and is ended by its ID.
    // One that was the owner has been reaped already and must not be signalled again.
    if (m_ownInstance > 0 && m_ownInstance != pid)
        Processes::stop(m_ownInstance);
    m_ownInstance = 0;
    return true;
}
