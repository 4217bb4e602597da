// SPDX-License-Identifier: GPL-3.0-or-later
#include "CorvaneSession.h"

#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <csignal>

using namespace Qt::StringLiterals;

// Runs the Corvane program on a session bus and XDG setup of its own, so that tests can see which
// program received which link. setUp() has to come first: it fills m_xdg, creates m_bus and writes
// the rules through the command line, and environment() dereferences m_bus. Afterwards receivers()
// and launchedWithPrefix() read the launches recorded in m_xdg. A running instance is known only
// by the process that owns its bus name, which startInstance() and stopInstance() poll.
CorvaneSession::CorvaneSession() = default;

CorvaneSession::~CorvaneSession()
{
    stopInstance();
}

void CorvaneSession::setUp()
{
    // By default a failed QVERIFY or QCOMPARE returns from this method only, so the caller must
    // check for failure before going on.
    QVERIFY(m_xdg.isValid());
    const QString corvanePath = QStringLiteral(CORVANE_PROGRAM);
    m_xdg.addBrowser(u"firefox"_s, u"Firefox"_s);
    m_xdg.addBrowser(u"chromium"_s, u"Chromium"_s);
    m_xdg.installCorvane(corvanePath);
    m_xdg.addEntry(u"org.example.Chat"_s, u"Name=Chat\nExec="_s + m_xdg.program(u"chat"_s));
    const QString gioApp = m_xdg.root() + u"/bin/gioapp"_s;
    QVERIFY(QFile::copy(QStringLiteral(CORVANE_FAKE_GIO_APP), gioApp));
    m_xdg.addEntry(u"org.example.GioApp"_s, u"Name=Gio App\nExec="_s + gioApp + u" %U"_s);
    m_xdg.updateDatabase();

    QProcessEnvironment session = m_xdg.environment();
    session.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    m_bus = std::make_unique<SessionBus>(session);
    QVERIFY(m_bus->isRunning());
    m_bus->addService(u"org.corvane.Corvane"_s, corvanePath + u" --gapplication-service"_s);

    // The rules, written while no instance runs.
    QCOMPARE(corvane({u"default"_s, u"firefox"_s}).status, 0);
    QCOMPARE(corvane({u"site"_s, u"add"_s, u"example.com"_s, u"chromium"_s}).status, 0);
    for (const QString& app : {u"org.example.Chat"_s, u"org.example.GioApp"_s}) {
        QCOMPARE(corvane({u"app"_s, u"add"_s, app}).status, 0);
        QCOMPARE(corvane({u"app"_s, u"set"_s, app, u"chromium"_s}).status, 0);
    }
    QCOMPARE(corvane({u"status"_s}).out, u"default browser: yes\n"_s);
    // The commands above must leave no instance behind, so each test decides when one starts.
    QCOMPARE(instance(), 0);
}

QProcessEnvironment CorvaneSession::environment(const QString& desktop) const
{
    QProcessEnvironment environment = m_bus->environment();
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    // xdg-open asks the desktop's handler only inside a graphical session.
    environment.insert(u"DISPLAY"_s, u":99"_s);
    // Removed rather than skipped, so that a value carried in the bus environment cannot reach the
    // program.
    if (desktop.isEmpty())
        environment.remove(u"XDG_CURRENT_DESKTOP"_s);
    else
        environment.insert(u"XDG_CURRENT_DESKTOP"_s, desktop);
    return environment;
}

CorvaneSession::Result CorvaneSession::run(const QString& program, const QStringList& arguments,
                                           const QProcessEnvironment& environment) const
{
    return ProgramRun::of(program, arguments, environment);
}

CorvaneSession::Result CorvaneSession::corvane(const QStringList& arguments) const
{
    return run(QStringLiteral(CORVANE_PROGRAM), arguments, environment());
}

void CorvaneSession::startCorvane(QProcess& process, const QStringList& arguments) const
{
    process.setProcessEnvironment(environment());
    process.start(QStringLiteral(CORVANE_PROGRAM), arguments);
}

QStringList CorvaneSession::numberedLinks(const QString& prefix, int count)
{
    QStringList links;
    for (int i = 0; i < count; ++i)
        links.append(prefix + QString::number(i));
    return links;
}

// The text must equal a whole argument, not part of one. A program launched twice with it is
// listed twice, so a link opened more than once shows up.
QStringList CorvaneSession::receivers(const QString& text) const
{
    QStringList result;
    for (const QJsonObject& launch : m_xdg.launches()) {
        // The applications that asked for the link are no receivers.
        const QString program = launch.value(u"program"_s).toString();
        if (program != u"chat"_s && program != u"gioapp"_s &&
            launch.value(u"args"_s).toArray().contains(text))
            result.append(program);
    }
    return result;
}

QStringList CorvaneSession::launchedWithPrefix(const QString& prefix) const
{
    // Process IDs grow in the order processes are made, the order Corvane started them in, until
    // they wrap around at pid_max: read in the order of their start times, they are unwrapped
    // first. Start times are only near that order (on a busy machine a browser can reach its first
    // line after one made later), so an ID is not put past a wrap because the one before it was:
    // each goes in the round of pid_max that puts it nearest its neighbour in time.
    struct Started {
        qint64 timeUs = 0;
        qint64 pid = 0;
        QString link;
    };
    QList<Started> started;
    for (const QJsonObject& launch : m_xdg.launches()) {
        for (const QJsonValue& argument : launch.value(u"args"_s).toArray()) {
            if (argument.toString().startsWith(prefix))
                started.append({launch.value(u"time_us"_s).toInteger(),
                                launch.value(u"pid"_s).toInteger(), argument.toString()});
        }
    }
    std::stable_sort(started.begin(), started.end(),
                     [](const Started& a, const Started& b) { return a.timeUs < b.timeUs; });
    QFile limit(u"/proc/sys/kernel/pid_max"_s);
    // Without a readable limit, 4194304 is used, the largest pid_max on 64-bit Linux.
    const qint64 pidMax =
        limit.open(QIODevice::ReadOnly) ? limit.readAll().trimmed().toLongLong() : qint64(1) << 22;
    for (qsizetype i = 1; i < started.size(); ++i) {
        // The neighbour's ID is already unwrapped, so rounds add up along the list. With a pid_max
        // of 32768, 32760 followed by 5 gives 32755 behind, which rounds to one round, and 5
        // becomes 32773. A late 32762 after that is only 11 behind, rounds to zero and stays, so
        // it sorts before 32773. If 5 comes first in time, 32760 becomes -8 and still sorts ahead
        // of it.
        const qint64 behind = started[i - 1].pid - started[i].pid;
        started[i].pid += std::llround(double(behind) / double(pidMax)) * pidMax;
    }
    // Several matching arguments of one launch share an ID; the stable sort keeps them in argument
    // order.
    std::stable_sort(started.begin(), started.end(),
                     [](const Started& a, const Started& b) { return a.pid < b.pid; });
    QStringList links;
    for (const Started& each : std::as_const(started))
        links.append(each.link);
    return links;
}

qint64 CorvaneSession::instance() const
{
    // Zero also covers a bus that was never made, so the destructor works when setUp() stopped
    // early.
    return m_bus ? m_bus->ownerOf(u"org.corvane.Corvane"_s) : 0;
}

void CorvaneSession::startInstance(const QProcessEnvironment& environment)
{
    // An instance already running is kept, and the environment passed in is then ignored.
    if (instance() != 0)
        return;
    QProcess process;
    process.setProcessEnvironment(environment.isEmpty() ? this->environment() : environment);
    process.setProgram(QStringLiteral(CORVANE_PROGRAM));
    process.setArguments({u"--gapplication-service"_s});
    process.setStandardOutputFile(QProcess::nullDevice());
    // Appending keeps the error output of earlier instances started here, so instanceLog() can
    // span a restart.
    process.setStandardErrorFile(m_xdg.root() + u"/instance.log"_s, QIODevice::Append);
    // Detached, the process outlives the local QProcess; stopInstance() later finds it through the
    // bus.
    QVERIFY(process.startDetached());
    QTRY_VERIFY_WITH_TIMEOUT(instance() != 0, 20000);
}

void CorvaneSession::stopInstance()
{
    const qint64 pid = instance();
    if (pid == 0)
        return;
    ::kill(pid_t(pid), SIGTERM);
    // Waits until the name is free, so that a startInstance() right after does not mistake the old
    // instance for a running one.
    QTRY_COMPARE_WITH_TIMEOUT(instance(), 0, 30000);
}

QString CorvaneSession::instanceLog() const
{
    QFile log(m_xdg.root() + u"/instance.log"_s);
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}
