/*
 * Builds one listing table and the pieces that follow it, and orders how they are created,
 * replaced and destroyed. The deleted-row record and the intake exist from construction; the store
 * comes from OpenStore and the shared list from SetShared. Intake and store learn of table changes
 * through the table's own signals, so the module's methods act only on the table and the deleted
 * record and leave the followers to catch up. Clearing asks the store to keep the rows first;
 * deleting records the rows before removing them; restoring a cleared list readds the rows
 * collected since through intake.
 */
#include "listings/ListingModule.h"

#include "listings/DeletedListings.h"
#include "listings/ListingIntake.h"
#include "listings/ListingStore.h"
#include "listings/ListingTable.h"
#include "listings/Settings.h"
#include "listings/SharedList.h"

#include <algorithm>

// Members are initialised in declaration order, and ListingTable is declared before FTable, so
// FTable takes ownership of the pointer ListingTable already holds.
TListingModule::TListingModule()
    : ListingTable(new TListingTable)
    , Locale(QLocale::system())
    , SettingsFolder(TSettingsFile::DefaultFolder())
    , FTable(ListingTable)
    , FDeleted(std::make_unique<TDeletedListings>())
{
    // Intake keeps references to IsCollecting and *FDeleted, so it is made once both exist.
    FIntake = std::make_unique<TListingIntake>(*ListingTable, IsCollecting, *FDeleted);
}

// The shared list and the store are destroyed first; the store's destructor makes a last commit
// while the table and deleted record it reads are still alive, and intake goes before the deleted
// record it refers to.
TListingModule::~TListingModule()
{
    FShared.reset();
    FStore.reset();
    FIntake.reset();
}

// The shared list is detached before the old store is destroyed and pointed at the new one
// afterwards, so it never holds a store that is gone.
TStoreOpenResult TListingModule::OpenStore()
{
    if (FShared)
        FShared->SetStore(nullptr);
    // Assigning FStore destroys any previous store, whose destructor commits what it still has
    // pending.
    FStore = std::make_unique<TListingStore>(TListingStore::FileName(DataFolder), *ListingTable);
    FStore->KeepDeleted(*FDeleted);
    TStoreOpenResult result = FStore->Open();
    if (FShared)
        FShared->SetStore(FStore.get());
    return result;
}

QString TListingModule::SetShared(const TSharedListSettings &Settings, const QString &Password)
{
    // Unset settings give an empty problem, so the shared list is dropped and an empty text
    // returned; a name that fails the check drops it too and returns the reason.
    QString problem = Settings.IsSet() ? TSharedList::ListNameProblem(Settings.ListName) : QString();
    if (!Settings.IsSet() || !problem.isEmpty()) {
        FShared.reset();
        return problem;
    }
    // A running shared list is kept and restarted with the new settings rather than rebuilt.
    if (!FShared)
        FShared = std::make_unique<TSharedList>(*ListingTable, FStore.get());
    FShared->Start(Settings, Password);
    return QString();
}

bool TListingModule::ClearList(QString *Refusal)
{
    // The store keeps the rows as the last cleared list first; what it cannot keep stays.
    QString refusal;
    // Without a store the listings are in memory only, so clearing always goes ahead.
    if (FStore && !FStore->KeepForClearing(refusal)) {
        if (Refusal)
            *Refusal = refusal;
        return false;
    }
    ListingTable->Clear();
    // The cleared list holds what was deleted from it no more.
    FDeleted->Forget();
    return true;
}

void TListingModule::ClearEmails() { ListingTable->ClearField(TListingField::EMAIL); }

void TListingModule::DeleteRows(const QList<int> &Rows)
{
    // Sorted and de-duplicated, so the order and repeats in Rows do not matter; only indices
    // inside the table are recorded as deleted.
    QList<int> rows = Rows;
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    QList<TListingRow> gone;
    for (int row : std::as_const(rows))
        if (row >= 0 && row < ListingTable->RecordCount())
            gone << ListingTable->Row(row);
    // Kept before they go, in the store's same transaction: nothing is lost in between.
    FDeleted->Add(gone);
    ListingTable->RemoveRows(rows);
}

int TListingModule::UndoDelete()
{
    const TDeletedBatch batch = FDeleted->TakeLast();
    ListingTable->InsertRows(batch.Rows);
    // The count is the batch's row count; the rows go back through InsertRows, which the store and
    // intake follow as a whole-table change.
    return int(batch.Rows.size());
}

int TListingModule::ClearedCount() const { return FStore ? FStore->ClearedCount() : 0; }

int TListingModule::RestoreClearedList(const TListingOptions &Options)
{
    QList<QStringList> cleared;
    // Nothing changes when there is no store, the read fails or the cleared list is empty; the
    // table keeps its rows and 0 is returned.
    if (!FStore || !FStore->ReadCleared(cleared) || cleared.isEmpty())
        return 0;
    // Taken before Replace, these are the rows collected since the clearing. With 10 cleared rows
    // and 3 since, the table becomes the 10 restored rows and Readd appends each of the 3 numbered
    // after them unless it repeats one; 10 is returned.
    const TListingSnapshot since = ListingTable->Snapshot();
    ListingTable->Replace(cleared, TListingReset::Restored);
    for (const TListingRow &row : since)
        FIntake->Readd(Options, row);
    return int(cleared.size());
}
