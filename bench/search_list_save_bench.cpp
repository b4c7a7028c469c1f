// Keeping a search list of 1,000,000 searches: the map window's thread's cost of one
// step, from the end of one search's list to the next search collecting (the runner
// keeps the run three times on the way: waiting, opening, collecting).
//   whole_list_on_ui_thread  every keep rewrites the whole list in one transaction on
//                            the calling thread, as the map window did before
//   queued_to_writer         every keep is handed to TSearchListWriter, whose thread
//                            updates the one row that changed
//   queued_and_written       the same, and the step waits until the writer has written
//                            it (how long a step takes to reach the file)
// Target: a step costs the UI thread under 1 ms (a frame is 16 ms).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QUrl>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "searches/SearchListStore.h"
#include "searches/SearchListWriter.h"
#include "searches/SearchRunner.h"

namespace {

constexpr int ListSize = 1'000'000;

std::unique_ptr<QTemporaryDir> g_dir;
QList<TSearchItem> g_items;

const QList<TSearchItem> &Items()
{
    if (g_items.isEmpty()) {
        g_items.reserve(ListSize);
        for (int i = 0; i < ListSize; ++i)
            g_items.append({QStringLiteral("keyword %1 place %2").arg(i % 1000).arg(i / 1000), QString(), 0});
    }
    return g_items;
}

enum TWay
{
    WholeListOnUiThread,
    QueuedToWriter,
    QueuedAndWritten,
};

void Step(benchmark::State &state)
{
    const auto way = TWay(state.range(0));
    const QString file = g_dir->filePath(QStringLiteral("searches-%1.sqlite").arg(way));
    TSearchListStore store(file);
    std::unique_ptr<TSearchListWriter> writer;
    TSearchRunner runner;
    runner.Base = QStringLiteral("http://127.0.0.1:1/maps/search/");
    runner.Settings = {3, 0, 0};
    QString opened;
    QObject::connect(&runner, &TSearchRunner::Navigate, &runner, [&](const QString &address) { opened = address; });
    if (way == WholeListOnUiThread) {
        runner.Save = [&](const TSearchRunChange &) { store.Save(TSearchRunChange::Whole(runner.Run())); };
    } else {
        writer = std::make_unique<TSearchListWriter>(file);
        runner.Save = [&](const TSearchRunChange &change) { writer->Save(change); };
    }
    runner.Start(Items());
    runner.PageLoaded(QUrl(opened), true);
    if (writer)
        writer->Flush(); // the list is in the file, as in a list under way

    for (auto _ : state) {
        runner.ListingAdded();
        runner.PollDone(1, true); // waiting
        while (runner.State() == TRunState::Waiting)
            QCoreApplication::processEvents(); // the pause of 0 ms; opening
        runner.PageLoaded(QUrl(opened), true); // collecting
        if (way == QueuedAndWritten && !writer->Flush())
            state.SkipWithError("the step was not written");
    }
    state.counters["searches"] = double(runner.Count());
    if (writer)
        writer->Flush();
    TSearchRun run;
    TRunSettings settings;
    if (TSearchListStore(file).Load(run, settings) && run.Current != runner.Current())
        state.SkipWithError("the file does not have the position reached");
}

} // namespace

BENCHMARK(Step)
    ->Name("Step/whole_list_on_ui_thread")
    ->Arg(WholeListOnUiThread)
    ->Iterations(2)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(Step)
    ->Name("Step/queued_to_writer")
    ->Arg(QueuedToWriter)
    ->Iterations(300)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(Step)
    ->Name("Step/queued_and_written")
    ->Arg(QueuedAndWritten)
    ->Iterations(300)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

namespace {
class SummaryReporter : public benchmark::ConsoleReporter
{
public:
    std::map<std::string, double> ms;
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &r : runs)
            if (!r.error_occurred)
                ms[r.benchmark_name()] = r.GetAdjustedRealTime();
    }
    double get(const std::string &prefix) const
    {
        for (const auto &[name, value] : ms)
            if (name.rfind(prefix, 0) == 0)
                return value;
        return -1.0;
    }
};
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    g_dir = std::make_unique<QTemporaryDir>();
    benchmark::Initialize(&argc, argv);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double before = reporter.get("Step/whole_list_on_ui_thread");
    const double after = reporter.get("Step/queued_to_writer");
    const double written = reporter.get("Step/queued_and_written");
    std::printf("\nsummary (wall time, one step of a list of %d searches)\n", ListSize);
    if (before > 0)
        std::printf("  before: the whole list rewritten on the UI thread: %.1f ms\n", before);
    if (after > 0)
        std::printf("  after: the UI thread's part: %.3f ms (target < 1 ms): %s\n", after,
                    after < 1.0 ? "met" : "NOT met");
    if (written > 0)
        std::printf("  after: until the writer has written the step: %.3f ms\n", written);
    if (before > 0 && after > 0)
        std::printf("  the UI thread's cost, before / after: %.0fx\n", before / after);
    g_dir.reset();
    benchmark::Shutdown();
    return 0;
}
