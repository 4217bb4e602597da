// How long a clicked link takes to reach the browser through Corvane, and what the idle instance
// costs in memory. Not run by CTest; bench/link-latency builds it in release mode and runs it.
//
//   corvane_link_latency [--iterations N] [--warmup N]
//
// Everything runs in a throw-away XDG tree on a private session bus (see tst_linkintake.cpp for
// the same setup as a test), against a fake browser that records its start time. Each figure is
// the time from just before the open request is spawned to the start of the fake browser's main()
// for that run's URL, so every case includes one start of the fake browser:
//
//   (a)  the browser launched through GIO by a small launcher process (corvane_gio_launch)
//   (b)  `corvane -- URL` with the instance running, and for comparison the same Open call from
//        gdbus (a small bus client)
//   (c)  `corvane -- URL` with none running: D-Bus activation starts one for each run
//   (d)  xdg-open's generic path, once with Corvane as the default browser and once with the
//        fake browser as the default (a second tree)
//
// Memory: a fresh instance (`corvane --gapplication-service`, window never opened) routes one
// link, idles two seconds, and its /proc status is read.
#include "SessionBus.h"
#include "XdgFixture.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <functional>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int kTimeoutMs = 10000;
constexpr const char* kService = "org.corvane.Corvane";

qint64 realtimeUs()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return qint64(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

bool isGone(pid_t pid)
{
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

// Starts `command` with `environment`, its output appended to `outputPath`. `startUs` gets the
// clock just before the process is spawned. Returns the process ID, or -1.
pid_t spawn(const QStringList& command, const QProcessEnvironment& environment,
            const QString& outputPath, qint64* startUs = nullptr)
{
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
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    if (startUs != nullptr)
        *startUs = realtimeUs();
    const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? pid : -1;
}

// Waits for the child `pid` to exit; kills it after `timeoutMs`. Its exit status, or -1 when it
// did not exit by itself.
int waitExit(pid_t pid, int timeoutMs = kTimeoutMs)
{
    const qint64 until = realtimeUs() + qint64(timeoutMs) * 1000;
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (done < 0)
            return -1;
        if (realtimeUs() > until) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1;
        }
        QThread::usleep(500);
    }
}

// The start records the fake browsers of one tree append to its log, by URL.
class LaunchLog final {
public:
    explicit LaunchLog(const QString& path) : m_path(path) {}

    struct Launch {
        qint64 timeUs = 0;
        pid_t pid = 0;
    };

    std::optional<Launch> waitFor(const QString& url, int timeoutMs = kTimeoutMs)
    {
        const qint64 until = realtimeUs() + qint64(timeoutMs) * 1000;
        for (;;) {
            readNew();
            if (const auto found = m_byUrl.constFind(url); found != m_byUrl.cend())
                return *found;
            if (realtimeUs() > until)
                return std::nullopt;
            QThread::usleep(500);
        }
    }

    // Every browser process recorded so far.
    const std::vector<pid_t>& pids()
    {
        readNew();
        return m_pids;
    }

private:
    void readNew()
    {
        QFile file(m_path);
        if (!file.open(QIODevice::ReadOnly) || !file.seek(m_offset))
            return;
        const QByteArray text = file.readAll();
        const qsizetype end = text.lastIndexOf('\n');
        if (end < 0)
            return;
        m_offset += end + 1;
        for (const QByteArray& line : text.left(end).split('\n')) {
            const QJsonObject record = QJsonDocument::fromJson(line).object();
            const Launch launch{record.value(u"time_us"_s).toInteger(),
                                pid_t(record.value(u"pid"_s).toInteger())};
            m_pids.push_back(launch.pid);
            for (const QJsonValue& argument : record.value(u"args"_s).toArray())
                m_byUrl.insert(argument.toString(), launch);
        }
    }

    QString m_path;
    qint64 m_offset = 0;
    QHash<QString, Launch> m_byUrl;
    std::vector<pid_t> m_pids;
};

// Browsers whose launcher exits first become this process's children (it is their subreaper):
// they are reaped here, so the run leaves nothing behind.
void reapBrowsers(const std::vector<pid_t>& browsers, int timeoutMs)
{
    std::vector<pid_t> left = browsers;
    const qint64 until = realtimeUs() + qint64(timeoutMs) * 1000;
    while (!left.empty()) {
        std::erase_if(left, [](pid_t pid) {
            int status = 0;
            const pid_t done = ::waitpid(pid, &status, WNOHANG);
            return done == pid || (done < 0 && isGone(pid));
        });
        if (left.empty() || realtimeUs() > until)
            break;
        QThread::msleep(5);
    }
    for (const pid_t pid : left) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, WNOHANG);
    }
}

struct Statistics {
    double median = 0;
    double min = 0;
    double p90 = 0;
};

Statistics statistics(std::vector<double> values)
{
    if (values.empty())
        return {};
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    const size_t p90 = std::min(n - 1, size_t((n * 9 + 9) / 10) - 1);
    return {median, values.front(), values[p90]};
}

struct Figure {
    QString key;
    QString label;
    std::vector<double> ms;
    int failures = 0;
};

struct Memory {
    double vmRss = 0;
    double rssAnon = 0;
    double rssFile = 0;
    double rssShmem = 0;
    double pss = 0;
};

// "Key:   1234 kB" lines of a /proc file, in MB.
double procField(const QByteArray& text, const QByteArray& key)
{
    for (const QByteArray& line : text.split('\n')) {
        if (line.startsWith(QByteArray(key + ':')))
            return line.mid(key.size() + 1).simplified().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

QByteArray readProc(pid_t pid, const char* name)
{
    QFile file(u"/proc/%1/%2"_s.arg(pid).arg(QLatin1StringView(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class LinkLatency final {
public:
    LinkLatency(int iterations, int warmup) : m_iterations(iterations), m_warmup(warmup) {}
    ~LinkLatency();
    LinkLatency(const LinkLatency&) = delete;
    LinkLatency& operator=(const LinkLatency&) = delete;

    bool setUp();
    int run();

private:
    using Command = std::function<QStringList(const QString& url)>;
    // Runs one case: `before` ahead of each run (untimed), then the request.
    Figure measure(const QString& key, const QString& label, const Command& command,
                   const QProcessEnvironment& environment, LaunchLog& log,
                   const std::function<bool()>& before = {});
    // The time from spawning `command` to its exit, in ms.
    Figure startAndExit(const QString& key, const QString& label, const QStringList& command);
    std::optional<Memory> idleInstanceMemory();

    pid_t instance() const { return pid_t(m_bus->ownerOf(QString::fromLatin1(kService))); }
    bool startInstance();
    bool stopInstance();
    bool waitForInstance(bool running) const;
    int runToEnd(const QStringList& command, const QProcessEnvironment& environment);
    QString output() const { return m_xdg.root() + u"/output.log"_s; }

    int m_iterations;
    int m_warmup;
    XdgFixture m_xdg;    // Corvane is the default browser
    XdgFixture m_direct; // the fake browser is the default browser
    std::unique_ptr<SessionBus> m_bus;
    QProcessEnvironment m_environment;
    QProcessEnvironment m_directEnvironment;
    QString m_browserEntry;
    QString m_xdgOpen;
    QString m_gdbus;
    std::unique_ptr<LaunchLog> m_log;
    std::unique_ptr<LaunchLog> m_directLog;
    pid_t m_ownInstance = 0; // an instance started here rather than by the bus
};

LinkLatency::~LinkLatency()
{
    if (m_bus && m_bus->isRunning())
        stopInstance();
    if (m_log)
        reapBrowsers(m_log->pids(), 5000);
    if (m_directLog)
        reapBrowsers(m_directLog->pids(), 5000);
}

bool LinkLatency::setUp()
{
    m_xdgOpen = QStandardPaths::findExecutable(u"xdg-open"_s);
    m_gdbus = QStandardPaths::findExecutable(u"gdbus"_s);
    if (!m_xdg.isValid() || !m_direct.isValid() || m_xdgOpen.isEmpty() || m_gdbus.isEmpty())
        return false;
    const QString corvane = QStringLiteral(CORVANE_PROGRAM);
    m_browserEntry = m_xdg.addBrowser(u"firefox"_s, u"Firefox"_s);
    m_xdg.addEntry(u"org.corvane.Corvane"_s,
                   u"Name=Corvane\nExec="_s + corvane +
                       u" -- %U\nDBusActivatable=true\nStartupNotify=true\n"
                       u"MimeType=x-scheme-handler/http;x-scheme-handler/https;text/html;"_s,
                   XdgFixture::Location::User);
    m_xdg.updateDatabase();
    m_xdg.setMimeApps("[Default Applications]\n"
                      "x-scheme-handler/http=org.corvane.Corvane.desktop\n"
                      "x-scheme-handler/https=org.corvane.Corvane.desktop\n"
                      "text/html=org.corvane.Corvane.desktop\n");
    m_direct.addBrowser(u"firefox"_s, u"Firefox"_s);
    m_direct.updateDatabase();
    m_direct.setMimeApps("[Default Applications]\n"
                         "x-scheme-handler/http=firefox.desktop\n"
                         "x-scheme-handler/https=firefox.desktop\n"
                         "text/html=firefox.desktop\n");

    QProcessEnvironment session = m_xdg.environment();
    // xdg-open's generic path: no desktop named, but a graphical session.
    session.remove(u"XDG_CURRENT_DESKTOP"_s);
    session.insert(u"DISPLAY"_s, u":99"_s);
    session.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    m_bus = std::make_unique<SessionBus>(session);
    if (!m_bus->isRunning())
        return false;
    m_bus->addService(QString::fromLatin1(kService), corvane + u" --gapplication-service"_s);
    m_environment = m_bus->environment();
    m_directEnvironment = m_direct.environment();
    m_directEnvironment.remove(u"XDG_CURRENT_DESKTOP"_s);
    m_directEnvironment.insert(u"DISPLAY"_s, u":99"_s);
    m_directEnvironment.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, m_bus->address());
    m_log = std::make_unique<LaunchLog>(m_xdg.root() + u"/launches.jsonl"_s);
    m_directLog = std::make_unique<LaunchLog>(m_direct.root() + u"/launches.jsonl"_s);

    // Written while no instance runs.
    return runToEnd({corvane, u"default"_s, u"firefox"_s}, m_environment) == 0 && instance() == 0;
}

int LinkLatency::runToEnd(const QStringList& command, const QProcessEnvironment& environment)
{
    const pid_t pid = spawn(command, environment, output());
    return pid > 0 ? waitExit(pid) : -1;
}

bool LinkLatency::waitForInstance(bool running) const
{
    const qint64 until = realtimeUs() + qint64(kTimeoutMs) * 1000;
    while ((instance() != 0) != running) {
        if (realtimeUs() > until)
            return false;
        QThread::msleep(2);
    }
    return true;
}

bool LinkLatency::startInstance()
{
    m_ownInstance = spawn({QStringLiteral(CORVANE_PROGRAM), u"--gapplication-service"_s},
                          m_environment, output());
    return m_ownInstance > 0 && waitForInstance(true);
}

bool LinkLatency::stopInstance()
{
    const pid_t pid = instance();
    if (pid > 0) {
        ::kill(pid, SIGTERM);
        if (!waitForInstance(false))
            return false;
        // This process reaps it: it started it, or the bus's launcher left it here (this
        // process is the subreaper). Wait until it is gone.
        const qint64 until = realtimeUs() + qint64(kTimeoutMs) * 1000;
        while (!isGone(pid)) {
            if (::waitpid(pid, nullptr, WNOHANG) == pid)
                break;
            if (realtimeUs() > until)
                return false;
            QThread::msleep(1);
        }
    }
    if (m_ownInstance > 0 && pid != m_ownInstance) {
        ::kill(m_ownInstance, SIGTERM);
        waitExit(m_ownInstance);
    } else if (m_ownInstance > 0) {
        ::waitpid(m_ownInstance, nullptr, WNOHANG);
    }
    m_ownInstance = 0;
    return true;
}

Figure LinkLatency::measure(const QString& key, const QString& label, const Command& command,
                            const QProcessEnvironment& environment, LaunchLog& log,
                            const std::function<bool()>& before)
{
    Figure figure{key, label, {}, 0};
    for (int i = 0; i < m_warmup + m_iterations; ++i) {
        if (before && !before()) {
            std::fprintf(stderr, "%s, run %d: could not prepare the run\n", qPrintable(key), i);
            ++figure.failures;
            continue;
        }
        const QString url = u"https://latency.example.org/%1/%2"_s.arg(key).arg(i);
        qint64 startUs = 0;
        const pid_t pid = spawn(command(url), environment, output(), &startUs);
        const int status = pid > 0 ? waitExit(pid) : -1;
        const std::optional<LaunchLog::Launch> launch = log.waitFor(url);
        if (status != 0 || !launch) {
            std::fprintf(stderr, "%s, run %d: exit status %d, %s\n", qPrintable(key), i, status,
                         launch ? "browser started" : "no browser started");
            ++figure.failures;
            continue;
        }
        if (i >= m_warmup)
            figure.ms.push_back(double(launch->timeUs - startUs) / 1000.0);
        QThread::msleep(20); // let the launch settle before the next run
    }
    return figure;
}

Figure LinkLatency::startAndExit(const QString& key, const QString& label,
                                 const QStringList& command)
{
    Figure figure{key, label, {}, 0};
    for (int i = 0; i < m_warmup + m_iterations; ++i) {
        qint64 startUs = 0;
        const pid_t pid = spawn(command, m_environment, output(), &startUs);
        const int status = pid > 0 ? waitExit(pid) : -1;
        const qint64 endUs = realtimeUs();
        if (status != 0) {
            ++figure.failures;
            continue;
        }
        if (i >= m_warmup)
            figure.ms.push_back(double(endUs - startUs) / 1000.0);
    }
    return figure;
}

std::optional<Memory> LinkLatency::idleInstanceMemory()
{
    if (!startInstance())
        return std::nullopt;
    const pid_t pid = instance();
    const QString url = u"https://latency.example.org/memory"_s;
    if (runToEnd({QStringLiteral(CORVANE_PROGRAM), u"--"_s, url}, m_environment) != 0 ||
        !m_log->waitFor(url))
        return std::nullopt;
    QThread::sleep(2);
    const QByteArray status = readProc(pid, "status");
    const QByteArray rollup = readProc(pid, "smaps_rollup");
    return Memory{procField(status, "VmRSS"), procField(status, "RssAnon"),
                  procField(status, "RssFile"), procField(status, "RssShmem"),
                  procField(rollup, "Pss")};
}

// One line of the table; against `baseline` when it is given.
void printRow(const Figure& figure, std::optional<double> baseline = std::nullopt)
{
    const Statistics s = statistics(figure.ms);
    std::printf("%-52s %8.2f %8.2f %8.2f", qPrintable(figure.label), s.median, s.min, s.p90);
    if (baseline && *baseline > 0)
        std::printf(" %7.2fx %+8.2f", s.median / *baseline, s.median - *baseline);
    if (figure.failures > 0)
        std::printf("  (%d failed)", figure.failures);
    std::printf("\n");
}

int LinkLatency::run()
{
    const QString corvane = QStringLiteral(CORVANE_PROGRAM);
    const QString launcher = QStringLiteral(CORVANE_GIO_LAUNCH);

    const std::optional<Memory> memory = idleInstanceMemory();
    // The instance started for the memory figure serves (b) and (d) through Corvane.
    const auto running = [this] { return instance() != 0 || startInstance(); };

    std::vector<Figure> latency;
    int selfRouted = 0; // runs of (c) that the forwarder routed itself, without activation
    latency.push_back(measure(
        u"floor"_s, u"fake browser spawned directly (its own start)"_s,
        [this](const QString& url) {
            return QStringList{m_xdg.program(u"firefox"_s), url};
        },
        m_environment, *m_log));
    latency.push_back(measure(
        u"a"_s, u"(a)  GIO launch from a launcher process"_s,
        [&](const QString& url) {
            return QStringList{launcher, m_browserEntry, url};
        },
        m_environment, *m_log));
    latency.push_back(measure(
        u"b"_s, u"(b)  corvane URL, instance running"_s,
        [&](const QString& url) {
            return QStringList{corvane, u"--"_s, url};
        },
        m_environment, *m_log, running));
    // The same call from a small bus client: what is left when the forwarder costs nothing.
    latency.push_back(measure(
        u"b2"_s, u"(b') gdbus call Open, instance running"_s,
        [this](const QString& url) {
            return QStringList{m_gdbus,
                               u"call"_s,
                               u"--session"_s,
                               u"--dest"_s,
                               QString::fromLatin1(kService),
                               u"--object-path"_s,
                               u"/org/corvane/Corvane"_s,
                               u"--method"_s,
                               u"org.freedesktop.Application.Open"_s,
                               u"['"_s + url + u"']"_s,
                               u"{}"_s};
        },
        m_environment, *m_log, running));
    latency.push_back(measure(
        u"d1"_s, u"(d1) xdg-open URL, browser is the default"_s,
        [this](const QString& url) {
            return QStringList{m_xdgOpen, url};
        },
        m_directEnvironment, *m_directLog));
    latency.push_back(measure(
        u"d2"_s, u"(d2) xdg-open URL via Corvane, instance running"_s,
        [this](const QString& url) {
            return QStringList{m_xdgOpen, url};
        },
        m_environment, *m_log, running));
    latency.push_back(measure(
        u"c"_s, u"(c)  corvane URL, none running (D-Bus activation)"_s,
        [&](const QString& url) {
            return QStringList{corvane, u"--"_s, url};
        },
        m_environment, *m_log,
        [this, &selfRouted, first = true]() mutable {
            // An instance must be left by the run before, or the forwarder routed the link.
            if (!first && instance() == 0)
                ++selfRouted;
            first = false;
            return stopInstance();
        }));
    if (instance() == 0)
        ++selfRouted;
    stopInstance();

    std::vector<Figure> starts;
    starts.push_back(startAndExit(u"help"_s, u"corvane --help"_s, {corvane, u"--help"_s}));
    starts.push_back(
        startAndExit(u"launcher"_s, u"launcher without URL"_s, {launcher, m_browserEntry}));

    const auto find = [&](const QString& key) {
        return statistics(std::find_if(latency.begin(), latency.end(),
                                       [&](const Figure& f) { return f.key == key; })
                              ->ms)
            .median;
    };
    const double a = find(u"a"_s);
    const double b = find(u"b"_s);
    const double c = find(u"c"_s);
    const double d1 = find(u"d1"_s);
    const double d2 = find(u"d2"_s);

    std::printf("Link latency: start of the open request to the fake browser's main(), in ms\n");
    std::printf("%d runs per case after %d warm-up runs; %ld cores online\n\n", m_iterations,
                m_warmup, sysconf(_SC_NPROCESSORS_ONLN));
    std::printf("%-52s %8s %8s %8s %8s %8s\n", "case", "median", "min", "p90", "/(a)", "-(a)");
    for (const Figure& figure : latency)
        printRow(figure, a);
    std::printf("%-52s %8.2f ms = %.2fx (d1)\n", "(d2) - (d1): what Corvane adds to xdg-open",
                d2 - d1, d1 > 0 ? d2 / d1 : 0.0);
    if (selfRouted > 0)
        std::printf("(c): %d runs were routed by the forwarder itself, not by an activated "
                    "instance\n",
                    selfRouted);
    std::printf("\nProcess start to exit, in ms\n");
    for (const Figure& figure : starts)
        printRow(figure);

    const auto verdict = [](bool met) { return met ? "met" : "MISSED"; };
    std::printf("\nTargets\n");
    std::printf("  (b) adds %.2f ms to (a); target under 5 ms: %s\n", b - a, verdict(b - a < 5));
    std::printf("  (c) adds %.2f ms to (a); target under 80 ms: %s\n", c - a, verdict(c - a < 80));
    if (memory) {
        std::printf("  idle instance, window never opened, one link routed, 2 s idle:\n"
                    "    VmRSS %.1f MB (anonymous %.1f, file %.1f, shared memory %.1f), "
                    "PSS %.1f MB; target under 30 MB: %s\n",
                    memory->vmRss, memory->rssAnon, memory->rssFile, memory->rssShmem, memory->pss,
                    verdict(memory->vmRss < 30));
    } else {
        std::printf("  idle instance memory: could not be measured\n");
    }

    for (const Figure& figure : latency) {
        if (figure.failures > 0 || figure.ms.empty()) {
            // The tree goes away with this process: show what the programs said.
            QFile log(output());
            std::printf("\nSome runs failed; the programs' output, last lines:\n%s\n",
                        log.open(QIODevice::ReadOnly) ? log.readAll().right(4000).constData()
                                                      : "(none)");
            return 1;
        }
    }
    return memory ? 0 : 1;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    int iterations = 30;
    int warmup = 3;
    const QStringList arguments = QCoreApplication::arguments();
    for (qsizetype i = 1; i + 1 < arguments.size(); i += 2) {
        if (arguments[i] == u"--iterations"_s)
            iterations = std::max(1, arguments[i + 1].toInt());
        else if (arguments[i] == u"--warmup"_s)
            warmup = std::max(0, arguments[i + 1].toInt());
    }
    // Browsers whose launcher has exited are handed to this process, which reaps them.
    prctl(PR_SET_CHILD_SUBREAPER, 1);

    LinkLatency bench(iterations, warmup);
    if (!bench.setUp()) {
        std::fputs("corvane_link_latency: could not set up the XDG tree and session bus\n", stderr);
        return 1;
    }
    return bench.run();
}
