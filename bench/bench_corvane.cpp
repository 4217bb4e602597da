// Speed of reading a link, of the routing decision and of the browser scan. Not run by CTest;
// see README.md.
//
//   corvane_bench                      reading a link and the routing decision
//   corvane_bench --entries=N          also Store::refresh over a throw-away XDG tree holding N
//                                      browser entries (GIO reads the XDG variables once per
//                                      process, so each size needs a run of its own)
#include "FakeWorkspace.h"
#include "model/Store.h"
#include "platform/FreedesktopWorkspace.h"
#include "XdgFixture.h"

#include <QCoreApplication>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// A Store over the fake workspace with `sites` site rules and 100 app rules, none of which
// match the probed link, so every decision reads all of them.
struct RoutingSetup {
    explicit RoutingSetup(int sites)
        : settings(dir.filePath(u"corvane.conf"_s), QSettings::IniFormat)
    {
        workspace.completeOnOtherThread = false;
        workspace.addBrowser(u"a"_s, u"Alpha"_s);
        workspace.addBrowser(u"b"_s, u"Beta"_s);
        QList<SiteRule> siteRules;
        for (int i = 0; i < sites; ++i)
            siteRules.append(SiteRule(u"site%1.example.com"_s.arg(i), u"b"_s));
        QList<AppRule> appRules;
        for (int i = 0; i < 100; ++i)
            appRules.append(AppRule(u"org.example.App%1"_s.arg(i), u"App"_s, QString(), u"b"_s));
        settings.setValue(u"siteRules"_s, SiteRule::encodeList(siteRules));
        settings.setValue(u"appRules"_s, AppRule::encodeList(appRules));
        settings.setValue(u"defaultBrowserID"_s, u"a"_s);
        store = std::make_unique<Store>(workspace, settings);
    }

    QTemporaryDir dir;
    FakeWorkspace workspace;
    QSettings settings;
    std::unique_ptr<Store> store;
};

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

int g_entries = 0;

void refresh(benchmark::State& state)
{
    static XdgFixture* xdg = nullptr;
    static FreedesktopWorkspace* workspace = nullptr;
    if (!xdg) {
        xdg = new XdgFixture;
        xdg->apply();
        for (int i = 0; i < g_entries; ++i)
            xdg->addBrowser(u"browser%1"_s.arg(i), u"Browser %1"_s.arg(g_entries - i));
        xdg->updateDatabase();
        workspace = new FreedesktopWorkspace;
    }
    QTemporaryDir dir;
    QSettings settings(dir.filePath(u"corvane.conf"_s), QSettings::IniFormat);
    Store store(*workspace, settings);
    if (store.browsers().size() != g_entries)
        state.SkipWithError("the tree's browsers were not all found");
    for (auto _ : state)
        store.refresh();
    state.SetLabel(std::to_string(g_entries) + " entries");
}

} // namespace

int main(int argc, char* argv[])
{
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication app(argc, argv);
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--entries=", 10) == 0) {
            g_entries = std::atoi(argv[i] + 10);
            benchmark::RegisterBenchmark("refresh", refresh)->Unit(benchmark::kMillisecond);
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
