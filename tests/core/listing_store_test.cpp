// The listing store over a real SQLite file: what intake, the e-mail lookup and the
// clearing commands change comes back at the next start; a damaged file is set aside
// whole; a read-only folder and a full disk are told and never cost the old file.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/mount.h>
#include <unistd.h>

#include "EarlierStoreFile.h"
#include "email/EmailSites.h"
#include "listings/ListingIntake.h"
#include "listings/ListingSnapshot.h"
#include "SmallTmpfs.h"
#include "listings/ListingStore.h"
#include "listings/ListingModule.h"
#include "listings/ListingTable.h"
#include "listings/ListingTime.h"
#include "store/MemoryDataSet.h"

namespace {

QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// A program start over a data folder: a module whose table is filled from the store.
struct StoreRun
{
    std::unique_ptr<TListingModule> module = std::make_unique<TListingModule>();
    TStoreOpenResult opened;

    explicit StoreRun(const QString &dataFolder)
    {
        module->DataFolder = dataFolder;
        module->IsCollecting = true;
        opened = module->OpenStore();
        module->Store()->RetrySeconds = 0;
    }
    bool add(int k, const QString &prefix = QStringLiteral("Listing "))
    {
        return module->Intake().Add(TListingOptions {}, prefix + QString::number(k), QStringLiteral("555-%1").arg(k),
                                    QStringLiteral("%1 Main St").arg(k), QStringLiteral("https://%1.example/").arg(k),
                                    QString(), QStringLiteral("Cafe"), QStringLiteral("coffee"))
            == TIntakeOutcome::Added;
    }
    TListingSnapshot rows() const { return module->ListingTable->Snapshot(); }
    int count() const { return module->ListingTable->RecordCount(); }
};

QString dumpRows(const TListingSnapshot &rows)
{
    QString out;
    for (const TListingRow &r : rows) {
        for (int f = 0; f < TListingRow::FieldCount; ++f)
            out += *r.Cells(f) + u'|';
        out += u'\n';
    }
    return out;
}

QStringList names(const TListingSnapshot &rows)
{
    QStringList out;
    for (const TListingRow &r : rows)
        out << r.NO + u':' + r.NAME;
    return out;
}

bool sameRows(const TListingSnapshot &a, const TListingSnapshot &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        for (int f = 0; f < TListingRow::FieldCount; ++f)
            if (*a[i].Cells(f) != *b[i].Cells(f))
                return false;
    }
    return true;
}

// Rows another connection sees: what a crash at this moment would leave.
int committedRows(const QString &file)
{
    int n = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("reader"));
        db.setDatabaseName(file);
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("SELECT count(*) FROM current_list")) && q.next())
                n = q.value(0).toInt();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("reader"));
    return n;
}

class ListingStore : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString folder() const { return dir.path() + QStringLiteral("/data/"); }
    QString file() const { return TListingStore::FileName(folder()); }
};

} // namespace

TEST_F(ListingStore, RestartBringsBackEveryRowWithItsNumberAndTime)
{
    TListingSnapshot before;
    {
        StoreRun run(folder());
        EXPECT_EQ(run.opened.Status, TStoreOpenResult::Opened);
        EXPECT_TRUE(run.opened.Message.isEmpty());
        for (int k = 1; k <= 25; ++k)
            ASSERT_TRUE(run.add(k));
        EXPECT_FALSE(run.add(3)); // a duplicate is not stored either
        // Cells with blanks, quotes and characters beyond the BMP survive as they are.
        run.module->Intake().Add(TListingOptions {}, QStringLiteral(" 'x\"y' 𝄞 "), QStringLiteral(";"),
                                 QStringLiteral("\t"), QString(), QStringLiteral("a@b.test"), QString(), QString());
        before = run.rows();
    }
    StoreRun again(folder());
    EXPECT_EQ(again.opened.Status, TStoreOpenResult::Opened);
    EXPECT_EQ(again.opened.Restored, 26);
    EXPECT_TRUE(sameRows(again.rows(), before)) << names(again.rows()).join(u' ').toStdString();
    // Numbering goes on, and the restored rows still count as held.
    EXPECT_FALSE(again.add(7));
    ASSERT_TRUE(again.add(100));
    EXPECT_EQ(again.rows().back().NO, QStringLiteral("27"));
}

TEST_F(ListingStore, CardFieldsAreKeptAndComeBackWithTheClearedList)
{
    const TFeedListing card {
        "A",    "1",     "X",    "u", "", "c", "k", "4.6", "1234", "€€", "https://www.google.com/maps/place/A",
        "40.7", "-73.9", "ChIJ1"};
    TListingSnapshot before;
    {
        StoreRun run(folder());
        ASSERT_EQ(run.module->Intake().Add(TListingOptions {}, card), TIntakeOutcome::Added);
        ASSERT_TRUE(run.add(2));
        before = run.rows();
    }
    StoreRun again(folder());
    ASSERT_EQ(again.opened.Status, TStoreOpenResult::Opened);
    EXPECT_TRUE(sameRows(again.rows(), before));
    EXPECT_EQ(again.rows()[0].PLACEID, QStringLiteral("ChIJ1"));
    again.module->ClearList();
    EXPECT_EQ(again.module->RestoreClearedList(TListingOptions {}), 2);
    EXPECT_TRUE(sameRows(again.rows(), before));
}

// A file of the version before the card fields: opened in place, its rows (current and
// cleared) kept, the new columns added; never set aside.
TEST_F(ListingStore, FileOfTheEarlierVersionGainsTheNewColumns)
{
    QDir().mkpath(folder());
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("v1"));
        db.setDatabaseName(file());
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        const QString columns
            = QStringLiteral("(pos INTEGER PRIMARY KEY, no TEXT, name TEXT, phone TEXT, address TEXT,"
                             " url TEXT, email TEXT, class TEXT, keyword TEXT, time TEXT, source TEXT)");
        for (const QString &sql : QStringList {
                 QStringLiteral("PRAGMA application_id = 1280004944"), QStringLiteral("PRAGMA user_version = 1"),
                 QStringLiteral("CREATE TABLE current_list ") + columns,
                 QStringLiteral("CREATE TABLE cleared_list ") + columns,
                 QStringLiteral("INSERT INTO current_list VALUES (0, '1', 'Old', '555', 'Elm St', "
                                "'https://old.example/', '', 'Cafe', 'k', '12/13/2026 3:04:05 PM', '')"),
                 QStringLiteral("INSERT INTO current_list VALUES (1, '2', 'Older', '', 'Oak St', '', 'a@b.test', "
                                "'Bar', 'k', '12/13/2026 3:04:06 PM', '')"),
                 QStringLiteral(
                     "INSERT INTO cleared_list VALUES (0, '1', 'Gone', '', 'Ash St', '', '', '', '', '', '')")})
            ASSERT_TRUE(q.exec(sql)) << sql.toStdString() << q.lastError().text().toStdString();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("v1"));

    TListingSnapshot before;
    {
        StoreRun run(folder());
        ASSERT_EQ(run.opened.Status, TStoreOpenResult::Opened) << run.opened.Message.toStdString();
        EXPECT_TRUE(run.opened.SetAsideFile.isEmpty());
        ASSERT_EQ(run.count(), 2);
        EXPECT_EQ(names(run.rows()).join(u' '), QStringLiteral("1:Old 2:Older"));
        EXPECT_EQ(run.rows()[1].EMAIL, QStringLiteral("a@b.test"));
        EXPECT_EQ(run.rows()[0].RATING, QString());
        EXPECT_EQ(run.module->ClearedCount(), 1);
        ASSERT_EQ(run.module->Intake().Add(TListingOptions {},
                                           TFeedListing {"New", "", "Fir St", "", "", "", "", "4.1", "7"}),
                  TIntakeOutcome::Added);
        before = run.rows();
    }
    EXPECT_EQ(QDir(folder()).entryList({QStringLiteral("*damaged*")}, QDir::Files), QStringList());
    StoreRun again(folder());
    ASSERT_EQ(again.opened.Status, TStoreOpenResult::Opened);
    EXPECT_EQ(dumpRows(again.rows()).toStdString(), dumpRows(before).toStdString());
    EXPECT_EQ(again.rows()[2].REVIEWS, QStringLiteral("7"));
    again.module->ClearList();
    EXPECT_EQ(again.module->RestoreClearedList(TListingOptions {}), 3);
    EXPECT_EQ(dumpRows(again.rows()).toStdString(), dumpRows(before).toStdString());
}

// A file of the version before HOURS ... PLUSCODE: both lists gain the five columns, their
// rows keep every cell and read the new ones as empty; the outbox's shorter entries read
// back as they were written; new listings keep the new fields across a restart and a
// clearing.
TEST_F(ListingStore, FileWithoutTheOpeningHoursColumnsGainsThem)
{
    QDir().mkpath(folder());
    const QStringList old1 = {"1",
                              "Old",
                              "555",
                              "Elm St",
                              "https://old.example/",
                              "",
                              "Cafe",
                              "k",
                              "12/13/2026 3:04:05 PM",
                              "",
                              "4.6",
                              "212",
                              "€€",
                              "https://www.google.com/maps/place/Old",
                              "40.7",
                              "-73.9",
                              "ChIJold"};
    const QStringList old2 = {"2", "Older", "", "Oak St", "", "a@b.test", "Bar", "k", "12/13/2026 3:04:06 PM",
                              "",  "",      "", "",       "", "",         "",    ""};
    const QStringList gone = {"1", "Gone", "", "Ash St", "", "", "", "", "", "", "3", "4", "", "", "", "", "P9"};
    TSharedRow waiting;
    waiting.Uid = QStringLiteral("u-1");
    waiting.KeyNameAddress = QStringLiteral("7:WaitingPine St");
    waiting.Cells = old1.mid(1);
    waiting.Cells[0] = QStringLiteral("Waiting");
    ASSERT_EQ(EarlierStoreFile::Write(file(), {old1, old2}, {gone}, QStringLiteral("team"), {waiting}), QString());

    // Each field of a row: the earlier cells where the file had the column, the rest empty.
    const auto widened = [](const QStringList &cells) {
        TListingRow row;
        for (int f = 0; f < TListingRow::FieldCount; ++f) {
            const qsizetype at = EarlierStoreFile::Fields().indexOf(ListingSchema::Name(f));
            *row.Cells(f) = at >= 0 ? cells[at] : QString();
        }
        return row;
    };
    TFeedListing card {"New", "1", "Fir St", "", "", "", ""};
    card.HOURS = QStringLiteral("Open · Closes 6 PM");
    card.STATUS = QStringLiteral("closed-temporarily");
    card.SPONSORED = QStringLiteral("1");
    card.DESCRIPTION = QStringLiteral("Wood-fired bread, since 1998");
    card.PLUSCODE = QStringLiteral("87G8Q2JM+GC");

    TListingSnapshot before;
    {
        StoreRun run(folder());
        ASSERT_EQ(run.opened.Status, TStoreOpenResult::Opened) << run.opened.Message.toStdString();
        EXPECT_TRUE(run.opened.SetAsideFile.isEmpty());
        ASSERT_EQ(run.count(), 2);
        // TIME as that version wrote it (the locale's text) is kept as the instant it stood for.
        TListingRow kept1 = widened(old1), kept2 = widened(old2);
        kept1.TIME = ListingTime::Stamp(QDateTime(QDate(2026, 12, 13), QTime(15, 4, 5)));
        kept2.TIME = ListingTime::Stamp(QDateTime(QDate(2026, 12, 13), QTime(15, 4, 6)));
        EXPECT_EQ(dumpRows(run.rows()).toStdString(), dumpRows({kept1, kept2}).toStdString());
        QList<QStringList> cleared;
        ASSERT_TRUE(run.module->Store()->ReadCleared(cleared));
        ASSERT_EQ(cleared.size(), 1);
        ASSERT_EQ(cleared[0].size(), TListingRow::FieldCount);
        for (int f = 0; f < TListingRow::FieldCount; ++f)
            EXPECT_EQ(cleared[0][f], *widened(gone).Cells(f)) << ListingSchema::Name(f).toString().toStdString();
        const QList<TSharedRow> outbox = run.module->Store()->ReadOutbox(QStringLiteral("team"));
        ASSERT_EQ(outbox.size(), 1);
        EXPECT_EQ(outbox[0].Uid, waiting.Uid);
        EXPECT_EQ(outbox[0].KeyNameAddress, waiting.KeyNameAddress);
        QStringList waitingCells = waiting.Cells; // 16 cells, as that version wrote them, TIME read as an instant
        waitingCells[7] = kept1.TIME;
        EXPECT_EQ(outbox[0].Cells, waitingCells);

        ASSERT_EQ(run.module->Intake().Add(TListingOptions {}, card), TIntakeOutcome::Added);
        before = run.rows();
    }
    // The file now has every column in both lists.
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("columns"));
        db.setDatabaseName(file());
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        for (const char *table : {"current_list", "cleared_list"}) {
            QStringList columns;
            ASSERT_TRUE(q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(QLatin1String(table))));
            while (q.next())
                columns << q.value(1).toString();
            EXPECT_EQ(columns.mid(1), ListingSchema::FieldList().toLower().split(u',')) << table;
        }
        ASSERT_TRUE(q.exec(QStringLiteral("PRAGMA user_version")) && q.next());
        EXPECT_EQ(q.value(0).toInt(), 3);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("columns"));

    StoreRun again(folder());
    ASSERT_EQ(again.opened.Status, TStoreOpenResult::Opened);
    EXPECT_EQ(dumpRows(again.rows()).toStdString(), dumpRows(before).toStdString());
    ASSERT_EQ(again.count(), 3);
    const TListingRow added = again.rows()[2];
    EXPECT_EQ(QStringList({added.HOURS, added.STATUS, added.SPONSORED, added.DESCRIPTION, added.PLUSCODE}),
              QStringList({card.HOURS, card.STATUS, card.SPONSORED, card.DESCRIPTION, card.PLUSCODE}));
    again.module->ClearList();
    EXPECT_EQ(again.module->RestoreClearedList(TListingOptions {}), 3);
    EXPECT_EQ(dumpRows(again.rows()).toStdString(), dumpRows(before).toStdString());
}

TEST_F(ListingStore, OnePollIsOneTransactionCommittedWhenTheEventLoopTurns)
{
    StoreRun run(folder());
    for (int k = 1; k <= 120; ++k)
        run.add(k);
    EXPECT_TRUE(run.module->Store()->HasPending());
    EXPECT_EQ(committedRows(file()), 0);
    QCoreApplication::processEvents();
    EXPECT_FALSE(run.module->Store()->HasPending());
    EXPECT_EQ(committedRows(file()), 120);
    // A direct commit (the poll's settings write) does not wait for the loop.
    run.add(121);
    EXPECT_TRUE(run.module->Store()->Commit());
    EXPECT_EQ(committedRows(file()), 121);
}

TEST_F(ListingStore, EmailsFilledAndClearedAreKept)
{
    {
        StoreRun run(folder());
        for (int k = 1; k <= 3; ++k)
            run.add(k);
        int row = -1;
        ASSERT_TRUE(StoreSiteEmails(run.module->ListingTable, QStringLiteral("2"), QStringLiteral("https://2.example/"),
                                    {QStringLiteral("a@2.example"), QStringLiteral("b@2.example")}, &row));
        EXPECT_EQ(row, 1);
        // Nobody tells the store: it follows the table.
    }
    {
        StoreRun run(folder());
        EXPECT_EQ(run.rows()[1].EMAIL, QStringLiteral("a@2.example;b@2.example"));
        run.module->ClearEmails();
        EXPECT_TRUE(run.rows()[1].EMAIL.isEmpty());
    }
    StoreRun run(folder());
    EXPECT_EQ(run.count(), 3);
    EXPECT_TRUE(run.rows()[1].EMAIL.isEmpty());
}

TEST_F(ListingStore, ClearedListComesBackUntilANewerClearing)
{
    TListingSnapshot first;
    {
        StoreRun run(folder());
        for (int k = 1; k <= 5; ++k)
            run.add(k);
        first = run.rows();
        run.module->ClearList();
        EXPECT_EQ(run.count(), 0);
        EXPECT_EQ(run.module->ClearedCount(), 5);
        // Clearing an empty list clears nothing: the five stay recoverable.
        run.module->ClearList();
        EXPECT_EQ(run.module->ClearedCount(), 5);
        // Taken in after the clearing: a repeat of a cleared row, and a new one.
        run.add(2);
        run.add(6);
        EXPECT_EQ(names(run.rows()), QStringList({"1:Listing 2", "2:Listing 6"}));
    }
    {
        // The last cleared list survives a restart.
        StoreRun run(folder());
        EXPECT_EQ(run.module->ClearedCount(), 5);
        EXPECT_EQ(run.module->RestoreClearedList(TListingOptions {}), 5);
        // The cleared rows come back as they were; the newer row follows, renumbered;
        // the repeat is left out.
        TListingSnapshot rows = run.rows();
        ASSERT_EQ(rows.size(), 6u);
        EXPECT_TRUE(sameRows(TListingSnapshot(rows.begin(), rows.begin() + 5), first));
        EXPECT_EQ(rows[5].NO + u':' + rows[5].NAME, QStringLiteral("6:Listing 6"));
        EXPECT_EQ(run.module->ClearedCount(), 0);
        EXPECT_EQ(run.module->RestoreClearedList(TListingOptions {}), 0);
        run.add(7);
    }
    {
        StoreRun run(folder());
        EXPECT_EQ(run.count(), 7);
        EXPECT_EQ(run.rows()[6].NO + u':' + run.rows()[6].NAME, QStringLiteral("7:Listing 7"));
        // A newer clearing replaces the list that could be brought back.
        run.module->ClearList();
        run.add(8);
        run.module->ClearList();
        EXPECT_EQ(run.module->ClearedCount(), 1);
        EXPECT_EQ(run.module->RestoreClearedList(TListingOptions {}), 1);
        EXPECT_EQ(names(run.rows()), QStringList({"1:Listing 8"}));
    }
    StoreRun run(folder());
    EXPECT_EQ(names(run.rows()), QStringList({"1:Listing 8"}));
}

// A store SQLite finds damaged is renamed, byte for byte, and a new store starts; the
// message names both files. (Files that are not stores: listing_store_faults_test.)
TEST_F(ListingStore, DamagedFilesAreSetAsideWhole)
{
    // A real store of a few thousand rows, cut in half.
    QByteArray store;
    {
        QTemporaryDir scratch;
        {
            StoreRun run(scratch.path() + u'/');
            for (int k = 1; k <= 3000; ++k)
                run.add(k);
        }
        store = readBytes(TListingStore::FileName(scratch.path() + u'/'));
        ASSERT_GT(store.size(), 200 * 1024);
    }
    const struct
    {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"truncated store", store.left(store.size() / 2)},
        {"header only", store.left(100)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir d;
        const QString data = d.path() + u'/';
        writeBytes(TListingStore::FileName(data), c.bytes);
        StoreRun run(data);
        EXPECT_EQ(run.opened.Status, TStoreOpenResult::SetAside);
        EXPECT_EQ(run.count(), 0);
        EXPECT_EQ(readBytes(run.opened.SetAsideFile), c.bytes);
        EXPECT_TRUE(run.opened.Message.contains(QStringLiteral("已损坏")));
        EXPECT_TRUE(run.opened.Message.contains(run.opened.SetAsideFile));
        // The new store works and keeps what comes next.
        run.add(1);
        run.module.reset();
        StoreRun again(data);
        EXPECT_EQ(again.opened.Status, TStoreOpenResult::Opened);
        EXPECT_EQ(again.count(), 1);
        EXPECT_EQ(readBytes(run.opened.SetAsideFile), c.bytes);
    }
    // An empty file is a store not yet written, not a damaged one.
    QDir().mkpath(folder());
    writeBytes(file(), QByteArray());
    StoreRun run(folder());
    EXPECT_EQ(run.opened.Status, TStoreOpenResult::Opened);
}

namespace {
// A small tmpfs of its own (root only; skipped elsewhere).
class SmallDisk : public TSmallTmpfsTest
{
protected:
    SmallDisk()
        : TSmallTmpfsTest("size=512k")
    { }

    QString folder() const { return Folder(); }
    bool remount(unsigned long flags) { return Remount(flags); }
    // Takes every free byte; returns the filler's name.
    QString Fill()
    {
        const QString name = folder() + QStringLiteral(".filler");
        const int fd = ::open(QFile::encodeName(name).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        static const QByteArray page(4096, 'f');
        while (::write(fd, page.constData(), size_t(page.size())) > 0) { }
        ::close(fd);
        return name;
    }
};
} // namespace

TEST_F(SmallDisk, ReadOnlyFolderShowsTheKeptListingsAndSaysChangesAreNotKept)
{
    {
        StoreRun run(folder());
        for (int k = 1; k <= 10; ++k)
            run.add(k);
    }
    const QByteArray before = readBytes(TListingStore::FileName(folder()));
    ASSERT_TRUE(remount(MS_RDONLY)) << std::strerror(errno);
    {
        StoreRun run(folder());
        EXPECT_EQ(run.opened.Status, TStoreOpenResult::ReadOnly);
        EXPECT_EQ(run.count(), 10);
        EXPECT_TRUE(run.opened.Message.contains(QStringLiteral("不能写入"))) << run.opened.Message.toStdString();
        EXPECT_TRUE(run.add(11)); // the list still grows in memory
    }
    ASSERT_TRUE(remount(0));
    EXPECT_EQ(readBytes(TListingStore::FileName(folder())), before);
    StoreRun run(folder());
    EXPECT_EQ(run.count(), 10);
}

TEST_F(SmallDisk, FullDiskIsToldOnceAndCaughtUpWhenSpaceReturns)
{
    StoreRun run(folder());
    for (int k = 1; k <= 50; ++k)
        run.add(k);
    ASSERT_TRUE(run.module->Store()->Commit());
    QStringList failed;
    QObject::connect(run.module->Store(), &TListingStore::WriteFailed, [&](const QString &m) { failed << m; });
    const QString filler = Fill();
    // Polls of long listings until the log cannot grow.
    for (int k = 51; k <= 3000 && failed.isEmpty(); ++k) {
        run.add(k, QStringLiteral("Listing with a long name to fill pages ").repeated(8));
        if (k % 120 == 0)
            run.module->Store()->Commit();
    }
    run.module->Store()->Commit();
    ASSERT_EQ(failed.size(), 1);
    EXPECT_TRUE(failed[0].contains(QStringLiteral("磁盘空间不足"))) << failed[0].toStdString();
    const int held = run.count();
    run.add(9999);
    run.module->Store()->Commit();
    EXPECT_EQ(failed.size(), 1); // said once
    QFile::remove(filler);
    EXPECT_TRUE(run.module->Store()->Commit());
    EXPECT_EQ(committedRows(TListingStore::FileName(folder())), held + 1);
    run.module.reset();
    StoreRun again(folder());
    EXPECT_EQ(again.count(), held + 1);
    EXPECT_EQ(again.rows().back().NAME, QStringLiteral("Listing 9999"));
}
