// The map window over the real engine: pages imitating the map's result list
// are served from tests/data/maps-page on 127.0.0.1 and collected through the
// main window's collect command.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QTcpServer>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QWheelEvent>
#include <QtTest>

#include <unistd.h>

#include "FindControl.h"
#include "HttpResponder.h"
#include "MainWindowFixture.h"
#include "PageScript.h"
#include "ScriptedPresenter.h"
#include "TestPaths.h"
#include "gui/map/GoogleSubFrm.h"
#include "gui/map/MapDialogs.h"
#include "listings/ListingModule.h"
#include "listings/ListingTable.h"
#include "listings/Settings.h"
#include "gui/main/GoogleMainFrm.h"
#include "store/MemoryDataSet.h"
#include "util/Pub.h"

namespace {

// Serves the files of one folder over HTTP on 127.0.0.1, nothing else.
class TPageServer
{
public:
    // Listening starts here, so the port stays fixed for the object's life. initTestCase stops the
    // run unless IsListening is true, and every address the tests build comes from this one port.
    explicit TPageServer(const QString &root)
        : FRoot(root)
    {
        FServer.Listen();
    }
    bool IsListening() const { return FServer.IsListening(); }
    QString Url(const QString &name) const
    {
        return QStringLiteral("http://127.0.0.1:%1/%2").arg(FServer.Port()).arg(name);
    }
    // Keeps the trailing slash, because the permission box text is compared against this value
    // verbatim.
    QString Origin() const { return QStringLiteral("http://127.0.0.1:%1/").arg(FServer.Port()); }

private:
    // Maps a request target to one file in FRoot. The query is cut off and the leading slash
    // dropped; anything that is not a plain file name is answered with a 404 and a text body.
    THttpReply Serve(const THttpRequest &request) const
    {
        // An empty target is treated as "/", which trims to an empty name and so falls through to
        // the 404.
        QByteArray path = request.Target.isEmpty() ? QByteArray("/") : request.Target;
        // Keeps what lies before the first '?', then drops the first character. For
        // "/gen-a.html?hl=en", indexOf gives 11, left(11) is "/gen-a.html" and mid(1) is
        // "gen-a.html". Without a '?' the whole target is kept.
        path = path.left(path.indexOf('?') < 0 ? path.size() : path.indexOf('?')).mid(1);
        THttpReply reply;
        // Preset to the failure answer, so every path that does not reach a successful open
        // returns 404.
        reply.Status = "404 Not Found";
        reply.ContentType = "text/plain";
        // Sent on every reply, found or not, so repeated polls and reloads fetch the file again
        // instead of reusing an earlier copy.
        reply.Headers.emplaceBack("Cache-Control", "no-store");
        const QString name = QString::fromUtf8(path);
        // Only names with no slash and no leading dot reach the disk. So "sub/x.html" and "../x"
        // both get a 404, and nothing outside FRoot is read.
        if (!name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.startsWith(QLatin1Char('.'))) {
            QFile file(FRoot + QLatin1Char('/') + name);
            // A file that is missing or cannot be opened leaves the preset 404 in place.
            if (file.open(QIODevice::ReadOnly)) {
                reply.Body = file.readAll();
                reply.Status = "200 OK";
                // Chosen by the ending only: .js and .css get their own types, and every other
                // name is sent as UTF-8 HTML whatever its content.
                reply.ContentType = name.endsWith(QLatin1String(".js")) ? "text/javascript; charset=utf-8"
                    : name.endsWith(QLatin1String(".css"))              ? "text/css; charset=utf-8"
                                                                        : "text/html; charset=utf-8";
            }
        }
        return reply;
    }

    QString FRoot;
    // Declared after FRoot, so FRoot is set before the responder is built; the responder's handler
    // calls Serve through this.
    THttpResponder FServer {[this](const THttpRequest &request) { return Serve(request); }};
};

// Answers the map window's boxes from a queue and records them.
struct TDialogRecorder
{
    // Every box the window asked for, in the order asked, including boxes answered from
    // defaultAnswer.
    QList<TMapDialog> shown;
    // Queued answers, taken from the front, one per box.
    QList<bool> answers;
    bool defaultAnswer = false;

    // Records first, then answers. With answers {true} and two boxes, the first gets true and the
    // second gets defaultAnswer, which is false unless a test sets it.
    bool Answer(const TMapDialog &dialog)
    {
        shown.append(dialog);
        return answers.isEmpty() ? defaultAnswer : answers.takeFirst();
    }
    QStringList Texts() const
    {
        QStringList out;
        for (const TMapDialog &d : shown)
            out.append(d.Text);
        return out;
    }
};

// Changes environment variables for one block and puts them back however the block is left,
// so that a failed check does not leave a broken engine set up for the next test.
class TEnvScope
{
public:
    TEnvScope() = default;
    TEnvScope(const TEnvScope &) = delete;
    TEnvScope &operator=(const TEnvScope &) = delete;
    // Walks the saved entries backwards, so a name changed twice ends at the value it had before
    // the first change. Set("A","1") on an unset A, then Set("A","2"), saves "unset" and then "set
    // to 1"; undoing in reverse puts back 1, then unsets A.
    ~TEnvScope()
    {
        for (auto it = FSaved.crbegin(); it != FSaved.crend(); ++it) {
            if (it->wasSet)
                qputenv(it->name, it->value);
            else
                qunsetenv(it->name);
        }
    }
    // Each call saves the current state first, so repeated calls on one name stack up entries that
    // the destructor unwinds.
    void Set(const char *name, const QByteArray &value)
    {
        Save(name);
        qputenv(name, value);
    }
    void Unset(const char *name)
    {
        Save(name);
        qunsetenv(name);
    }

private:
    struct TSaved
    {
        // Keeps the pointer it was given, not a copy, so the name must live as long as the scope;
        // every caller here passes a string literal.
        const char *name;
        // Tells an unset variable apart from one set to an empty value, which qgetenv alone
        // cannot, since both give an empty array.
        bool wasSet;
        QByteArray value;
    };
    void Save(const char *name) { FSaved.append({name, qEnvironmentVariableIsSet(name), qgetenv(name)}); }
    QList<TSaved> FSaved;
};

// Returns true once four things hold: the view exists, its source equals url exactly, the page has
// stopped loading, and the document reports readyState "complete". Until then it polls every 50
// ms, and it gives up with false after timeout milliseconds, 20 seconds by default.
bool WaitLoaded(TEdgeBrowser *browser, const QString &url, int timeout = 20000)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeout) {
        // The && order matters: RunJs is reached only when a view exists and the right page has
        // finished loading, so no script runs against a missing or half-loaded page.
        if (browser->WebViewCreated() && browser->Source().toString() == url && !browser->View()->page()->isLoading()
            && RunJs(browser, QStringLiteral("document.readyState")).toString() == QLatin1String("complete"))
            return true;
        // qWait keeps the event loop running, which the engine needs in order to make progress
        // between checks.
        QTest::qWait(50);
    }
    return false;
}

// One expected table row. An empty value means the cell must come out empty, since QString treats
// null and empty strings as equal.
struct TExpected
{
    QString NAME, PHONE, ADDRESS, URL, CLASS;
};

// Reads one cell by column name and zero-based row; row i of a collected table is expected to
// carry the number i + 1 in NO.
QString Cell(TQavMemoryDataSet *table, const char *field, int row)
{
    return table->FieldByName(QString::fromLatin1(field))->AsStringEx(row);
}

// Collects every visible top-level web view. Counting them before and after a page script shows
// whether the script opened a new window.
QList<QWebEngineView *> PopupViews()
{
    QList<QWebEngineView *> views;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *view = qobject_cast<QWebEngineView *>(w); view && view->isVisible())
            views.append(view);
    }
    return views;
}

} // namespace

// Registers the list type so it can serve as a QtTest data column for the collecting test.
Q_DECLARE_METATYPE(QList<TExpected>)

class TMapWindowTest : public QObject
{
    Q_OBJECT

private:
    // One server for the whole test object, serving the maps-page data folder; each test builds
    // its page addresses from it.
    TPageServer FServer {TestPaths::data(QStringLiteral("maps-page"))};
    // Replaced with a fresh recorder before each test in init.
    TDialogRecorder FDialogs;
    TScriptedPresenter FPresenter;
    // Declared after FPresenter, so it is built after it and torn down before it; it installs
    // FPresenter as the presenter for the object's whole life.
    TPresenterScope FPresenterScope {&FPresenter};
    // Poll interval in milliseconds, given to every map window here; the tests' fixed waits are
    // multiples of it.
    static constexpr int Poll = 300;

    // A map window on a page of the local server, polling faster, its boxes answered here.
    TMapWindowOptions MapOptions(const QString &page)
    {
        // Each call builds new options. The dialog callback captures this, so the options must not
        // outlive the test object.
        TMapWindowOptions options;
        options.StartPage = FServer.Url(page);
        options.PollIntervalMs = Poll;
        // Every box the window would show goes to FDialogs instead, so no modal box can block a
        // test.
        options.Dialogs = [this](const TMapDialog &d) { return FDialogs.Answer(d); };
        return options;
    }

    // A main window with its own module and settings folder, opening its map windows with
    // the given options.
    struct TMain : TMainWindowFixture
    {
        // The map options travel inside TMainWindowOptions, so the windows that the main window's
        // start command opens use the local page and the recorder.
        explicit TMain(const TMapWindowOptions &map)
        {
            TMainWindowOptions options;
            options.Map = map;
            Start(TListings::InMemory, options);
        }
        // Counts the rows of the listing table, which reflects deletions and undo made through the
        // grid.
        int Rows() const { return module->ListingTable->RecordCount(); }
    };

    // Builds a standalone map window with no parent, no main window and no collecting. The
    // returned pointer owns it, and it is destroyed when the test leaves its scope.
    std::unique_ptr<TGoogleSubFrm> OpenMap(const QString &page)
    {
        auto map = std::make_unique<TGoogleSubFrm>(nullptr, MapOptions(page));
        map->show();
        return map;
    }

private Q_SLOTS:
    // Every other test needs the page server, so a failure here stops the run early.
    void initTestCase() { QVERIFY(FServer.IsListening()); }

    // Replacing the recorder drops earlier boxes, queued answers and any defaultAnswer, so box
    // counts start at zero in each test.
    void init()
    {
        FDialogs = TDialogRecorder();
        FPresenter.ClearShown();
    }

    // Runs first: the refusal applies only before the engine has started.
    void rootWithSandboxOnIsRefusedNotFatal()
    {
        // Skipped unless the effective user id is 0, the only case this refusal concerns.
        if (::geteuid() != 0)
            QSKIP("only as root");
        {
            TEnvScope env;
            // With this variable unset and the process running as root, starting the engine must
            // raise an initialisation box instead of ending the program.
            env.Unset("QTWEBENGINE_DISABLE_SANDBOX");
            env.Set("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
            auto map = OpenMap(QStringLiteral("start.html"));
            // Exactly one box must appear within ten seconds; a second box would fail the
            // comparison.
            QTRY_COMPARE_WITH_TIMEOUT(FDialogs.shown.size(), 1, 10000);
            QCOMPARE(FDialogs.shown[0].Title, QStringLiteral("Edge initialisation error"));
            QCOMPARE(FDialogs.shown[0].Text,
                     QStringLiteral("Failed to initialise Edge: ") + EdgeResultDescription(TEdgeResult::NotSupported));
            // The failed start leaves no web view behind.
            QVERIFY(!BrowserOf(map.get())->WebViewCreated());
        }
        // With the sandbox turned off the engine starts.
        auto map = OpenMap(QStringLiteral("start.html"));
        // Once the scope ends the variables are back as they were, and a second window started now
        // loads its page.
        QVERIFY(WaitLoaded(BrowserOf(map.get()), FServer.Url(QStringLiteral("start.html"))));
    }

    // Each row names a served page, the keyword the window should record, and the rows it should
    // collect, in page order.
    void collectsEveryCardOnceInPageOrder_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QList<TExpected>>("expected");

        QTest::newRow("generation A, Chinese page")
            << "gen-a.html" << QStringLiteral("咖啡")
            << QList<TExpected> {
                   {QStringLiteral("晨光咖啡馆"), QStringLiteral("010 6500 1234"),
                    QStringLiteral("北京市朝阳区建国路88号"), QStringLiteral("https://chenguang.example/"),
                    QStringLiteral("咖啡店")},
                   {QStringLiteral("蓝山咖啡"), QStringLiteral("010 6250 7788"),
                    QStringLiteral("北京市海淀区中关村大街27号"), QString(), QStringLiteral("咖啡店")},
                   {QStringLiteral("老街烘焙坊"), QStringLiteral("010 8400 2211"), QString(),
                    QStringLiteral("https://laojie.example/"), QStringLiteral("面包店")},
                   {QStringLiteral("半岛咖啡"), QString(), QStringLiteral("北京市东城区王府井大街1号"),
                    QStringLiteral("https://bandao.example/"), QStringLiteral("咖啡店")},
                   {QStringLiteral("雨林咖啡"), QStringLiteral("010 6601 3344"),
                    QStringLiteral("北京市西城区金融街9号"), QStringLiteral("https://yulin.example/"),
                    QStringLiteral("咖啡店")},
                   {QStringLiteral("山谷茶屋"), QStringLiteral("010 6399 5566"),
                    QStringLiteral("北京市丰台区丽泽路16号"), QString(), QStringLiteral("茶馆")},
                   {QStringLiteral("Corner Coffee"), QStringLiteral("+86 10 5555 0101"), QStringLiteral("12 Main St"),
                    QStringLiteral("https://cornercoffee.example/"), QStringLiteral("Cafe")},
                   {QStringLiteral("白桦林咖啡"), QStringLiteral("010 8952 7788"),
                    QStringLiteral("北京市通州区新华大街5号"), QStringLiteral("https://baihualin.example/"),
                    QStringLiteral("咖啡店")},
                   {QStringLiteral("星河咖啡"), QStringLiteral("010 8072 4455"),
                    QStringLiteral("北京市昌平区回龙观东大街3号"), QString(), QStringLiteral("咖啡店")},
                   {QStringLiteral("松果咖啡"), QStringLiteral("010 6944 8899"),
                    QStringLiteral("北京市顺义区府前街2号"), QStringLiteral("https://songguo.example/"),
                    QStringLiteral("咖啡店")},
               };
        // Shared by both generation C rows, so the page with renamed classes must give exactly the
        // same rows as the original. No entry stands for the sponsored card, so that card must not
        // be collected.
        const QList<TExpected> bakeries {
            {"Maple Rye Bakery", "(555) 014-2290", "418 Linden Ave", "https://maplerye.example/", "Bakery"},
            {"Golden Crust", "(555) 014-3301", "77 Harbor St", "", "Bakery"},
            {"Sunrise Donuts", "(555) 014-4412", "", "https://sunrisedonuts.example/", "Donut shop"},
            {"Flour Tower", "", "9 Elm Rd", "https://flourtower.example/", "Bakery"},
            {"Oven Street Bakery", "(555) 014-5523", "310 Oak Ave", "https://ovenstreet.example/", "Bakery"},
            {"Crumb and Co", "(555) 014-6634", "52 Pine St", "", "Bakery"},
            {"Little Loaf", "(555) 014-7745", "8 Cedar Ln", "https://littleloaf.example/", "Bakery"},
            {"Bread Bros", "(555) 014-8856", "140 Birch Blvd", "https://breadbros.example/", "Bakery"},
            {"Sweet Rise", "(555) 014-9967", "23 Walnut Way", "", "Pastry shop"},
            {"The Daily Bun", "(555) 015-0078", "5 Spruce Ct", "https://dailybun.example/", "Bakery"},
        };
        QTest::newRow("generation C, English page with a sponsored card")
            << "gen-c.html" << QStringLiteral("bakery") << bakeries;
        // The same page after a rebuild of Google's: read by structure, the end found without its class.
        QTest::newRow("generation C, every obfuscated class renamed")
            << "gen-c-renamed.html" << QStringLiteral("bakery") << bakeries;
    }

    void collectsEveryCardOnceInPageOrder()
    {
        QFETCH(QString, page);
        QFETCH(QString, keyword);
        QFETCH(QList<TExpected>, expected);

        TMain main(MapOptions(page));
        // The settings file must not exist before start, so finding it later proves the window
        // saved it.
        const QString settingsFile = TSettingsFile::FileName(main.module->SettingsFolder);
        QVERIFY(!QFileInfo::exists(settingsFile));

        // Start opens the map window and switches collecting on at once. The checks below pin that
        // state before any poll has answered, with no message shown.
        main.window->btnStartClick();
        TGoogleSubFrm *map = main.Map();
        QVERIFY(map);
        QVERIFY(map->isVisible());
        QVERIFY(map->FIsStarting);
        QVERIFY(main.module->IsCollecting);
        QVERIFY(FPresenter.Messages().isEmpty());

        int results = 0;
        bool savedBeforeEnd = false;
        // Counts every script result. savedBeforeEnd is set when the settings file exists while
        // the caption is not yet the finished one, which shows that saving happens during
        // collecting and not only at the end.
        connect(BrowserOf(map), &TEdgeBrowser::ExecuteScriptCompleted, map, [&] {
            // Seen after the window's own handler has run.
            ++results;
            if (map->windowTitle() != FeedCaptionFinished() && QFileInfo::exists(settingsFile))
                savedBeforeEnd = true;
        });

        // The finished caption must appear within a minute.
        QTRY_COMPARE_WITH_TIMEOUT(map->windowTitle(), QStringLiteral("谷歌地图-本次已采集完成！"), 60000);
        QVERIFY2(results >= 2, "the list ends only after several polls");
        QVERIFY(savedBeforeEnd);

        // Polls go on after the end and hand over nothing new.
        const int after = results;
        // Two further results after the end must leave the caption unchanged, and the exact row
        // count below shows they added nothing.
        QTRY_VERIFY_WITH_TIMEOUT(results >= after + 2, 10000);
        QCOMPARE(map->windowTitle(), QStringLiteral("谷歌地图-本次已采集完成！"));

        TQavMemoryDataSet *table = &main.module->ListingTable->Records();
        // The count must match exactly: a card seen again in a later poll must not add a second
        // row.
        QCOMPARE(table->RecordCount(), expected.size());
        for (int i = 0; i < expected.size(); ++i) {
            const TExpected &e = expected[i];
            // NO runs from 1 in page order, and EMAIL stays empty in every row. KEYWORD is never
            // handed to the window by the test, so it must come from the served page.
            QCOMPARE(Cell(table, "NO", i), QString::number(i + 1));
            QCOMPARE(Cell(table, "NAME", i), e.NAME);
            QCOMPARE(Cell(table, "PHONE", i), e.PHONE);
            QCOMPARE(Cell(table, "ADDRESS", i), e.ADDRESS);
            QCOMPARE(Cell(table, "URL", i), e.URL);
            QCOMPARE(Cell(table, "EMAIL", i), QString());
            QCOMPARE(Cell(table, "CLASS", i), e.CLASS);
            QCOMPARE(Cell(table, "KEYWORD", i), keyword);
        }
    }

    // The page still shows the listings the user deleted, and the polls go on: they stay
    // out, the numbers stay unique, and Ctrl+Z brings them back.
    void deletedListingsStayOutWhileThePageIsCollecting()
    {
        TMain main(MapOptions(QStringLiteral("gen-a.html")));
        main.window->show();
        main.window->btnStartClick();
        TGoogleSubFrm *map = main.Map();
        QVERIFY(map);
        QTRY_COMPARE_WITH_TIMEOUT(map->windowTitle(), QStringLiteral("谷歌地图-本次已采集完成！"), 60000);
        const int all = main.Rows();
        // At least four rows are needed, so that rows 0 and 2 exist and some rows remain after
        // deleting them.
        QVERIFY(all >= 4);
        TQavMemoryDataSet *table = &main.module->ListingTable->Records();
        const QString first = Cell(table, "NAME", 0), third = Cell(table, "NAME", 2);

        auto *grid = Control<QTableWidget>(main.window.get(), "StringGrid1");
        grid->setFocus();
        // selectRow replaces the selection with row 0. The next call adds row 2 with Select |
        // Rows, leaving rows 0 and 2 selected and row 1 not.
        grid->selectRow(0);
        grid->selectionModel()->select(grid->model()->index(2, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
        {
            // A scoped presenter answers the delete confirmation with yes; it is removed when the
            // block ends, which restores FPresenter.
            TScriptedPresenter yes({mrYes});
            TPresenterScope scope(&yes);
            QTest::keyClick(grid, Qt::Key_Delete);
        }
        // Both selected rows go at once.
        QCOMPARE(main.Rows(), all - 2);
        int results = 0;
        connect(BrowserOf(map), &TEdgeBrowser::ExecuteScriptCompleted, map, [&] { ++results; });
        // Three more results arrive while the page still shows the deleted cards.
        QTRY_VERIFY_WITH_TIMEOUT(results >= 3, 10000);
        QCOMPARE(main.Rows(), all - 2);
        QStringList names, numbers;
        for (int r = 0; r < main.Rows(); ++r) {
            names << Cell(table, "NAME", r);
            numbers << Cell(table, "NO", r);
        }
        QVERIFY(!names.contains(first) && !names.contains(third));
        // removeDuplicates returns how many entries it dropped, so 0 means every remaining number
        // is distinct.
        QCOMPARE(numbers.removeDuplicates(), 0);

        // Undo puts both rows back at their old places with their old numbers: the first name is
        // row 0 again, and row 2 is numbered 3.
        QTest::keyClick(grid, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(main.Rows(), all);
        QCOMPARE(Cell(table, "NAME", 0), first);
        QCOMPARE(Cell(table, "NO", 2), QStringLiteral("3"));
    }

    void unknownLayoutIsSaidInTheStatusLine()
    {
        TMain main(MapOptions(QStringLiteral("unknown-layout.html")));
        main.window->btnStartClick();
        TGoogleSubFrm *map = main.Map();
        QVERIFY(map);
        // The names still come in; the status line says the rest could not be read.
        QTRY_COMPARE_WITH_TIMEOUT(main.module->ListingTable->Records().RecordCount(), 4, 30000);
        // The status line must begin with the layout-unknown text, and the next line pins that
        // text itself, so a change to the wording is noticed.
        QTRY_VERIFY_WITH_TIMEOUT(map->StatusText().startsWith(TPollStatus::LayoutUnknownText()), 10000);
        QCOMPARE(TPollStatus::LayoutUnknownText(), QStringLiteral("页面布局无法识别，采集到的数据不完整"));
        QCOMPARE(Cell(&main.module->ListingTable->Records(), "NAME", 0), QStringLiteral("Maple Rye Bakery"));
        // The first row keeps its name but gets an empty CLASS.
        QCOMPARE(Cell(&main.module->ListingTable->Records(), "CLASS", 0), QString());
    }

    void autoCollectSwitchManualCollectAndRefresh()
    {
        TMain main(MapOptions(QStringLiteral("gen-c.html")));
        main.window->btnStartClick();
        TGoogleSubFrm *map = main.Map();
        QVERIFY(map);
        int results = 0;
        QString lastResult;
        // Keeps the raw JSON text of the last result, along with a count.
        connect(BrowserOf(map), &TEdgeBrowser::ExecuteScriptCompleted, map, [&](quint32, const QString &json) {
            ++results;
            lastResult = json;
        });

        // Waits for the first rows, so the switch below is turned off in mid-collection.
        QTRY_VERIFY_WITH_TIMEOUT(main.Rows() > 0, 30000);
        // Unchecking CheckBox2 turns automatic polling off.
        Control<QCheckBox>(map, "CheckBox2")->setChecked(false);
        // A script already launched may still answer; then the polls stop.
        QTest::qWait(4 * Poll);
        // Counts are taken only after the grace wait, and must then stay still over six more
        // intervals.
        const int stoppedAt = results;
        const int rowsStopped = main.Rows();
        QTest::qWait(6 * Poll);
        QCOMPARE(results, stoppedAt);
        QCOMPARE(main.Rows(), rowsStopped);
        // gen-c yields ten rows when complete, so fewer than ten shows the stop came before the
        // list was read to its end.
        QVERIFY(rowsStopped < 10);

        // The manual action collects with auto-collect off.
        map->Panel4Click();
        // The manual action runs one script even with auto-collect off, and its result adds rows.
        QTRY_VERIFY_WITH_TIMEOUT(results > stoppedAt, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(main.Rows() > rowsStopped, 10000);

        // Checking the box again resumes the polls.
        Control<QCheckBox>(map, "CheckBox2")->setChecked(true);
        // Checking CheckBox2 again resumes polling; two more results prove it.
        const int resumedAt = results;
        QTRY_VERIFY_WITH_TIMEOUT(results >= resumedAt + 2, 10000);

        // "刷新" goes back to the start page, which has no list: polls hand over
        // nothing and keep writing the settings file.
        const QString start = FServer.Url(QStringLiteral("start.html"));
        // Panel5 reloads the start page, here pointed at the local list-less page instead of the
        // default one.
        map->SetStartPage(start);
        map->Panel5Click();
        QVERIFY(WaitLoaded(BrowserOf(map), start));
        const int rowsAtStart = main.Rows();
        // The file is removed after loading, so its reappearance below can only come from polls on
        // the list-less page.
        QFile::remove(TSettingsFile::FileName(main.module->SettingsFolder));
        const int before = results;
        QTRY_VERIFY_WITH_TIMEOUT(results >= before + 2, 10000);
        // A page without a list makes the script return nothing, which arrives as the JSON text
        // "null", and no rows are added.
        QCOMPARE(lastResult, QStringLiteral("null"));
        QCOMPARE(main.Rows(), rowsAtStart);
        // The caption returns to the plain one, without the finished suffix.
        QCOMPARE(map->windowTitle(), QStringLiteral("谷歌地图"));
        QVERIFY(QFileInfo::exists(TSettingsFile::FileName(main.module->SettingsFolder)));
    }

    void closingHidesAndReopeningGivesANewWindow()
    {
        TMain main(MapOptions(QStringLiteral("gen-c.html")));
        main.window->btnStartClick();
        // A QPointer turns null when the window is deleted, so the test can tell hiding apart from
        // deletion.
        QPointer<TGoogleSubFrm> first = main.Map();
        QVERIFY(first);
        QTRY_VERIFY_WITH_TIMEOUT(main.Rows() > 0, 30000);

        int results = 0;
        connect(BrowserOf(first), &TEdgeBrowser::ExecuteScriptCompleted, first, [&] { ++results; });
        // Closing only hides the window. The object survives and stays connected, so its results
        // keep counting.
        first->close();
        QVERIFY(first);
        QVERIFY(!first->isVisible());
        // The polls go on while the window is hidden.
        QTRY_VERIFY_WITH_TIMEOUT(results >= 2, 10000);

        // Starting again deletes the hidden window. No event processing runs before the next
        // check, so the deletion is immediate, not deferred. A fresh visible window takes its
        // place, with auto-collect on and stay-on-top set.
        main.window->btnStartClick();
        QVERIFY(!first);
        QVERIFY(main.Map());
        QVERIFY(main.Map()->isVisible());
        QVERIFY(Control<QCheckBox>(main.Map(), "CheckBox2")->isChecked());
        QVERIFY(main.Map()->windowFlags() & Qt::WindowStaysOnTopHint);

        // The page asking to close its window hides it too.
        QTRY_VERIFY_WITH_TIMEOUT(BrowserOf(main.Map())->WebViewCreated(), 10000);
        // RequestClose makes the page ask to close its window; the map window hides instead and
        // stays alive.
        BrowserOf(main.Map())->View()->page()->triggerAction(QWebEnginePage::RequestClose);
        QTRY_VERIFY_WITH_TIMEOUT(!main.Map()->isVisible(), 10000);
        QVERIFY(main.Map());
    }

    void ticksBeforeStartingRunNothing()
    {
        auto map = OpenMap(QStringLiteral("gen-c.html"));
        int results = 0;
        connect(BrowserOf(map.get()), &TEdgeBrowser::ExecuteScriptCompleted, map.get(), [&] { ++results; });
        QVERIFY(WaitLoaded(BrowserOf(map.get()), FServer.Url(QStringLiteral("gen-c.html"))));
        // Five intervals pass with FIsStarting false and no script running.
        QTest::qWait(5 * Poll);
        QCOMPARE(results, 0);
        // Nothing reaches the callbacks while FIsStarting is false, even by hand.
        int handed = 0;
        // The generic lambda accepts whatever arguments the callback takes and only counts the
        // calls.
        map->FAddOneToMds = [&](auto &&...) { ++handed; };
        // The manual action still runs the script once, but its result is not handed to the
        // callback because FIsStarting is false.
        map->Panel4Click();
        QTRY_COMPARE_WITH_TIMEOUT(results, 1, 10000);
        QCOMPARE(handed, 0);
        // The timer keeps running the whole time; FIsStarting alone decides whether a tick does
        // anything.
        QVERIFY(Control<QTimer>(map.get(), "Timer1")->isActive());
    }

    void failingIntakeEndsTheResultAndPollsGoOn()
    {
        auto map = OpenMap(QStringLiteral("gen-c.html"));
        QVERIFY(WaitLoaded(BrowserOf(map.get()), FServer.Url(QStringLiteral("gen-c.html"))));
        int calls = 0;
        int saves = 0;
        // Every listing handed over throws, so each result fails on its first listing.
        map->FAddOneToMds = [&](auto &&...) {
            ++calls;
            throw ELarkspireError(QStringLiteral("intake failed"));
        };
        // Counts saves, which must not happen after a failing result.
        map->FSaveData = [&] { ++saves; };
        // Set directly, without a main window, so polls hand listings to the callbacks above.
        map->FIsStarting = true;
        QTRY_VERIFY_WITH_TIMEOUT(calls >= 2, 10000);
        // One listing per result: the rest of that result is dropped, the timer runs on.
        QTRY_VERIFY_WITH_TIMEOUT(FPresenter.Messages().size() >= 2, 10000);
        QCOMPARE(FPresenter.Messages().first(), QStringLiteral("intake failed"));
        // At most one throw may still lack its message. More calls than that would mean a result
        // went on after its first failure.
        QVERIFY(calls <= FPresenter.Messages().size() + 1);
        QCOMPARE(saves, 0);
        // A failing result does not stop the timer.
        QVERIFY(Control<QTimer>(map.get(), "Timer1")->isActive());
    }

    void scriptResultsAsJsonText()
    {
        TEdgeBrowser browser;
        QList<QString> results;
        connect(&browser, &TEdgeBrowser::ExecuteScriptCompleted, &browser, [&](quint32 code, const QString &json) {
            QCOMPARE(code, TEdgeResult::Ok);
            results.append(json);
        });
        // No engine yet: nothing runs and nothing comes back.
        browser.ExecuteScript(QStringLiteral("1"));
        // Setting the folder and navigating create the engine. The earlier script must still have
        // produced no result once the page has loaded.
        browser.SetUserDataFolder(TGoogleSubFrm::ProfileFolder());
        browser.Navigate(FServer.Url(QStringLiteral("start.html")));
        QVERIFY(WaitLoaded(&browser, FServer.Url(QStringLiteral("start.html"))));
        QVERIFY(results.isEmpty());

        browser.ExecuteScript(QStringLiteral("'<b class=\"x\">' + 'caf\\u00e9' + '</b>'"));
        // undefined comes back as the text null.
        browser.ExecuteScript(QStringLiteral("undefined"));
        // A loop over an empty list leaves no value, which also comes back as null; results keep
        // the order in which the scripts were started.
        browser.ExecuteScript(QStringLiteral(
            "var none = document.querySelectorAll('nothing'); for (var i = 0; i < none.length; i++) { 'x'; }"));
        QTRY_COMPARE_WITH_TIMEOUT(results.size(), 3, 10000);
        QCOMPARE(results[0], QStringLiteral("\"\\u003Cb class=\\\"x\\\">café\\u003C/b>\""));
        QCOMPARE(results[1], QStringLiteral("null"));
        QCOMPARE(results[2], QStringLiteral("null"));
    }

    void profileAndUserAgent()
    {
        auto map = OpenMap(QStringLiteral("start.html"));
        QVERIFY(WaitLoaded(BrowserOf(map.get()), FServer.Url(QStringLiteral("start.html"))));
        QWebEngineProfile *profile = BrowserOf(map.get())->Profile();
        QVERIFY(profile);
        QVERIFY(!profile->isOffTheRecord());
        // Storage must be the CustomCache folder beside the executable; both paths go through
        // canonicalPath, so symlinks and relative parts do not matter.
        QCOMPARE(QDir(profile->persistentStoragePath()).canonicalPath(),
                 QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/CustomCache")).canonicalPath());
        // The cache must live inside the storage folder.
        QVERIFY(profile->cachePath().startsWith(profile->persistentStoragePath()));
        // Cookies must always be kept on disk, which cookiesSurviveARestart relies on.
        QCOMPARE(profile->persistentCookiesPolicy(), QWebEngineProfile::ForcePersistentCookies);

        // The page must see a user agent with the Chrome/ token and without the QtWebEngine one.
        const QString agent = RunJs(BrowserOf(map.get()), QStringLiteral("navigator.userAgent")).toString();
        QVERIFY2(agent.contains(QLatin1String("Chrome/")), qPrintable(agent));
        QVERIFY2(!agent.contains(QLatin1String("QtWebEngine")), qPrintable(agent));
        // ChromeUserAgent removes the QtWebEngine token and its trailing space and keeps the rest
        // unchanged, as the sample shows.
        QCOMPARE(TEdgeBrowser::ChromeUserAgent(QStringLiteral(
                     "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) QtWebEngine/6.4.2 "
                     "Chrome/102.0.5005.177 Safari/537.36")),
                 QStringLiteral("Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) "
                                "Chrome/102.0.5005.177 Safari/537.36"));

        // A second window shares the profile of the folder instead of opening it twice.
        auto second = OpenMap(QStringLiteral("start.html"));
        QTRY_VERIFY_WITH_TIMEOUT(BrowserOf(second.get())->WebViewCreated(), 10000);
        // The second window must get the very same profile object, compared by pointer.
        QCOMPARE(BrowserOf(second.get())->Profile(), profile);
    }

    void blockedHostsAreRefused()
    {
        auto map = OpenMap(QStringLiteral("start.html"));
        TEdgeBrowser *browser = BrowserOf(map.get());
        QVERIFY(WaitLoaded(browser, FServer.Url(QStringLiteral("start.html"))));

        // One navigation seen by the browser: its address, whether it was in the main frame, and
        // whether it was cancelled when this handler ran.
        struct TSeen
        {
            QUrl uri;
            bool mainFrame;
            bool cancel;
        };
        QList<TSeen> seen;
        // Qt calls slots in connection order, so a.Cancel here holds whatever the handlers
        // connected before this one decided.
        connect(browser, &TEdgeBrowser::NavigationStarting, map.get(), [&](TNavigationStartingArgs &a) {
            seen.append({a.Uri, true, a.Cancel});
        });
        connect(browser, &TEdgeBrowser::FrameNavigationStarting, map.get(), [&](TNavigationStartingArgs &a) {
            seen.append({a.Uri, false, a.Cancel});
        });
        // Reads the page's body markup, or an empty string when there is no body yet.
        auto body
            = [&] { return RunJs(browser, QStringLiteral("document.body ? document.body.innerHTML : ''")).toString(); };
        // Gives the cancel flag of the first navigation seen to host in the given frame kind, and
        // false for a host never seen, so a missing event fails the checks.
        auto cancelled = [&](const QString &host, bool mainFrame) {
            for (const TSeen &s : seen)
                if (s.uri.host() == host && s.mainFrame == mainFrame)
                    return s.cancel;
            return false;
        };

        // Asked for through the browser: counts as the user's navigation.
        browser->Navigate(QStringLiteral("http://www.blocked.doubleclick.net/landing"));
        // The blocked main-frame navigation must be replaced by a page saying the domain is
        // blocked.
        QTRY_VERIFY_WITH_TIMEOUT(
            body().contains(QLatin1String("You've attempted to navigate to a domain in the blocked sites list.")),
            10000);
        QVERIFY(body().contains(QLatin1String("<h1>Domain Blocked</h1>")));
        QVERIFY(cancelled(QStringLiteral("www.blocked.doubleclick.net"), true));

        // A page that sends itself on while loading: not the user's navigation.
        browser->Navigate(FServer.Url(QStringLiteral("redirect-blocked.html")));
        // The redirect page's own jump to a blocked host must be cancelled as well, with a
        // differently worded notice.
        QTRY_VERIFY_WITH_TIMEOUT(body().contains(QLatin1String("That domain is in the blocked sites list.")), 10000);
        QVERIFY(cancelled(QStringLiteral("ads.googlesyndication.com"), true));

        // Frames: refused silently, the page itself stays.
        seen.clear();
        // seen was cleared just before, so only the frame page's events count.
        const QString framePage = FServer.Url(QStringLiteral("frame-blocked.html"));
        browser->Navigate(framePage);
        QVERIFY(WaitLoaded(browser, framePage));
        QTRY_VERIFY_WITH_TIMEOUT(cancelled(QStringLiteral("pagead.blocked.doubleclick.net"), false), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(cancelled(QStringLiteral("tpc.googlesyndication.com"), false), 10000);
        QVERIFY(!cancelled(QStringLiteral("127.0.0.1"), false));
        // The top page must stay where it was with no block notice, and the allowed frame must
        // have loaded, as its title shows.
        QCOMPARE(browser->Source().toString(), framePage);
        QVERIFY(!body().contains(QLatin1String("Domain Blocked")));
        QCOMPARE(RunJs(browser, QStringLiteral("document.getElementById('own').contentDocument.title")).toString(),
                 QStringLiteral("Google Maps"));
    }

    // The rows pin the matching rule. The host is compared by its ending, ignoring case, and no
    // dot is needed before the match. Only the host counts, so a blocked name in the path, or in a
    // URL without a host, does not match.
    void blockListMatching_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("blocked");
        QTest::newRow("suffix host") << "https://ad.doubleclick.net/x" << true;
        QTest::newRow("the domain itself") << "http://doubleclick.net/" << true;
        QTest::newRow("upper case") << "https://PAGEAD2.GoogleSyndication.COM/pagead" << true;
        QTest::newRow("plain ending, no label boundary") << "http://notdoubleclick.net/" << true;
        QTest::newRow("other host") << "https://www.google.com/maps" << false;
        QTest::newRow("suffix only in the path") << "https://example.com/doubleclick.net" << false;
        QTest::newRow("no host") << "data:text/html,doubleclick.net" << false;
        QTest::newRow("about page") << "about:blank" << false;
    }

    void blockListMatching()
    {
        QFETCH(QString, url);
        QFETCH(bool, blocked);
        QCOMPARE(TGoogleSubFrm::IsBlockedHost(QUrl(url)), blocked);
    }

    void crashedRendererAsksToRecreate_data()
    {
        QTest::addColumn<bool>("recreate");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }

    void crashedRendererAsksToRecreate()
    {
        QFETCH(bool, recreate);
        const QString start = FServer.Url(QStringLiteral("start.html"));
        auto map = OpenMap(QStringLiteral("start.html"));
        TEdgeBrowser *browser = BrowserOf(map.get());
        QVERIFY(WaitLoaded(browser, start));
        // Remembered so a recreated view can be told apart from the old one.
        QWebEngineView *viewBefore = browser->View();
        int created = 0;
        connect(browser, &TEdgeBrowser::CreateWebViewCompleted, map.get(), [&] { ++created; });

        // One queued answer for the single box the crash should raise.
        FDialogs.answers = {recreate};
        browser->Navigate(QStringLiteral("chrome://crash"));
        QTRY_COMPARE_WITH_TIMEOUT(FDialogs.shown.size(), 1, 20000);
        QCOMPARE(FDialogs.shown[0].Title, QStringLiteral("Browser process exited"));
        QCOMPARE(FDialogs.shown[0].Text, QStringLiteral("Browser process exited unexpectedly. Recreate webview?"));
        QVERIFY(FDialogs.shown[0].YesNo);

        // On yes there must be exactly one CreateWebViewCompleted, a new view object, and the
        // start page loaded again.
        if (recreate) {
            QTRY_COMPARE_WITH_TIMEOUT(created, 1, 10000);
            QVERIFY(browser->View() != viewBefore);
            QVERIFY(WaitLoaded(browser, start));
            QCOMPARE(RunJs(browser, QStringLiteral("document.title")).toString(), QStringLiteral("Google Maps"));
        } else {
            // On no, half a second must pass with no new view, and the old view object must be
            // kept.
            QTest::qWait(500);
            QCOMPARE(created, 0);
            QCOMPARE(browser->View(), viewBefore);
        }
        // Either way, only one box may be shown.
        QCOMPARE(FDialogs.shown.size(), 1);
    }

    void newWindowQuestion()
    {
        const QString page = FServer.Url(QStringLiteral("requests.html"));
        auto map = OpenMap(QStringLiteral("requests.html"));
        TEdgeBrowser *browser = BrowserOf(map.get());
        QVERIFY(WaitLoaded(browser, page));
        // Counted first, since other visible web views may already exist.
        const int viewsBefore = PopupViews().size();

        // The first popup request is refused, and 300 ms later no new view may have appeared.
        FDialogs.answers = {false};
        browser->ExecuteScript(QStringLiteral("openPopup()"));
        QTRY_COMPARE_WITH_TIMEOUT(FDialogs.shown.size(), 1, 10000);
        QCOMPARE(FDialogs.shown[0].Text, QStringLiteral("Allow new window"));
        QVERIFY(FDialogs.shown[0].YesNo);
        QTest::qWait(300);
        QCOMPARE(PopupViews().size(), viewsBefore);

        // The second request is allowed: a new visible view appears, parented to the browser, and
        // loads start.html.
        FDialogs.answers = {true};
        browser->ExecuteScript(QStringLiteral("openPopup()"));
        QTRY_COMPARE_WITH_TIMEOUT(FDialogs.shown.size(), 2, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(PopupViews().size(), viewsBefore + 1, 10000);
        QWebEngineView *popup = nullptr;
        for (QWebEngineView *v : PopupViews())
            if (v->parentWidget() == browser)
                popup = v;
        QVERIFY(popup);
        QTRY_COMPARE_WITH_TIMEOUT(popup->url().toString(), FServer.Url(QStringLiteral("start.html")), 10000);
        // Closed so it does not count as a visible view in later tests.
        popup->close();
    }

    void permissionQuestion_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QString>("readBack");
        QTest::addColumn<QString>("expected");
        QTest::newRow("notifications, yes") << "askNotifications()"
                                            << "Notifications" << true << "window.notificationAnswer"
                                            << "granted";
        QTest::newRow("notifications, no") << "askNotifications()"
                                           << "Notifications" << false << "window.notificationAnswer"
                                           << "denied";
        // 1 is the Geolocation API's permission-denied code, so the refusal must reach the page as
        // that error.
        QTest::newRow("location, no") << "askGeolocation()"
                                      << "Geolocation" << false << "window.geolocationAnswer"
                                      << "error 1";
    }

    void permissionQuestion()
    {
        QFETCH(QString, call);
        QFETCH(QString, kind);
        QFETCH(bool, answer);
        QFETCH(QString, readBack);
        QFETCH(QString, expected);

        const QString page = FServer.Url(QStringLiteral("requests.html"));
        auto map = OpenMap(QStringLiteral("requests.html"));
        QVERIFY(WaitLoaded(BrowserOf(map.get()), page));
        FDialogs.answers = {answer};
        BrowserOf(map.get())->ExecuteScript(call);
        QTRY_COMPARE_WITH_TIMEOUT(FDialogs.shown.size(), 1, 10000);
        const TMapDialog &d = FDialogs.shown[0];
        QCOMPARE(d.Title, QStringLiteral("Permission Request"));
        QCOMPARE(d.Icon, TMapDialogIcon::Warning);
        QVERIFY(d.YesNo);
        QCOMPARE(d.Text,
                 QStringLiteral("Do you want to grant permission for %1 to the website at %2?\n\n"
                                "This request did not come from a user gesture.")
                     .arg(kind, FServer.Origin()));
        // The answer must reach the page, which exposes the outcome in the variable read back
        // here.
        QTRY_COMPARE_WITH_TIMEOUT(RunJs(BrowserOf(map.get()), readBack).toString(), expected, 10000);
    }

    void permissionKindNames()
    {
        QCOMPARE(TGoogleSubFrm::PermissionKindName(TPermissionKind::Microphone), QStringLiteral("Microphone"));
        QCOMPARE(TGoogleSubFrm::PermissionKindName(TPermissionKind::Camera), QStringLiteral("Camera"));
        QCOMPARE(TGoogleSubFrm::PermissionKindName(TPermissionKind::Geolocation), QStringLiteral("Geolocation"));
        QCOMPARE(TGoogleSubFrm::PermissionKindName(TPermissionKind::Notifications), QStringLiteral("Notifications"));
        QCOMPARE(TGoogleSubFrm::PermissionKindName(TPermissionKind::OtherSensors), QStringLiteral("Generic Sensors"));
        QCOMPARE(TGoogleSubFrm::PermissionKindName(TPermissionKind::ClipboardRead), QStringLiteral("Clipboard Read"));
        QCOMPARE(TGoogleSubFrm::PermissionKindName(TPermissionKind::UnknownPermission),
                 QStringLiteral("Unknown resources"));
        // A raw value cast from 9 must get the same fallback text as UnknownPermission.
        QCOMPARE(TGoogleSubFrm::PermissionKindName(TPermissionKind(9)), QStringLiteral("Unknown resources"));
    }

    void zoomKeysAndWheelShowInCaption()
    {
        auto map = OpenMap(QStringLiteral("start.html"));
        TEdgeBrowser *browser = BrowserOf(map.get());
        QVERIFY(WaitLoaded(browser, FServer.Url(QStringLiteral("start.html"))));
        // Keys and wheel events go to the view's focus proxy, the widget that actually receives
        // input.
        QWidget *target = browser->View()->focusProxy();
        QVERIFY(target);

        // The caption changes as soon as the event is delivered, with no wait.
        QTest::keyClick(target, Qt::Key_Equal, Qt::ControlModifier);
        QCOMPARE(map->windowTitle(), QStringLiteral("EdgeBrowser (Zoom: 110%)"));
        QTest::keyClick(target, Qt::Key_Plus, Qt::ControlModifier);
        QTest::keyClick(target, Qt::Key_Plus, Qt::ControlModifier);
        // Zoom moves in steps, not by a fixed amount: one step up from 100 gives 110, two more
        // reach 150, and the factor then reads 1.5.
        QCOMPARE(map->windowTitle(), QStringLiteral("EdgeBrowser (Zoom: 150%)"));
        QCOMPARE(browser->ZoomFactor(), 1.5);

        const QPointF at(50, 50);
        for (int i = 0; i < 4; ++i) {
            // A delta of -120 is one notch toward the user. With Ctrl held, four notches take the
            // zoom from 150 down to 90.
            QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::ControlModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(target, &wheel);
        }
        QCOMPARE(map->windowTitle(), QStringLiteral("EdgeBrowser (Zoom: 90%)"));
        // Ctrl+0 resets the zoom to 100%.
        QTest::keyClick(target, Qt::Key_0, Qt::ControlModifier);
        QCOMPARE(map->windowTitle(), QStringLiteral("EdgeBrowser (Zoom: 100%)"));
        // Without Ctrl the wheel scrolls and leaves the zoom alone.
        QWheelEvent plain(at, target->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        // Without Ctrl the wheel must leave the factor at 1.0.
        QApplication::sendEvent(target, &plain);
        QCOMPARE(browser->ZoomFactor(), 1.0);
    }

    void stayOnTopSwitch()
    {
        auto map = OpenMap(QStringLiteral("start.html"));
        // CheckBox1 starts checked, with the window on top.
        QVERIFY(Control<QCheckBox>(map.get(), "CheckBox1")->isChecked());
        QVERIFY(map->windowFlags() & Qt::WindowStaysOnTopHint);
        // Changing window flags hides a Qt widget, so the visibility checks show the window is
        // shown again after each switch.
        Control<QCheckBox>(map.get(), "CheckBox1")->setChecked(false);
        QVERIFY(!(map->windowFlags() & Qt::WindowStaysOnTopHint));
        QVERIFY(map->isVisible());
        Control<QCheckBox>(map.get(), "CheckBox1")->setChecked(true);
        QVERIFY(map->windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(map->isVisible());
    }

    void pageFullScreenDropsTheBorder()
    {
        const QString page = FServer.Url(QStringLiteral("fullscreen.html"));
        auto map = OpenMap(QStringLiteral("fullscreen.html"));
        TEdgeBrowser *browser = BrowserOf(map.get());
        QVERIFY(WaitLoaded(browser, page));
        QList<bool> changes;
        connect(browser, &TEdgeBrowser::ContainsFullScreenElementChanged, map.get(),
                [&](bool on) { changes.append(on); });

        // A real click: pages may ask for full screen only from a user gesture.
        QWidget *target = browser->View()->focusProxy();
        // A click at 100,100 on the view counts as a user gesture for the page's full-screen
        // request.
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(100, 100));
        // Exactly one change, to on, is expected; the window then drops its frame and maximizes.
        QTRY_COMPARE_WITH_TIMEOUT(changes, QList<bool> {true}, 10000);
        QVERIFY(map->windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(map->isMaximized());

        // Leaving full screen must bring the frame back and restore the normal size, keeping the
        // window visible.
        RunJs(browser, QStringLiteral("document.exitFullscreen()"));
        QTRY_COMPARE_WITH_TIMEOUT(changes, (QList<bool> {true, false}), 10000);
        QVERIFY(!(map->windowFlags() & Qt::FramelessWindowHint));
        QVERIFY(!map->isMaximized());
        QVERIFY(map->isVisible());
    }

    void layoutAndTexts()
    {
        auto map = OpenMap(QStringLiteral("start.html"));
        // Fixed size, panel height and panel colour of a freshly opened window.
        QCOMPARE(map->size(), QSize(965, 661));
        QCOMPARE(Control<QWidget>(map.get(), "Panel3")->height(), 101);
        QCOMPARE(Control<QWidget>(map.get(), "Panel3")->palette().color(QPalette::Window), QColor(41, 222, 208));
        QCOMPARE(Control<TClickLabel>(map.get(), "Panel4")->text(), QStringLiteral("手工采集当前结果"));
        QCOMPARE(Control<TClickLabel>(map.get(), "Panel5")->text(), QStringLiteral("刷新"));
        QCOMPARE(Control<TClickLabel>(map.get(), "Panel6")->text(), QStringLiteral("更多帮助"));
        QCOMPARE(Control<QLabel>(map.get(), "Label1")->text(), QStringLiteral("自动采集（要停止采集把钩去掉）"));
        QCOMPARE(Control<QLabel>(map.get(), "Label4")->text(), QStringLiteral("窗口置于最前面"));
        QCOMPARE(Control<QLabel>(map.get(), "Label3")->text(),
                 QStringLiteral("2.要确保你当前电脑能访问“谷歌地图”（https://www.google.com/maps）才能进行采集。"));
        // The script box must hold CollectScript, and its holder panel must be hidden.
        QCOMPARE(Control<QPlainTextEdit>(map.get(), "edtscript")->toPlainText(), CollectScript());
        QVERIFY(!Control<QWidget>(map.get(), "pnlScriptHolder")->isVisible());
        // Timer1 takes its interval from the options, Poll here.
        QCOMPARE(Control<QTimer>(map.get(), "Timer1")->interval(), Poll);
        QCOMPARE(TGoogleSubFrm::StartPage(), QStringLiteral("https://www.google.com/maps"));

        // Anchored to the right edge, the instructions stretch.
        const int right = map->width() - Control<QCheckBox>(map.get(), "CheckBox1")->x();
        map->resize(1200, 700);
        QCOMPARE(map->width() - Control<QCheckBox>(map.get(), "CheckBox1")->x(), right);
        QCOMPARE(Control<QLabel>(map.get(), "Label2")->width(), 1200 - 9);
    }

    void unreachablePageShowsTheEnginesErrorPage()
    {
        // A machine without network: the window stays and polls find no list.
        QTcpServer closed;
        // Port 0 lets the system pick a free port; closing the server right after leaves an
        // address where nothing answers.
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        const QString address = QStringLiteral("http://127.0.0.1:%1/maps").arg(closed.serverPort());
        closed.close();

        // MapOptions needs a page name, so its start page is replaced with the dead address before
        // the window is built.
        TMapWindowOptions options = MapOptions(QString());
        options.StartPage = address;
        TGoogleSubFrm map(nullptr, options);
        QList<bool> completed;
        QList<QString> results;
        connect(BrowserOf(&map), &TEdgeBrowser::NavigationCompleted, &map, [&](bool ok) { completed.append(ok); });
        connect(BrowserOf(&map), &TEdgeBrowser::ExecuteScriptCompleted, &map,
                [&](quint32, const QString &json) { results.append(json); });
        // Shown only after connecting, so the outcome of the first navigation is not missed.
        map.show();
        map.FIsStarting = true;
        // The navigation must report failure, yet the view must exist and polls still run, each
        // returning null.
        QTRY_VERIFY_WITH_TIMEOUT(completed.contains(false), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!results.isEmpty(), 10000);
        QCOMPARE(results.first(), QStringLiteral("null"));
        QVERIFY(BrowserOf(&map)->WebViewCreated());
    }

    // Cookies outlive the program: one process sets a lasting cookie, a second
    // one on the same profile folder reads it back.
    void cookiesSurviveARestart()
    {
        // Empty in the parent run; the children get "write" or "read" here, plus a shared folder.
        const QByteArray step = qgetenv("LARKSPIRE_COOKIE_STEP");
        const QString folder = qEnvironmentVariable("LARKSPIRE_COOKIE_FOLDER");
        if (step.isEmpty()) {
            QTemporaryDir dir;
            // Runs this executable again with only this test function. It returns an empty array
            // on success, or the last 3000 bytes of merged output to show as the failure.
            auto run = [&](const char *which) {
                QProcess child;
                QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
                env.insert(QStringLiteral("LARKSPIRE_COOKIE_STEP"), QString::fromLatin1(which));
                env.insert(QStringLiteral("LARKSPIRE_COOKIE_FOLDER"), dir.path() + QStringLiteral("/CustomCache"));
                child.setProcessEnvironment(env);
                child.setProcessChannelMode(QProcess::MergedChannels);
                child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("cookiesSurviveARestart")});
                // Allows two minutes per child; a timeout, crash or non-zero exit all count as
                // failure.
                const bool finished = child.waitForFinished(120000);
                const QByteArray output = child.readAll();
                return finished && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0
                    ? QByteArray()
                    : output.right(3000);
            };
            const QByteArray wrote = run("write");
            QVERIFY2(wrote.isEmpty(), wrote.constData());
            // The write step must leave the profile folder on disk for the read step.
            QVERIFY(QDir(dir.path() + QStringLiteral("/CustomCache")).exists());
            const QByteArray read = run("read");
            QVERIFY2(read.isEmpty(), read.constData());
            // The temporary folder is removed when dir goes out of scope, after both children have
            // run.
            return;
        }

        // In a child, the browser uses the given folder as its profile and opens the start page of
        // that child's own server.
        TEdgeBrowser browser;
        browser.SetUserDataFolder(folder);
        const QString page = FServer.Url(QStringLiteral("start.html"));
        browser.Navigate(page);
        QVERIFY(WaitLoaded(&browser, page));
        if (step == "write") {
            // A max-age of 86400 seconds makes the cookie a lasting one, not a session cookie, so
            // it is stored in the profile. Each child runs its own server, whose port may differ,
            // but cookies are not separated by port, so the read step still gets it.
            RunJs(&browser, QStringLiteral("document.cookie = 'signin=kept-across-runs; max-age=86400; path=/'"));
            QCOMPARE(RunJs(&browser, QStringLiteral("document.cookie")).toString(),
                     QStringLiteral("signin=kept-across-runs"));
        } else {
            QCOMPARE(RunJs(&browser, QStringLiteral("document.cookie")).toString(),
                     QStringLiteral("signin=kept-across-runs"));
        }
    }

    void engineCreationFailures()
    {
        {
            // The engine's helper program missing.
            TEnvScope env;
            // Pointing the helper path at a missing file makes engine creation fail.
            env.Set("QTWEBENGINEPROCESS_PATH", "/nonexistent/QtWebEngineProcess");
            auto map = OpenMap(QStringLiteral("start.html"));
            QTRY_COMPARE_WITH_TIMEOUT(FDialogs.shown.size(), 1, 10000);
            QCOMPARE(FDialogs.shown[0].Title, QStringLiteral("Edge initialisation error"));
            // An error box with only an OK button is expected.
            QCOMPARE(FDialogs.shown[0].Icon, TMapDialogIcon::Error);
            QVERIFY(!FDialogs.shown[0].YesNo);
            QCOMPARE(FDialogs.shown[0].Text,
                     QStringLiteral("Could not find Edge installation. Do you have a version installed that's "
                                    "compatible with this WebView2 SDK version?"));
            QVERIFY(!BrowserOf(map.get())->WebViewCreated());
            QCOMPARE(map->windowTitle(), QStringLiteral("谷歌地图"));
            // Polls do nothing without an engine.
            int results = 0;
            connect(BrowserOf(map.get()), &TEdgeBrowser::ExecuteScriptCompleted, map.get(), [&] { ++results; });
            // Even with FIsStarting forced on, three intervals must pass with no script result.
            map->FIsStarting = true;
            QTest::qWait(3 * Poll);
            QCOMPARE(results, 0);
        }

        // A profile folder that cannot be made.
        TEdgeBrowser browser;
        QList<quint32> codes;
        connect(&browser, &TEdgeBrowser::CreateWebViewCompleted, &browser, [&](quint32 c) { codes.append(c); });
        // /dev/null is not a folder, so nothing can be created beneath it.
        browser.SetUserDataFolder(QStringLiteral("/dev/null/CustomCache"));
        browser.Navigate(FServer.Url(QStringLiteral("start.html")));
        // Exactly one completion carrying AccessDenied is expected, and no view.
        QTRY_COMPARE_WITH_TIMEOUT(codes.size(), 1, 10000);
        QCOMPARE(codes[0], TEdgeResult::AccessDenied);
        QVERIFY(!browser.WebViewCreated());
        QCOMPARE(EdgeResultDescription(TEdgeResult::AccessDenied), QStringLiteral("Access is denied."));
    }
};

QTEST_MAIN(TMapWindowTest)
#include "map_window_test.moc"
