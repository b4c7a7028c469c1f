// Qt SQL connections over real SQLite files: each owner's has a name of its own, and it
// leaves Qt's registry with its owner, whichever of the program's stores owns it.
#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "listings/ListingStore.h"
#include "listings/ListingTable.h"
#include "searches/SearchListStore.h"
#include "store/SqlConnection.h"
#include "store/SqlDataSet.h"

namespace {

int CountRows(QSqlDatabase db, const QString &table)
{
    QSqlQuery q(db);
    return q.exec(QStringLiteral("SELECT count(*) FROM %1").arg(table)) && q.next() ? q.value(0).toInt() : -1;
}

} // namespace

TEST(SqlConnection, EachHasItsOwnNameAndCanBeOpenedAgain)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fileA = dir.filePath(QStringLiteral("a.sqlite")), fileB = dir.filePath(QStringLiteral("b.sqlite"));
    QString nameA, nameB;
    {
        TSqlConnection a(QStringLiteral("test")), b(QStringLiteral("test"));
        nameA = a.Name();
        nameB = b.Name();
        EXPECT_NE(nameA, nameB);
        EXPECT_FALSE(a.IsAdded());
        EXPECT_FALSE(a.Database().isValid());

        a.Add(QStringLiteral("QSQLITE")).setDatabaseName(fileA);
        b.Add(QStringLiteral("QSQLITE")).setDatabaseName(fileB);
        // Added again, it is the same connection with its settings (a retried open).
        EXPECT_EQ(a.Add(QStringLiteral("QSQLITE")).databaseName(), fileA);
        ASSERT_TRUE(a.Database().open());
        ASSERT_TRUE(b.Database().open());
        {
            QSqlQuery q(a.Database());
            ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE t (x)")));
            ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO t VALUES (1)")));
        }
        EXPECT_EQ(CountRows(b.Database(), QStringLiteral("t")), -1); // the other file

        a.Close();
        EXPECT_FALSE(a.IsAdded());
        EXPECT_FALSE(QSqlDatabase::contains(nameA));
        EXPECT_TRUE(b.Database().isOpen());

        QSqlDatabase again = a.Add(QStringLiteral("QSQLITE"));
        again.setDatabaseName(fileA);
        ASSERT_TRUE(again.open());
        EXPECT_EQ(CountRows(again, QStringLiteral("t")), 1);
    }
    EXPECT_FALSE(QSqlDatabase::contains(nameA));
    EXPECT_FALSE(QSqlDatabase::contains(nameB));
}

// The listing store, the search list's store and the SQL dataset each hold a connection
// while they live, none after; a dataset dropped inside a transaction leaves it undone.
TEST(SqlConnection, TheStoresLeaveNoConnectionBehind)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QStringList before = QSqlDatabase::connectionNames();
    const QString tableFile = dir.filePath(QStringLiteral("table.sqlite"));
    TSqlDataSet::CreateTable(tableFile, QStringLiteral("t"), {{QStringLiteral("name"), ftString}});
    EXPECT_EQ(QSqlDatabase::connectionNames(), before);
    {
        TListingTable table;
        TListingStore listings(TListingStore::FileName(dir.path() + u'/'), table);
        ASSERT_EQ(listings.Open().Status, TStoreOpenResult::Opened);

        TSearchListStore searches(TSearchListStore::FileName(dir.path() + u'/'));
        TSearchRun run;
        run.Items = {{QStringLiteral("dentist"), QString(), 0}};
        ASSERT_TRUE(searches.Save(TSearchRunChange::Whole(run)));

        TSqlDataSet data(tableFile, QStringLiteral("t"));
        data.Open();
        data.StartTransaction();
        data.Append();
        data.Fields(0)->SetAsString(QStringLiteral("never kept"));
        data.Post();
        EXPECT_EQ(QSqlDatabase::connectionNames().size(), before.size() + 3);
    }
    EXPECT_EQ(QSqlDatabase::connectionNames(), before);

    TSqlDataSet data(tableFile, QStringLiteral("t"));
    data.Open();
    EXPECT_EQ(data.RecordCount(), 0);
}
