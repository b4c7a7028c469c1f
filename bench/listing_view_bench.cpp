// The grid's search over 100,000 listings, keystroke by keystroke: typing a word letter by
// letter (each letter narrows the rows before), taking a letter back (every row looked at
// again), and the first letter after rows changed under the view (those rows folded again).
// The rows are looked at by a worker as in the grid. Target: the UI thread's part of every
// keystroke within a frame (16 ms) on this machine; the time until the rows are shown is told.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <future>

#include "listings/ListingView.h"
#include "schema/ListingSchema.h"
#include "store/MemoryDataSet.h"

namespace {

constexpr int kRows = 100000;
constexpr double kFrameMs = 16.0;

const QStringList kGridFields
    = {"NO", "NAME", "PHONE", "ADDRESS", "URL", "EMAIL", "CLASS", "KEYWORD", "TIME", "RATING", "REVIEWS", "MAPURL"};

TQavMemoryDataSet &Table()
{
    static TQavMemoryDataSet *t = [] {
        auto *table = new TQavMemoryDataSet;
        table->SetFieldList(ListingSchema::FieldList());
        const char *const trades[] = {"Bakery", "Dentist", "Café", "Tire shop", "Bookstore", "Florist"};
        for (int i = 0; i < kRows; ++i) {
            table->Append();
            table->S(u"NO", QString::number(i + 1));
            table->S(u"NAME", QStringLiteral("%1 %2 Shop %3").arg(QLatin1String(trades[i % 6])).arg(i).arg(i % 97));
            table->S(u"PHONE", QStringLiteral("+1 555-%1").arg(1000000 + i));
            table->S(u"ADDRESS", QStringLiteral("%1 Linden Ave, Springfield").arg(i % 3000));
            table->S(u"URL", i % 3 ? QStringLiteral("https://shop%1.example/").arg(i) : QString());
            table->S(u"CLASS", QString::fromUtf8(trades[i % 6]));
            table->S(u"KEYWORD", QStringLiteral("shops near me"));
            table->S(u"TIME", QStringLiteral("12/13/2026 3:04:05 PM"));
            table->S(u"RATING", QStringLiteral("4.%1").arg(i % 10));
            table->S(u"REVIEWS", QString::number(i % 5000));
            table->S(u"MAPURL",
                     QStringLiteral("https://www.google.com/maps/place/Shop+%1/data=!3d40.7!4d-73.9!19sChIJ%1").arg(i));
        }
        return table;
    }();
    return *t;
}

// Worst keystroke in ms, on the UI thread and until its rows were shown: typing on,
// taking a letter back, the first letter after rows changed.
double g_ui[3] = {0, 0, 0};
double g_shown[3] = {0, 0, 0};

// One keystroke as the grid handles it: the view updated and the job made on the UI thread,
// the rows looked at by a worker, the result taken in and the view updated again.
void Keystroke(TListingView &v, const QString &text, int which = -1)
{
    QElapsedTimer t;
    t.start();
    v.SetSearch(text);
    v.Update(Table());
    const bool pending = v.SearchPending();
    TListingView::TSearchJob job;
    if (pending)
        job = v.SearchJob();
    const double ui = double(t.nsecsElapsed()) / 1e6;
    double uiAfter = 0;
    if (pending) {
        std::vector<char> matched
            = std::async(std::launch::async, [&job] { return TListingView::RunSearch(job); }).get();
        QElapsedTimer back;
        back.start();
        v.TakeSearchResult(job, std::move(matched));
        v.Update(Table());
        uiAfter = double(back.nsecsElapsed()) / 1e6;
    }
    benchmark::DoNotOptimize(v.Count());
    if (which >= 0) {
        g_ui[which] = std::max({g_ui[which], ui, uiAfter});
        g_shown[which] = std::max(g_shown[which], double(t.nsecsElapsed()) / 1e6);
    }
}

TListingView MakeView()
{
    TListingView v(kGridFields);
    v.SetSearchElsewhere(true);
    v.Update(Table()); // the rows folded as they were taken in
    return v;
}

// "linden" and "shop 4", each letter a keystroke.
void BM_TypingNarrows(benchmark::State &state)
{
    TListingView v = MakeView();
    for (auto _ : state) {
        for (const QString word : {QStringLiteral("linden"), QStringLiteral("shop 4")}) {
            Keystroke(v, QString());
            for (int n = 1; n <= word.size(); ++n)
                Keystroke(v, word.left(n), 0);
        }
    }
}

// "li" after "lin": every row looked at again.
void BM_TakingALetterBack(benchmark::State &state)
{
    TListingView v = MakeView();
    Keystroke(v, QStringLiteral("lin"));
    for (auto _ : state) {
        Keystroke(v, QStringLiteral("li"), 1);
        Keystroke(v, QStringLiteral("lin"));
    }
}

// The first letter after a batch of found e-mail addresses changed 500 rows.
void BM_FirstLetterAfterAChange(benchmark::State &state)
{
    TListingView v = MakeView();
    QList<int> changed;
    for (int r = 0; r < kRows; r += kRows / 500)
        changed << r;
    for (auto _ : state) {
        v.RowsChanged(changed);
        Keystroke(v, QStringLiteral("s"), 2);
        Keystroke(v, QString());
    }
}

// For reference, not a keystroke: every row folded again (the list replaced).
void BM_FoldingEveryRow(benchmark::State &state)
{
    TListingView v = MakeView();
    for (auto _ : state) {
        v.Invalidate();
        v.Update(Table());
    }
}

BENCHMARK(BM_TypingNarrows)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_TakingALetterBack)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_FirstLetterAfterAChange)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_FoldingEveryRow)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Table();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nworst keystroke over %d listings; the UI thread's part must stay within a frame (%.0f ms),\n"
                "the rows are looked at by a worker:\n",
                kRows, kFrameMs);
    const char *what[3] = {"typing on", "taking a letter back", "first letter after a change"};
    for (int i = 0; i < 3; ++i)
        std::printf("  %-28s UI thread %6.2f ms  %-7s  shown after %6.2f ms\n", what[i], g_ui[i],
                    g_ui[i] < kFrameMs ? "met" : "NOT met", g_shown[i]);
    return 0;
}
