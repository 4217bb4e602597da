// SPDX-License-Identifier: GPL-3.0-or-later
// Speed of reading a link, of the routing decision, of loading the rules and of the browser
// scan. Not run by CTest; see README.md.
//
//   corvane_bench                      reading a link, the routing decision, loading the rules
//   corvane_bench --entries=N          also Store::refresh over a throw-away XDG tree holding N
//                                      browser entries, steady and just after a change of the
//                                      tree (GIO reads the XDG variables once per process, so
//                                      each size needs a run of its own)
//   corvane_bench --source             also finding the source of a link from this process
//                                      (over the tree, of 100 entries unless --entries says)
#include "FakeWorkspace.h"
#include "model/LinkRoute.h"
#include "model/Store.h"
#include "platform/FreedesktopWorkspace.h"
#include "XdgFixture.h"

#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <cstring>
#include <malloc.h>
#include <memory>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The settings of `sites` site rules and `apps` app rules, none of which match the probed link, so
// every decision reads all of them.
void writeRules(QSettings& settings, int sites, int apps = 100)
{
    QList<SiteRule> siteRules;
    for (int i = 0; i < sites; ++i)
        siteRules.append(SiteRule(u"site%1.example.com"_s.arg(i), u"b"_s));
    QList<AppRule> appRules;
    for (int i = 0; i < apps; ++i)
        appRules.append(AppRule(u"org.example.App%1"_s.arg(i), u"App"_s, QString(), u"b"_s));
    settings.setValue(u"siteRules"_s, SiteRule::encodeList(siteRules));
    settings.setValue(u"appRules"_s, AppRule::encodeList(appRules));
    settings.setValue(u"defaultBrowserID"_s, u"a"_s);
}

void addBrowsers(FakeWorkspace& workspace)
{
    workspace.completeOnOtherThread = false;
    workspace.addBrowser(u"a"_s, u"Alpha"_s);
    workspace.addBrowser(u"b"_s, u"Beta"_s);
}

// A Store over the fake workspace with writeRules(`sites`).
struct RoutingSetup {
    explicit RoutingSetup(int sites)
        : settings(dir.filePath(u"corvane.conf"_s), QSettings::IniFormat)
    {
        addBrowsers(workspace);
        writeRules(settings, sites);
        store = std::make_unique<Store>(workspace, settings);
    }

    QTemporaryDir dir;
    FakeWorkspace workspace;
    QSettings settings;
    std::unique_ptr<Store> store;
};

double residentMB()
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).simplified().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

void browserFor(benchmark::State& state)
{
    const RoutingSetup setup(int(state.range(0)));
    const LinkText url = LinkText::read(u"https://docs.other.example.org/path?q=1"_s);
    const std::optional<QString> source(u"org.example.Unruled"_s);
    for (auto _ : state)
        benchmark::DoNotOptimize(setup.store->browserFor(url, source));
}
BENCHMARK(browserFor)->Arg(10)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// A link as a desktop hands it over, read into its kind, host and text for the browser: a
// typical one, one with an internationalised host, and one of 100 kB.
void readLink(benchmark::State& state)
{
    const QString typical = u"https://docs.other.example.org/path/to/page?q=a%20b&sort=1#top"_s;
    const QString idn = u"https://bücher.example.de/straße?q=ü"_s;
    const QString large = u"https://x.org/?q="_s + QString(100 * 1000, u'a');
    const QString& given = state.range(0) == 0 ? typical : state.range(0) == 1 ? idn : large;
    for (auto _ : state)
        benchmark::DoNotOptimize(LinkText::read(given));
}
BENCHMARK(readLink)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// The whole decision a click pays for with 100 site rules: the wrappers looked for, tracking
// parameters dropped, the decision on the inner link. 0: a plain link with every link option off;
// 1: the same with every option on; 2: a link behind Safe Links and Google, every option on.
void linkRoute(benchmark::State& state)
{
    const RoutingSetup setup(100);
    const LinkText link = LinkText::read(
        state.range(0) < 2
            ? u"https://docs.other.example.org/path?q=1&utm_source=mail"_s
            : u"https://eur01.safelinks.protection.outlook.com/?url=https%3A%2F%2Fwww.google.com%2Furl%3Fq%3Dhttps%253A%252F%252Fdocs.other.example.org%252Fpath%253Fq%253D1%2526utm_source%253Dmail%26sa%3DD&data=05%7C01%7Cx&sdata=abc&reserved=0"_s);
    const std::optional<QString> source(u"org.example.Unruled"_s);
    const bool on = state.range(0) > 0;
    const LinkOptions options{on, on, on};
    for (auto _ : state)
        benchmark::DoNotOptimize(LinkRoute::resolve(setup.store->routing(), options, link, source));
}
BENCHMARK(linkRoute)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// From the settings file on disk to a Store ready to route: a file of its own each time, so
// nothing of an earlier read is kept. Counters: what the first load added to the resident set
// and to the heap in use, with the Store and its settings alive.
void loadRules(benchmark::State& state)
{
    const int sites = int(state.range(0));
    const int apps = int(state.range(1));
    QTemporaryDir dir;
    FakeWorkspace workspace;
    addBrowsers(workspace);
    const QString source = dir.filePath(u"source.conf"_s);
    {
        QSettings settings(source, QSettings::IniFormat);
        writeRules(settings, sites, apps);
    }
    int copies = 0;
    double residentGrowth = -1;
    double heapGrowth = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString path = dir.filePath(u"corvane%1.conf"_s.arg(copies++));
        QFile::copy(source, path);
        const double residentBefore = residentMB();
        const size_t heapBefore = mallinfo2().uordblks;
        state.ResumeTiming();
        auto settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
        auto store = std::make_unique<Store>(workspace, *settings);
        state.PauseTiming();
        if (store->siteRules().size() != sites || store->appRules().size() != apps)
            state.SkipWithError("the rules were not all loaded");
        if (residentGrowth < 0) {
            residentGrowth = residentMB() - residentBefore;
            heapGrowth = double(mallinfo2().uordblks - heapBefore) / (1024.0 * 1024.0);
        }
        store.reset();
        settings.reset();
        QFile::remove(path);
        state.ResumeTiming();
    }
    state.counters["rss_MB"] = residentGrowth;
    state.counters["heap_MB"] = heapGrowth;
    state.SetLabel(std::to_string(sites) + " site + " + std::to_string(apps) + " app rules");
}
BENCHMARK(loadRules)->Args({10000, 100})->Args({5000, 5000})->Unit(benchmark::kMillisecond);

int g_entries = 0;
XdgFixture* g_xdg = nullptr;
FreedesktopWorkspace* g_workspace = nullptr;

// The tree of g_entries browsers, and the workspace over it, made once per process.
FreedesktopWorkspace& treeWorkspace()
{
    if (!g_xdg) {
        g_xdg = new XdgFixture;
        g_xdg->apply();
        for (int i = 0; i < g_entries; ++i)
            g_xdg->addBrowser(u"browser%1"_s.arg(i), u"Browser %1"_s.arg(g_entries - i));
        g_xdg->updateDatabase();
        g_workspace = new FreedesktopWorkspace;
    }
    return *g_workspace;
}

void refresh(benchmark::State& state)
{
    QTemporaryDir dir;
    QSettings settings(dir.filePath(u"corvane.conf"_s), QSettings::IniFormat);
    Store store(treeWorkspace(), settings);
    if (store.browsers().size() != g_entries)
        state.SkipWithError("the tree's browsers were not all found");
    for (auto _ : state)
        store.refresh();
    state.SetLabel(std::to_string(g_entries) + " entries");
}

// The first refresh after an entry of the tree was added or removed: GIO reads the whole tree
// again. Each run waits (untimed) for GIO's file monitors to report the change.
void refreshAfterChange(benchmark::State& state)
{
    QTemporaryDir dir;
    QSettings settings(dir.filePath(u"corvane.conf"_s), QSettings::IniFormat);
    Store store(treeWorkspace(), settings);
    const QString spare =
        g_xdg->applicationsFolder(XdgFixture::Location::System) + u"/org.example.Spare.desktop"_s;
    for (auto _ : state) {
        state.PauseTiming();
        if (QFile::exists(spare))
            QFile::remove(spare);
        else
            g_xdg->addEntry(u"org.example.Spare"_s, u"Name=Spare\nExec=true"_s);
        QThread::msleep(1000);
        state.ResumeTiming();
        store.refresh();
    }
    if (store.browsers().size() != g_entries)
        state.SkipWithError("the tree's browsers were not all found");
    state.SetLabel(std::to_string(g_entries) + " entries");
}

// The source of a link from this process, as the instance finds it for every link: the walk up
// through /proc (this benchmark, its shell, ...: four processes without evidence, the most a walk
// reads) and the evidence of each, over the tree's entries.
void sourceOfProcess(benchmark::State& state)
{
    const FreedesktopWorkspace& workspace = treeWorkspace();
    for (auto _ : state)
        benchmark::DoNotOptimize(workspace.runningApplication(qint64(getpid())));
}

} // namespace

int main(int argc, char* argv[])
{
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication app(argc, argv);
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--source") == 0) {
            benchmark::RegisterBenchmark("sourceOfProcess", sourceOfProcess)
                ->Unit(benchmark::kMicrosecond);
            if (g_entries == 0)
                g_entries = 100;
            std::memmove(argv + i, argv + i + 1, sizeof(char*) * size_t(argc - i));
            --argc;
            --i;
            continue;
        }
        if (std::strncmp(argv[i], "--entries=", 10) == 0) {
            g_entries = std::atoi(argv[i] + 10);
            benchmark::RegisterBenchmark("refresh", refresh)->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("refreshAfterChange", refreshAfterChange)
                ->Iterations(10)
                ->Unit(benchmark::kMillisecond);
            std::memmove(argv + i, argv + i + 1, sizeof(char*) * size_t(argc - i));
            --argc;
            break;
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
