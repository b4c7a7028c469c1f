// The listing table announces every change it makes, once and exactly, and its
// followers (the store on disk, intake's duplicate index) keep up from those
// announcements alone: nobody tells them by hand.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <functional>
#include <mutex>

#include "email/EmailWriteBack.h"
#include "listings/ListingIntake.h"
#include "listings/ListingModule.h"
#include "listings/ListingStore.h"
#include "listings/ListingTable.h"
#include "store/MemoryDataSet.h"

namespace {

// Every announcement as one line of text, in order.
struct TRecorder
{
    QStringList Lines;

    explicit TRecorder(TListingTable &t)
    {
        QObject::connect(&t, &TListingTable::RowsAppended,
                         [this](int first, int count, TListingOrigin origin, const TListingOptions &) {
                             // Shared appends come out as origin 1, so the row appended at index 5
                             // in the first case reads "appended 5+1 1".
                             Lines << QStringLiteral("appended %1+%2 %3").arg(first).arg(count).arg(int(origin));
                         });
        QObject::connect(&t, &TListingTable::CellChanged, [this](int row, TListingField f) {
            Lines << QStringLiteral("cell %1 %2").arg(row).arg(ListingSchema::Name(f));
        });
        QObject::connect(&t, &TListingTable::FieldCleared,
                         [this](TListingField f) { Lines << QStringLiteral("field %1").arg(ListingSchema::Name(f)); });
        QObject::connect(&t, &TListingTable::RowsRemoved, [this](const QList<int> &rows) {
            QStringList r;
            for (int row : rows)
                r << QString::number(row);
            Lines << QStringLiteral("removed ") + r.join(u',');
        });
        QObject::connect(&t, &TListingTable::RowsTruncated,
                         [this](int from) { Lines << QStringLiteral("truncated %1").arg(from); });
        QObject::connect(&t, &TListingTable::AboutToClear,
                         [this, &t] { Lines << QStringLiteral("clearing %1").arg(t.RecordCount()); });
        QObject::connect(&t, &TListingTable::TableReset, [this, &t](TListingReset why) {
            // The reset reason is written as its integer, followed by the row count after the
            // reset: Clear gives "reset 1 0" and Replace with two rows gives "reset 2 2".
            Lines << QStringLiteral("reset %1 %2").arg(int(why)).arg(t.RecordCount());
        });
    }
    // std::exchange hands back the lines gathered so far and leaves the list empty, so each check
    // sees only the announcements of its own change.
    QStringList Take() { return std::exchange(Lines, {}); }
};

TListingRow Row(const QString &name)
{
    TListingRow r;
    r.NAME = name;
    r.ADDRESS = QStringLiteral("1 Main St");
    r.URL = QStringLiteral("https://") + name.toLower() + QStringLiteral(".example/");
    return r;
}

QStringList Names(const TListingTable &t)
{
    QStringList out;
    for (int r = 0; r < t.RecordCount(); ++r)
        out << t.Cell(r, TListingField::NAME);
    return out;
}

} // namespace

TEST(ListingTable, EveryWriteIsAnnouncedOnceWithWhatChanged)
{
    TListingTable t;
    TRecorder rec(t);
    for (const char *name : {"A", "B", "C", "D", "E"})
        t.Append(Row(QString::fromLatin1(name)), TListingOrigin::Collected);
    // The five setup appends are taken off the recorder so that the first case starts from an
    // empty record.
    EXPECT_EQ(rec.Take().size(), 5);

    // The cases run in order on one table, each starting from the rows the previous case left.
    const struct
    {
        const char *what;
        std::function<void()> change;
        QStringList announced;
        QStringList names; // after the change
    } cases[] = {
        {"a shared row",
         [&] { t.Append(Row(QStringLiteral("F")), TListingOrigin::Shared); },
         {"appended 5+1 1"},
         {"A", "B", "C", "D", "E", "F"}},
        {"one cell",
         [&] { t.SetCell(1, TListingField::EMAIL, QStringLiteral("b@b.example")); },
         {"cell 1 EMAIL"},
         {"A", "B", "C", "D", "E", "F"}},
        {"a cell outside the table",
         [&] { t.SetCell(6, TListingField::EMAIL, QStringLiteral("x")); },
         {},
         {"A", "B", "C", "D", "E", "F"}},
        {"rows out, repeated and unordered",
         [&] {
             // Row 1 is given twice and 9 and -1 lie outside the six rows, so only B at 1 and E at
             // 4 go; the single announcement lists them highest first.
             t.RemoveRows({1, 4, 1, 9, -1});
         },
         {"removed 4,1"},
         {"A", "C", "D", "F"}},
        {"no row to take out", [&] { t.RemoveRows({7}); }, {}, {"A", "C", "D", "F"}},
        {"the tail off", [&] { t.Truncate(2); }, {"truncated 2"}, {"A", "C"}},
        {"a tail past the end", [&] { t.Truncate(5); }, {}, {"A", "C"}},
        {"one field everywhere", [&] { t.ClearField(TListingField::URL); }, {"field URL"}, {"A", "C"}},
        {"cleared: the rows are still there when it is told", [&] { t.Clear(); }, {"clearing 2", "reset 1 0"}, {}},
        {"restored",
         [&] {
             t.Replace({{"1", "R"}, {"2", "S"}}, TListingReset::Restored);
         },
         {"reset 2 2"},
         {"R", "S"}},
        {"loaded all or nothing",
         [&] { t.Load([](TQavMemoryDataSet &r) { return r.Append(), false; }); },
         {"reset 0 0"},
         {}},
    };
    // Take runs after every change so that a case's lines never spill into the next.
    for (const auto &c : cases) {
        c.change();
        EXPECT_EQ(rec.Take(), c.announced) << c.what;
        EXPECT_EQ(Names(t), c.names) << c.what;
    }
    // The cell written is the one read back; the others kept theirs.
    t.Append(Row(QStringLiteral("G")), TListingOrigin::Collected);
    t.Append(Row(QStringLiteral("H")), TListingOrigin::Collected);
    t.SetCell(0, TListingField::EMAIL, QStringLiteral("g@g.example"));
    EXPECT_EQ(t.Row(0).EMAIL, QStringLiteral("g@g.example"));
    EXPECT_EQ(t.Row(1).EMAIL, QString());
    EXPECT_EQ(t.Row(1).URL, QStringLiteral("https://h.example/"));
}

// Intake's index hears of every change: a listing taken out is new again, a renamed
// one repeats under its new name, a shared row repeats at once.
TEST(ListingTable, IntakeFollowsEveryKindOfChange)
{
    // No data folder is set and no store is opened, so only the table and intake's index take
    // part.
    TListingModule module;
    module.IsCollecting = true;
    const TListingOptions byName;
    TListingIntake &intake = module.Intake();
    TListingTable &t = *module.ListingTable;
    for (const char *name : {"A", "B", "C"})
        ASSERT_EQ(intake.Add(byName, QString::fromLatin1(name), {}, QStringLiteral("1 Main St"), {}, {}, {}, {}),
                  TIntakeOutcome::Added);
    // Every offer uses the same address, so only the name decides whether intake counts it as a
    // repeat.
    const auto offer = [&](const char *name) {
        return intake.Add(byName, QString::fromLatin1(name), {}, QStringLiteral("1 Main St"), {}, {}, {}, {});
    };
    EXPECT_EQ(offer("B"), TIntakeOutcome::Repeat);

    module.DeleteRows({1});
    EXPECT_EQ(offer("B"), TIntakeOutcome::Repeat) << "deleted: kept out";
    // UndoDelete puts B back at row 1, where it was before the delete.
    module.UndoDelete();
    EXPECT_EQ(t.Cell(1, TListingField::NAME), QStringLiteral("B"));
    EXPECT_EQ(offer("B"), TIntakeOutcome::Repeat) << "back: held again";

    // The rename reaches the index only through the table's cell announcement: Z becomes a repeat,
    // and A is free again, so offering A adds a new row.
    t.SetCell(0, TListingField::NAME, QStringLiteral("Z"));
    EXPECT_EQ(offer("Z"), TIntakeOutcome::Repeat);
    EXPECT_EQ(offer("A"), TIntakeOutcome::Added);

    TListingRow shared = Row(QStringLiteral("Q"));
    // The shared row goes straight into the table, not through intake, yet intake still hears the
    // append.
    t.Append(shared, TListingOrigin::Shared);
    EXPECT_EQ(offer("Q"), TIntakeOutcome::Repeat);

    // After the clearing the index is empty, so Q is added again and numbering restarts at 1.
    module.ClearList();
    EXPECT_EQ(offer("Q"), TIntakeOutcome::Added);
    EXPECT_EQ(t.Cell(0, TListingField::NO), QStringLiteral("1"));
}

// A found address goes from the lookup's answer to listings.sqlite without any window:
// the write-back writes the table, the store follows the table.
TEST(ListingTable, FoundEmailReachesTheStoreOnDisk)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/data/");
    {
        TListingModule module;
        module.DataFolder = folder;
        module.IsCollecting = true;
        ASSERT_EQ(module.OpenStore().Status, TStoreOpenResult::Opened);
        for (const char *name : {"A", "B"}) {
            const TListingRow row = Row(QString::fromLatin1(name));
            ASSERT_EQ(module.Intake().Add(TListingOptions {}, row.NAME, {}, row.ADDRESS, row.URL, {}, {}, {}),
                      TIntakeOutcome::Added);
        }
        // Committing here means the only change pending afterwards is the one the write-back
        // makes.
        ASSERT_TRUE(module.Store()->Commit());

        TEmailWriteBack writeBack(module.ListingTable, module.ListingLock);
        int batches = 0;
        // Stored is counted once per batch; the loop below waits up to ten seconds, in 20 ms
        // slices, for the first one.
        QObject::connect(&writeBack, &TEmailWriteBack::Stored, [&] { ++batches; });
        writeBack.Add(QStringLiteral("2"), QStringLiteral("https://b.example/"), {QStringLiteral("sales@b.example")});
        QElapsedTimer clock;
        clock.start();
        while (batches == 0 && clock.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_EQ(batches, 1);
        // This extra turn of the loop lets the store run the commit it queued for the write-back's
        // change.
        QCoreApplication::processEvents();
        // Back in the event loop the store has committed on its own: another connection
        // sees the address while the program still runs.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("reader"));
        db.setDatabaseName(TListingStore::FileName(folder));
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT name, email FROM current_list ORDER BY pos")));
        QStringList rows;
        while (q.next())
            rows << q.value(0).toString() + u'=' + q.value(1).toString();
        EXPECT_EQ(rows, (QStringList {QStringLiteral("A="), QStringLiteral("B=sales@b.example")}));
    }
    // Removing the connection after the scope closes means no QSqlDatabase or QSqlQuery for
    // "reader" is still alive when it goes.
    QSqlDatabase::removeDatabase(QStringLiteral("reader"));
}

// Followers hear a change in the order they connected: one connected after the store
// finds the change already in the store's transaction, so a repaint it asks for comes
// after the commit is queued.
TEST(ListingTable, TheStoreIsToldBeforeLaterFollowers)
{
    QTemporaryDir dir;
    TListingModule module;
    module.DataFolder = dir.path() + QStringLiteral("/data/");
    module.IsCollecting = true;
    ASSERT_EQ(module.OpenStore().Status, TStoreOpenResult::Opened);
    // This commit leaves nothing pending, so pending work seen inside the handler can only come
    // from the append below.
    ASSERT_TRUE(module.Store()->Commit());
    int seen = 0;
    // This handler connects after OpenStore, which sets up the store's follower, so it runs after
    // the store has taken the append into its transaction.
    QObject::connect(module.ListingTable, &TListingTable::RowsAppended, [&] {
        ++seen;
        EXPECT_TRUE(module.Store()->HasPending());
    });
    ASSERT_EQ(module.Intake().Add(TListingOptions {}, QStringLiteral("A"), {}, {}, {}, {}, {}, {}),
              TIntakeOutcome::Added);
    EXPECT_EQ(seen, 1);
}
