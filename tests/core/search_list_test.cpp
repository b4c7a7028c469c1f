// Search lists without a display: the searches a list makes and their addresses,
// the runner's moving on, pausing and resuming, the status line's counts and
// states, and the list kept in its SQLite file across a restart.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <cmath>
#include <string>

#include "collect/PollStatus.h"
#include "searches/SearchListStore.h"
#include "searches/SearchListWriter.h"
#include "searches/SearchPlan.h"
#include "searches/SearchRunner.h"
#include "store/SqlConnection.h"

namespace {

// Builds one search item per UTF-8 text, each with an empty place (At) and an added count of zero,
// in the field order Text, At, Added that the tests compare against.
QList<TSearchItem> Items(std::initializer_list<const char *> texts)
{
    QList<TSearchItem> out;
    for (const char *t : texts)
        out.append({QString::fromUtf8(t), QString(), 0});
    return out;
}

// Searches "search 0" to "search n-1".
QList<TSearchItem> Numbered(int n)
{
    QList<TSearchItem> out;
    out.reserve(n);
    for (int i = 0; i < n; ++i)
        out.append({QStringLiteral("search %1").arg(i), QString(), 0});
    return out;
}

// A connection of the test's own to a store's file, beside the writer's.
class TProbe
{
public:
    // Opens a second SQLite connection on the same file through the QSQLITE driver; a failure to
    // open is recorded as a test failure but does not end the test.
    explicit TProbe(const QString &file)
    {
        QSqlDatabase db = FConnection.Add(QStringLiteral("QSQLITE"));
        db.setDatabaseName(file);
        EXPECT_TRUE(db.open());
    }
    // Runs one statement and returns whether it worked, so callers can wrap it in ASSERT_TRUE; on
    // failure the message carries the driver's error text and the statement itself.
    bool Exec(const QString &sql) const
    {
        QSqlQuery q(FConnection.Database());
        const bool ok = q.exec(sql);
        EXPECT_TRUE(ok) << q.lastError().text().toStdString() << " in " << sql.toStdString();
        return ok;
    }
    // The answer's rows, each its values joined by "|", joined by "; " (readable when a
    // check fails).
    std::string Rows(const QString &sql) const
    {
        QStringList out;
        QSqlQuery q(FConnection.Database());
        EXPECT_TRUE(q.exec(sql)) << q.lastError().text().toStdString() << " in " << sql.toStdString();
        // Each row's columns are read by count from its record and turned into text, so an empty
        // value leaves nothing between its bars: a row with an empty place reads "search 0||2".
        while (q.next()) {
            QStringList values;
            for (int i = 0; i < q.record().count(); ++i)
                values << q.value(i).toString();
            out << values.join(u'|');
        }
        return out.join(QStringLiteral("; ")).toStdString();
    }

private:
    // Every probe takes this one connection name; the tests never keep two probes alive at once,
    // since the temporary probe that counts rows is gone before the next probe is made.
    TSqlConnection FConnection {QStringLiteral("search-list-probe")};
};

// Lets the runner's zero-length pause run out.
void Settle()
{
    // Five rounds of event processing let timers that are due at once fire. With the rig's zero
    // pause bounds, or a zero RetryMs, that is when the next address gets asked for.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// A runner that opens whatever it is told at once, as a page that loads fine.
struct TRig
{
    TSearchRunner runner;
    QStringList opened;
    QList<TSearchRunChange> saved;
    // The three settings are the quiet polls allowed before moving on, then the lower and upper
    // bounds in milliseconds of the pause between searches; zero bounds make that pause run out on
    // the next Settle.
    explicit TRig(int stall = 3)
    {
        // The base's host and port only show up in the recorded addresses, which the tests compare
        // as text.
        runner.Base = QStringLiteral("http://127.0.0.1:1/maps/search/");
        runner.Settings = {stall, 0, 0};
        // Every change the runner reports lands here in order; the tests look at the last one, and
        // the store and writer tests swap this hook for a real save.
        runner.Save = [this](const TSearchRunChange &change) { saved.append(change); };
        QObject::connect(&runner, &TSearchRunner::Navigate, &runner, [this](const QString &a) { opened << a; });
    }
    // Reports the last asked-for address as loaded without error, the step that lets collection
    // start; it needs at least one Navigate first, since it reads opened.last().
    void Load() { runner.PageLoaded(QUrl(opened.last()), true); }
};

} // namespace

// Splits on line ends with or without a carriage return, trims each line, and drops empty lines
// and later repeats while keeping first-seen order; a text of only blanks gives an empty list.
TEST(SearchPlan, LinesAreTrimmedWithoutBlanksOrRepeats)
{
    EXPECT_EQ(SearchPlan::Lines(QStringLiteral("  dentist \r\n\n\tdentist\northo dentist\r\n  \n")),
              (QStringList {QStringLiteral("dentist"), QStringLiteral("ortho dentist")}));
    EXPECT_TRUE(SearchPlan::Lines(QStringLiteral(" \n \n")).isEmpty());
}

TEST(SearchPlan, EveryKeywordWithEveryPlace)
{
    // Keywords vary slowest: each keyword is joined by a space to every place in turn, so two
    // keywords by two places give four texts; with no places each keyword stands alone.
    const QList<TSearchItem> items = SearchPlan::FromKeywords({QStringLiteral("dentist"), QStringLiteral("牙医")},
                                                              {QStringLiteral("Leeds"), QStringLiteral("York")});
    QStringList texts;
    for (const TSearchItem &i : items)
        texts << i.Text;
    EXPECT_EQ(texts, (QStringList {"dentist Leeds", "dentist York", "牙医 Leeds", "牙医 York"}));
    EXPECT_EQ(SearchPlan::FromKeywords({QStringLiteral("dentist")}, {}).size(), 1);
    EXPECT_EQ(SearchPlan::FromKeywords({QStringLiteral("dentist")}, {}).first().Text, QStringLiteral("dentist"));
}

TEST(SearchPlan, AddressesPercentEncodeTheSearch)
{
    const QString base = SearchPlan::DefaultBase;
    struct
    {
        TSearchItem item;
        const char *address;
    } cases[] = {
        {{QStringLiteral("dentist Leeds"), QString(), 0}, "https://www.google.com/maps/search/dentist%20Leeds"},
        {{QStringLiteral("咖啡 上海"), QString(), 0},
         "https://www.google.com/maps/search/%E5%92%96%E5%95%A1%20%E4%B8%8A%E6%B5%B7"},
        {{QStringLiteral("a/b?c#d&e+f"), QString(), 0}, "https://www.google.com/maps/search/a%2Fb%3Fc%23d%26e%2Bf"},
        {{QStringLiteral("dentist"), QStringLiteral("@53.8,-1.55,14z"), 0},
         "https://www.google.com/maps/search/dentist/@53.8,-1.55,14z"},
    };
    // Text is percent-encoded as one path segment, so a space becomes %20, and slash, question
    // mark, hash, ampersand and plus are escaped instead of splitting the path, starting a query
    // or reading as a space; a place follows a further slash as it stands.
    for (const auto &c : cases)
        EXPECT_EQ(SearchPlan::Address(base, c.item), QString::fromUtf8(c.address)) << c.address;
    // A base without its trailing slash gets one, so both forms of the base give the same address.
    EXPECT_EQ(SearchPlan::Address(QStringLiteral("http://127.0.0.1:9/maps/search"), cases[0].item),
              QStringLiteral("http://127.0.0.1:9/maps/search/dentist%20Leeds"));
}

TEST(SearchPlan, ViewFromTheAddress)
{
    // Only the @lat,lng,zoom part is read; the data part and query after it are ignored.
    const auto view = SearchPlan::ViewOf(QUrl(QStringLiteral(
        "https://www.google.com/maps/search/dentist/@53.7996388,-1.5491221,13.5z/data=!3m1!4b1?entry=ttu")));
    ASSERT_TRUE(view.has_value());
    EXPECT_DOUBLE_EQ(view->Lat, 53.7996388);
    EXPECT_DOUBLE_EQ(view->Lng, -1.5491221);
    EXPECT_DOUBLE_EQ(view->Zoom, 13.5);
    // Rejected views: no @ part at all, a latitude of 95 outside the map's range, a span in metres
    // instead of a zoom, and trailing text after the zoom's z.
    for (const char *none : {"https://www.google.com/maps", "https://www.google.com/maps/@95,1,10z",
                             "https://www.google.com/maps/place/x/@1,2,3m", "https://www.google.com/maps/@1,2,14z2"})
        EXPECT_FALSE(SearchPlan::ViewOf(QUrl(QString::fromLatin1(none))).has_value()) << none;
}

TEST(SearchPlan, TilesCoverTheViewAndFillItWhenShown)
{
    // At zoom 10 the world is 262,144 px wide: 1,024 px span 1.40625 degrees of longitude.
    const TMapView view {0, 10, 10};
    // Two-by-two tiles over a 1024 px window at zoom 10: each tile is half the window wide, so it
    // is drawn one zoom level in, at 11, and its centre lies a quarter of the span from the view's
    // centre, 1.40625 / 4 = 0.3515625 degrees either side of longitude 10.
    const QList<TSearchItem> tiles = SearchPlan::Tiles(QStringLiteral("dentist"), view, QSize(1024, 1024), 2);
    ASSERT_EQ(tiles.size(), 4);
    QList<TMapView> views;
    for (const TSearchItem &t : tiles) {
        EXPECT_EQ(t.Text, QStringLiteral("dentist"));
        // Each tile's At is a place part, read back by putting it after a dummy search address.
        const auto v = SearchPlan::ViewOf(QUrl(QStringLiteral("https://x/maps/search/q/") + t.At));
        ASSERT_TRUE(v.has_value()) << t.At.toStdString();
        views.append(*v);
    }
    // Row by row from the north-west; every tile at the zoom where it fills the view.
    const double quarter = 1.40625 / 4;
    EXPECT_NEAR(views[0].Lng, 10 - quarter, 1e-6);
    EXPECT_NEAR(views[1].Lng, 10 + quarter, 1e-6);
    EXPECT_NEAR(views[2].Lng, 10 - quarter, 1e-6);
    EXPECT_GT(views[0].Lat, 0);
    EXPECT_LT(views[2].Lat, 0);
    EXPECT_NEAR(views[0].Lat, -views[2].Lat, 1e-6); // symmetric about the equator
    EXPECT_NEAR(views[0].Lat, quarter, 1e-3);       // Mercator is nearly flat there
    for (const TMapView &v : views)
        EXPECT_DOUBLE_EQ(v.Zoom, 11);
    // North of the equator a tile spans fewer degrees of latitude the further north it lies.
    const QList<TSearchItem> north = SearchPlan::Tiles(QStringLiteral("q"), {60, 0, 8}, QSize(900, 900), 3);
    ASSERT_EQ(north.size(), 9);
    double lat[3];
    for (int row = 0; row < 3; ++row)
        lat[row] = SearchPlan::ViewOf(QUrl(QStringLiteral("https://x/maps/search/q/") + north[row * 3].At))->Lat;
    EXPECT_NEAR(lat[1], 60, 1e-6);
    // Mercator stretches latitude towards the pole, so equal pixel steps span fewer degrees
    // further north: the gap from row 0 to row 1 is smaller than the gap from row 1 to row 2.
    EXPECT_LT(lat[0] - lat[1], lat[1] - lat[2]);
    EXPECT_NEAR(SearchPlan::ViewOf(QUrl(QStringLiteral("https://x/maps/search/q/") + north[0].At))->Zoom,
                8 + std::log2(3.0), 0.006);
    // An empty window size gives no tiles at all.
    EXPECT_TRUE(SearchPlan::Tiles(QStringLiteral("q"), view, QSize(), 2).isEmpty());
}

TEST(SearchPlan, TilesStayOnTheWorldAndReadBack)
{
    const struct
    {
        TMapView view;
        QSize px;
        int n;
    } cases[] = {
        {{0, 0, 0}, QSize(1600, 1000), 2},           // the whole world and more in the window
        {{0, -170, 0}, QSize(1600, 1000), 3},        // and off its centre
        {{84.9, 179.9, 3}, QSize(1024, 768), 3},     // the north-east corner
        {{-85.05, -179.99, 2}, QSize(1024, 768), 4}, // the south-west corner
        {{40.7, -73.9, 12}, QSize(800, 600), 1},
    };
    // For each case, every tile must read back as a view, stay within Mercator's latitude limit
    // and ±180 longitude, have a zoom of at least 1, and have a place unlike every other tile's.
    for (const auto &c : cases) {
        const QList<TSearchItem> tiles = SearchPlan::Tiles(QStringLiteral("q"), c.view, c.px, c.n);
        ASSERT_EQ(tiles.size(), c.n * c.n);
        QSet<QString> places;
        for (const TSearchItem &t : tiles) {
            const auto v = SearchPlan::ViewOf(QUrl(QStringLiteral("https://x/maps/search/q/") + t.At));
            ASSERT_TRUE(v.has_value()) << t.At.toStdString() << " of " << c.view.Lat << "," << c.view.Lng;
            EXPECT_LE(std::abs(v->Lat), 85.0511) << t.At.toStdString();
            EXPECT_LE(std::abs(v->Lng), 180.0) << t.At.toStdString();
            EXPECT_GE(v->Zoom, 1.0) << t.At.toStdString();
            places.insert(t.At);
        }
        EXPECT_EQ(places.size(), tiles.size()) << c.view.Lat << "," << c.view.Lng; // no tile twice
    }
    // The world at zoom 0, in two by two: its four quarters.
    const QList<TSearchItem> world = SearchPlan::Tiles(QStringLiteral("q"), {0, 0, 0}, QSize(1600, 1000), 2);
    const auto first = SearchPlan::ViewOf(QUrl(QStringLiteral("https://x/maps/search/q/") + world[0].At));
    const auto second = SearchPlan::ViewOf(QUrl(QStringLiteral("https://x/maps/search/q/") + world[1].At));
    ASSERT_TRUE(first && second);
    EXPECT_NEAR(first->Lng, -90, 1e-6);
    EXPECT_NEAR(second->Lng, 90, 1e-6);
    EXPECT_GT(first->Lat, 0);
}

TEST(SearchRunner, MovesOnAtTheEndAndAfterQuietPolls)
{
    TRig rig(3);
    rig.runner.Start(Items({"a", "b", "c"}));
    ASSERT_EQ(rig.opened, QStringList {"http://127.0.0.1:1/maps/search/a"});
    // Start opens the first search at once and waits in Opening for its page to load.
    EXPECT_EQ(rig.runner.State(), TRunState::Opening);
    // Results of a page not loaded yet count for nothing.
    rig.runner.PollDone(0, true);
    // Current stays 0 even though that early poll reported the end of the list.
    EXPECT_EQ(rig.runner.Current(), 0);
    rig.Load();
    EXPECT_EQ(rig.runner.Keyword(), QStringLiteral("a"));
    rig.runner.PollDone(3, false);
    // Reaching the end does not open the next search at once: the runner waits out the pause
    // between searches, zero here, which Settle lets run.
    rig.runner.PollDone(6, true); // the end block
    EXPECT_EQ(rig.runner.State(), TRunState::Waiting);
    Settle();
    ASSERT_EQ(rig.opened.size(), 2);
    EXPECT_EQ(rig.opened.last(), QStringLiteral("http://127.0.0.1:1/maps/search/b"));
    rig.Load();
    // A list that grows keeps the search; three polls without growth move on.
    for (int cards : {3, 3, 3, 6, 6, 6})
        rig.runner.PollDone(cards, false);
    // Trace with a stall of three: the first 3 does not count as quiet, the next two 3s are quiet
    // polls one and two, 6 grows and resets the count, and the next two 6s are quiet one and two,
    // so the runner is still on search 1.
    EXPECT_EQ(rig.runner.Current(), 1);
    rig.runner.PollDone(6, false);
    // Current moves on as soon as the third quiet poll arrives; the next address is asked for only
    // after the pause, at Settle.
    EXPECT_EQ(rig.runner.Current(), 2);
    Settle();
    rig.Load();
    rig.runner.PollDone(1, true);
    // The end of the last search finishes the run: no further address is asked for, and the runner
    // stops being active.
    EXPECT_EQ(rig.runner.State(), TRunState::Finished);
    EXPECT_FALSE(rig.runner.IsActive());
    EXPECT_EQ(rig.opened.size(), 3);
    EXPECT_EQ(rig.saved.last().State, TRunState::Finished);
}

TEST(SearchRunner, CountsWhatEachSearchAdded)
{
    TRig rig;
    rig.runner.Start(Items({"a", "b"}));
    // A listing that arrives before the page has loaded is credited to no search.
    rig.runner.ListingAdded(); // not collecting yet
    rig.Load();
    rig.runner.ListingAdded();
    rig.runner.ListingAdded();
    rig.runner.PollDone(2, true);
    Settle();
    rig.Load();
    rig.runner.ListingAdded();
    // Credits follow the current search: two go to a, and one goes to b, counted after b's page
    // loaded.
    EXPECT_EQ(rig.runner.Run().Items[0].Added, 2);
    EXPECT_EQ(rig.runner.Run().Items[1].Added, 1);
}

TEST(SearchRunner, PauseResumeAndStop)
{
    TRig rig;
    rig.runner.Start(Items({"a", "b"}));
    rig.Load();
    // While paused, polls count for nothing, even ones that report the end.
    rig.runner.Pause();
    EXPECT_EQ(rig.runner.State(), TRunState::Paused);
    for (int i = 0; i < 5; ++i)
        rig.runner.PollDone(0, true); // nothing moves while paused
    EXPECT_EQ(rig.runner.Current(), 0);
    rig.runner.Resume();
    // The page still shows the current search: collection goes on without reloading it.
    EXPECT_EQ(rig.runner.State(), TRunState::Collecting);
    EXPECT_EQ(rig.opened.size(), 1);
    // Paused during the wait, it opens the next search when resumed.
    rig.runner.PollDone(1, true);
    // This pause falls in the wait after a's end, so the pending next search is held back: Settle
    // opens nothing, and Resume asks for b directly, without starting the pause over.
    rig.runner.Pause();
    Settle();
    EXPECT_EQ(rig.opened.size(), 1);
    rig.runner.Resume();
    EXPECT_EQ(rig.opened.last(), QStringLiteral("http://127.0.0.1:1/maps/search/b"));
    // Stop drops the whole list, goes Idle, and saves that empty run so the saved copy matches.
    rig.runner.Stop();
    EXPECT_EQ(rig.runner.State(), TRunState::Idle);
    EXPECT_TRUE(rig.runner.Run().Items.isEmpty());
    EXPECT_TRUE(rig.saved.last().Items.isEmpty());
}

TEST(SearchRunner, UnusualTrafficPausesUntilThePageLeavesIt)
{
    TRig rig;
    rig.runner.Start(Items({"a", "b"}));
    // A loaded page under /sorry/ puts the run in Blocked, and polls while blocked leave the
    // current search where it is.
    rig.runner.PageLoaded(QUrl(QStringLiteral("http://127.0.0.1:1/sorry/index?continue=x")), true);
    EXPECT_EQ(rig.runner.State(), TRunState::Blocked);
    rig.runner.PollDone(0, false);
    rig.runner.PollDone(0, false);
    rig.runner.PollDone(0, false);
    EXPECT_EQ(rig.runner.Current(), 0);
    // Solved: Google sends the page back to the search, which is collected as it is.
    rig.runner.PageLoaded(QUrl(QStringLiteral("http://127.0.0.1:1/maps/search/a")), true);
    // Coming back to the current search's own address resumes collecting without asking for it
    // again.
    EXPECT_EQ(rig.runner.State(), TRunState::Collecting);
    EXPECT_EQ(rig.opened.size(), 1);
    // Back somewhere else: the search is opened again.
    rig.runner.PageLoaded(QUrl(QStringLiteral("http://127.0.0.1:1/sorry/index")), true);
    rig.runner.PageLoaded(QUrl(QStringLiteral("http://127.0.0.1:1/maps")), true);
    EXPECT_EQ(rig.runner.State(), TRunState::Opening);
    EXPECT_EQ(rig.opened.size(), 2);
    EXPECT_EQ(rig.opened.last(), QStringLiteral("http://127.0.0.1:1/maps/search/a"));
}

TEST(SearchRunner, AnErrorPageIsTriedAgainNotSkipped)
{
    TRig rig;
    // A zero retry delay lets each retry fire within Settle.
    rig.runner.RetryMs = 0;
    rig.runner.Start(Items({"a", "b"}));
    // The engine's error page, while opening and again while collecting.
    rig.runner.PageLoaded(QUrl(rig.opened.last()), false);
    // A failed load while opening waits the retry delay and then asks for the same search again,
    // rather than moving on.
    EXPECT_EQ(rig.runner.State(), TRunState::Waiting);
    Settle();
    ASSERT_EQ(rig.opened.size(), 2);
    EXPECT_EQ(rig.opened.last(), QStringLiteral("http://127.0.0.1:1/maps/search/a"));
    rig.Load();
    rig.runner.PollDone(3, false);
    rig.runner.PageLoaded(QUrl(rig.opened.last()), false);
    Settle();
    EXPECT_EQ(rig.opened.size(), 3);
    // A failed load during collecting is handled the same way: the same search is asked for a
    // third time, and Current stays 0 until a successful load reaches its end.
    EXPECT_EQ(rig.runner.Current(), 0);
    rig.Load();
    rig.runner.PollDone(3, true);
    EXPECT_EQ(rig.runner.Current(), 1);
}

TEST(SearchRunner, PauseBetweenSearchesIsDrawnBetweenTheBounds)
{
    TRig rig;
    // Pause bounds of 150 to 250 ms; the loop below waits up to five seconds for the second
    // address, and the check is only that it came no sooner than the lower bound.
    rig.runner.Settings = {3, 150, 250};
    rig.runner.Start(Items({"a", "b"}));
    rig.Load();
    QElapsedTimer clock;
    clock.start();
    rig.runner.PollDone(1, true);
    while (rig.opened.size() < 2 && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    ASSERT_EQ(rig.opened.size(), 2);
    EXPECT_GE(clock.elapsed(), 150);
}

TEST(SearchListStore, KeepsTheRunAndItsSettingsAcrossARestart)
{
    QTemporaryDir dir;
    // FileName is given the folder with its trailing slash and returns the store's file inside it.
    const QString file = TSearchListStore::FileName(dir.path() + u'/');
    {
        TSearchListStore store(file);
        TRig rig;
        // Every change the runner reports is written straight away, and a failed write fails the
        // test.
        rig.runner.Save = [&](const TSearchRunChange &change) { ASSERT_TRUE(store.Save(change)); };
        ASSERT_TRUE(store.SaveSettings({5, 1000, 2000}));
        QList<TSearchItem> items = Items({"dentist Leeds", "牙医 上海"});
        items.append({QStringLiteral("dentist"), QStringLiteral("@53.8,-1.55,14z"), 0});
        rig.runner.Start(items);
        rig.Load();
        rig.runner.ListingAdded();
        rig.runner.PollDone(4, true);
        Settle();
        EXPECT_EQ(rig.runner.Current(), 1);
    }
    TSearchListStore store(file);
    TSearchRun run;
    TRunSettings settings;
    ASSERT_TRUE(store.Load(run, settings));
    EXPECT_EQ(settings, (TRunSettings {5, 1000, 2000}));
    ASSERT_EQ(run.Items.size(), 3);
    EXPECT_EQ(run.Items[0], (TSearchItem {QStringLiteral("dentist Leeds"), QString(), 1}));
    EXPECT_EQ(run.Items[1].Text, QStringLiteral("牙医 上海"));
    EXPECT_EQ(run.Items[2].At, QStringLiteral("@53.8,-1.55,14z"));
    // The store holds Opening because b's page never loaded before the first store went out of
    // scope; a's one listing shows as its added count of 1.
    EXPECT_EQ(run.Current, 1);
    EXPECT_EQ(run.State, TRunState::Opening);

    // Taken up again, the run opens the search it had reached.
    TRig again;
    // Restore asks for the address of the search it had reached, percent-encoded from the stored
    // text.
    again.runner.Restore(run);
    ASSERT_EQ(again.opened.size(), 1);
    EXPECT_EQ(again.opened.first(),
              QStringLiteral("http://127.0.0.1:1/maps/search/%E7%89%99%E5%8C%BB%20%E4%B8%8A%E6%B5%B7"));
    // A run that was blocked waits for the user.
    run.State = TRunState::Blocked;
    TRig blocked;
    blocked.runner.Restore(run);
    // A run saved while blocked is restored as Paused and asks for no address, leaving the user to
    // resume it.
    EXPECT_EQ(blocked.runner.State(), TRunState::Paused);
    EXPECT_TRUE(blocked.opened.isEmpty());
}

TEST(SearchListStore, AFileThatCannotBeOpenedGivesNoRun)
{
    QTemporaryDir dir;
    // The parent folders do not exist, so the store cannot open its file.
    TSearchListStore store(dir.path() + QStringLiteral("/missing/folder/searches.sqlite"));
    TSearchRun run;
    TRunSettings settings;
    // Load reports failure and leaves the run empty; Save of a change that carries the whole run
    // fails too.
    EXPECT_FALSE(store.Load(run, settings));
    EXPECT_TRUE(run.Items.isEmpty());
    EXPECT_FALSE(store.Save(TSearchRunChange::Whole(run)));
}

// A step of a long list writes the search that moved on and the position, nothing
// else: every other search's row is left as it was.
TEST(SearchListWriter, AStepWritesOnlyTheSearchThatMovedOn)
{
    QTemporaryDir dir;
    const QString file = TSearchListStore::FileName(dir.path() + u'/');
    // A thousand searches, so a step that rewrote the whole list would show up as that many rows
    // written.
    constexpr int n = 1000;
    TSearchListWriter writer(file);
    TRig rig;
    rig.runner.Save = [&](const TSearchRunChange &change) { writer.Save(change); };
    rig.runner.Start(Numbered(n));
    // Flush must report success once the queued writes are in the file, so the probe then sees
    // every row.
    ASSERT_TRUE(writer.Flush());
    // Rows returns text, so the row count is compared as a string.
    ASSERT_EQ(TProbe(file).Rows(QStringLiteral("SELECT count(*) FROM search_list")), std::to_string(n));

    TProbe probe(file);
    // From here on every write to a row of the list leaves a line.
    for (const char *sql : {
             "CREATE TABLE written (pos INTEGER, how TEXT)",
             "CREATE TRIGGER written_insert AFTER INSERT ON search_list BEGIN "
             "INSERT INTO written VALUES (new.pos, 'insert'); END",
             "CREATE TRIGGER written_update AFTER UPDATE ON search_list BEGIN "
             "INSERT INTO written VALUES (new.pos, 'update'); END",
             "CREATE TRIGGER written_delete AFTER DELETE ON search_list BEGIN "
             "INSERT INTO written VALUES (old.pos, 'delete'); END",
         })
        ASSERT_TRUE(probe.Exec(QString::fromLatin1(sql)));

    // Search 0 takes two listings in and reaches the end of its list; search 1 opens.
    rig.Load();
    // Two listings credit search 0 with 2, and the end of its list moves Current to 1 after the
    // zero pause.
    rig.runner.ListingAdded();
    rig.runner.ListingAdded();
    rig.runner.PollDone(4, true);
    Settle();
    ASSERT_EQ(rig.runner.Current(), 1);
    ASSERT_EQ(rig.runner.State(), TRunState::Opening);
    ASSERT_TRUE(writer.Flush());

    // The triggers saw exactly one write to the list: the update of search 0's row, with no insert
    // or delete.
    EXPECT_EQ(probe.Rows(QStringLiteral("SELECT pos, how FROM written")), "0|update");
    EXPECT_EQ(probe.Rows(QStringLiteral("SELECT search, at, added FROM search_list WHERE pos = 0")), "search 0||2");
    // Every other row keeps its starting values, 'search ' followed by its position, an empty
    // place and no listings: 999 of the 1000 rows.
    EXPECT_EQ(probe.Rows(QStringLiteral(
                  "SELECT count(*) FROM search_list WHERE search = 'search ' || pos AND at = '' AND added = 0")),
              std::to_string(n - 1));
    // The run's position and state sit in a key and value table, with the state stored as the
    // enum's integer.
    EXPECT_EQ(probe.Rows(QStringLiteral("SELECT key, value FROM search_run WHERE key IN ('current', 'state') "
                                        "ORDER BY key")),
              "current|1; state|" + std::to_string(int(TRunState::Opening)));
}

// A step while another connection holds the file's write lock is not lost: the
// caller only queues it, and the writer writes it once the lock is gone.
TEST(SearchListWriter, AStepWhileTheFileIsBusyIsWrittenLater)
{
    QTemporaryDir dir;
    const QString file = TSearchListStore::FileName(dir.path() + u'/');
    TSearchListWriter writer(file);
    TRig rig;
    rig.runner.Save = [&](const TSearchRunChange &change) { writer.Save(change); };
    rig.runner.Start(Numbered(3));
    rig.Load();
    ASSERT_TRUE(writer.Flush());

    TProbe probe(file);
    // BEGIN IMMEDIATE takes the file's write lock on the probe's connection and holds it until
    // COMMIT.
    ASSERT_TRUE(probe.Exec(QStringLiteral("BEGIN IMMEDIATE")));
    rig.runner.ListingAdded();
    rig.runner.PollDone(2, true);
    ASSERT_EQ(rig.runner.State(), TRunState::Waiting);
    // The file still shows the state written before the lock, Collecting from the page load, so
    // the queued step has not reached it.
    EXPECT_EQ(probe.Rows(QStringLiteral("SELECT value FROM search_run WHERE key = 'state'")),
              std::to_string(int(TRunState::Collecting)));
    ASSERT_TRUE(probe.Exec(QStringLiteral("COMMIT")));

    // Once the lock is gone, Flush writes the queued steps: Current 1, Waiting, and one listing
    // for search 0.
    ASSERT_TRUE(writer.Flush());
    EXPECT_EQ(probe.Rows(QStringLiteral("SELECT key, value FROM search_run WHERE key IN ('current', 'state') "
                                        "ORDER BY key")),
              "current|1; state|" + std::to_string(int(TRunState::Waiting)));
    EXPECT_EQ(probe.Rows(QStringLiteral("SELECT added FROM search_list WHERE pos = 0")), "1");
}

// Whatever the steps, a new writer over the file reads exactly the run the runner had
// and its settings, though the last changes were still queued when the writer ended.
TEST(SearchListWriter, ARestartReadsExactlyTheState)
{
    QTemporaryDir dir;
    const QString file = TSearchListStore::FileName(dir.path() + u'/');
    TSearchRun expected;
    {
        TSearchListWriter writer(file);
        TRig rig;
        rig.runner.Save = [&](const TSearchRunChange &change) { writer.Save(change); };
        // Settings go through the writer too and must also survive the restart.
        writer.SaveSettings({4, 100, 200});
        rig.runner.Start(Items({"a", "b"}));
        rig.runner.Start(Numbered(50)); // a new list replaces the first
        for (int step = 0; step < 20; ++step) {
            rig.Load();
            for (int k = 0; k < step % 4; ++k)
                rig.runner.ListingAdded();
            if (step == 7) {
                rig.runner.Pause();
                rig.runner.Resume();
                rig.runner.ListingAdded();
            }
            // Steps where step % 3 == 2 report one card without the end. Such polls never come
            // three in a row, so they never reach the stall of three, and that search is loaded
            // again on the next step.
            rig.runner.PollDone(1, step % 3 != 2);
            Settle();
        }
        rig.runner.Pause();
        expected = rig.runner.Run();
        ASSERT_EQ(expected.State, TRunState::Paused);
        ASSERT_GT(expected.Current, 5);
    }
    TSearchListWriter again(file);
    TSearchRun run;
    TRunSettings settings;
    ASSERT_TRUE(again.Load(run, settings));
    EXPECT_EQ(settings, (TRunSettings {4, 100, 200}));
    EXPECT_EQ(run.Items, expected.Items);
    EXPECT_EQ(run.Current, expected.Current);
    EXPECT_EQ(run.State, expected.State);
}

TEST(PollStatus, CountsAndStates)
{
    TPollStatus status;
    status.PageLoaded(QUrl(QStringLiteral("https://www.google.com/maps/search/dentist")), true);
    // A poll's outcomes are counted between BeginPoll and EndPoll, and EndPoll takes the number of
    // cards read and whether the end was reached.
    status.BeginPoll();
    for (TIntakeOutcome o : {TIntakeOutcome::Added, TIntakeOutcome::Added, TIntakeOutcome::Repeat,
                             TIntakeOutcome::Filtered, TIntakeOutcome::Refused})
        status.Count(o);
    status.EndPoll(5, false);
    // The text shows the numbers 5, 2, 1 and 1 and the given total of 42; the refused outcome adds
    // to none of them.
    EXPECT_EQ(status.Text(true, 42), QStringLiteral("本次读取5条，新增2，重复1，过滤1；共42条 · 正在采集"));
    EXPECT_EQ(status.State(false), TCollectState::Paused);

    // The same cards poll after poll: after three the list counts as stalled.
    for (int i = 0; i < 3; ++i) {
        status.BeginPoll();
        status.Count(TIntakeOutcome::Repeat);
        status.EndPoll(5, false);
    }
    // Added and Repeats describe the last poll only: one repeat and no additions.
    EXPECT_EQ(status.Added(), 0);
    EXPECT_EQ(status.Repeats(), 1);
    EXPECT_EQ(status.State(true), TCollectState::NoNewResults);
    EXPECT_TRUE(status.Text(true, 5).endsWith(QStringLiteral("已连续3次没有新结果")));
    status.EndPoll(5, false);
    // An EndPoll without BeginPoll still counts as a quiet poll, making four, yet the text keeps
    // naming three, the stall point, not the running count.
    EXPECT_EQ(status.QuietPolls(), 4);
    EXPECT_TRUE(status.Text(true, 5).endsWith(QStringLiteral("已连续3次没有新结果")));
    status.EndPoll(5, true);
    // A poll that reaches the end replaces the stalled state.
    EXPECT_EQ(status.State(true), TCollectState::EndOfList);

    struct
    {
        const char *url;
        bool ok;
        TCollectState state;
    } pages[] = {
        {"https://www.google.com/sorry/index?continue=x", true, TCollectState::UnusualTraffic},
        {"https://www.google.com/maps", false, TCollectState::EngineErrorPage},
        {"https://www.google.com/maps/search/sorry/", true, TCollectState::Collecting},
    };
    for (const auto &p : pages) {
        status.PageLoaded(QUrl(QString::fromLatin1(p.url)), p.ok);
        EXPECT_EQ(status.State(true), p.state) << p.url;
        // The failed load reads as an engine error page, and a search address that contains the
        // word sorry stays Collecting, so only the block page's own path marks unusual traffic;
        // among these states, State(false) turns only Collecting into Paused.
        EXPECT_EQ(status.State(false), p.state == TCollectState::Collecting ? TCollectState::Paused : p.state) << p.url;
    }
}
