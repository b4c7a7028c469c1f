// A deleted listing stays deleted: the page it came from offers it again at every poll,
// and intake keeps it out under the user's duplicate rule until the user undoes the
// Delete or clears the list. Numbers are never given twice, and both the undo and the
// keeping-out outlive a restart (the deleted rows are kept in the store).
#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "listings/DeletedListings.h"
#include "listings/ListingIntake.h"
#include "listings/ListingModule.h"
#include "listings/ListingStore.h"
#include "listings/ListingTable.h"

namespace {

TFeedListing Card(const QString &name, const QString &url = {}, const QString &place = {})
{
    TFeedListing l;
    l.NAME = name;
    l.ADDRESS = name + QStringLiteral(" Street 1");
    l.URL = url;
    l.PLACEID = place;
    return l;
}

QStringList Numbered(const TListingTable &t)
{
    QStringList out;
    for (int r = 0; r < t.RecordCount(); ++r)
        out << t.Cell(r, TListingField::NO) + u':' + t.Cell(r, TListingField::NAME);
    return out;
}

int RowsIn(const QString &File, const QString &Table)
{
    int n = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("deleted-reader"));
        db.setDatabaseName(File);
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("SELECT count(*) FROM %1").arg(Table)) && q.next())
                n = q.value(0).toInt();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("deleted-reader"));
    return n;
}

} // namespace

// Under each rule the deleted listing is kept out by the key that rule compares, even when
// the card offers it with other texts around that key; another listing still comes in.
TEST(DeletedListings, KeptOutUnderEveryDuplicateRule)
{
    struct TCase
    {
        const char *rule;
        TListingOptions options;
        TFeedListing again; // the deleted listing as the page offers it next
    };
    TListingOptions byName, byUrl, byPlace;
    byUrl.ByNameAddress = false;
    byPlace.ByPlace = true;
    TFeedListing renamedSameSite = Card(QStringLiteral("B renamed"), QStringLiteral("https://b.example/"));
    TFeedListing renamedSamePlace = Card(QStringLiteral("B moved"), {}, QStringLiteral("ChIJb"));
    TFeedListing sameNameOtherSite = Card(QStringLiteral("B"), QStringLiteral("https://other.example/"));
    const TCase cases[] = {
        {"name and address", byName, sameNameOtherSite},
        {"web address", byUrl, renamedSameSite},
        {"place id", byPlace, renamedSamePlace},
    };
    for (const TCase &c : cases) {
        TListingModule module;
        module.IsCollecting = true;
        TListingIntake &intake = module.Intake();
        for (const TFeedListing &l :
             {Card(QStringLiteral("A"), QStringLiteral("https://a.example/"), QStringLiteral("ChIJa")),
              Card(QStringLiteral("B"), QStringLiteral("https://b.example/"), QStringLiteral("ChIJb")),
              Card(QStringLiteral("C"), QStringLiteral("https://c.example/"), QStringLiteral("ChIJc"))})
            ASSERT_EQ(intake.Add(c.options, l), TIntakeOutcome::Added) << c.rule;
        module.DeleteRows({1});
        EXPECT_EQ(intake.Add(c.options, c.again), TIntakeOutcome::Repeat) << c.rule;
        EXPECT_EQ(intake.Add(c.options,
                             Card(QStringLiteral("D"), QStringLiteral("https://d.example/"), QStringLiteral("ChIJd"))),
                  TIntakeOutcome::Added)
            << c.rule;
        EXPECT_EQ(Numbered(*module.ListingTable), QStringList({"1:A", "3:C", "4:D"})) << c.rule;
    }
}

// Deleting the newest rows and collecting on gives new numbers after them; the undo puts the
// rows back where their numbers place them, and takes the newest Delete first.
TEST(DeletedListings, NumbersAreNeverGivenTwiceAndUndoPutsRowsBack)
{
    TListingModule module;
    module.IsCollecting = true;
    TListingIntake &intake = module.Intake();
    const TListingOptions rule;
    for (const char *name : {"A", "B", "C", "D"})
        ASSERT_EQ(intake.Add(rule, Card(QString::fromLatin1(name))), TIntakeOutcome::Added);
    TListingTable &t = *module.ListingTable;
    module.DeleteRows({3, 2}); // D and C, the newest
    module.DeleteRows({0});    // then A
    ASSERT_EQ(intake.Add(rule, Card(QStringLiteral("E"))), TIntakeOutcome::Added);
    EXPECT_EQ(Numbered(t), QStringList({"2:B", "5:E"}));
    EXPECT_EQ(module.Deleted().LastBatchSize(), 1);

    EXPECT_EQ(module.UndoDelete(), 1);
    EXPECT_EQ(Numbered(t), QStringList({"1:A", "2:B", "5:E"}));
    EXPECT_EQ(module.UndoDelete(), 2);
    EXPECT_EQ(Numbered(t), QStringList({"1:A", "2:B", "3:C", "4:D", "5:E"}));
    EXPECT_EQ(module.UndoDelete(), 0) << "nothing left to undo";
    // Back in the list: a repeat as any held row, and the numbers go on after E.
    EXPECT_EQ(intake.Add(rule, Card(QStringLiteral("C"))), TIntakeOutcome::Repeat);
    ASSERT_EQ(intake.Add(rule, Card(QStringLiteral("F"))), TIntakeOutcome::Added);
    EXPECT_EQ(t.Cell(5, TListingField::NO), QStringLiteral("6"));
    // Every cell came back as it was.
    EXPECT_EQ(t.Cell(2, TListingField::ADDRESS), QStringLiteral("C Street 1"));
    EXPECT_FALSE(t.Cell(2, TListingField::TIME).isEmpty());
}

// Clearing the list forgets what was deleted from it: the listings may come in again,
// numbered from 1.
TEST(DeletedListings, ClearingForgetsThem)
{
    TListingModule module;
    module.IsCollecting = true;
    const TListingOptions rule;
    for (const char *name : {"A", "B"})
        ASSERT_EQ(module.Intake().Add(rule, Card(QString::fromLatin1(name))), TIntakeOutcome::Added);
    module.DeleteRows({1});
    module.ClearList();
    EXPECT_TRUE(module.Deleted().IsEmpty());
    ASSERT_EQ(module.Intake().Add(rule, Card(QStringLiteral("B"))), TIntakeOutcome::Added);
    EXPECT_EQ(Numbered(*module.ListingTable), QStringList({"1:B"}));
}

// The deleted rows live in the store beside the list: after a restart they are still kept
// out, their numbers still taken, and the undo still brings them back.
TEST(DeletedListings, KeptOutAndUndoneAfterARestart)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/data/");
    const TListingOptions rule;
    {
        TListingModule module;
        module.DataFolder = folder;
        module.IsCollecting = true;
        ASSERT_EQ(module.OpenStore().Status, TStoreOpenResult::Opened);
        for (const char *name : {"A", "B", "C"})
            ASSERT_EQ(module.Intake().Add(rule, Card(QString::fromLatin1(name))), TIntakeOutcome::Added);
        module.DeleteRows({2, 1});
        ASSERT_TRUE(module.Store()->Commit());
        EXPECT_EQ(RowsIn(TListingStore::FileName(folder), QStringLiteral("deleted_list")), 2);
        EXPECT_EQ(RowsIn(TListingStore::FileName(folder), QStringLiteral("current_list")), 1);
    }
    {
        TListingModule module;
        module.DataFolder = folder;
        module.IsCollecting = true;
        ASSERT_EQ(module.OpenStore().Status, TStoreOpenResult::Opened);
        EXPECT_EQ(module.Intake().Add(rule, Card(QStringLiteral("C"))), TIntakeOutcome::Repeat);
        ASSERT_EQ(module.Intake().Add(rule, Card(QStringLiteral("D"))), TIntakeOutcome::Added);
        EXPECT_EQ(Numbered(*module.ListingTable), QStringList({"1:A", "4:D"}));
        EXPECT_EQ(module.UndoDelete(), 2);
        ASSERT_TRUE(module.Store()->Commit());
    }
    TListingModule module;
    module.DataFolder = folder;
    ASSERT_EQ(module.OpenStore().Status, TStoreOpenResult::Opened);
    EXPECT_EQ(Numbered(*module.ListingTable), QStringList({"1:A", "2:B", "3:C", "4:D"}));
    EXPECT_TRUE(module.Deleted().IsEmpty());
    EXPECT_EQ(RowsIn(TListingStore::FileName(folder), QStringLiteral("deleted_list")), 0);
}
