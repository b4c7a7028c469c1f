// A shared list on a real PostgreSQL 15 server started for this test: collectors in two
// processes feeding overlapping listings keep each listing once, in one order; a
// server that goes away loses and doubles nothing; bad settings are told clearly while
// the listings keep being taken in locally.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>
#include <functional>
#include <memory>

#include "EarlierStoreFile.h"
#include "PgTestServer.h"
#include "TestPaths.h"
#include "collect/FeedListing.h"
#include "listings/ListingIntake.h"
#include "listings/ListingStore.h"
#include "listings/ListingModule.h"
#include "listings/ListingTable.h"
#include "listings/ListingTime.h"
#include "listings/SharedList.h"
#include "listings/SharedListWorker.h"
#include "store/MemoryDataSet.h"

namespace {

TPgTestServer *Server = nullptr;

// A connection of the test's own to Database on the server, for a query or two.
class ServerConnection
{
public:
    explicit ServerConnection(const QString &database)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("direct"));
        db.setHostName(QStringLiteral("127.0.0.1"));
        db.setPort(Server->Port());
        db.setDatabaseName(database);
        db.setUserName(Server->User);
        db.setPassword(Server->Password);
        db.setConnectOptions(QStringLiteral("options='-c client_min_messages=warning'"));
        db.open();
    }
    ~ServerConnection() { QSqlDatabase::removeDatabase(QStringLiteral("direct")); }
    ServerConnection(const ServerConnection &) = delete;
    ServerConnection &operator=(const ServerConnection &) = delete;

    // Each row of the result, its cells joined by "|"; "error: ..." when the query fails.
    QStringList rows(const QString &sql) const
    {
        QSqlQuery q(QSqlDatabase::database(QStringLiteral("direct")));
        if (!q.exec(sql))
            return {QStringLiteral("error: ") + q.lastError().text()};
        QStringList out;
        while (q.next()) {
            QStringList cells;
            for (int c = 0; c < q.record().count(); ++c)
                cells << q.value(c).toString();
            out << cells.join(u'|');
        }
        return out;
    }
};

bool waitUntil(const std::function<bool()> &done, int ms = 30000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

QString nameOf(int k) { return QStringLiteral("Listing %1").arg(k); }

TSharedListSettings settingsFor(const QString &list) { return Server->ListSettings(list); }

// The list's names in its order, read straight from the server.
QStringList serverNames(const QString &list)
{
    QStringList names;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("check"));
        db.setHostName(QStringLiteral("127.0.0.1"));
        db.setPort(Server->Port());
        db.setDatabaseName(Server->Database);
        db.setUserName(Server->User);
        db.setPassword(Server->Password);
        EXPECT_TRUE(db.open());
        QSqlQuery q(db);
        // No collector has made the table yet: nothing is on the server.
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT to_regclass('larkspire_listings') IS NOT NULL")) && q.next());
        if (q.value(0).toBool()) {
            q.prepare(QStringLiteral("SELECT name FROM larkspire_listings WHERE list = ? ORDER BY id"));
            q.addBindValue(list);
            EXPECT_TRUE(q.exec());
            while (q.next())
                names << q.value(0).toString();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
    return names;
}

// A program run: the module over its own data folder, following a shared list.
struct Collector
{
    std::unique_ptr<TListingModule> module = std::make_unique<TListingModule>();

    Collector(const QString &folder, const TSharedListSettings &settings, const QString &password = QString())
    {
        module->DataFolder = folder + u'/';
        module->IsCollecting = true;
        module->OpenStore();
        module->Store()->RetrySeconds = 0;
        module->SetShared(settings, password);
        shared().PollMs = 100;
        shared().RetryMs = 200;
    }
    TSharedList &shared() { return *module->Shared(); }
    void add(int from, int to)
    {
        for (int k = from; k < to; ++k)
            module->Intake().Add(TListingOptions {}, nameOf(k), QStringLiteral("555-%1").arg(k),
                                 QStringLiteral("%1 Main St").arg(k), QStringLiteral("https://%1.example/").arg(k),
                                 QString(), QStringLiteral("Cafe"), QStringLiteral("coffee"));
        module->Store()->Commit();
    }
    bool inStep(int rows)
    {
        return waitUntil([&] {
            return shared().State() == TSharedState::Connected && shared().PendingCount() == 0
                && module->ListingTable->RecordCount() == rows;
        });
    }
    // NO and NAME of every row.
    QStringList rows() const
    {
        QStringList out;
        const TQavMemoryDataSet &t = module->ListingTable->Records();
        for (int r = 0; r < t.RecordCount(); ++r)
            out << t.FieldByName(QStringLiteral("NO"))->AsStringEx(r) + u'\t'
                    + t.FieldByName(QStringLiteral("NAME"))->AsStringEx(r);
        return out;
    }
};

QStringList numbered(const QStringList &names)
{
    QStringList out;
    for (int i = 0; i < names.size(); ++i)
        out << QString::number(i + 1) + u'\t' + names[i];
    return out;
}

} // namespace

class SharedListTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        Server = new TPgTestServer;
        ASSERT_TRUE(Server->Start()) << Server->Error().toStdString();
        // The collectors find the password where libpq looks for it.
        QFile pass(FPassFolder.path() + QStringLiteral("/pgpass"));
        ASSERT_TRUE(pass.open(QIODevice::WriteOnly));
        pass.write(
            QStringLiteral("127.0.0.1:%1:*:%2:%3\n").arg(Server->Port()).arg(Server->User, Server->Password).toUtf8());
        pass.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        pass.close();
        qputenv("PGPASSFILE", pass.fileName().toLocal8Bit());
    }
    static void TearDownTestSuite()
    {
        delete Server;
        Server = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(Server->Start()) << Server->Error().toStdString(); }
    static inline QTemporaryDir FPassFolder;
    QTemporaryDir FData;
};

// Wrong port, wrong password, a missing database, no password anywhere: the status says
// which, and every listing is still taken in, shown and kept for later.
TEST_F(SharedListTest, BadSettingsAreToldAndListingsStayLocal)
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const int deadPort = probe.serverPort();
    probe.close();
    struct Case
    {
        const char *what;
        std::function<void(TSharedListSettings &)> change;
        QString password;
        QByteArray passFile; // empty: the suite's
        TSharedFault fault;
        QString inMessage;
    };
    const QList<Case> cases = {
        {"wrong port",
         [&](TSharedListSettings &s) { s.Port = deadPort; },
         {},
         {},
         TSharedFault::Unreachable,
         QString::number(deadPort)},
        {"wrong password",
         [](TSharedListSettings &) {},
         QStringLiteral("not-the-password"),
         {},
         TSharedFault::WrongPassword,
         QStringLiteral("密码")},
        {"missing database",
         [](TSharedListSettings &s) { s.Database = QStringLiteral("no_such_db"); },
         {},
         {},
         TSharedFault::NoDatabase,
         QStringLiteral("no_such_db")},
        {"no password",
         [](TSharedListSettings &) {},
         {},
         "/nonexistent/pgpass",
         TSharedFault::NoPassword,
         QStringLiteral("~/.pgpass")},
    };
    const QByteArray suitePassFile = qgetenv("PGPASSFILE");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.passFile.isEmpty())
            qputenv("PGPASSFILE", c.passFile);
        QTemporaryDir folder;
        TSharedListSettings settings = settingsFor(QStringLiteral("bad"));
        c.change(settings);
        Collector run(folder.path(), settings, c.password);
        EXPECT_TRUE(waitUntil([&] { return run.shared().Fault() == c.fault; }, 20000)) << int(run.shared().Fault());
        qputenv("PGPASSFILE", suitePassFile);
        EXPECT_EQ(run.shared().State(), TSharedState::Offline);
        EXPECT_EQ(run.shared().Message(), TSharedListWorker::FaultMessage(c.fault, settings, QString()));
        EXPECT_TRUE(run.shared().Message().contains(c.inMessage)) << run.shared().Message().toStdString();
        run.add(0, 3);
        EXPECT_EQ(run.rows(), numbered({nameOf(0), nameOf(1), nameOf(2)}));
        EXPECT_EQ(run.shared().PendingCount(), 3);
        EXPECT_EQ(run.module->Store()->ReadOutbox(TSharedList::ListKey(settings)).size(), 3);
    }
    EXPECT_TRUE(serverNames(QStringLiteral("bad")).isEmpty());
}

// Two collectors in two processes feed 1,200 listings each, 400 of them the same, into
// one list at once; in the second case the server is stopped as a crash would stop it
// while they collect, and started again. Every distinct listing is on the server once,
// and both grids show the whole list in its one order, numbered from 1.
TEST_F(SharedListTest, TwoCollectorProcessesKeepEveryListingOnce)
{
    for (const bool restart : {false, true}) {
        SCOPED_TRACE(restart ? "server restarted mid-run" : "server up throughout");
        const QString list = restart ? QStringLiteral("team-restart") : QStringLiteral("team");
        QTemporaryDir folderA, folderB;
        const auto start = [&](QProcess &p, const QString &folder, int from, int to) {
            p.start(TestPaths::program(QStringLiteral("larkspire-shared-child")),
                    {folder, QStringLiteral("127.0.0.1"), QString::number(Server->Port()), Server->Database,
                     Server->User, list, QString::number(from), QString::number(to), QStringLiteral("20"),
                     QStringLiteral("40"), QStringLiteral("2000")});
            ASSERT_TRUE(p.waitForStarted());
        };
        QProcess a, b;
        start(a, folderA.path(), 0, 1200);
        start(b, folderB.path(), 800, 2000);
        if (restart) {
            QThread::msleep(800);
            ASSERT_TRUE(Server->Stop(QStringLiteral("immediate"))) << Server->Error().toStdString();
            QThread::msleep(1500);
            ASSERT_TRUE(Server->Start()) << Server->Error().toStdString();
        }
        ASSERT_TRUE(a.waitForFinished(200000));
        ASSERT_TRUE(b.waitForFinished(200000));
        const auto table = [&](QProcess &p, const char *who) {
            SCOPED_TRACE(who);
            QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
            EXPECT_EQ(p.exitCode(), 0) << lines.join(u'\n').right(2000).toStdString();
            EXPECT_EQ(lines.isEmpty() ? QString() : lines.takeLast(), QStringLiteral("done"));
            const bool sawOffline = lines.removeAll(QStringLiteral("state offline")) > 0;
            EXPECT_EQ(sawOffline, restart);
            return lines;
        };
        const QStringList tableA = table(a, "collector A"), tableB = table(b, "collector B");

        const QStringList names = serverNames(list);
        QSet<QString> expected;
        for (int k = 0; k < 2000; ++k)
            expected.insert(nameOf(k));
        EXPECT_EQ(names.size(), 2000);
        EXPECT_EQ(QSet<QString>(names.begin(), names.end()), expected);
        EXPECT_EQ(tableA, numbered(names));
        EXPECT_EQ(tableB, numbered(names));
    }
}

// Listings taken in while the server is away are shown at once and wait in the local
// store, also across a restart of the program; when the server is back they go up in
// the order they were taken in, and nothing is doubled.
TEST_F(SharedListTest, ListingsWaitLocallyWhileTheServerIsAway)
{
    const TSharedListSettings settings = settingsFor(QStringLiteral("offline"));
    QStringList expected;
    for (int k = 0; k < 100; ++k)
        expected << nameOf(k);
    {
        Collector run(FData.path(), settings);
        run.add(0, 50);
        ASSERT_TRUE(run.inStep(50)) << run.shared().Message().toStdString();
        ASSERT_TRUE(Server->Stop());
        run.add(50, 100);
        EXPECT_EQ(run.rows(), numbered(expected));
        EXPECT_TRUE(waitUntil([&] { return run.shared().State() == TSharedState::Offline; }));
        EXPECT_EQ(run.shared().Fault(), TSharedFault::Unreachable);
        EXPECT_EQ(run.shared().PendingCount(), 50);
    } // the program ends while the server is away
    ASSERT_TRUE(Server->Start()) << Server->Error().toStdString();
    Collector again(FData.path(), settings);
    EXPECT_EQ(again.rows(), numbered(expected)); // restored before the server answers
    ASSERT_TRUE(again.inStep(100)) << again.shared().Message().toStdString();
    EXPECT_EQ(serverNames(settings.ListName), expected);
    EXPECT_EQ(again.rows(), numbered(expected));
    EXPECT_TRUE(again.module->Store()->ReadOutbox(TSharedList::ListKey(settings)).isEmpty());
}

// Each rule's key: the trimmed web address or place id, and name and address for a
// listing without one. A second collector's repeats are dropped by the server even
// when its own table has not seen them yet.
TEST_F(SharedListTest, TheServerDropsRepeatsByTheChosenRule)
{
    struct Listing
    {
        QString name, address, url, place;
    };
    struct Case
    {
        const char *rule;
        bool byNameAddress, byPlace;
        QList<Listing> a, b;
        QStringList expected;
    };
    const QString one = QStringLiteral("https://one.example/");
    const QList<Case> cases = {
        {"web address",
         false,
         false,
         {{"One", "1 St", one, {}}, {"Two", "2 St", {}, {}}},
         {{"One elsewhere", "9 St", "  " + one + " ", {}}, {" Two ", "2 St ", " ", {}}, {"Three", "3 St", {}, {}}},
         {"One", "Two", "Three"}},
        {"place",
         false,
         true,
         {{"Cafe", "1 St", {}, "ChIJ1"}, {"No place", "5 St", one, {}}},
         {{"Cafe renamed", "1 Street", {}, " ChIJ1 "}, {" No place", "5 St", {}, {}}, {"Cafe", "1 St", {}, "ChIJ2"}},
         {"Cafe", "No place", "Cafe"}},
        {"name and address",
         true,
         false,
         {{"Cafe", "1 St", one, {}}},
         {{"Cafe ", " 1 St", "https://other.example/", {}}, {"Cafe", "2 St", one, {}}},
         {"Cafe", "Cafe"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rule);
        const TSharedListSettings settings = settingsFor(QString::fromLatin1(c.rule));
        QTemporaryDir folderA, folderB;
        Collector a(folderA.path(), settings), b(folderB.path(), settings);
        TListingOptions options;
        options.ByNameAddress = c.byNameAddress;
        options.ByPlace = c.byPlace;
        const auto add = [&](Collector &to, const QList<Listing> &listings) {
            for (const Listing &l : listings) {
                TFeedListing f;
                f.NAME = l.name;
                f.ADDRESS = l.address;
                f.URL = l.url;
                f.PLACEID = l.place;
                to.module->Intake().Add(options, f);
            }
        };
        // B has not read A's rows when it takes in its own.
        b.shared().Stop();
        add(a, c.a);
        ASSERT_TRUE(a.inStep(int(c.a.size())));
        b.module->SetShared(settings, QString());
        b.shared().PollMs = 100;
        add(b, c.b);
        ASSERT_TRUE(b.inStep(int(c.expected.size()))) << b.rows().join(u',').toStdString();
        ASSERT_TRUE(a.inStep(int(c.expected.size())));
        EXPECT_EQ(serverNames(settings.ListName), c.expected);
        EXPECT_EQ(a.rows(), numbered(c.expected));
        EXPECT_EQ(b.rows(), numbered(c.expected));
    }
}

// A listing kept in the outbox with a NUL (an earlier version took one in from a saved
// page) goes up without it; the driver writes values into its statement, which a NUL cut,
// so the listing and every one after it used to wait for good.
TEST_F(SharedListTest, ANulInAWaitingListingDoesNotHoldTheOthersBack)
{
    TSharedListSettings settings = settingsFor(QStringLiteral("nul-team"));
    QTemporaryDir folder;
    QList<TSharedRow> waiting;
    QList<QStringList> rows;
    for (const QString &name : QStringList {QStringLiteral("Caf") + QChar(u'\0') + u'e', QStringLiteral("After")}) {
        TSharedRow row;
        row.Uid = QStringLiteral("nul-%1").arg(waiting.size());
        row.Cells = QStringList({name, "556", "Pine St", "", "", "Cafe", "k", "", "", "", "", "", "", "", "", ""});
        TSharedList::SetKeys(row, EarlierStoreFile::Fields().mid(1), TListingOptions {});
        rows << QStringList({QString::number(waiting.size() + 1)}) + row.Cells;
        waiting << row;
    }
    ASSERT_EQ(EarlierStoreFile::Write(TListingStore::FileName(folder.path() + u'/'), rows, {},
                                      TSharedList::ListKey(settings), waiting),
              QString());
    Collector a(folder.path(), settings);
    ASSERT_TRUE(a.inStep(2)) << a.shared().Message().toStdString();
    EXPECT_TRUE(a.module->Store()->ReadOutbox(TSharedList::ListKey(settings)).isEmpty());
    ServerConnection check(Server->Database);
    EXPECT_EQ(check.rows(QStringLiteral("SELECT name FROM larkspire_listings WHERE list = 'nul-team' ORDER BY id")),
              QStringList({QStringLiteral("Cafe"), QStringLiteral("After")}));
}

// A server table made by the version before HOURS ... PLUSCODE gains their columns, its
// rows kept with the new cells empty; a listing left in a store of that version's outbox
// (16 cells) goes up whole; a listing with the new fields reaches the server and another
// collector's grid with every cell.
TEST_F(SharedListTest, TableAndOutboxOfTheEarlierVersionTakeTheNewFields)
{
    const QString database = QStringLiteral("larkspire_earlier");
    QStringList earlierColumns;
    for (const QString &f : EarlierStoreFile::Fields().mid(1))
        earlierColumns << QStringLiteral("\"%1\" text NOT NULL DEFAULT ''").arg(f.toLower());
    {
        ServerConnection admin(Server->Database);
        EXPECT_EQ(admin.rows(QStringLiteral("DROP DATABASE IF EXISTS ") + database), QStringList());
        EXPECT_EQ(admin.rows(QStringLiteral("CREATE DATABASE ") + database), QStringList());
    }
    {
        ServerConnection earlier(database);
        EXPECT_EQ(
            earlier.rows(QStringLiteral("CREATE TABLE larkspire_listings (id bigserial PRIMARY KEY, list text NOT "
                                        "NULL, uid text NOT NULL, key_name_address text, key_url text, key_place "
                                        "text, added timestamptz NOT NULL DEFAULT now(), %1)")
                             .arg(earlierColumns.join(QStringLiteral(", ")))),
            QStringList());
        EXPECT_EQ(
            earlier.rows(QStringLiteral("INSERT INTO larkspire_listings (list, uid, key_name_address, name, "
                                        "phone, address, placeid, time) VALUES ('team', 'e-1', '7:EarlierElm St', "
                                        "'Earlier', '555', 'Elm St', 'ChIJold', '2026/12/14 11:03:02')")),
            QStringList());
    }
    TSharedListSettings settings = settingsFor(QStringLiteral("team"));
    settings.Database = database;

    // Collector A's store was written by that version, with one listing still on its way.
    QTemporaryDir folderA, folderB;
    TSharedRow waiting;
    waiting.Uid = QStringLiteral("w-1");
    waiting.Cells = QStringList({"Waiting", "556", "Pine St", "https://pine.example/", "", "Cafe", "k",
                                 "12/13/2026 3:04:05 PM", "", "4.1", "9", "", "", "", "", "ChIJw"});
    TSharedList::SetKeys(waiting, EarlierStoreFile::Fields().mid(1), TListingOptions {});
    QStringList waitingRow = QStringList({"1"}) + waiting.Cells;
    ASSERT_EQ(EarlierStoreFile::Write(TListingStore::FileName(folderA.path() + u'/'), {waitingRow}, {},
                                      TSharedList::ListKey(settings), {waiting}),
              QString());

    Collector a(folderA.path(), settings);
    ASSERT_TRUE(a.inStep(2)) << a.shared().Message().toStdString();
    TFeedListing card {"New", "557", "Fir St", "", "", "Bakery", "k"};
    card.HOURS = QStringLiteral("Open · Closes 6 PM");
    card.STATUS = QStringLiteral("closed-temporarily");
    card.SPONSORED = QStringLiteral("1");
    card.DESCRIPTION = QStringLiteral("Wood-fired bread, since 1998");
    card.PLUSCODE = QStringLiteral("87G8Q2JM+GC");
    ASSERT_EQ(a.module->Intake().Add(TListingOptions {}, card), TIntakeOutcome::Added);
    ASSERT_TRUE(a.inStep(3)) << a.shared().Message().toStdString();
    EXPECT_TRUE(a.module->Store()->ReadOutbox(TSharedList::ListKey(settings)).isEmpty());

    {
        ServerConnection check(database);
        QStringList columns;
        for (const QString &f : ListingSchema::Names().mid(1))
            columns << f.toLower();
        EXPECT_EQ(check.rows(QStringLiteral("SELECT column_name FROM information_schema.columns WHERE table_name = "
                                            "'larkspire_listings' AND column_name IN ('%1') ORDER BY ordinal_position")
                                 .arg(columns.join(QStringLiteral("', '")))),
                  columns);
        EXPECT_EQ(check
                      .rows(QStringLiteral("SELECT name, phone, placeid, hours, status, sponsored, description, "
                                           "pluscode FROM larkspire_listings WHERE list = 'team' ORDER BY id"))
                      .join(u'\n')
                      .toStdString(),
                  "Earlier|555|ChIJold|||||\n"
                  "Waiting|556|ChIJw|||||\n"
                  "New|557||Open · Closes 6 PM|closed-temporarily|1|Wood-fired bread, since 1998|87G8Q2JM+GC");
    }

    // Every cell comes back from the server to a collector that never saw the listings.
    Collector b(folderB.path(), settings);
    ASSERT_TRUE(b.inStep(3)) << b.shared().Message().toStdString();
    const TListingSnapshot shown = b.module->ListingTable->Snapshot();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown, a.module->ListingTable->Snapshot());
    TListingRow expectedWaiting;
    for (int f = 0; f < waitingRow.size(); ++f)
        *expectedWaiting.Cells(ListingSchema::IndexOf(EarlierStoreFile::Fields()[f])) = waitingRow[f];
    expectedWaiting.NO = QStringLiteral("2");
    // TIME as that version wrote it goes up as the instant it stood for.
    expectedWaiting.TIME = ListingTime::Stamp(QDateTime(QDate(2026, 12, 13), QTime(15, 4, 5)));
    EXPECT_EQ(shown[1], expectedWaiting);
    // The server's own row of that version is read as an instant, and kept so from then on.
    const QString earlierTime = ListingTime::Stamp(QDateTime(QDate(2026, 12, 14), QTime(11, 3, 2)));
    EXPECT_EQ(shown[0].TIME, earlierTime);
    EXPECT_EQ(ServerConnection(database).rows(QStringLiteral("SELECT time FROM larkspire_listings WHERE uid = 'e-1'")),
              QStringList({earlierTime}));
    EXPECT_EQ(
        QStringList({shown[2].HOURS, shown[2].STATUS, shown[2].SPONSORED, shown[2].DESCRIPTION, shown[2].PLUSCODE}),
        QStringList({card.HOURS, card.STATUS, card.SPONSORED, card.DESCRIPTION, card.PLUSCODE}));
    EXPECT_EQ(shown[0].PLACEID, QStringLiteral("ChIJold"));
    EXPECT_EQ(shown[0].HOURS, QString());
}

// Another client turns RATING into a whole-number column: a listing whose rating it does
// not take ("4.5", or none at all) is set aside with the server's reason and the ones after
// it go up; the set-aside ones stay so across a restart, go up when retried once the column
// is mended, and leave the outbox and the list when dropped. Quotes, backslashes and
// dollars in a value reach the server as they are.
TEST_F(SharedListTest, ARefusedListingIsSetAsideAndTheOthersGoUp)
{
    const QString database = QStringLiteral("larkspire_refused");
    {
        ServerConnection admin(Server->Database);
        EXPECT_EQ(admin.rows(QStringLiteral("DROP DATABASE IF EXISTS ") + database), QStringList());
        EXPECT_EQ(admin.rows(QStringLiteral("CREATE DATABASE ") + database), QStringList());
    }
    TSharedListSettings settings = settingsFor(QStringLiteral("refused"));
    settings.Database = database;
    const QString key = TSharedList::ListKey(settings);
    const auto alterRating = [&](const char *type, const char *use, const char *fallback) {
        ServerConnection other(database);
        return other.rows(QStringLiteral("ALTER TABLE larkspire_listings ALTER COLUMN rating DROP DEFAULT, ALTER "
                                         "COLUMN rating TYPE %1 USING %2, ALTER COLUMN rating SET DEFAULT %3")
                              .arg(QLatin1String(type), QLatin1String(use), QLatin1String(fallback)));
    };
    const auto onServer = [&] {
        return ServerConnection(database).rows(
            QStringLiteral("SELECT name FROM larkspire_listings WHERE list = 'refused' ORDER BY id"));
    };
    const auto names = [](const QList<TSharedRow> &rows) {
        QStringList out;
        for (const TSharedRow &row : rows)
            out << row.Cells.value(0);
        return out;
    };
    const QString odd = QStringLiteral("O'Brien's \\ $1 -- 'x'); DROP TABLE larkspire_listings; --");
    QTemporaryDir folder;
    {
        Collector a(folder.path(), settings);
        const auto add = [&](const QString &name, const char *rating) {
            TFeedListing f;
            f.NAME = name;
            f.ADDRESS = QStringLiteral("1 St");
            f.RATING = QString::fromLatin1(rating);
            return a.module->Intake().Add(TListingOptions {}, f);
        };
        add(QStringLiteral("Before"), "4.1");
        ASSERT_TRUE(a.inStep(1)) << a.shared().Message().toStdString();
        ASSERT_EQ(alterRating("integer", "coalesce(round(nullif(rating, '')::numeric), 0)", "0"), QStringList());
        for (const auto &[name, rating] : {std::pair {QStringLiteral("Half"), "4.5"},
                                           {QStringLiteral("Four"), "4"},
                                           {QStringLiteral("Empty"), ""},
                                           {odd, "5"}})
            add(name, rating);
        a.module->Store()->Commit();
        EXPECT_TRUE(waitUntil(
            [&] {
                return onServer() == QStringList({"Before", "Four", odd});
            },
            20000))
            << onServer().join(u',').toStdString() << " / " << a.shared().Message().toStdString();
        ASSERT_TRUE(waitUntil([&] {
            return a.shared().RefusedCount() == 2 && a.shared().State() == TSharedState::Connected;
        })) << a.shared().Message().toStdString();
        EXPECT_EQ(a.shared().PendingCount(), 0);
        EXPECT_EQ(names(a.shared().Refused()), QStringList({"Half", "Empty"}));
        for (const TSharedRow &row : a.shared().Refused())
            EXPECT_TRUE(row.Refused.contains(QStringLiteral("integer"))
                        && row.Refused.contains(QStringLiteral("22P02")))
                << row.Refused.toStdString();
        // The list's rows, then the set-aside ones.
        EXPECT_EQ(a.rows(), numbered({"Before", "Four", odd, "Half", "Empty"}));
    }
    // A restart: still aside, with their reasons, and not sent again.
    Collector b(folder.path(), settings);
    ASSERT_TRUE(b.inStep(5)) << b.shared().Message().toStdString();
    EXPECT_EQ(b.rows(), numbered({"Before", "Four", odd, "Half", "Empty"}));
    EXPECT_EQ(names(b.shared().Refused()), QStringList({"Half", "Empty"}));
    EXPECT_TRUE(b.shared().Refused().value(0).Refused.contains(QStringLiteral("4.5")));
    const QList<TSharedRow> kept = b.module->Store()->ReadOutbox(key);
    ASSERT_EQ(kept.size(), 2);
    EXPECT_EQ(kept[0].Refused, b.shared().Refused().value(0).Refused);

    // Retried once the column takes text again: both go up, behind the others.
    ASSERT_EQ(alterRating("text", "coalesce(rating::text, '')", "''"), QStringList());
    b.shared().RetryRefused();
    EXPECT_EQ(b.shared().RefusedCount(), 0);
    ASSERT_TRUE(b.inStep(5)) << b.shared().Message().toStdString();
    EXPECT_EQ(onServer(), QStringList({"Before", "Four", odd, "Half", "Empty"}));
    EXPECT_EQ(b.rows(), numbered(onServer()));
    EXPECT_TRUE(b.module->Store()->ReadOutbox(key).isEmpty());

    // Dropped: gone from the outbox and the table, never sent.
    ASSERT_EQ(alterRating("integer", "coalesce(round(nullif(rating, '')::numeric), 0)", "0"), QStringList());
    TFeedListing late;
    late.NAME = QStringLiteral("Late");
    late.RATING = QStringLiteral("3.5");
    ASSERT_EQ(b.module->Intake().Add(TListingOptions {}, late), TIntakeOutcome::Added);
    ASSERT_TRUE(waitUntil([&] { return b.shared().RefusedCount() == 1; })) << b.shared().Message().toStdString();
    EXPECT_EQ(b.module->ListingTable->RecordCount(), 6);
    b.shared().DropRefused();
    b.module->Store()->Commit();
    EXPECT_EQ(b.shared().RefusedCount(), 0);
    EXPECT_EQ(b.rows(), numbered({"Before", "Four", odd, "Half", "Empty"}));
    EXPECT_TRUE(b.module->Store()->ReadOutbox(key).isEmpty());
    ASSERT_EQ(alterRating("text", "coalesce(rating::text, '')", "''"), QStringList());
    b.shared().RetryRefused(); // nothing left to retry
    ASSERT_TRUE(b.inStep(5));
    EXPECT_EQ(onServer(), QStringList({"Before", "Four", odd, "Half", "Empty"}));
}

// What the server says when a statement fails: errors of the row itself are not tried
// again; a lost connection, a server going down or short of room, a clash between
// transactions are.
TEST(SharedListWorkerTest, RowRefusalsAreToldByTheServersCode)
{
    struct Case
    {
        const char *state;
        bool refusal;
    };
    const Case cases[] = {
        {"22P02", true},  // a value its column does not take
        {"22001", true},  // too long for its column
        {"23502", true},  // NULL where the column wants a value
        {"23514", true},  // a check constraint
        {"42703", true},  // a column the table no longer has
        {"42501", true},  // no right to insert
        {"54000", true},  // a key too long for its index
        {"08006", false}, // the connection broke
        {"57P01", false}, // the server is shutting down
        {"53100", false}, // its disk is full
        {"40001", false}, // a serialisation failure
        {"40P01", false}, // a deadlock
        {"25006", false}, // a server gone read-only
        {"", false},      // no answer at all
    };
    for (const Case &c : cases)
        EXPECT_EQ(TSharedListWorker::IsRowRefusal(QString::fromLatin1(c.state)), c.refusal) << c.state;
}

// A list's name goes into the server's unique keys with each listing's key: one the keys
// could not hold is refused before anything is sent, and the listings stay local; the
// longest allowed, in characters of four bytes too, works.
TEST_F(SharedListTest, AnOverlongListNameIsRefusedBeforeUse)
{
    struct Case
    {
        const char *what;
        QString name;
        bool refused;
    };
    const QString fourBytes = QStringLiteral("\U0001F4CD"); // two UTF-16 units, four bytes of UTF-8
    // Beyond what an index entry holds even compressed.
    QString longName;
    while (longName.size() < 3000)
        longName += QUuid::createUuid().toString(QUuid::Id128);
    const QList<Case> cases = {
        {"200 characters of four bytes", fourBytes.repeated(TSharedList::ListNameMaxChars), false},
        {"201 characters", QString(TSharedList::ListNameMaxChars + 1, u'x'), true},
        {"3,000 characters", longName, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir folder;
        TListingModule module;
        module.DataFolder = folder.path() + u'/';
        module.IsCollecting = true;
        module.OpenStore();
        const QString problem = module.SetShared(settingsFor(c.name), QString());
        EXPECT_EQ(!problem.isEmpty(), c.refused) << problem.toStdString();
        EXPECT_EQ(module.Shared() == nullptr, c.refused);
        if (c.refused) {
            EXPECT_TRUE(problem.contains(QString::number(TSharedList::ListNameMaxChars))) << problem.toStdString();
        }
        module.Intake().Add(TListingOptions {}, QStringLiteral("Kept"), QString(), QStringLiteral("1 St"), QString(),
                            QString(), QString(), QString());
        EXPECT_EQ(module.ListingTable->RecordCount(), 1);
        if (!c.refused) {
            module.Shared()->PollMs = 100;
            EXPECT_TRUE(waitUntil([&] {
                return module.Shared()->State() == TSharedState::Connected && module.Shared()->PendingCount() == 0;
            })) << module.Shared()->Message().toStdString();
        }
        EXPECT_EQ(serverNames(c.name), c.refused ? QStringList() : QStringList({QStringLiteral("Kept")}));
    }
}
