// The listing store's cost on the UI thread. A poll of 120 new listings into a table of
// 100,000 through the main window (intake, grid refresh, counters, the poll's commit and
// settings write), with the store and without it, in one run. Targets: the store adds at
// most 2x, and the poll with the store stays under one frame (16 ms). Then restoring
// 100,000 listings at start (opening the store, checking it, filling the table).
// Wall time: the store's writes wait on the file system, not only on the CPU.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

#include "gui/main/GoogleMainFrm.h"
#include "listings/ListingTable.h"
#include "listings/ListingStore.h"
#include "listings/ListingModule.h"
#include "store/MemoryDataSet.h"

namespace {

constexpr int TableRows = 100'000;
constexpr int PollSize = 120;

std::unique_ptr<QTemporaryDir> g_dir;

struct Env
{
    TListingModule module;
    std::unique_ptr<TGoogleMainFrm> window;
    int serial = 0;
};

void add(Env &e, int i)
{
    e.window->AddOneToMds(QStringLiteral("Business %1").arg(i), QStringLiteral("+1 555 %1").arg(i),
                          QStringLiteral("%1 Market Street, Springfield").arg(i),
                          QStringLiteral("https://site%1.test/").arg(i), QString(), QStringLiteral("Cafe"),
                          QStringLiteral("coffee springfield"));
}

std::map<bool, std::unique_ptr<Env>> g_envs;

Env &envFor(bool withStore)
{
    auto &slot = g_envs[withStore];
    if (!slot) {
        slot = std::make_unique<Env>();
        const QString base = g_dir->path() + (withStore ? QStringLiteral("/with/") : QStringLiteral("/without/"));
        slot->module.SettingsFolder = base + QStringLiteral("setting/");
        slot->module.DataFolder = withStore ? base + QStringLiteral("data/") : QString();
        slot->window = std::make_unique<TGoogleMainFrm>(&slot->module);
        slot->window->resize(1114, 695);
        slot->window->show();
        slot->module.IsCollecting = true;
        for (int i = 0; i < TableRows; ++i)
            add(*slot, i);
        slot->window->SaveData();
        QCoreApplication::processEvents();
        slot->serial = 10'000'000;
    }
    return *slot;
}

// What the map window's result handler does for one poll of new listings.
void Poll120(benchmark::State &state)
{
    Env &e = envFor(state.range(0) != 0);
    for (auto _ : state) {
        for (int i = 0; i < PollSize; ++i)
            add(e, e.serial++);
        e.window->SaveData();
    }
    if (state.range(0) != 0 && e.module.Store()->HasPending())
        state.SkipWithError("the poll was not committed");
}

// A start over a store of 100,000 listings, up to the table being filled.
void Restore(benchmark::State &state)
{
    const QString data = envFor(true).module.DataFolder;
    envFor(true).module.Store()->Commit();
    int restored = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto module = std::make_unique<TListingModule>();
        module->DataFolder = data;
        state.ResumeTiming();
        restored = module->OpenStore().Restored;
        state.PauseTiming();
        module.reset();
        state.ResumeTiming();
    }
    if (restored < TableRows)
        state.SkipWithError("not every listing came back");
}

} // namespace

BENCHMARK(Poll120)->Name("Poll120/without_store")->Arg(0)->Iterations(60)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Poll120)->Name("Poll120/with_store")->Arg(1)->Iterations(60)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Restore)->Name("Restore100k")->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

namespace {
class SummaryReporter : public benchmark::ConsoleReporter
{
public:
    std::map<std::string, double> ms, cpu;
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &r : runs)
            if (!r.error_occurred) {
                ms[r.benchmark_name()] = r.GetAdjustedRealTime();
                cpu[r.benchmark_name()] = r.GetAdjustedCPUTime();
            }
    }
    double get(const std::string &name) const
    {
        const auto it = ms.find(name);
        return it == ms.end() ? -1.0 : it->second;
    }
};

void printSummary(const SummaryReporter &rep)
{
    const double without = rep.get("Poll120/without_store/0/iterations:60/real_time");
    const double with = rep.get("Poll120/with_store/1/iterations:60/real_time");
    const double restore = rep.get("Restore100k/iterations:3/real_time");
    std::printf("\nsummary (wall time)\n");
    if (without > 0 && with > 0) {
        std::printf("  poll of 120 new listings into 100,000: without store %.3f ms, with store %.3f ms, ratio %.2f "
                    "(target <= 2): %s; with store under 16 ms: %s\n",
                    without, with, with / without, with / without <= 2.0 ? "met" : "NOT met",
                    with < 16.0 ? "met" : "NOT met");
        const double cw = rep.cpu.at("Poll120/with_store/1/iterations:60/real_time"),
                     cwo = rep.cpu.at("Poll120/without_store/0/iterations:60/real_time");
        std::printf("  the same in CPU time: without %.3f ms, with %.3f ms, ratio %.2f\n", cwo, cw, cw / cwo);
    }
    if (restore > 0)
        std::printf("  restoring 100,000 listings at start: %.0f ms (CPU %.0f ms)\n", restore,
                    rep.cpu.at("Restore100k/iterations:3/real_time"));
}
} // namespace

int main(int argc, char **argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    g_dir = std::make_unique<QTemporaryDir>();
    benchmark::Initialize(&argc, argv);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printSummary(reporter);
    g_envs.clear();
    g_dir.reset();
    benchmark::Shutdown();
    return 0;
}
