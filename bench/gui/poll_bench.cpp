// One poll's work on the UI thread, over the real engine: the collection script
// runs in a Chromium page whose result list holds 120 (or 1,200) cards, and the
// time is taken from the moment its value arrives on the UI thread to the
// moment the main window has been repainted: the value turned into the
// browser's JSON text, the parse, intake of every card over a table of 100,000
// listings, the settings file and the repaint. The window stays smooth when a
// 120-card poll fits well inside a frame and a 1,200-card one inside a frame.
#include "HeadlessEngine.h"
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ScriptResultJson.h"
#include "gui/map/GoogleSubFrm.h"
#include "listings/ListingIntake.h"
#include "listings/ListingModule.h"
#include "listings/ListingTable.h"
#include "gui/main/GoogleMainFrm.h"
#include "store/MemoryDataSet.h"

namespace {

constexpr int TableRows = 100000;

struct TTarget
{
    int cards;
    double ms;
    // Medians measured before the poll was made light: the value encoded one
    // character at a time, and the settings file rewritten after every poll.
    double beforeMs, beforeCpuMs;
};
const TTarget Targets[] = {{120, 2.0, 8.64, 3.29}, {1200, 16.0, 78.4, 46.6}};

// One card of the current list markup (see tests/data/maps-page/gen-c.html).
QString Card(const QString &name, int n)
{
    const QString num = QString::number(n);
    return QStringLiteral("<div><div role=\"article\" class=\"Nv2PK tH5CWc THOPZb \" aria-label=\"") + name
        + QStringLiteral("\" jsaction=\"mouseover:pane.wfvdle12;mouseout:pane.wfvdle12\">"
                         "<a class=\"hfpxzc\" aria-label=\"")
        + name + QStringLiteral("\" href=\"https://www.google.com/maps/place/") + name
        + QStringLiteral("/data=!4m7!3m6!1s0x89c2:0x") + num
        + QStringLiteral(
               "!8m2!3d40.7!4d-73.9!16s%2Fg%2F11abc!19sChIJxyz?authuser=0&amp;hl=en&amp;rclk=1\" "
               "jsaction=\"pane.wfvdle12;focus:pane.wfvdle12\" jslog=\"12690;track:click\"></a>"
               "<div class=\"rWbY0d\"></div><div class=\"bfdHYd Ppzolf OFBs3e  \"><div class=\"rgFiGf OyjIsf \"></div>"
               "<div class=\"hHbUWd\"></div><div class=\"rSy5If\"></div><div class=\"lI9IFe \"><div class=\"y7PRA\">"
               "<div class=\"Lui3Od T7Wufd \"><div class=\"Z8fK3b\"><div class=\"OyjIsf \"></div>"
               "<div class=\"UaQhfb fontBodyMedium\"><div class=\"NrDZNb\"><div class=\"dIDW9d\"></div>"
               "<span class=\"HTCGSb\"></span><div class=\"qBF1Pd fontHeadlineSmall \">")
        + name
        + QStringLiteral(
               "</div> <span class=\"muMOJe\"></span></div><div class=\"HAthLd\"></div>"
               "<div class=\"W4Efsd\"><div class=\"AJB7ye\"><span class=\"wZrhX\"></span> <span class=\"e4rVHe "
               "fontBodyMedium\"><span role=\"img\" class=\"ZkP5Je\" aria-label=\"4.6 stars 212 Reviews\">"
               "<span class=\"MW4etd\" aria-hidden=\"true\">4.6</span><span class=\"UY7F9\" aria-hidden=\"true\">"
               "(212)</span></span></span></div></div><div class=\"W4Efsd\"><div class=\"W4Efsd\"><span><span>Bakery"
               "</span></span><span> <span aria-hidden=\"true\">·</span> <span class=\"google-symbols\" "
               "aria-label=\"Wheelchair accessible entrance\" role=\"img\"><span class=\"doJOZc\"></span></span>"
               "</span><span> <span aria-hidden=\"true\">·</span> <span>")
        + num
        + QStringLiteral(
               " Linden Ave</span></span></div><div class=\"W4Efsd\"><span><span><span style=\"font-weight: "
               "400; color: rgba(25,134,57,1.00);\">Open</span><span style=\"font-weight: 400;\"> · Closes 6 PM"
               "</span></span></span><span> <span aria-hidden=\"true\">·</span> <span class=\"UsdlK\">(555) ")
        + num.rightJustified(7, QLatin1Char('0'))
        + QStringLiteral("</span></span></div></div></div></div></div></div><div class=\"Rwjeuc\"><div class=\"etWJQ\">"
                         "<a class=\"lcr4fd S9kvJb \" data-value=\"Website\" href=\"https://site")
        + num
        + QStringLiteral(".example/\"><div class=\"R8c4Qb fontLabelMedium\">Website</div></a></div></div>"
                         "<div class=\"SpFAAb\"></div></div><div class=\"qty3Ue\"></div></div></div><div "
                         "class=\"TFQHme \"></div>");
}

// A list of `cards` cards, all new to the table for each new `batch`.
QString Feed(int cards, int batch)
{
    QString markup;
    for (int i = 0; i < cards; ++i)
        markup += Card(QStringLiteral("Bakery %1-%2").arg(batch).arg(i), batch * cards + i);
    return markup;
}

const char PageHtml[] = "<!doctype html><html><head><meta charset=\"utf-8\"><title>poll</title></head><body>"
                        "<input id=\"searchboxinput\" value=\"bakery\">"
                        "<div role=\"feed\" style=\"height:480px;overflow-y:auto\"></div></body></html>";

class TPaintCounter : public QObject
{
public:
    int paints = 0;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

double ThreadCpuMs()
{
    timespec ts {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

struct TSample
{
    double wallMs, cpuMs;
    qsizetype resultChars = 0; // of the value handed over: a page that lost its cards gives a short one
};

// The main window over a table of 100,000 listings, its map window on a local
// page, and the settings folder on the build's disk (not a RAM file system).
struct TWorld
{
    QTemporaryDir dir {QCoreApplication::applicationDirPath() + QStringLiteral("/poll-bench-XXXXXX")};
    TListingModule module;
    std::unique_ptr<TGoogleMainFrm> frm;
    TGoogleSubFrm *map = nullptr;
    TEdgeBrowser *browser = nullptr;
    QString script;       // the collection script, as the map window holds it
    TPaintCounter paints; // of the grid and the counters
    int batch = 1;

    bool Start()
    {
        module.SettingsFolder = dir.path() + QStringLiteral("/setting/");
        QFile page(dir.filePath(QStringLiteral("page.html")));
        if (!page.open(QIODevice::WriteOnly) || page.write(PageHtml) < 0)
            return false;
        page.close();
        TMainWindowOptions options;
        options.Map.StartPage = QUrl::fromLocalFile(page.fileName()).toString();
        options.Map.PollIntervalMs = 24 * 3600 * 1000; // the benchmark runs the polls

        frm = std::make_unique<TGoogleMainFrm>(&module, options);
        module.ListingTable->Load([](TQavMemoryDataSet &table) {
            for (int i = 0; i < TableRows; ++i) {
                table.Append();
                const QString n = QString::number(i + 1);
                table.S(u"NO", n);
                table.S(u"NAME", QStringLiteral("Listing ") + n);
                table.S(u"PHONE", QStringLiteral("(555) 100-") + n);
                table.S(u"ADDRESS", n + QStringLiteral(" Main St"));
                table.S(u"URL", QStringLiteral("https://listing") + n + QStringLiteral(".example/"));
                table.S(u"CLASS", QStringLiteral("Bakery"));
                table.S(u"KEYWORD", QStringLiteral("bakery"));
            }
            return true;
        });
        module.Intake().Sync();
        frm->resize(1114, 695);
        frm->show();
        frm->ShowPage(1, false);
        // New listings beyond the first page change the counters, not the grid's rows.
        auto *grid = frm->findChild<QTableWidget *>(QStringLiteral("StringGrid1"));
        auto *count = frm->findChild<QWidget *>(QStringLiteral("lblAllCount"));
        if (!grid || !count)
            return false;
        grid->viewport()->installEventFilter(&paints);
        count->installEventFilter(&paints);
        frm->btnStartClick();
        map = frm->findChild<TGoogleSubFrm *>(QStringLiteral("GoogleSubFrm"));
        browser = map ? map->findChild<TEdgeBrowser *>(QStringLiteral("EdgeBrowser")) : nullptr;
        auto *edtscript = map ? map->findChild<QPlainTextEdit *>(QStringLiteral("edtscript")) : nullptr;
        if (!browser || !edtscript)
            return false;
        script = edtscript->toPlainText();
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 60000) {
            if (browser->WebViewCreated() && !browser->View()->page()->isLoading()
                && Run(QStringLiteral("document.readyState")).toString() == QLatin1String("complete"))
                return true;
            WaitMs(50);
        }
        return false;
    }

    static void WaitMs(int ms)
    {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    }

    // Runs a script in the page, outside any timing, and waits for its value.
    QVariant Run(const QString &script)
    {
        QVariant result;
        bool done = false;
        QEventLoop loop;
        browser->View()->page()->runJavaScript(script, QWebEngineScript::MainWorld, [&](const QVariant &v) {
            result = v;
            done = true;
            loop.quit();
        });
        if (!done)
            loop.exec();
        return result;
    }

    void SetFeed(int cards, int feedBatch)
    {
        Run(QStringLiteral("document.querySelector(\"div[role='feed']\").innerHTML=")
            + JsonStringLiteral(Feed(cards, feedBatch)) + QStringLiteral(";0"));
    }

    // One poll: the script launched as the map window launches it; its value
    // taken from its arrival on as the browser control hands it over.
    TSample Poll(bool expectNewRows)
    {
        TSample s {-1, -1, 0};
        bool done = false;
        QEventLoop loop;
        const int rowsBefore = module.ListingTable->RecordCount();
        const int paintsBefore = paints.paints;
        browser->View()->page()->runJavaScript(script, QWebEngineScript::MainWorld, [&](const QVariant &value) {
            QElapsedTimer clock;
            clock.start();
            const double cpu = ThreadCpuMs();
            const QString result = EncodeScriptValue(value);
            map->EdgeBrowserExecuteScript(TEdgeResult::Ok, result);
            // The repaint, which the event loop would do next.
            QCoreApplication::processEvents();
            for (int spin = 0; expectNewRows && paints.paints == paintsBefore && spin < 1000; ++spin)
                QCoreApplication::processEvents();
            s = {clock.nsecsElapsed() / 1e6, ThreadCpuMs() - cpu, result.size()};
            done = true;
            loop.quit();
        });
        if (!done)
            loop.exec();
        const bool grew = module.ListingTable->RecordCount() > rowsBefore;
        if (grew != expectNewRows || (expectNewRows && paints.paints == paintsBefore))
            s.wallMs = -1;
        return s;
    }
};

std::unique_ptr<TWorld> g_world;
std::map<std::string, std::vector<TSample>> g_samples;

TWorld *World()
{
    if (!g_world) {
        g_world = std::make_unique<TWorld>();
        if (!g_world->Start())
            std::fprintf(stderr, "the map page did not load\n");
    }
    return g_world->map ? g_world.get() : nullptr;
}

// Every poll finds the same cards again: the usual poll once the list is read.
void BM_PollRepeats(benchmark::State &state)
{
    TWorld *w = World();
    if (!w) {
        state.SkipWithError("no engine");
        return;
    }
    const int cards = int(state.range(0));
    // Takes the cards in once. The map window may still be settling on its page right
    // after the start, and a poll of a page that lost the cards costs next to nothing:
    // the feed is set again until the cards are in, and every repeat must read them all.
    const int batch = w->batch++;
    TSample first {-1, -1, 0};
    for (int tries = 0; first.wallMs < 0 && tries < 50; ++tries) {
        if (tries > 0)
            TWorld::WaitMs(100);
        w->SetFeed(cards, batch);
        first = w->Poll(true);
    }
    if (first.wallMs < 0) {
        state.SkipWithError("the cards were never taken in");
        return;
    }
    auto &samples = g_samples["repeats/" + std::to_string(cards)];
    for (auto _ : state) {
        const TSample s = w->Poll(false);
        if (s.wallMs < 0) {
            state.SkipWithError("a repeat was taken in");
            return;
        }
        if (s.resultChars < first.resultChars) {
            state.SkipWithError("the page no longer holds the cards");
            return;
        }
        samples.push_back(s);
        state.SetIterationTime(s.wallMs / 1e3);
    }
}

// Every card new to the table: the poll after the list has loaded a fresh page.
void BM_PollAllNew(benchmark::State &state)
{
    TWorld *w = World();
    if (!w) {
        state.SkipWithError("no engine");
        return;
    }
    const int cards = int(state.range(0));
    auto &samples = g_samples["new/" + std::to_string(cards)];
    for (auto _ : state) {
        state.PauseTiming();
        w->SetFeed(cards, w->batch++);
        state.ResumeTiming();
        const TSample s = w->Poll(true);
        if (s.wallMs < 0) {
            state.SkipWithError("the new cards were not taken in and shown");
            return;
        }
        samples.push_back(s);
        state.SetIterationTime(s.wallMs / 1e3);
    }
}

BENCHMARK(BM_PollRepeats)->Arg(120)->Arg(1200)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(BM_PollAllNew)->Arg(120)->Arg(1200)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

double Median(std::vector<double> v)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void PrintSummary()
{
    std::printf("\nsummary: UI-thread time per poll over %d listings, from the value's arrival to the window "
                "repainted (median wall time; thread CPU time beside it)\n",
                TableRows);
    for (const TTarget &t : Targets) {
        for (const char *kind : {"repeats", "new"}) {
            const auto it = g_samples.find(std::string(kind) + '/' + std::to_string(t.cards));
            if (it == g_samples.end() || it->second.empty())
                continue;
            std::vector<double> wall, cpu;
            for (const TSample &s : it->second) {
                wall.push_back(s.wallMs);
                cpu.push_back(s.cpuMs);
            }
            const double w = Median(wall);
            const bool repeats = std::string(kind) == "repeats";
            std::printf("  %4d cards, %-9s %7.2f ms (CPU %6.2f ms)", t.cards, repeats ? "repeats:" : "all new:", w,
                        Median(cpu));
            if (repeats)
                std::printf("; before %.2f ms (CPU %.2f ms); target < %.0f ms: %s", t.beforeMs, t.beforeCpuMs, t.ms,
                            w < t.ms ? "met" : "NOT met");
            std::printf("\n");
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    UseHeadlessEngine();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    PrintSummary();
    std::fflush(stdout);
    g_world.reset();
    benchmark::Shutdown();
    return 0;
}
