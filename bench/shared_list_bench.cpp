// A list shared on a real PostgreSQL 15 server started for this run (as the tests do).
// 1. Two collectors x 10,000 listings, a third of them the same, fed at once as polls of
//    120: listings per second until both tables hold the whole list.
// 2. The UI thread's cost of a poll of 120 new listings with the shared list (intake, the
//    local store's commit and outbox, handing the rows to the worker) against the same
//    poll without it, and of taking in another collector's 120 new rows (the usual case,
//    and the case where they come between our own pending rows), into a table of 20,000.
//    Target: under one frame (16 ms).
// 3. The delay from one collector's intake until the other's table shows the listing,
//    with the worker's default round of one second.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "PgTestServer.h"
#include "listings/ListingIntake.h"
#include "listings/ListingStore.h"
#include "listings/ListingModule.h"
#include "listings/ListingTable.h"
#include "listings/SharedList.h"
#include "store/MemoryDataSet.h"

namespace {

constexpr int PollSize = 120;
constexpr double FrameMs = 16.0;

TPgTestServer *g_server = nullptr;
std::unique_ptr<QTemporaryDir> g_dir;
int g_folders = 0;

TSharedListSettings settingsFor(const QString &list) { return g_server->ListSettings(list); }

struct Collector
{
    std::unique_ptr<TListingModule> module = std::make_unique<TListingModule>();
    explicit Collector(const QString &list)
    {
        module->DataFolder = g_dir->path() + QStringLiteral("/c%1/").arg(++g_folders);
        module->IsCollecting = true;
        module->OpenStore();
        if (!list.isEmpty())
            module->SetShared(settingsFor(list), g_server->Password);
    }
    void poll(int from, int to)
    {
        for (int k = from; k < to; ++k)
            module->Intake().Add(
                TListingOptions {}, QStringLiteral("Business %1").arg(k), QStringLiteral("+1 555 %1").arg(k),
                QStringLiteral("%1 Market Street, Springfield").arg(k), QStringLiteral("https://site%1.test/").arg(k),
                QString(), QStringLiteral("Cafe"), QStringLiteral("coffee springfield"));
        module->Store()->Commit();
    }
    int rows() const { return module->ListingTable->RecordCount(); }
    bool inStep(int n) const
    {
        const TSharedList *s = module->Shared();
        return s->State() == TSharedState::Connected && s->PendingCount() == 0 && rows() == n;
    }
};

void spin(int ms)
{
    QCoreApplication::processEvents(QEventLoop::AllEvents, ms);
    QThread::msleep(1);
}

// 1. Throughput.
void twoCollectors()
{
    constexpr int Each = 10'000, SharedFrom = Each - Each / 3, Total = Each + SharedFrom;
    Collector a(QStringLiteral("bench-two")), b(QStringLiteral("bench-two"));
    QElapsedTimer clock;
    clock.start();
    int nextA = 0, nextB = SharedFrom;
    while (nextA < Each || nextB < SharedFrom + Each) {
        if (nextA < Each) {
            a.poll(nextA, std::min(nextA + PollSize, Each));
            nextA += PollSize;
        }
        if (nextB < SharedFrom + Each) {
            b.poll(nextB, std::min(nextB + PollSize, SharedFrom + Each));
            nextB += PollSize;
        }
        spin(1);
    }
    const double fedMs = double(clock.nsecsElapsed()) / 1e6;
    while (!(a.inStep(Total) && b.inStep(Total)) && clock.elapsed() < 600'000)
        spin(5);
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    std::printf("two collectors x %d listings (%d shared): all taken in after %.0f ms, both tables hold the %d of the "
                "list after %.0f ms\n",
                Each, Each - SharedFrom, fedMs, Total, ms);
    std::printf("  %.0f listings/s offered (%d), %.0f distinct listings/s on the server (%d)%s\n",
                2.0 * Each / (ms / 1000), 2 * Each, Total / (ms / 1000), Total,
                a.inStep(Total) && b.inStep(Total) ? "" : "  -- NOT IN STEP");
}

// 3. Delay until the other collector shows a new listing.
void delay()
{
    Collector a(QStringLiteral("bench-delay")), b(QStringLiteral("bench-delay"));
    while (!(a.inStep(0) && b.inStep(0)))
        spin(5);
    std::vector<double> ms;
    for (int i = 0; i < 15; ++i) {
        QElapsedTimer clock;
        clock.start();
        a.poll(i, i + 1);
        while (b.rows() < i + 1 && clock.elapsed() < 30'000)
            spin(1);
        ms.push_back(double(clock.nsecsElapsed()) / 1e6);
        QThread::msleep(137 * (i % 7)); // at different moments of the other's round
    }
    std::sort(ms.begin(), ms.end());
    std::printf("delay until the other collector's table shows a new listing (round 1 s): median %.0f ms, worst %.0f "
                "ms, best %.0f ms\n",
                ms[ms.size() / 2], ms.back(), ms.front());
}

// 2. The UI thread: a poll of 120 with and without the shared list.
void BM_Poll120(benchmark::State &state)
{
    const bool shared = state.range(0) != 0;
    static int list = 0;
    Collector c(shared ? QStringLiteral("bench-poll-%1").arg(++list) : QString());
    int next = 0;
    c.poll(0, 20'000);
    next = 20'000;
    // In step before timing: the worker then has only the last poll to send.
    while (shared && !c.inStep(next))
        spin(5);
    for (auto _ : state) {
        c.poll(next, next + PollSize);
        next += PollSize;
        state.PauseTiming();
        // The other collectors' rows reaching us are timed on their own (below).
        spin(0);
        c.module->Store()->Commit();
        state.ResumeTiming();
    }
    state.counters["rows"] = c.rows();
}
BENCHMARK(BM_Poll120)
    ->Arg(0)
    ->Arg(1)
    ->Name("poll of 120 (0: local store only, 1: shared list)")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Another collector's 120 new rows reaching a table of 20,000. Arg 1: 120 of our own
// pending rows are in the table, so those go behind the new ones.
void BM_Apply120(benchmark::State &state)
{
    const bool interleaved = state.range(0) != 0;
    TListingModule module;
    module.DataFolder = g_dir->path() + QStringLiteral("/apply%1/").arg(++g_folders);
    module.IsCollecting = true;
    module.OpenStore();
    // A server that never answers: the rounds are the ones handed in below.
    TSharedListSettings away = settingsFor(QStringLiteral("bench-apply"));
    away.Port = 1;
    module.SetShared(away, QString());
    TSharedList &shared = *module.Shared();
    int serial = 0;
    const auto batch = [&](int n, const QString &prefix) {
        TSharedBatch b;
        for (int i = 0; i < n; ++i, ++serial) {
            TSharedRow r;
            r.Uid = prefix + QString::number(serial);
            r.Cells
                = {QStringLiteral("Business %1").arg(serial), QStringLiteral("+1 555"),
                   QStringLiteral("%1 Market Street").arg(serial), QStringLiteral("https://site%1.test/").arg(serial)};
            b.Rows << r;
        }
        return b;
    };
    TSharedBatch first = batch(20'000, QStringLiteral("x"));
    first.FromStart = true;
    shared.Apply(first);
    for (auto _ : state) {
        state.PauseTiming();
        TSharedBatch b = batch(PollSize, QStringLiteral("o"));
        if (interleaved) {
            // Our own poll taken in locally and still on its way.
            for (int i = 0; i < PollSize; ++i)
                module.Intake().Add(TListingOptions {}, QStringLiteral("Own %1").arg(serial + i), {},
                                    QStringLiteral("Own St"), {}, {}, {}, {});
            ++serial;
        }
        module.Store()->Commit();
        state.ResumeTiming();
        shared.Apply(b);
        module.Store()->Commit();
        state.PauseTiming();
        // The server took our poll after the other's rows.
        if (interleaved) {
            TSharedBatch ours;
            ours.Rows = shared.Pending();
            shared.Apply(ours);
            module.Store()->Commit();
        }
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["rows"] = module.ListingTable->RecordCount();
}
BENCHMARK(BM_Apply120)
    ->Arg(0)
    ->Arg(1)
    ->Name("another collector's 120 rows (0: after ours, 1: between our pending rows)")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

class FrameReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &r : runs) {
            const double ms = r.GetAdjustedRealTime();
            std::printf("  %s: %.2f ms on the UI thread -- target < %.0f ms %s\n", r.benchmark_name().c_str(), ms,
                        FrameMs, ms < FrameMs ? "MET" : "MISSED");
        }
    }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    g_dir = std::make_unique<QTemporaryDir>();
    TPgTestServer server;
    if (!server.Start()) {
        std::fprintf(stderr, "shared_list_bench: cannot start PostgreSQL: %s\n", qPrintable(server.Error()));
        return 1;
    }
    g_server = &server;
    twoCollectors();
    delay();
    benchmark::Initialize(&argc, argv);
    FrameReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    g_server = nullptr;
    return 0;
}
