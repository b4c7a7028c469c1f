#pragma once
// The listings for the whole run, and where their parts are put together: the listing
// table with its lock, intake, the store on disk and the shared list that follow the
// table, the collecting flag and the page shown last. The program makes one at
// start-up; tests make their own.
#include <QList>
#include <QLocale>
#include <QString>
#include <memory>
#include <mutex>

#include "listings/ListingOptions.h"

class TDeletedListings;
class TListingIntake;
class TListingStore;
class TListingTable;
class TSharedList;
struct TStoreOpenResult;

class TListingModule
{
public:
    TListingModule();
    ~TListingModule();
    TListingModule(const TListingModule &) = delete;
    TListingModule &operator=(const TListingModule &) = delete;

    // Owned by the module; it alone writes the listings, and says so.
    TListingTable *const ListingTable;
    // Guards whole-table passes (clearing e-mails, showing a page when asked).
    std::mutex ListingLock;
    bool IsCollecting = false;
    int CurrentPage = 0;
    // The user's locale as it was at start-up: lists kept by earlier versions wrote TIME
    // with its patterns, and are read back with them first.
    QLocale Locale;
    // Folder of "ggsetting.ini" and "break.ini", with a trailing separator.
    QString SettingsFolder;
    // Folder of the listing store, with a trailing separator; empty keeps the
    // listings in memory only (tests, tools).
    QString DataFolder;

    TListingIntake &Intake() { return *FIntake; }
    // The rows deleted since the list was last cleared, newest batch last.
    TDeletedListings &Deleted() { return *FDeleted; }

    // The store mirroring the table; null until OpenStore.
    TListingStore *Store() const { return FStore.get(); }
    // The shared list on a server the table follows; null while the listings are kept locally only.
    TSharedList *Shared() const { return FShared.get(); }
    // Starts following a shared list (Settings set) or goes back to the local store only.
    // A list's name the server's keys cannot hold is refused before anything is sent:
    // the listings stay local, and the reason is returned (empty when all went well).
    QString SetShared(const TSharedListSettings &Settings, const QString &Password);

    // Opens the store in DataFolder and fills the table from it.
    TStoreOpenResult OpenStore();

    // Empties the table; the store keeps its rows as the last cleared list, written before
    // the table is emptied. False (Refusal for the user) when the store cannot write them:
    // the table keeps its rows then. Clear the list through here, not on the table.
    bool ClearList(QString *Refusal = nullptr);
    // Empties every EMAIL cell (the caller holds ListingLock when it must).
    void ClearEmails();
    // Takes the given table rows out, the store too; the others keep their numbers. They
    // are kept as deleted: intake keeps them out, and UndoDelete brings them back.
    void DeleteRows(const QList<int> &Rows);
    // Puts the rows of the last Delete back where they were, with their numbers. Rows put back.
    int UndoDelete();
    // Rows of the last cleared list that RestoreClearedList would bring back.
    int ClearedCount() const;
    // Puts the last cleared list back in front; the rows taken in since follow,
    // renumbered, those repeating a restored row left out. Rows restored.
    int RestoreClearedList(const TListingOptions &Options);

private:
    std::unique_ptr<TListingTable> FTable;
    std::unique_ptr<TDeletedListings> FDeleted;
    std::unique_ptr<TListingIntake> FIntake;
    std::unique_ptr<TListingStore> FStore;
    std::unique_ptr<TSharedList> FShared;
};
