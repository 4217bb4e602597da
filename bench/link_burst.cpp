// SPDX-License-Identifier: GPL-3.0-or-later
// A burst of links through Corvane, and what survives an instance killed in the middle of one.
// Not run by CTest; bench/link-burst builds it in release mode and runs it.
//
//   corvane_link_burst [--links N] [--openers N]
//
// In a throw-away XDG tree on a private session bus (the setup of tst_linkintake), with fake
// browsers that record their start; half the links go to a site rule's browser. It prints:
//
//   burst, instance running       N links from M concurrent `corvane -- L1 L2 L3 L4 L5` openers
//   burst, none running           the same, the first request starting the instance by activation
//   gio open, D-Bus activatable   N `gio open URL` (M at once), the entry DBusActivatable=true,
//                                 with the instance killed (SIGKILL) after a third of the links
//                                 opened, and without
//   gio open, through corvane     the same with DBusActivatable=false: GIO runs `corvane -- %U`
//   GIO, exits at once, ...       the same four, each link from a program that launches the
//                                 entry in process and exits at once (corvane_gio_launch)
//   one link, gio open            the median time from `gio open URL` to the browser's start, both
//   ways
//
// For each burst: links delivered exactly once, lost, opened twice, in the wrong browser, out
// of their request's order, the drain time (the first opener's start to the last browser's) and
// the links delivered per second over it.
#include "SessionBus.h"
#include "XdgFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QProcess>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

qint64 realtimeUs()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return qint64(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

struct Tree {
    XdgFixture xdg;
    std::unique_ptr<SessionBus> bus;
    QProcessEnvironment environment;

    void setUp(bool dbusActivatable)
    {
        xdg.addBrowser(u"firefox"_s, u"Firefox"_s);
        xdg.addBrowser(u"chromium"_s, u"Chromium"_s);
        xdg.addEntry(u"org.corvane.Corvane"_s,
                     u"Name=Corvane\nExec="_s + QStringLiteral(CORVANE_PROGRAM) +
                         u" -- %U\nStartupNotify=true\nDBusActivatable="_s +
                         (dbusActivatable ? u"true"_s : u"false"_s) +
                         u"\nMimeType=x-scheme-handler/http;x-scheme-handler/https;"_s,
                     XdgFixture::Location::User);
        xdg.updateDatabase();
        xdg.setMimeApps("[Default Applications]\n"
                        "x-scheme-handler/http=org.corvane.Corvane.desktop\n"
                        "x-scheme-handler/https=org.corvane.Corvane.desktop\n");
        QProcessEnvironment session = xdg.environment();
        session.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        bus = std::make_unique<SessionBus>(session);
        bus->addService(u"org.corvane.Corvane"_s,
                        QStringLiteral(CORVANE_PROGRAM) + u" --gapplication-service"_s);
        environment = bus->environment();
        environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        corvane({u"default"_s, u"firefox"_s});
        corvane({u"site"_s, u"add"_s, u"example.com"_s, u"chromium"_s});
    }

    int corvane(const QStringList& arguments) const
    {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(CORVANE_PROGRAM), arguments);
        process.waitForFinished(30000);
        return process.exitCode();
    }

    qint64 instance() const { return bus->ownerOf(u"org.corvane.Corvane"_s); }

    void startInstance() const
    {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setProgram(QStringLiteral(CORVANE_PROGRAM));
        process.setArguments({u"--gapplication-service"_s});
        process.setStandardErrorFile(QProcess::nullDevice());
        process.startDetached();
        for (int i = 0; i < 1000 && instance() == 0; ++i)
            QThread::msleep(10);
    }

    void stopInstance() const
    {
        if (const qint64 pid = instance()) {
            ::kill(pid_t(pid), SIGTERM);
            for (int i = 0; i < 3000 && instance() != 0; ++i)
                QThread::msleep(10);
        }
    }
};

// Runs each command line, at most `concurrent` at once; `onFinished` is told how many are done.
void runAll(const QList<QStringList>& commands, const QProcessEnvironment& environment,
            int concurrent, const std::function<void(int)>& onFinished = {})
{
    qsizetype next = 0;
    int running = 0;
    int done = 0;
    std::vector<std::unique_ptr<QProcess>> processes;
    while (done < commands.size()) {
        while (running < concurrent && next < commands.size()) {
            auto process = std::make_unique<QProcess>();
            process->setProcessEnvironment(environment);
            process->setStandardOutputFile(QProcess::nullDevice());
            process->setStandardErrorFile(QProcess::nullDevice());
            const QStringList& command = commands.at(next++);
            process->start(command.first(), command.mid(1));
            processes.push_back(std::move(process));
            ++running;
        }
        for (auto& process : processes) {
            if (process && process->waitForFinished(1)) {
                process.reset();
                --running;
                ++done;
                if (onFinished)
                    onFinished(done);
            } else if (process && process->state() == QProcess::NotRunning) {
                process.reset();
                --running;
                ++done;
            }
        }
        std::erase(processes, nullptr);
    }
}

struct Launch {
    QString program;
    qint64 pid = 0;
    qint64 timeUs = 0;
};

QHash<QString, QList<Launch>> launchesByLink(const XdgFixture& xdg)
{
    QHash<QString, QList<Launch>> byLink;
    for (const QJsonObject& record : xdg.launches()) {
        const Launch launch{record.value(u"program"_s).toString(),
                            record.value(u"pid"_s).toInteger(),
                            record.value(u"time_us"_s).toInteger()};
        for (const QJsonValue& argument : record.value(u"args"_s).toArray())
            byLink[argument.toString()].append(launch);
    }
    return byLink;
}

// Waits until `expected` links have launched, or none has for two seconds.
void settle(const XdgFixture& xdg, qsizetype expected)
{
    qsizetype seen = -1;
    QElapsedTimer quiet;
    quiet.start();
    for (;;) {
        const qsizetype now = xdg.launches().size();
        if (now >= expected)
            return;
        if (now != seen) {
            seen = now;
            quiet.restart();
        } else if (quiet.elapsed() > 2000) {
            return;
        }
        QThread::msleep(50);
    }
}

void report(const char* name, const XdgFixture& xdg, const QList<QStringList>& requests,
            qint64 startUs)
{
    const QHash<QString, QList<Launch>> byLink = launchesByLink(xdg);
    int once = 0, lost = 0, twice = 0, wrong = 0, outOfOrder = 0;
    qint64 lastUs = startUs;
    for (const QStringList& request : requests) {
        qint64 previousPid = 0;
        for (const QString& link : request) {
            const QList<Launch> launches = byLink.value(link);
            if (launches.isEmpty()) {
                ++lost;
                continue;
            }
            launches.size() == 1 ? ++once : ++twice;
            const QString expected = link.contains(u"example.com"_s) ? u"chromium"_s : u"firefox"_s;
            if (launches.first().program != expected)
                ++wrong;
            if (launches.first().pid < previousPid)
                ++outOfOrder;
            previousPid = launches.first().pid;
            lastUs = std::max(lastUs, launches.first().timeUs);
        }
    }
    const double drainMs = double(lastUs - startUs) / 1000.0;
    std::printf("%-34s once %5d  lost %4d  twice %3d  wrong browser %3d  out of order %3d  "
                "drain %6.0f ms  %6.0f links/s\n",
                name, once, lost, twice, wrong, outOfOrder, drainMs,
                drainMs > 0 ? double(once + twice) * 1000.0 / drainMs : 0.0);
    std::fflush(stdout);
}

QList<QStringList> linkRequests(const QString& tag, int links, int perRequest)
{
    QList<QStringList> requests;
    for (int i = 0; i < links; i += perRequest) {
        QStringList request;
        for (int j = i; j < std::min(links, i + perRequest); ++j)
            request.append(j % 2 ? u"https://www.example.com/%1/%2"_s.arg(tag).arg(j)
                                 : u"https://other.org/%1/%2"_s.arg(tag).arg(j));
        requests.append(request);
    }
    return requests;
}

void burst(const char* name, bool running, int links, int openers)
{
    Tree tree;
    tree.setUp(true);
    if (running)
        tree.startInstance();
    const QList<QStringList> requests = linkRequests(u"burst"_s, links, 5);
    QList<QStringList> commands;
    for (const QStringList& request : requests)
        commands.append(QStringList{QStringLiteral(CORVANE_PROGRAM), u"--"_s} + request);
    const qint64 startUs = realtimeUs();
    runAll(commands, tree.environment, openers);
    settle(tree.xdg, links);
    report(name, tree.xdg, requests, startUs);
    tree.stopInstance();
}

// N links, each opened by a GIO caller of its own, M at once: `gio open URL` (which waits for
// GIO's answer), or a program that launches Corvane's entry in process with
// g_app_info_launch_uris and exits at once; with `kill`, the instance killed (SIGKILL) after a
// third of the callers have finished (the next caller's request activates another).
void gioBurst(const char* name, bool dbusActivatable, bool exitAtOnce, bool kill, int links,
              int openers)
{
    Tree tree;
    tree.setUp(dbusActivatable);
    tree.startInstance();
    const QList<QStringList> requests = linkRequests(u"gio"_s, links, 1);
    const QString entry =
        tree.xdg.applicationsFolder(XdgFixture::Location::User) + u"/org.corvane.Corvane.desktop"_s;
    QList<QStringList> commands;
    for (const QStringList& request : requests)
        commands.append(
            exitAtOnce ? QStringList{QStringLiteral(CORVANE_GIO_LAUNCH), entry, request.first()}
                       : QStringList{u"gio"_s, u"open"_s, request.first()});
    QProcessEnvironment environment = tree.environment;
    environment.remove(u"XDG_CURRENT_DESKTOP"_s);
    const qint64 startUs = realtimeUs();
    bool killed = !kill;
    runAll(commands, environment, openers, [&](int done) {
        if (!killed && done >= links / 3) {
            killed = true;
            ::kill(pid_t(tree.instance()), SIGKILL);
        }
    });
    settle(tree.xdg, links);
    report(name, tree.xdg, requests, startUs);
    tree.stopInstance();
}

void oneLinkLatency(const char* name, bool dbusActivatable)
{
    Tree tree;
    tree.setUp(dbusActivatable);
    tree.startInstance();
    std::vector<double> ms;
    for (int i = 0; i < 30; ++i) {
        const QString link = u"https://other.org/latency/%1"_s.arg(i);
        QProcess gio;
        gio.setProcessEnvironment(tree.environment);
        const qint64 startUs = realtimeUs();
        gio.start(u"gio"_s, {u"open"_s, link});
        gio.waitForFinished(30000);
        for (int wait = 0; wait < 2000; ++wait) {
            const QList<Launch> found = launchesByLink(tree.xdg).value(link);
            if (!found.isEmpty()) {
                if (i >= 3)
                    ms.push_back(double(found.first().timeUs - startUs) / 1000.0);
                break;
            }
            QThread::msleep(1);
        }
    }
    std::sort(ms.begin(), ms.end());
    std::printf("%-34s median %5.1f ms  min %5.1f ms  p90 %5.1f ms\n", name, ms[ms.size() / 2],
                ms.front(), ms[ms.size() * 9 / 10]);
    tree.stopInstance();
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    int links = 1000;
    int openers = 50;
    const QStringList arguments = app.arguments();
    for (qsizetype i = 1; i + 1 < arguments.size(); i += 2) {
        if (arguments.at(i) == u"--links"_s)
            links = arguments.at(i + 1).toInt();
        else if (arguments.at(i) == u"--openers"_s)
            openers = arguments.at(i + 1).toInt();
    }
    std::printf("%d links, %d openers at once, %d cores\n", links, openers,
                QThread::idealThreadCount());
    burst("burst, instance running", true, links, openers);
    burst("burst, none running (activation)", false, links, openers);
    for (const bool dbusActivatable : {true, false}) {
        const char* way = dbusActivatable ? "D-Bus activatable" : "through corvane";
        for (const bool exitAtOnce : {false, true}) {
            for (const bool kill : {true, false}) {
                const QByteArray name =
                    QByteArray(exitAtOnce ? "GIO, exits at once, " : "gio open, ") + way +
                    (kill ? ", kill" : "");
                gioBurst(name.constData(), dbusActivatable, exitAtOnce, kill, links, openers);
            }
        }
    }
    oneLinkLatency("one link, gio open, D-Bus activatable", true);
    oneLinkLatency("one link, gio open, through corvane", false);
    return 0;
}
