// SPDX-License-Identifier: GPL-3.0-or-later
// What a clicked link costs through Corvane, over launching the browser directly, and what the
// instance costs in memory. Not run by CTest; bench/run.sh builds it in release mode and runs it
// with the micro benchmarks (see README.md).
//
//   corvane_link_latency [--runs N] [--warmup N] [--links N] [--skip SECTION,...]
//                        [--forwarder PATH]
//
// Sections: warm, activation, nobus (clicks), memory (idle), growth (many links).
//
// Everything runs in a throw-away XDG tree, on a private session bus and, when Xvfb and trayer
// are installed, on an X11 session of its own with a tray (BenchSession). The browser is a
// plain C program that records its start and exits (stamp_browser.c).
//
// A click is timed from just before its request is spawned to the start of the browser's main().
// Each run of a case takes four ways in turn, in the same environment: the browser executed
// directly (the limit), a hand-written sh script that picks the browser by host and execs it
// (what a user writes instead of a router), the browser's entry launched by a small GIO launcher
// (corvane_gio_launch: g_app_info_launch_uris), and `corvane -- URL`. It prints each way's times
// and, within each run, Corvane over the script and Corvane less the limit. Figures only:
// nothing here asserts a time.
#include "BenchSession.h"
#include "ProcStatus.h"
#include "Statistics.h"

#include <QCoreApplication>
#include <QFile>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int kSettleMs = 20;

struct Options {
    int runs = 30;
    int warmup = 3;
    int links = 10000;
    QSet<QString> skip;
    QString forwarder; // another build's corvane, beside its corvane-app
};

const QStringList kSections{u"warm"_s, u"activation"_s, u"nobus"_s, u"memory"_s, u"growth"_s};

void printStatistics(const Statistics& s)
{
    std::printf("  %7.2f %7.2f %7.2f", s.median, s.p10, s.p90);
}

class LinkLatency final {
public:
    explicit LinkLatency(const Options& options) : m_options(options) {}

    // On an X11 session with a tray; without Xvfb or trayer, on the offscreen platform.
    bool setUp(QString& error);
    int run();

private:
    std::unique_ptr<BenchSession> newSession() const;
    bool runs(const QString& section) const { return !m_options.skip.contains(section); }
    void clicks();
    // One case: `prepare` (untimed) ahead of each pair.
    void clickCase(const QString& key, const char* label, const QProcessEnvironment& environment,
                   const std::function<bool()>& prepare, int* selfRouted = nullptr);
    void memory();
    void idleFigure(const char* label, const QStringList& command,
                    const QProcessEnvironment& environment, const QString& trayProgram);
    void growth();
    void failed(const char* what);

    // The CPU time of a case's requesting processes.
    struct CpuTimes {
        const char* label;
        std::vector<double> baseline;
        std::vector<double> corvane;
    };

    Options m_options;
    std::unique_ptr<BenchSession> m_session;
    QString m_desktopNote;
    std::vector<CpuTimes> m_cpu;
    bool m_failed = false;
};

std::unique_ptr<BenchSession> LinkLatency::newSession() const
{
    auto session = std::make_unique<BenchSession>();
    if (!m_options.forwarder.isEmpty())
        session->setForwarder(m_options.forwarder);
    return session;
}

bool LinkLatency::setUp(QString& error)
{
    m_session = newSession();
    if (m_session->setUp(true, error))
        return true;
    m_desktopNote = u"no X11 session ("_s + error + u"): offscreen platform, no tray"_s;
    m_session = newSession();
    error.clear();
    return m_session->setUp(false, error);
}

void LinkLatency::failed(const char* what)
{
    std::printf("  %s failed\n", what);
    m_failed = true;
}

void LinkLatency::clickCase(const QString& key, const char* label,
                            const QProcessEnvironment& environment,
                            const std::function<bool()>& prepare, int* selfRouted)
{
    // The ways, in the order each run takes them: the browser executed directly (the limit), the
    // hand-written script, the GIO launcher, Corvane.
    enum Way { kDirect, kScript, kGio, kCorvane, kWays };
    static const char* const names[kWays] = {"direct", "script", "gio", "corvane"};
    std::vector<double> times[kWays];
    std::vector<double> overScript, overDirect;
    CpuTimes cpu{label, {}, {}};
    int failures = 0;
    for (int i = 0; i < m_options.warmup + m_options.runs; ++i) {
        if (prepare && !prepare()) {
            ++failures;
            continue;
        }
        std::optional<double> run[kWays];
        double wayCpu[kWays] = {};
        for (int way = 0; way < kWays; ++way) {
            QThread::msleep(kSettleMs);
            const QString link = u"%1-%2-%3"_s.arg(key, QLatin1StringView(names[way])).arg(i);
            const QString url = BenchSession::url(link);
            const QStringList command =
                way == kDirect   ? m_session->directCommand(url)
                : way == kScript ? m_session->scriptCommand(url)
                : way == kGio ? QStringList{m_session->launcher(), m_session->browserEntry(), url}
                              : QStringList{m_session->forwarder(), u"--"_s, url};
            run[way] = m_session->timeLink(command, environment, link, &wayCpu[way]);
        }
        if (selfRouted && m_session->instance() == 0)
            ++*selfRouted;
        m_session->sweep();
        if (std::any_of(std::begin(run), std::end(run), [](const auto& t) { return !t; })) {
            ++failures;
            continue;
        }
        if (i < m_options.warmup)
            continue;
        for (int way = 0; way < kWays; ++way)
            times[way].push_back(*run[way]);
        overScript.push_back(*run[kCorvane] / *run[kScript]);
        overDirect.push_back(*run[kCorvane] - *run[kDirect]);
        cpu.baseline.push_back(wayCpu[kGio]);
        cpu.corvane.push_back(wayCpu[kCorvane]);
    }
    m_cpu.push_back(cpu);
    std::printf("%-40s", label);
    for (const std::vector<double>& series : times)
        printStatistics(Statistics::of(series));
    if (failures > 0) {
        std::printf("  (%d failed)", failures);
        m_failed = true;
    }
    std::printf("\n%-40s  Corvane / script %.2f x (p10 %.2f, p90 %.2f); Corvane - direct "
                "%+.2f ms\n",
                "", Statistics::of(overScript).median, Statistics::of(overScript).p10,
                Statistics::of(overScript).p90, Statistics::of(overDirect).median);
    std::fflush(stdout);
}

void LinkLatency::clicks()
{
    if (!runs(u"warm"_s) && !runs(u"activation"_s) && !runs(u"nobus"_s))
        return;
    std::printf("\nClicks: start of the request to the browser's main(), ms; %d interleaved runs "
                "per case after %d warm-up runs\n",
                m_options.runs, m_options.warmup);
    std::printf("%-40s  %-23s  %-23s  %-23s  %-23s\n", "", "browser run directly",
                "hand-written sh script", "GIO launch", "through Corvane");
    std::printf("%-40s", "case");
    for (int i = 0; i < 4; ++i)
        std::printf("  %7s %7s %7s", "median", "p10", "p90");
    std::printf("\n");
    const QProcessEnvironment& bus = m_session->busEnvironment();
    if (runs(u"warm"_s)) {
        clickCase(u"warm"_s, "warm click (instance running)", bus, [this] {
            return m_session->instance() != 0 ||
                   m_session->startInstance(m_session->busEnvironment()) != 0;
        });
    }
    if (runs(u"activation"_s)) {
        int selfRouted = 0;
        clickCase(
            u"activation"_s, "cold click, D-Bus activation", bus,
            [this] { return m_session->stopInstance(); }, &selfRouted);
        if (selfRouted > 0)
            std::printf("  %d cold runs were routed by the forwarder, not an activated instance\n",
                        selfRouted);
    }
    if (runs(u"nobus"_s))
        clickCase(u"nobus"_s, "cold click, no bus (routes itself)", m_session->noBusEnvironment(),
                  {});

    std::printf("\nCPU time of the requesting process, ms: the launcher; corvane (and the "
                "corvane-app it becomes when it routes itself)\n");
    for (const CpuTimes& times : m_cpu) {
        std::printf("%-40s", times.label);
        printStatistics(Statistics::of(times.baseline));
        printStatistics(Statistics::of(times.corvane));
        std::printf("\n");
    }
}

void LinkLatency::idleFigure(const char* label, const QStringList& command,
                             const QProcessEnvironment& environment, const QString& trayProgram)
{
    pid_t pid = 0;
    const QString link = u"memory-%1"_s.arg(Processes::monotonicNs());
    if (command.isEmpty()) {
        // The instance, which routes one link first.
        pid = m_session->startInstance(environment);
        if (pid == 0 ||
            !m_session->timeLink({m_session->forwarder(), u"--"_s, BenchSession::url(link)},
                                 m_session->busEnvironment(), link)) {
            m_session->stopInstance();
            return failed(label);
        }
    } else {
        // A bare program; the router among them launches the link it is given.
        const bool launches = command.first() == QStringLiteral(CORVANE_BARE_ROUTER);
        const QStringList arguments =
            launches ? command + QStringList{m_session->browserEntry(), BenchSession::url(link)}
                     : command;
        pid = Processes::spawn(arguments, environment, m_session->output());
        if (pid <= 0)
            return failed(label);
        if (launches && !m_session->waitForBrowser(link)) {
            Processes::stop(pid);
            return failed(label);
        }
    }
    QThread::sleep(2);
    const ProcStatus::Memory memory = ProcStatus::memoryOf(pid);
    const bool inTray = !trayProgram.isEmpty() && m_session->desktop()->trayHolds(trayProgram);
    if (command.isEmpty())
        m_session->stopInstance();
    else
        Processes::stop(pid);
    std::printf("%-44s %7.1f %7.1f %7.1f %7.1f%s\n", label, memory.vmRss, memory.pss,
                memory.rssAnon, memory.rssFile,
                trayProgram.isEmpty() ? ""
                                      : (inTray ? "  (icon in the tray)" : "  (NOT in the tray)"));
    if (memory.vmRss == 0)
        m_failed = true;
    std::fflush(stdout);
}

void LinkLatency::memory()
{
    if (!runs(u"memory"_s))
        return;
    std::printf("\nIdle memory, MB: window never opened, one link routed (instance), 2 s idle\n");
    std::printf("%-44s %7s %7s %7s %7s\n", "process", "VmRSS", "PSS", "anon", "file");
    const QProcessEnvironment offscreen = BenchSession::offscreen(m_session->busEnvironment());
    const QString bare = QStringLiteral(CORVANE_BARE_TRAY);
    const QString router = QStringLiteral(CORVANE_BARE_ROUTER);
    if (m_session->hasDesktop()) {
        idleFigure("instance, X11 + tray", {}, m_session->busEnvironment(), u"corvane-app"_s);
        idleFigure("bare Qt tray program, X11 + tray", {bare}, m_session->busEnvironment(),
                   u"corvane_bare_tray"_s);
        idleFigure("bare router (+ bus name, GIO launch), X11", {router},
                   m_session->busEnvironment(), u"corvane_bare_router"_s);
    } else {
        std::printf("  X11 + tray: skipped, %s\n", qPrintable(m_desktopNote));
    }
    idleFigure("instance, offscreen, no tray", {}, offscreen, {});
    idleFigure("bare Qt program, offscreen, no tray", {bare}, offscreen, {});
    idleFigure("bare router, offscreen, no tray", {router}, offscreen, {});
}

void LinkLatency::growth()
{
    if (!runs(u"growth"_s) || m_options.links <= 0)
        return;
    std::printf("\nMemory over %d links through one instance (after 100 warm-up links), MB\n",
                m_options.links);
    std::printf("%8s %8s %8s %8s %8s %14s\n", "links", "VmRSS", "anon", "file", "PSS", "median ms");
    const pid_t pid = m_session->startInstance(m_session->busEnvironment());
    if (pid == 0)
        return failed("starting the instance");
    const int step = std::max(1, m_options.links / 10);
    std::vector<double> times;
    ProcStatus::Memory first;
    int failures = 0;
    for (int i = -100; i < m_options.links; ++i) {
        if (i >= 0 && i % step == 0) {
            m_session->sweep();
            QThread::msleep(500);
            const ProcStatus::Memory now = ProcStatus::memoryOf(pid);
            if (i == 0)
                first = now;
            std::printf("%8d %8.1f %8.1f %8.1f %8.1f %14.2f\n", i, now.vmRss, now.rssAnon,
                        now.rssFile, now.pss, Statistics::of(times).median);
            std::fflush(stdout);
            times.clear();
        }
        const QString link = u"growth-%1"_s.arg(i + 100);
        const std::optional<double> ms =
            m_session->timeLink({m_session->forwarder(), u"--"_s, BenchSession::url(link)},
                                m_session->busEnvironment(), link);
        if (ms)
            times.push_back(*ms);
        else
            ++failures;
    }
    m_session->sweep();
    QThread::msleep(500);
    const ProcStatus::Memory last = ProcStatus::memoryOf(pid);
    std::printf("%8d %8.1f %8.1f %8.1f %8.1f %14.2f\n", m_options.links, last.vmRss, last.rssAnon,
                last.rssFile, last.pss, Statistics::of(times).median);
    std::printf("VmRSS growth over %d links: %+.1f MB (anonymous %+.1f, file-backed %+.1f; "
                "PSS %+.1f MB)%s\n",
                m_options.links, last.vmRss - first.vmRss, last.rssAnon - first.rssAnon,
                last.rssFile - first.rssFile, last.pss - first.pss,
                failures > 0 ? qPrintable(u", %1 links failed"_s.arg(failures)) : "");
    if (failures > 0)
        m_failed = true;
    m_session->stopInstance();
}

int LinkLatency::run()
{
    std::printf("corvane_link_latency: %ld cores online, load average %s; %s\n",
                sysconf(_SC_NPROCESSORS_ONLN), ProcStatus::loadAverage().constData(),
                m_desktopNote.isEmpty() ? "X11 session on Xvfb with trayer"
                                        : qPrintable(m_desktopNote));
    clicks();
    memory();
    growth();
    std::printf("\nload average at the end: %s\n", ProcStatus::loadAverage().constData());
    if (m_failed) {
        // The tree goes away with this process: show what the programs said.
        QFile log(m_session->output());
        std::printf("\nSome runs failed; the programs' output, last lines:\n%s\n",
                    log.open(QIODevice::ReadOnly) ? log.readAll().right(4000).constData()
                                                  : "(none)");
        return 1;
    }
    return 0;
}

bool parse(const QStringList& arguments, Options& options)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& option = arguments[i];
        if (i + 1 >= arguments.size())
            return false;
        const QString value = arguments[++i];
        bool number = true;
        if (option == u"--runs"_s)
            options.runs = std::max(1, value.toInt(&number));
        else if (option == u"--warmup"_s)
            options.warmup = std::max(0, value.toInt(&number));
        else if (option == u"--links"_s)
            options.links = std::max(0, value.toInt(&number));
        else if (option == u"--forwarder"_s)
            options.forwarder = value;
        else if (option == u"--skip"_s) {
            for (const QString& section : value.split(u',', Qt::SkipEmptyParts)) {
                if (!kSections.contains(section))
                    return false;
                options.skip.insert(section);
            }
        } else
            return false;
        if (!number)
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    Options options;
    if (!parse(QCoreApplication::arguments(), options)) {
        std::fprintf(stderr,
                     "usage: corvane_link_latency [--runs N] [--warmup N] [--links N] "
                     "[--skip SECTION,...] [--forwarder PATH]\nsections: %s\n",
                     qPrintable(kSections.join(u' ')));
        return 2;
    }
    // Browsers whose launcher has exited are handed to this process, which reaps them.
    Processes::becomeSubreaper();
    LinkLatency bench(options);
    QString error;
    if (!bench.setUp(error)) {
        std::fprintf(stderr, "corvane_link_latency: %s\n", qPrintable(error));
        return 1;
    }
    return bench.run();
}
