// The time a search list of 6 searches (2 keywords x 3 places) takes in the map window
// against the local Google Maps stand-in: every list of 20 cards loaded by scrolling and
// read to its end (two of them stall without the end block), from "开始" to the end of
// the list. Run with the program's own timing (a poll every 4 s, a pause of 3-8 s
// between searches) and with a fast one (a poll every 200 ms, no pause) that shows what
// the window itself costs.
#include "HeadlessEngine.h"
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "MapsStandIn.h"
#include "gui/map/GoogleSubFrm.h"
#include "searches/SearchPlan.h"

namespace {

constexpr int Cards = 20;
const QStringList Keywords = {QStringLiteral("dentist"), QStringLiteral("orthodontist")};
const QStringList Places = {QStringLiteral("Leeds"), QStringLiteral("York"), QStringLiteral("Hull")};

struct TRunResult
{
    double seconds = -1;
    int listings = 0;
};

std::map<std::string, std::vector<TRunResult>> g_runs;

TRunResult RunList(TMapsStandIn &server, int pollMs, TRunSettings settings, int round)
{
    // Fresh names every round, so every card is new to the window's intake.
    QList<TSearchItem> items;
    const QString tag = QStringLiteral(" r%1").arg(round);
    for (const TSearchItem &item : SearchPlan::FromKeywords(Keywords, Places)) {
        items.append({item.Text + tag, QString(), 0});
        server.SetList(item.Text + tag, {Cards, !item.Text.contains(QStringLiteral("York")), false});
    }
    TMapWindowOptions options;
    options.StartPage = QStringLiteral("http://127.0.0.1:%1/maps-page/start.html").arg(server.Port());
    options.SearchBase = server.Base();
    options.PollIntervalMs = pollMs;
    options.Dialogs = [](const TMapDialog &) { return false; };
    TGoogleSubFrm map(nullptr, options);
    QSet<QString> names;
    map.FAddListing = [&](const TFeedListing &l) {
        if (names.contains(l.NAME))
            return TIntakeOutcome::Repeat;
        names.insert(l.NAME);
        return TIntakeOutcome::Added;
    };
    map.show();
    map.FIsStarting = true;
    QElapsedTimer clock;
    clock.start();
    map.StartSearchList(items, settings);
    QEventLoop loop;
    QObject::connect(map.Runner(), &TSearchRunner::Changed, &loop, [&] {
        if (!map.Runner()->IsActive())
            loop.quit();
    });
    QTimer::singleShot(30 * 60 * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    TRunResult result;
    if (map.Runner()->State() == TRunState::Finished)
        result = {clock.nsecsElapsed() / 1e9, int(names.size())};
    return result;
}

void BM_SearchList6(benchmark::State &state, int pollMs, TRunSettings settings, const char *name)
{
    static TMapsStandIn server;
    static int round = 0;
    for (auto _ : state) {
        const TRunResult r = RunList(server, pollMs, settings, ++round);
        if (r.seconds < 0 || r.listings != 6 * Cards) {
            state.SkipWithError("the list did not run to its end with every card");
            return;
        }
        g_runs[name].push_back(r);
        state.SetIterationTime(r.seconds);
    }
}

void PrintSummary()
{
    std::printf("\nsummary: a search list of 6 searches x %d cards against the local stand-in\n", Cards);
    for (const auto &[name, runs] : g_runs) {
        double total = 0;
        for (const TRunResult &r : runs)
            total += r.seconds;
        const double mean = total / double(runs.size());
        std::printf("  %-40s %7.2f s a list (%5.2f s a search), %d listings each run, %zu run(s)\n", name.c_str(), mean,
                    mean / 6, runs.front().listings, runs.size());
    }
}

} // namespace

int main(int argc, char **argv)
{
    UseHeadlessEngine();
    QApplication app(argc, argv);
    benchmark::RegisterBenchmark("BM_SearchList6/fast: poll 200 ms, no pause", BM_SearchList6, 200,
                                 TRunSettings {3, 0, 0}, "fast: poll 200 ms, no pause")
        ->UseManualTime()
        ->Unit(benchmark::kSecond)
        ->Iterations(3);
    benchmark::RegisterBenchmark("BM_SearchList6/program: poll 4 s, pause 3-8 s", BM_SearchList6, 0, TRunSettings {},
                                 "program: poll 4 s, pause 3-8 s")
        ->UseManualTime()
        ->Unit(benchmark::kSecond)
        ->Iterations(1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    PrintSummary();
    std::fflush(stdout);
    benchmark::Shutdown();
    return 0;
}
