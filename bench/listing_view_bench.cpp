// The grid's search over 100,000 listings, keystroke by keystroke: typing a word letter by
// letter (each letter narrows the rows before), taking a letter back (every row looked at
// again), and the first letter after the table changed under the view (each row read and
// folded first). Target: every keystroke within a frame (16 ms) on this machine.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

#include "listings/ListingView.h"
#include "listings/MainModule.h"
#include "store/MemoryDataSet.h"

namespace {

constexpr int kRows = 100000;
constexpr double kFrameMs = 16.0;

const QStringList kGridFields = {"NO",      "NAME", "PHONE",  "ADDRESS", "URL",     "EMAIL",
                                 "CLASS",   "KEYWORD", "TIME", "RATING",  "REVIEWS", "MAPURL"};

TQavMemoryDataSet &Table()
{
    static TQavMemoryDataSet *t = [] {
        auto *table = new TQavMemoryDataSet;
        table->SetFieldList(TMainModule::ListingFields);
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
            table->S(u"MAPURL", QStringLiteral("https://www.google.com/maps/place/Shop+%1/data=!3d40.7!4d-73.9!19sChIJ%1").arg(i));
        }
        return table;
    }();
    return *t;
}

double g_worst[3] = {0, 0, 0}; // worst keystroke in ms: typing, taking back, after a change

double Keystroke(TListingView &v, const QString &text)
{
    QElapsedTimer t;
    t.start();
    v.SetSearch(text);
    v.Update(Table());
    benchmark::DoNotOptimize(v.Count());
    return double(t.nsecsElapsed()) / 1e6;
}

// "m", "ma", "map", "mapl", "maple" and "shop 4", each letter a keystroke.
void BM_TypingNarrows(benchmark::State &state)
{
    TListingView v(kGridFields);
    Keystroke(v, QStringLiteral("x")); // the table read once
    for (auto _ : state) {
        for (const QString word : {QStringLiteral("linden"), QStringLiteral("shop 4")}) {
            Keystroke(v, QString());
            for (int n = 1; n <= word.size(); ++n)
                g_worst[0] = std::max(g_worst[0], Keystroke(v, word.left(n)));
        }
    }
}

// "li" after "lin": every row looked at again.
void BM_TakingALetterBack(benchmark::State &state)
{
    TListingView v(kGridFields);
    Keystroke(v, QStringLiteral("lin"));
    for (auto _ : state) {
        g_worst[1] = std::max(g_worst[1], Keystroke(v, QStringLiteral("li")));
        Keystroke(v, QStringLiteral("lin"));
    }
}

// The first letter after rows were edited or deleted: the table read and folded again.
void BM_FirstLetterAfterAChange(benchmark::State &state)
{
    TListingView v(kGridFields);
    for (auto _ : state) {
        v.Invalidate();
        g_worst[2] = std::max(g_worst[2], Keystroke(v, QStringLiteral("s")));
        Keystroke(v, QString());
    }
}

BENCHMARK(BM_TypingNarrows)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_TakingALetterBack)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_FirstLetterAfterAChange)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Table();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nworst keystroke over %d listings (target < %.0f ms):\n", kRows, kFrameMs);
    const char *what[3] = {"typing on", "taking a letter back", "first letter after a change"};
    for (int i = 0; i < 3; ++i)
        std::printf("  %-28s %7.2f ms  %s\n", what[i], g_worst[i], g_worst[i] < kFrameMs ? "met" : "NOT met");
    return 0;
}
