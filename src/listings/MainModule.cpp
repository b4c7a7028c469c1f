/*
 * Sets up the listing table and the intake, store and shared-list helpers, and runs whole-table
 * operations on it: clearing the list or its e-mails, deleting rows and bringing back a cleared
 * list. Each operation that changes rows invalidates the intake and, when a store is open, tells
 * the store what was done.
 */
#include "listings/MainModule.h"

#include "listings/ListingIntake.h"
#include "listings/ListingSnapshot.h"
#include "listings/ListingStore.h"
#include "listings/SharedList.h"
#include "store/MemoryDataSet.h"
#include "listings/Settings.h"

#include <algorithm>
#include <functional>

const QString TMainModule::ListingFields =
    QStringLiteral("NO,NAME,PHONE,ADDRESS,URL,EMAIL,CLASS,KEYWORD,TIME,SOURCE,RATING,REVIEWS,PRICE,MAPURL,LAT,LNG,PLACEID");

TMainModule::TMainModule()
    : ListingTable(new TQavMemoryDataSet)
    , Locale(QLocale::system())
    , SettingsFolder(TSettingsFile::DefaultFolder())
{
    ListingTable->SetFieldList(ListingFields);
    FIntake = std::make_unique<TListingIntake>(*this);
}

TMainModule::~TMainModule()
{
    // The helpers are reset first and the table is deleted last, so no helper outlives the table
    // it was given.
    FShared.reset();
    FStore.reset();
    FIntake.reset();
    delete ListingTable;
}

TStoreOpenResult TMainModule::OpenStore()
{
    FStore = std::make_unique<TListingStore>(TListingStore::FileName(DataFolder));
    const TStoreOpenResult result = FStore->Open(*ListingTable);
    FIntake->Invalidate();
    return result;
}

void TMainModule::SetShared(const TSharedListSettings &Settings, const QString &Password)
{
    // Unset settings turn sharing off; set ones restart the existing shared list, or make one on
    // first use.
    if (!Settings.IsSet()) {
        FShared.reset();
        return;
    }
    if (!FShared)
        FShared = std::make_unique<TSharedList>(*this);
    FShared->Start(Settings, Password);
}

void TMainModule::ClearList()
{
    if (FStore)
        FStore->ListCleared();
    ListingTable->ClearData();
}

void TMainModule::ClearEmails()
{
    TMField *email = ListingTable->FindField(u"EMAIL");
    if (!email)
        return;
    for (int row = 0; row < email->CellCount(); ++row) {
        ListingTable->Go(row);
        ListingTable->S(u"EMAIL", QString());
    }
    if (FStore)
        FStore->EmailsCleared();
}

void TMainModule::DeleteRows(QList<int> Rows)
{
    // Rows are deleted from the highest number down, so the lower rows still to delete keep their
    // numbers. Repeats are dropped, so {2,5,2} becomes 5,2.
    std::sort(Rows.begin(), Rows.end(), std::greater<int>());
    Rows.erase(std::unique(Rows.begin(), Rows.end()), Rows.end());
    int deleted = 0;
    for (int row : Rows)
        if (row >= 0 && row < ListingTable->RecordCount()) {
            ListingTable->Delete(row);
            ++deleted;
        }
    // Out-of-range rows are skipped, and when none were deleted neither the intake nor the store
    // is told.
    if (deleted == 0)
        return;
    FIntake->Invalidate();
    if (FStore)
        FStore->RowsDeleted();
}

int TMainModule::ClearedCount() const
{
    return FStore ? FStore->ClearedCount() : 0;
}

int TMainModule::RestoreClearedList(const TListingOptions &Options)
{
    QList<QStringList> cleared;
    if (!FStore || !FStore->ReadCleared(cleared) || cleared.isEmpty())
        return 0;
    // The current rows are kept first, so each can be offered to the intake again once the cleared
    // rows are back.
    const TListingSnapshot since = TakeListingSnapshot(ListingTable);
    const QStringList names = ListingFields.split(u',');
    QList<TMField *> fields;
    for (const QString &name : names)
        fields << ListingTable->FindField(name);
    ListingTable->ClearData();
    for (const QStringList &row : cleared) {
        ListingTable->Append();
        // A saved row shorter than the field list leaves the remaining cells blank, and names the
        // table lacks are skipped.
        for (int f = 0; f < fields.size() && f < row.size(); ++f)
            if (fields[f])
                fields[f]->SetAsString(row[f]);
    }
    FIntake->Invalidate();
    for (const TListingRow &row : since)
        FIntake->Readd(Options, row);
    FStore->ClearedRestored();
    return int(cleared.size());
}
