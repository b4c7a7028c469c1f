#include "listings/ListingModule.h"

#include "listings/ListingIntake.h"
#include "listings/ListingStore.h"
#include "listings/ListingTable.h"
#include "listings/Settings.h"
#include "listings/SharedList.h"

TListingModule::TListingModule()
    : ListingTable(new TListingTable)
    , Locale(QLocale::system())
    , SettingsFolder(TSettingsFile::DefaultFolder())
    , FTable(ListingTable)
{
    FIntake = std::make_unique<TListingIntake>(*ListingTable, IsCollecting, Locale);
}

TListingModule::~TListingModule()
{
    FShared.reset();
    FStore.reset();
    FIntake.reset();
}

TStoreOpenResult TListingModule::OpenStore()
{
    if (FShared)
        FShared->SetStore(nullptr);
    FStore = std::make_unique<TListingStore>(TListingStore::FileName(DataFolder), *ListingTable);
    TStoreOpenResult result = FStore->Open();
    if (FShared)
        FShared->SetStore(FStore.get());
    return result;
}

void TListingModule::SetShared(const TSharedListSettings &Settings, const QString &Password)
{
    if (!Settings.IsSet()) {
        FShared.reset();
        return;
    }
    if (!FShared)
        FShared = std::make_unique<TSharedList>(*ListingTable, FStore.get());
    FShared->Start(Settings, Password);
}

bool TListingModule::ClearList(QString *Refusal)
{
    // The store keeps the rows as the last cleared list first; what it cannot keep stays.
    QString refusal;
    if (FStore && !FStore->KeepForClearing(refusal)) {
        if (Refusal)
            *Refusal = refusal;
        return false;
    }
    ListingTable->Clear();
    return true;
}

void TListingModule::ClearEmails() { ListingTable->ClearField(TListingField::EMAIL); }

void TListingModule::DeleteRows(const QList<int> &Rows) { ListingTable->RemoveRows(Rows); }

int TListingModule::ClearedCount() const { return FStore ? FStore->ClearedCount() : 0; }

int TListingModule::RestoreClearedList(const TListingOptions &Options)
{
    QList<QStringList> cleared;
    if (!FStore || !FStore->ReadCleared(cleared) || cleared.isEmpty())
        return 0;
    const TListingSnapshot since = ListingTable->Snapshot();
    ListingTable->Replace(cleared, TListingReset::Restored);
    for (const TListingRow &row : since)
        FIntake->Readd(Options, row);
    return int(cleared.size());
}
