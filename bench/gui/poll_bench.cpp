// One poll's work on the UI thread: a 120-card script result parsed and every
// card handed to the main window's intake over a table of 100,000 listings,
// with the grid and counters refreshed and the window repainted. A poll must
// fit in one frame (16 ms) for the window not to stutter while collecting.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <ctime>
#include <memory>
#include <cstdio>
#include <vector>

#include "collect/FeedExtraction.h"
#include "collect/ScriptResultJson.h"
#include "main/ListingIntake.h"
#include "main/MainModule.h"
#include "main/gui/GoogleMainFrm.h"
#include "store/MemoryDataSet.h"

namespace {

constexpr int TableRows = 100000;
constexpr int CardsPerResult = 120;
constexpr double FrameMs = 16.0;

// One card of the current list markup (see tests/data/maps-page/gen-c.html).
QString Card(const QString &name, int n)
{
    const QString num = QString::number(n);
    return QStringLiteral("<div><div role=\"article\" class=\"Nv2PK tH5CWc THOPZb \" aria-label=\"") + name +
           QStringLiteral("\" jsaction=\"mouseover:pane.wfvdle12;mouseout:pane.wfvdle12\">"
                          "<a class=\"hfpxzc\" aria-label=\"") + name +
           QStringLiteral("\" href=\"https://www.google.com/maps/place/") + name +
           QStringLiteral("/data=!4m7!3m6!1s0x89c2:0x") + num +
           QStringLiteral("!8m2!3d40.7!4d-73.9!16s%2Fg%2F11abc!19sChIJxyz?authuser=0&amp;hl=en&amp;rclk=1\" "
                          "jsaction=\"pane.wfvdle12;focus:pane.wfvdle12\" jslog=\"12690;track:click\"></a>"
                          "<div class=\"rWbY0d\"></div><div class=\"bfdHYd Ppzolf OFBs3e  \"><div class=\"rgFiGf OyjIsf \"></div>"
                          "<div class=\"hHbUWd\"></div><div class=\"rSy5If\"></div><div class=\"lI9IFe \"><div class=\"y7PRA\">"
                          "<div class=\"Lui3Od T7Wufd \"><div class=\"Z8fK3b\"><div class=\"OyjIsf \"></div>"
                          "<div class=\"UaQhfb fontBodyMedium\"><div class=\"NrDZNb\"><div class=\"dIDW9d\"></div>"
                          "<span class=\"HTCGSb\"></span><div class=\"qBF1Pd fontHeadlineSmall \">") + name +
           QStringLiteral("</div> <span class=\"muMOJe\"></span></div><div class=\"HAthLd\"></div>"
                          "<div class=\"W4Efsd\"><div class=\"AJB7ye\"><span class=\"wZrhX\"></span> <span class=\"e4rVHe "
                          "fontBodyMedium\"><span role=\"img\" class=\"ZkP5Je\" aria-label=\"4.6 stars 212 Reviews\">"
                          "<span class=\"MW4etd\" aria-hidden=\"true\">4.6</span><span class=\"UY7F9\" aria-hidden=\"true\">"
                          "(212)</span></span></span></div></div><div class=\"W4Efsd\"><div class=\"W4Efsd\"><span><span>Bakery"
                          "</span></span><span> <span aria-hidden=\"true\">·</span> <span class=\"google-symbols\" "
                          "aria-label=\"Wheelchair accessible entrance\" role=\"img\"><span class=\"doJOZc\"></span></span>"
                          "</span><span> <span aria-hidden=\"true\">·</span> <span>") + num +
           QStringLiteral(" Linden Ave</span></span></div><div class=\"W4Efsd\"><span><span><span style=\"font-weight: "
                          "400; color: rgba(25,134,57,1.00);\">Open</span><span style=\"font-weight: 400;\"> · Closes 6 PM"
                          "</span></span></span><span> <span aria-hidden=\"true\">·</span> <span class=\"UsdlK\">(555) ") +
           num.rightJustified(7, QLatin1Char('0')) +
           QStringLiteral("</span></span></div></div></div></div></div></div><div class=\"Rwjeuc\"><div class=\"etWJQ\">"
                          "<a class=\"lcr4fd S9kvJb \" data-value=\"Website\" href=\"https://site") + num +
           QStringLiteral(".example/\"><div class=\"R8c4Qb fontLabelMedium\">Website</div></a></div></div>"
                          "<div class=\"SpFAAb\"></div></div><div class=\"qty3Ue\"></div></div></div><div class=\"TFQHme \"></div>");
}

// A result whose cards are all new to the table when `fresh` differs per call.
QString Result(int fresh)
{
    QString markup;
    for (int i = 0; i < CardsPerResult; ++i)
        markup += Card(QStringLiteral("Bakery %1-%2").arg(fresh).arg(i), fresh * CardsPerResult + i);
    return EncodeScriptResult(QStringLiteral("bakery@") + markup);
}

struct TWorld
{
    QTemporaryDir dir;
    TMainModule module;
    TGoogleMainFrm frm{&module};
    TFeedResultHandler handler;

    TWorld()
    {
        module.SettingsFolder = dir.path() + QLatin1Char('/');
        module.IsCollecting = true;
        TQavMemoryDataSet *table = module.ListingTable;
        for (int i = 0; i < TableRows; ++i) {
            table->Append();
            const QString n = QString::number(i + 1);
            table->S(u"NO", n);
            table->S(u"NAME", QStringLiteral("Listing ") + n);
            table->S(u"PHONE", QStringLiteral("(555) 100-") + n);
            table->S(u"ADDRESS", n + QStringLiteral(" Main St"));
            table->S(u"URL", QStringLiteral("https://listing") + n + QStringLiteral(".example/"));
            table->S(u"CLASS", QStringLiteral("Bakery"));
            table->S(u"KEYWORD", QStringLiteral("bakery"));
        }
        module.Intake().Sync();
        frm.show();
        frm.ShowPage(1, false);
        QCoreApplication::processEvents();

        handler.isStarting = [] { return true; };
        handler.setTimerEnabled = [](bool) {};
        handler.setCaption = [](const QString &) {};
        handler.addOneToMds = [this](const QString &NAME, const QString &PHONE, const QString &ADDRESS,
                                     const QString &URL, const QString &EMAIL, const QString &ACLASS,
                                     const QString &KEYWORD) {
            frm.AddOneToMds(NAME, PHONE, ADDRESS, URL, EMAIL, ACLASS, KEYWORD);
        };
        handler.saveData = [] {};
    }

    // The UI thread's share of one poll: parse, intake, grid refresh and repaint.
    void Poll(const QString &json)
    {
        handler.Handle(json);
        QCoreApplication::processEvents();
    }
};

// Made on first use and dropped before the application object goes.
std::unique_ptr<TWorld> g_world;
TWorld &World()
{
    if (!g_world)
        g_world = std::make_unique<TWorld>();
    return *g_world;
}

double ThreadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

int g_fresh = 1;
std::vector<double> g_newMs, g_newCpuMs;

// Every card new: 120 appends, each refreshing the first page and the counters.
void BM_PollAllNew(benchmark::State &state)
{
    TWorld &world = World();
    for (auto _ : state) {
        state.PauseTiming();
        const QString json = Result(g_fresh++);
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        const double cpu = ThreadCpuMs();
        world.Poll(json);
        g_newCpuMs.push_back(ThreadCpuMs() - cpu);
        g_newMs.push_back(clock.nsecsElapsed() / 1e6);
    }
    state.counters["rows"] = world.module.ListingTable->RecordCount();
}
BENCHMARK(BM_PollAllNew)->Unit(benchmark::kMillisecond)->Iterations(40);

// The usual poll: the page still holds the same 120 cards, all repeats.
void BM_PollAllRepeats(benchmark::State &state)
{
    TWorld &world = World();
    const QString json = Result(0);
    world.Poll(json);
    for (auto _ : state)
        world.Poll(json);
}
BENCHMARK(BM_PollAllRepeats)->Unit(benchmark::kMillisecond)->Iterations(40);

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_world.reset();
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    if (!g_newMs.empty()) {
        const double wall = median(g_newMs);
        const double cpu = median(g_newCpuMs);
        // Thread CPU time is the UI thread's own work; wall time also counts waiting on a busy machine.
        std::printf("poll of %d new cards over %d listings, median: %.2f ms wall, %.2f ms UI-thread CPU; "
                    "target %.0f ms: %s (wall), %s (CPU)\n",
                    CardsPerResult, TableRows, wall, cpu, FrameMs, wall < FrameMs ? "met" : "NOT met",
                    cpu < FrameMs ? "met" : "NOT met");
        std::fflush(stdout);
    }
    return 0;
}
