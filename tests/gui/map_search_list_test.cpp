// The map window against a local stand-in of Google Maps (tests/support/MapsStandIn.h):
// the status line, the navigation row, a saved page replayed, and search lists run
// to their end through the main window, over a restart, and once through the real
// host name over HTTPS.
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtTest>

#include "FindControl.h"
#include "PageScript.h"
#include "MainWindowFixture.h"
#include "MapsStandIn.h"
#include "TestPaths.h"
#include "gui/main/GoogleMainFrm.h"
#include "listings/ListingTable.h"
#include "gui/map/GoogleSubFrm.h"
#include "gui/map/SearchListDlg.h"
#include "listings/ListingModule.h"
#include "searches/SearchListStore.h"
#include "store/MemoryDataSet.h"

namespace {

// Poll interval in milliseconds, set as PollIntervalMs on every map window these tests open,
// whether directly or through TMain.
constexpr int Poll = 200;

// Reads one row's field as text through AsStringEx. The field name is converted from Latin-1, so
// callers pass plain ASCII names such as "NAME" or "KEYWORD".
QString Cell(TQavMemoryDataSet *table, const char *field, int row)
{
    return table->FieldByName(QString::fromLatin1(field))->AsStringEx(row);
}

// A main window over its own module, opening its map windows on the stand-in.
struct TMain : TMainWindowFixture
{
    TMain(const TMapsStandIn &server, const QString &folder, const QString &searchFile)
        : TMainWindowFixture(folder)
    {
        TMainWindowOptions options;
        options.Map.StartPage = QStringLiteral("http://127.0.0.1:%1/maps-page/start.html").arg(server.Port());
        options.Map.PollIntervalMs = Poll;
        options.Map.SearchBase = server.Base();
        options.Map.SearchListFile = searchFile;
        options.Map.Dialogs = [](const TMapDialog &) { return false; };
        // The in-memory listings start empty with each TMain. This is why the restart test
        // expects, from row 0, only rows collected after the second start.
        Start(TListings::InMemory, options);
    }
    // Points into the fixture's module, so the pointer is only usable while this TMain lives.
    TQavMemoryDataSet *Table() const { return &module->ListingTable->Records(); }
};

// Starts a search list the way a user does: the dialog, its fields, "开始".
void StartThroughTheDialog(TGoogleSubFrm *map, const QString &keywords, const QString &places, int stall)
{
    // The list dialog is opened by its button and found among the map's children. The checks on
    // visibility and title make sure the fields below are set on the right dialog.
    Control<QPushButton>(map, "btnSearchList")->click();
    auto *dlg = Control<TSearchListDlg>(map, "SearchListDlg");
    QVERIFY(dlg->isVisible());
    QCOMPARE(dlg->windowTitle(), QStringLiteral("批量搜索"));
    Control<QPlainTextEdit>(dlg, "edtKeywords")->setPlainText(keywords);
    Control<QPlainTextEdit>(dlg, "edtPlaces")->setPlainText(places);
    Control<QSpinBox>(dlg, "spinStall")->setValue(stall);
    Control<QSpinBox>(dlg, "spinPauseMin")->setValue(0); // the pause's bounds, in seconds
    Control<QSpinBox>(dlg, "spinPauseMax")->setValue(0);
    // Once "开始" is clicked, the run has begun; callers take map->Runner() right after this
    // returns.
    Control<QPushButton>(dlg, "btnStart")->click();
}

// The rows a list's searches should give, in order.
void ExpectRows(TQavMemoryDataSet *table, int firstRow, const QList<std::pair<QString, int>> &searches)
{
    // Rows are walked in one sequence across all searches, so each search's cards must sit
    // contiguously in list order. For {A,2},{B,1} from row 0, rows 0 and 1 must be PlaceName(A,0)
    // and PlaceName(A,1) with keyword A, and row 2 must be PlaceName(B,0). The final count check
    // then demands exactly 3 rows, so no strays are allowed.
    int row = firstRow;
    for (const auto &[search, cards] : searches) {
        for (int i = 0; i < cards; ++i, ++row) {
            QCOMPARE(Cell(table, "NAME", row), TMapsStandIn::PlaceName(search, i));
            QCOMPARE(Cell(table, "KEYWORD", row), search);
        }
    }
    QCOMPARE(table->RecordCount(), row);
}

} // namespace

class TMapSearchListTest : public QObject
{
    Q_OBJECT

    TMapsStandIn FServer;
    QTemporaryDir FDir;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(FServer.IsListening());
        QVERIFY(FDir.isValid());
    }

    void statusLineFollowsThePolls()
    {
        FServer.SetList(QStringLiteral("status"), {8, true, false});
        TMain main(FServer, FDir.path(), QString());
        main.window->btnStartClick();
        TGoogleSubFrm *map = main.Map();
        QVERIFY(map);
        auto *status = Control<QLabel>(map, "lblStatus");
        QVERIFY(status->isVisible());
        // The map is sent straight to the list, bypassing the search list, so only the polls drive
        // collection here.
        BrowserOf(map)->Navigate(FServer.Base() + QStringLiteral("status"));
        // Read to its end: every card new once, the end block seen.
        QTRY_VERIFY_WITH_TIMEOUT(map->StatusText().endsWith(QStringLiteral("已到列表末尾")), 30000);
        // All 8 cards are taken in once, with none twice, although polls keep reading.
        QCOMPARE(main.Table()->RecordCount(), 8);
        // Each poll rereads every card the page holds. After the end, the status reads: 8 read, 0
        // new, 8 repeats, 0 filtered; 8 in all, end of list.
        QTRY_COMPARE_WITH_TIMEOUT(map->StatusText(),
                                  QStringLiteral("本次读取8条，新增0，重复8，过滤0；共8条 · 已到列表末尾"), 10000);
        // The tooltip carries the same text as the status, so a status too long for the label can
        // still be read in full.
        QCOMPARE(status->toolTip(), map->StatusText());
        // The caption keeps what it always said.
        QCOMPARE(map->windowTitle(), QStringLiteral("谷歌地图-本次已采集完成！"));

        // Filters count as such.
        main.window->findChild<QCheckBox *>(QStringLiteral("cknophone"))->setChecked(true);
        // This list has 4 cards and no end block. With cknophone ticked the test checks only that
        // a poll read all four; the stall message follows once the list stops growing.
        FServer.SetList(QStringLiteral("nophones"), {4, false, false});
        BrowserOf(map)->Navigate(FServer.Base() + QStringLiteral("nophones"));
        QTRY_VERIFY_WITH_TIMEOUT(map->StatusText().startsWith(QStringLiteral("本次读取4条")), 30000);
        main.window->findChild<QCheckBox *>(QStringLiteral("cknophone"))->setChecked(false);
        // A list that stops growing without the end block.
        QTRY_VERIFY_WITH_TIMEOUT(map->StatusText().contains(QStringLiteral("没有新结果")), 30000);

        // The status is checked without waiting, so unticking the auto-collect box must update it
        // at once, to "paused (auto-collect not ticked)".
        Control<QCheckBox>(map, "CheckBox2")->setChecked(false);
        QVERIFY(map->StatusText().endsWith(QStringLiteral("已暂停（自动采集未勾选）")));
        Control<QCheckBox>(map, "CheckBox2")->setChecked(true);

        // The engine's error page and Google's unusual-traffic page.
        QTcpServer closed;
        // Listening on port 0 gets a free port from the system. Closing it right away leaves an
        // address where nothing answers, so the engine shows its own error page.
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        const QString gone = QStringLiteral("http://127.0.0.1:%1/maps").arg(closed.serverPort());
        closed.close();
        BrowserOf(map)->Navigate(gone);
        QTRY_VERIFY_WITH_TIMEOUT(map->StatusText().endsWith(QStringLiteral("网页打不开（浏览器的错误页）")), 30000);
        // A list with its second flag set is served behind the unusual-traffic page, and the
        // status must ask the user to complete the check in the window.
        FServer.SetList(QStringLiteral("blocked"), {3, true, true});
        BrowserOf(map)->Navigate(FServer.Base() + QStringLiteral("blocked"));
        QTRY_VERIFY_WITH_TIMEOUT(map->StatusText().endsWith(QStringLiteral("谷歌提示“异常流量”，请在窗口中完成验证")),
                                 30000);
    }

    void navigationRowAndSavedPage()
    {
        FServer.SetList(QStringLiteral("first"), {3, true, false});
        FServer.SetList(QStringLiteral("second"), {3, true, false});
        QString chosen;
        TMapWindowOptions options;
        options.StartPage = FServer.Base() + QStringLiteral("first");
        options.PollIntervalMs = Poll;
        // The lambda captures chosen by reference, so setting chosen later decides which file
        // btnOpenPage opens.
        options.ChooseHtmlFile = [&] { return chosen; };
        TGoogleSubFrm map(nullptr, options);
        QStringList names, keywords;
        // The intake hook gets seven strings. Only the first (name) and last (keyword) are kept,
        // in arrival order.
        map.FAddOneToMds = [&](const QString &NAME, const QString &, const QString &, const QString &, const QString &,
                               const QString &, const QString &KEYWORD) {
            names << NAME;
            keywords << KEYWORD;
        };
        map.show();
        TEdgeBrowser *browser = BrowserOf(&map);
        // Compares the whole address, so "first" does not match a longer search that begins with
        // it.
        auto at = [&](const QString &search) { return browser->Source().toString() == FServer.Base() + search; };
        QTRY_VERIFY_WITH_TIMEOUT(at(QStringLiteral("first")) && !browser->View()->page()->isLoading(), 20000);
        // The start page has no history, so Back must begin disabled.
        QVERIFY(!Control<QPushButton>(&map, "btnBack")->isEnabled());
        browser->Navigate(FServer.Base() + QStringLiteral("second"));
        QTRY_VERIFY_WITH_TIMEOUT(at(QStringLiteral("second")) && Control<QPushButton>(&map, "btnBack")->isEnabled(),
                                 20000);

        Control<QPushButton>(&map, "btnBack")->click();
        QTRY_VERIFY_WITH_TIMEOUT(at(QStringLiteral("first")), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(Control<QPushButton>(&map, "btnForward")->isEnabled(), 20000);
        Control<QPushButton>(&map, "btnForward")->click();
        QTRY_VERIFY_WITH_TIMEOUT(at(QStringLiteral("second")), 20000);
        const int asked = FServer.Searches().count(QStringLiteral("second"));
        QTRY_VERIFY_WITH_TIMEOUT(!browser->View()->page()->isLoading(), 20000);
        Control<QPushButton>(&map, "btnReload")->click();
        QTRY_COMPARE_WITH_TIMEOUT(FServer.Searches().count(QStringLiteral("second")), asked + 1, 20000);

        // A saved result list, opened from disk, goes through the same collection.
        QFile markup(TestPaths::data(QStringLiteral("feed/genc_en.html")));
        QVERIFY(markup.open(QIODevice::ReadOnly));
        // The file name contains a space, so the local-file address has to carry an encoded path.
        chosen = FDir.filePath(QStringLiteral("saved list.html"));
        QFile saved(chosen);
        QVERIFY(saved.open(QIODevice::WriteOnly));
        // The fixture markup is wrapped in a feed container, and the search box value becomes the
        // keyword of every card read from the saved page.
        saved.write("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>saved</title></head><body>"
                    "<input id=\"searchboxinput\" value=\"bakery near me\"><div role=\"feed\">"
                    + markup.readAll() + "</div></body></html>");
        saved.close();
        QFile expectedFile(TestPaths::data(QStringLiteral("feed/genc_en.expected.jsonl")));
        QVERIFY(expectedFile.open(QIODevice::ReadOnly));
        QStringList expected;
        // Only lines whose JSON object has a NAME count. An empty trailing line parses to an empty
        // object and is skipped.
        for (const QByteArray &line : expectedFile.readAll().split('\n'))
            if (const QJsonObject o = QJsonDocument::fromJson(line).object(); o.contains(QStringLiteral("NAME")))
                expected << o.value(QStringLiteral("NAME")).toString();

        Control<QPushButton>(&map, "btnOpenPage")->click();
        QTRY_COMPARE_WITH_TIMEOUT(browser->Source(), QUrl::fromLocalFile(chosen), 20000);
        // The address changes before the saved page replaces the last one: until it has,
        // a poll still reads the list before it (three cards and its end).
        QTRY_VERIFY_WITH_TIMEOUT(!browser->View()->page()->isLoading()
                                     && browser->View()->page()->title() == QStringLiteral("saved"),
                                 20000);
        // Names are cleared only once the saved page has replaced the last one, so no card from
        // "second" is mistaken for a saved one.
        names.clear();
        map.FIsStarting = true;
        QTRY_VERIFY_WITH_TIMEOUT(map.windowTitle() == QStringLiteral("谷歌地图-本次已采集完成！"), 20000);
        // Only the first expected.size() names are compared, so further polls that reread the page
        // may append more without failing this check.
        QCOMPARE(names.mid(0, expected.size()), expected);
        // The keyword comes from the saved page's search box input.
        QCOMPARE(keywords.last(), QStringLiteral("bakery near me"));
    }

    void searchListRunsToItsEnd()
    {
        // Two keywords by three places: lists that end, lists that stall, one behind a /sorry/ page.
        const QList<std::pair<QString, TStandInList>> lists = {
            {QStringLiteral("dentist Leeds"), {10, true, false}},
            {QStringLiteral("dentist York"), {8, false, false}},
            {QStringLiteral("dentist Hull"), {7, true, true}},
            {QStringLiteral("orthodontist Leeds"), {5, true, false}},
            {QStringLiteral("orthodontist York"), {6, false, false}},
            {QStringLiteral("orthodontist Hull"), {4, true, false}},
        };
        for (const auto &[search, list] : lists)
            FServer.SetList(search, list);
        // The server is shared with earlier tests that may have shown the sorry page, so the count
        // is taken as a baseline.
        const int sorryBefore = FServer.SorryPagesShown();
        const QString searchFile = FDir.filePath(QStringLiteral("run.sqlite"));
        TMain main(FServer, FDir.path(), searchFile);
        main.window->btnStartClick();
        TGoogleSubFrm *map = main.Map();
        // Two keywords and three places give six searches. The expected row order (Leeds, York,
        // Hull for each keyword in turn) puts places inside keywords.
        StartThroughTheDialog(map, QStringLiteral("dentist\northodontist"), QStringLiteral("Leeds\nYork\nHull"), 3);
        TSearchRunner *runner = map->Runner();
        QCOMPARE(runner->Count(), 6);

        // Google's check stops the run and shows it; solving it in the page goes on by itself.
        QTRY_COMPARE_WITH_TIMEOUT(runner->State(), TRunState::Blocked, 60000);
        // dentist Hull is the third search and the only list set behind the unusual-traffic page.
        QCOMPARE(runner->Keyword(), QStringLiteral("dentist Hull"));
        QVERIFY(map->isVisible());
        QVERIFY(map->StatusText().contains(QStringLiteral("等待完成谷歌的验证")));
        QCOMPARE(FServer.SorryPagesShown(), sorryBefore + 1);
        QTRY_VERIFY_WITH_TIMEOUT(RunJs(BrowserOf(map), QStringLiteral("!!document.getElementById('solve')")).toBool(),
                                 10000);
        RunJs(BrowserOf(map), QStringLiteral("document.getElementById('solve').click(); 1"));
        QTRY_COMPARE_WITH_TIMEOUT(runner->State(), TRunState::Collecting, 20000);

        QTRY_COMPARE_WITH_TIMEOUT(runner->State(), TRunState::Finished, 120000);
        QList<std::pair<QString, int>> expected;
        for (const auto &[search, list] : lists)
            expected.append({search, list.Cards});
        ExpectRows(main.Table(), 0, expected);
        // Every search, including the two whose lists stall without an end block, must have added
        // all of its cards.
        for (int i = 0; i < lists.size(); ++i)
            QCOMPARE(runner->Run().Items[i].Added, lists[i].second.Cards);
        // The status must report the batch search completed, with its six searches.
        QVERIFY(map->StatusText().startsWith(QStringLiteral("批量搜索已完成（6个）")));
        for (const auto &[search, list] : lists)
            QVERIFY2(FServer.Searches().contains(search), qPrintable(search));
    }

    void restartResumesAtTheSearchItReached()
    {
        const QList<std::pair<QString, TStandInList>> lists = {
            {QStringLiteral("vet Leeds"), {4, true, false}},
            {QStringLiteral("vet York"), {60, true, false}}, // long enough to stop in its middle
            {QStringLiteral("vet Hull"), {5, true, false}},
        };
        for (const auto &[search, list] : lists)
            FServer.SetList(search, list);
        const QString searchFile = FDir.filePath(QStringLiteral("restart.sqlite"));
        {
            TMain main(FServer, FDir.path(), searchFile);
            main.window->btnStartClick();
            StartThroughTheDialog(main.Map(), QStringLiteral("vet"), QStringLiteral("Leeds\nYork\nHull"), 3);
            TSearchRunner *runner = main.Map()->Runner();
            // Current() == 1 means the second search, vet York, is running. At least 10 rows means
            // all 4 of Leeds and at least 6 of York's 60, so the run is cut in York's middle.
            QTRY_VERIFY_WITH_TIMEOUT(runner->Current() == 1 && main.Table()->RecordCount() >= 10, 60000);
            QCOMPARE(runner->State(), TRunState::Collecting);
        } // the program ends mid-list

        // York's request count before the restart; the resumed run must ask for it exactly once
        // more.
        const int asked = FServer.Searches().count(QStringLiteral("vet York"));
        TMain main(FServer, FDir.path(), searchFile);
        main.window->btnStartClick();
        TSearchRunner *runner = main.Map()->Runner();
        // The new TMain reads the same search file and is at search 1, vet York, as soon as the
        // window opens.
        QCOMPARE(runner->Current(), 1);
        QCOMPARE(runner->Keyword(), QStringLiteral("vet York"));
        QTRY_COMPARE_WITH_TIMEOUT(FServer.Searches().count(QStringLiteral("vet York")), asked + 1, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(runner->State(), TRunState::Finished, 120000);
        // From the last request for York on, Leeds is never asked for again, so the resumed run
        // did not start over.
        QVERIFY(!FServer.Searches()
                     .mid(FServer.Searches().lastIndexOf(QStringLiteral("vet York")))
                     .contains(QStringLiteral("vet Leeds")));
        // The fresh in-memory table holds York from its first card, all 60, then Hull's 5, and
        // nothing from Leeds.
        ExpectRows(main.Table(), 0, {{QStringLiteral("vet York"), 60}, {QStringLiteral("vet Hull"), 5}});
    }

    // Google's own addresses, resolved to the stand-in: the engine must be started with
    // the resolver rule, so this runs in a child process of its own.
    void realAddressesThroughTheRealHostName()
    {
        // Without the variable, this is the parent. It reruns this one slot in a child with the
        // variable set and passes only if the child exits with 0 and printed this slot's PASS
        // line. Up to the last 4000 bytes of the child's output form the failure message.
        if (qEnvironmentVariableIsEmpty("LARKSPIRE_REAL_HOST_CHILD")) {
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("LARKSPIRE_REAL_HOST_CHILD"), QStringLiteral("1"));
            child.setProcessEnvironment(env);
            child.setProcessChannelMode(QProcess::MergedChannels);
            child.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("realAddressesThroughTheRealHostName")});
            const bool finished = child.waitForFinished(180000);
            const QByteArray output = child.readAll();
            QVERIFY2(finished && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                     output.right(4000).constData());
            QVERIFY2(output.contains("PASS   : TMapSearchListTest::realAddressesThroughTheRealHostName()"),
                     output.right(4000).constData());
            return;
        }
        TMapsStandIn https(true);
        QVERIFY(https.IsListening());
        // The flags are added to any already set, and must be in place before this process first
        // starts the engine, which happens when the map window below is made.
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
                qgetenv("QTWEBENGINE_CHROMIUM_FLAGS")
                    + " --ignore-certificate-errors --host-resolver-rules=\"MAP www.google.com 127.0.0.1:"
                    + QByteArray::number(https.Port()) + "\"");
        https.SetList(QStringLiteral("dentist Leeds"), {4, true, false});
        https.SetList(QStringLiteral("牙医"), {3, true, false});

        TMapWindowOptions options; // Google's start page and search addresses
        options.PollIntervalMs = Poll;
        options.Dialogs = [](const TMapDialog &) { return false; };
        TGoogleSubFrm map(nullptr, options);
        // Intake as a set of names: what was new, and under which keyword.
        QHash<QString, QString> keywordOf;
        // A name seen before counts as a repeat and keeps the keyword it first arrived under;
        // these outcomes are what Items[].Added counts.
        map.FAddListing = [&](const TFeedListing &l) {
            if (keywordOf.contains(l.NAME))
                return TIntakeOutcome::Repeat;
            keywordOf.insert(l.NAME, l.KEYWORD);
            return TIntakeOutcome::Added;
        };
        map.show();
        map.FIsStarting = true;
        map.StartSearchList({{QStringLiteral("dentist Leeds"), QString(), 0},
                             {QStringLiteral("牙医"), QStringLiteral("@31.2304,121.4737,14z"), 0}},
                            {3, 0, 0});
        QTRY_COMPARE_WITH_TIMEOUT(map.Runner()->State(), TRunState::Finished, 90000);
        QCOMPARE(https.Searches(),
                 (QStringList {QStringLiteral("dentist Leeds"), QStringLiteral("牙医/@31.2304,121.4737,14z")}));
        QVERIFY(https.Hosts().contains(QStringLiteral("www.google.com")));
        QCOMPARE(map.Runner()->Run().Items[0].Added, 4);
        QCOMPARE(map.Runner()->Run().Items[1].Added, 3);
        // Index 3 is the last of dentist Leeds' four cards, so the keyword held to the end of that
        // list.
        QCOMPARE(keywordOf.value(TMapsStandIn::PlaceName(QStringLiteral("dentist Leeds"), 3)),
                 QStringLiteral("dentist Leeds"));
        QCOMPARE(keywordOf.value(TMapsStandIn::PlaceName(QStringLiteral("牙医"), 0)), QStringLiteral("牙医"));
    }
};

QTEST_MAIN(TMapSearchListTest)
#include "map_search_list_test.moc"
