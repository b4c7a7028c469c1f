// Listing intake through the main window (grid refresh and counters included)
// against tables of 100, 10,000 and 100,000 rows, beside a plain linear scan.
// Targets: the cost at 100,000 rows at most twice the cost at 100 rows, and one
// poll's worth (120 listings) against 100,000 rows under 5 ms. Then 1,000,000
// listings taken in one by one: no single call may take a frame (16 ms), and the
// duplicate index may cost at most a quarter of the table's memory.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <malloc.h>
#include <map>
#include <memory>

#include "listings/ListingIntake.h"
#include "listings/ListingModule.h"
#include "listings/ListingTable.h"
#include "gui/main/GoogleMainFrm.h"
#include "store/MemoryDataSet.h"
#include "util/PubString.h"

namespace {

struct Env
{
    TListingModule module;
    std::unique_ptr<TGoogleMainFrm> window;
    int base = 0;
    int serial = 0; // for listings never seen before
};

QString nameOf(int i) { return QStringLiteral("Business %1").arg(i); }
QString addressOf(int i) { return QStringLiteral("%1 Market Street, Springfield").arg(i); }
QString urlOf(int i) { return QStringLiteral("https://site%1.test/").arg(i); }

void addIndexed(Env &e, int i)
{
    e.window->AddOneToMds(nameOf(i), QStringLiteral("+1 555 %1").arg(i), addressOf(i), urlOf(i), QString(),
                          QStringLiteral("Cafe"), QStringLiteral("coffee springfield"));
}

// The same intake as a straight scan over the table, as a reference.
void addLinear(Env &e, int i)
{
    TQavMemoryDataSet &t = e.module.ListingTable->Records();
    const QString name = nameOf(i), address = addressOf(i), url = urlOf(i);
    t.First();
    while (!t.Eof()) {
        if (PubString::Trim(t.V(u"ADDRESS")) == PubString::Trim(address)
            && PubString::Trim(t.V(u"NAME")) == PubString::Trim(name))
            return;
        t.Next();
    }
    TListingRow row;
    row.NO = QString::number(t.RecordCount() + 1);
    row.NAME = name;
    row.PHONE = FormatPhoneList(QStringLiteral("+1 555 %1").arg(i));
    row.ADDRESS = address;
    row.URL = url;
    row.CLASS = QStringLiteral("Cafe");
    row.KEYWORD = QStringLiteral("coffee springfield");
    row.TIME = FormatListingTime(QDateTime::currentDateTime(), e.module.Locale);
    e.module.ListingTable->Append(row, TListingOrigin::Collected);
    e.window->RefreshAfterIntake();
    e.window->UpdateCounters();
}

// Made on first use; dropped before the application goes.
std::map<int, std::unique_ptr<Env>> g_envs;
std::unique_ptr<QTemporaryDir> g_settingsDir;

Env &envFor(int rows)
{
    auto &slot = g_envs[rows];
    if (!slot) {
        slot = std::make_unique<Env>();
        slot->module.SettingsFolder = g_settingsDir->path() + u'/';
        slot->window = std::make_unique<TGoogleMainFrm>(&slot->module);
        slot->window->resize(1114, 695);
        slot->window->show();
        slot->module.IsCollecting = true;
        for (int i = 0; i < rows; ++i)
            addIndexed(*slot, i);
        slot->base = rows;
        slot->serial = 10'000'000;
    }
    return *slot;
}

// Takes the rows a benchmark added off the table again, outside the timing.
void trimTo(Env &e, int rows)
{
    e.module.ListingTable->Truncate(rows);
    e.module.Intake().Sync();
}

template<void (*Add)(Env &, int)>
void AddDuplicate(benchmark::State &state)
{
    Env &e = envFor(int(state.range(0)));
    const int existing = e.base / 2;
    for (auto _ : state)
        Add(e, existing);
    if (e.module.ListingTable->RecordCount() != e.base)
        state.SkipWithError("a duplicate was taken in");
}

template<void (*Add)(Env &, int)>
void AddNew(benchmark::State &state)
{
    Env &e = envFor(int(state.range(0)));
    const int batch = std::max(16, e.base / 10);
    int added = 0;
    for (auto _ : state) {
        Add(e, e.serial++);
        if (++added == batch) {
            state.PauseTiming();
            trimTo(e, e.base);
            added = 0;
            state.ResumeTiming();
        }
    }
    // The timed loop is over here: no pausing needed.
    const bool grew = e.module.ListingTable->RecordCount() == e.base + added;
    trimTo(e, e.base);
    if (!grew)
        state.SkipWithError("a new listing was dropped");
}

// One poll hands over a whole result page again: 120 listings.
template<void (*Add)(Env &, int)>
void Poll120(benchmark::State &state)
{
    Env &e = envFor(int(state.range(0)));
    const bool fresh = state.range(1) != 0;
    int polls = 0;
    for (auto _ : state) {
        const int first = fresh ? e.serial : e.base - 120;
        for (int k = 0; k < 120; ++k)
            Add(e, first + k);
        if (fresh) {
            e.serial += 120;
            // Trimming rebuilds the index, so let the table grow a little first.
            if (++polls % 40 == 0) {
                state.PauseTiming();
                trimTo(e, e.base);
                state.ResumeTiming();
            }
        }
    }
    trimTo(e, e.base);
}

// ---- one million listings, one call at a time

constexpr int MillionRows = 1000000;
constexpr double SlowestTargetMs = 16.0;
// Before the index kept hashes (two QSets of the key texts, rehashed all at once):
// the slowest call (at row 524,289) and the memory at 1,000,000 listings.
constexpr double SlowestBeforeMs = 1993, IndexBeforeMB = 322, TableBeforeMB = 333;

qint64 threadCpuNs()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

size_t heapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

struct MillionResult
{
    double slowestMs = -1;
    int slowestRow = -1;
    double tableMB = -1, indexMB = -1;
    double windowMB = -1; // what the main window keeps beyond the table, the index included
} g_million;

// The table alone, filled as intake fills it, for the memory it costs.
double tableOnlyMB()
{
    const size_t before = heapInUse();
    double mb = 0;
    {
        TListingModule module;
        const QString time = FormatListingTime(QDateTime::currentDateTime(), module.Locale);
        module.ListingTable->Load([&](TQavMemoryDataSet &t) {
            for (int i = 0; i < MillionRows; ++i) {
                t.Append();
                t.S(u"NO", QString::number(i + 1));
                t.S(u"NAME", nameOf(i));
                t.S(u"PHONE", FormatPhoneList(QStringLiteral("+1 555 %1").arg(i)));
                t.S(u"ADDRESS", addressOf(i));
                t.S(u"URL", urlOf(i));
                t.S(u"EMAIL", QString());
                t.S(u"CLASS", QStringLiteral("Cafe"));
                t.S(u"KEYWORD", QStringLiteral("coffee springfield"));
                t.S(u"TIME", time);
            }
            return true;
        });
        mb = double(heapInUse() - before) / (1 << 20);
    }
    return mb;
}

void AddMillion(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        g_million.tableMB = tableOnlyMB();
        auto e = std::make_unique<Env>();
        e->module.SettingsFolder = g_settingsDir->path() + u'/';
        e->window = std::make_unique<TGoogleMainFrm>(&e->module);
        e->window->resize(1114, 695);
        e->window->show();
        e->module.IsCollecting = true;
        const size_t before = heapInUse();
        state.ResumeTiming();
        qint64 slowest = -1;
        for (int i = 0; i < MillionRows; ++i) {
            // The thread's processor time, as the summary says: on a shared machine the
            // wall clock also counts the time other programs held the processor.
            const qint64 start = threadCpuNs();
            addIndexed(*e, i);
            const qint64 ns = threadCpuNs() - start;
            if (ns > slowest) {
                slowest = ns;
                g_million.slowestRow = i + 1;
            }
        }
        state.PauseTiming();
        g_million.slowestMs = slowest / 1e6;
        // The index by its own count; the heap's growth beyond the table also holds the
        // grid's folded search text, one copy of each listing's shown fields.
        g_million.windowMB = double(heapInUse() - before) / (1 << 20) - g_million.tableMB;
        g_million.indexMB = double(e->module.Intake().IndexMemoryBytes()) / (1 << 20);
        if (e->module.ListingTable->RecordCount() != MillionRows)
            state.SkipWithError("a listing was dropped");
        e.reset();
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(AddMillion)->Name("Indexed/AddMillion")->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(AddDuplicate<addIndexed>)->Name("Indexed/AddDuplicate")->Arg(100)->Arg(10000)->Arg(100000);
BENCHMARK(AddNew<addIndexed>)->Name("Indexed/AddNew")->Arg(100)->Arg(10000)->Arg(100000);
BENCHMARK(Poll120<addIndexed>)
    ->Name("Indexed/Poll120")
    ->ArgNames({"rows", "new"})
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(AddDuplicate<addLinear>)->Name("Linear/AddDuplicate")->Arg(100)->Arg(10000)->Arg(100000);
BENCHMARK(AddNew<addLinear>)->Name("Linear/AddNew")->Arg(100)->Arg(10000)->Arg(100000);
BENCHMARK(Poll120<addLinear>)
    ->Name("Linear/Poll120")
    ->ArgNames({"rows", "new"})
    ->Args({100000, 0})
    ->Unit(benchmark::kMillisecond);

namespace {
// Keeps each run's CPU time per iteration (in ns) for the summary; CPU time
// because the machine is shared and wall time carries other programs' load.
class SummaryReporter : public benchmark::ConsoleReporter
{
public:
    std::map<std::string, double> ns;
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &r : runs)
            if (!r.error_occurred)
                ns[r.benchmark_name()] = r.GetAdjustedCPUTime() * (r.time_unit == benchmark::kMillisecond ? 1e6 : 1.0);
    }
};

void printSummary(const SummaryReporter &rep)
{
    const auto get = [&rep](const std::string &name) {
        const auto it = rep.ns.find(name);
        return it == rep.ns.end() ? -1.0 : it->second;
    };
    std::printf("\nsummary (CPU time per call)\n");
    for (const char *what : {"AddDuplicate", "AddNew"}) {
        const std::string s(what);
        if (get("Indexed/" + s + "/100") < 0)
            continue;
        const double small = get("Indexed/" + s + "/100"), big = get("Indexed/" + s + "/100000");
        std::printf(
            "  %-13s indexed: 100 rows %8.0f ns, 10k %8.0f ns, 100k %8.0f ns; 100k/100 = %.2f (target <= 2)%s\n", what,
            small, get("Indexed/" + s + "/10000"), big, big / small, big / small <= 2.0 ? "" : "  MISSED");
        std::printf("  %-13s linear:  100 rows %8.0f ns, 10k %8.0f ns, 100k %8.0f ns; 100k/100 = %.0f\n", what,
                    get("Linear/" + s + "/100"), get("Linear/" + s + "/10000"), get("Linear/" + s + "/100000"),
                    get("Linear/" + s + "/100000") / get("Linear/" + s + "/100"));
    }
    const double dup = get("Indexed/Poll120/rows:100000/new:0"), fresh = get("Indexed/Poll120/rows:100000/new:1");
    if (dup >= 0 && fresh >= 0)
        std::printf(
            "  Poll120 at 100k rows, indexed: repeats %.3f ms, new %.3f ms (target < 5 ms)%s; linear repeats %.1f ms\n",
            dup / 1e6, fresh / 1e6, (dup < 5e6 && fresh < 5e6) ? "" : "  MISSED",
            get("Linear/Poll120/rows:100000/new:0") / 1e6);
    if (g_million.slowestMs >= 0) {
        std::printf("  1,000,000 listings one by one: slowest call %.2f ms (at row %d; before %.0f ms); "
                    "target < %.0f ms: %s\n",
                    g_million.slowestMs, g_million.slowestRow, SlowestBeforeMs, SlowestTargetMs,
                    g_million.slowestMs < SlowestTargetMs ? "met" : "NOT met");
        std::printf("  memory at 1,000,000 listings: table %.0f MB, index %.0f MB (before: %.0f MB beside %.0f MB); "
                    "target index <= table / 4: %s\n",
                    g_million.tableMB, g_million.indexMB, IndexBeforeMB, TableBeforeMB,
                    g_million.indexMB <= g_million.tableMB / 4 ? "met" : "NOT met");
        std::printf("  the main window keeps %.0f MB beyond the table: the index and the grid's folded search text\n",
                    g_million.windowMB);
    }
}
} // namespace

int main(int argc, char **argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    g_settingsDir = std::make_unique<QTemporaryDir>();
    benchmark::Initialize(&argc, argv);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printSummary(reporter);
    g_envs.clear();
    g_settingsDir.reset();
    benchmark::Shutdown();
    return 0;
}
