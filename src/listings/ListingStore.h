#pragma once
// The listing table kept on disk as it changes: one SQLite file in the data folder
// mirrors the in-memory table, which stays the source of the grid and the exports.
// Writes are grouped into one transaction that ends when control returns to the
// event loop (or earlier, at Commit), so a crash loses nothing the grid has shown.
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <QString>
#include <memory>

#include "schema/ListingSchema.h"
#include "store/SqlConnection.h"

class QSqlError;
class QSqlQuery;
class TDeletedListings;
class TListingTable;
class TQavMemoryDataSet;
struct TSharedRow;
enum class TListingReset;

struct TStoreOpenResult
{
    enum TStatus
    {
        Opened,      // the file was read (or made) and takes every change
        SetAside,    // the file was damaged: renamed, a new one made, the list starts empty
        ReadOnly,    // the listings were read but changes cannot be written
        Locked,      // the listings were read; another program holds the file's write lock, so
                     // changes wait in the table and are written once it lets go
        Foreign,     // the file is not a listing store (another program's, a folder): left as it
                     // is, never written; the list starts empty and is not kept
        Unavailable, // nothing could be read or written; the list starts empty
    };
    TStatus Status = Unavailable;
    int Restored = 0;     // rows put into the table
    QString Message;      // for the user; empty when all went well
    QString SetAsideFile; // where a damaged file lives now
    QString SetAsideLog;  // where a log that was not the file's own lives now (its -wal)
};

class TListingStore : public QObject
{
    Q_OBJECT
public:
    static QString FileName(const QString &DataFolder); // DataFolder + "listings.sqlite"

    // Mirrors Table from Open on, following its changes.
    TListingStore(QString FileName, TListingTable &Table, QObject *parent = nullptr);
    ~TListingStore() override; // commits what is pending

    const QString &FileName() const { return FFileName; }

    // Reads the current list into the table (its rows replaced, all or nothing). A file
    // SQLite finds damaged is renamed aside, never written; a new one takes its place.
    // A file that is not a listing store is left as it is, and so is a locked one.
    TStoreOpenResult Open();
    bool IsWritable() const { return FWritable; }
    // Keeps Deleted's batches in the file (table deleted_list) from now on; Open reads
    // them back into it. Call before Open.
    void KeepDeleted(TDeletedListings &Deleted);

    // Rows of the last cleared list; 0 when there is none or it cannot be read.
    int ClearedCount();
    // The last cleared list's rows, in order, each as the table's field list gives them
    // ("NO,NAME,...,SOURCE"). False when they cannot be read.
    bool ReadCleared(QList<QStringList> &Rows);
    // Listings on their way to a shared list (ListKey names it), kept until the server
    // has them, in the order they were taken in; those it refused for good carry the
    // reason (TSharedRow::Refused) until retried or removed.
    void OutboxAdd(const QString &ListKey, const TSharedRow &Row);
    void OutboxRemove(const QStringList &Uids);
    // Keeps each row's Refused as its reason; an empty one makes the row wait again.
    void OutboxMarkRefused(const QList<TSharedRow> &Rows);
    QList<TSharedRow> ReadOutbox(const QString &ListKey);

    // Ends the open transaction. False when the store could not write; the next
    // Commit, or the store itself RetrySeconds later, tries again from the table.
    bool Commit();
    bool HasPending() const { return FInTransaction; }

    // Before the table is emptied: writes and commits its rows as the last cleared list
    // now, so that they can be brought back. False when that cannot be written (a full
    // disk, a lock): the table must keep its rows then; Refusal says so for the user.
    // True without writing when the store does not write or the table is empty.
    bool KeepForClearing(QString &Refusal);

    // Seconds between attempts to catch up after a failed write (tests set 0).
    int RetrySeconds = 10;
    // How long a write waits for another program's lock before it counts as failed;
    // the attempts to catch up wait RetryBusyMs only, so the window is not held up.
    static constexpr int BusyMs = 5000;
    static constexpr int RetryBusyMs = 100;

Q_SIGNALS:
    // A write failed (once, until a write succeeds again); Message is for the user.
    void WriteFailed(const QString &Message);

private:
    // The table's changes, grouped into the open transaction.
    void FollowAppended(int Row);
    void FollowCell(int Row, TListingField Field);
    void FollowFieldCleared(TListingField Field);
    // Before the table is emptied: its rows become the last cleared list, which replaces
    // the one before. An empty table leaves the last cleared list as it was.
    void FollowClearing();
    // Rows were taken out of the table: the current list becomes the table's rows again.
    void FollowRemoved();
    // The table was made the last cleared list again: it becomes the current list and the
    // last cleared list is forgotten.
    void FollowRestored();
    // Rows from Row on were taken off the end of the table.
    void FollowTruncated(int Row);
    void FollowReset(TListingReset Why);
    // The deleted rows changed: the file's deleted_list is made theirs again (a Delete is
    // the user's, and rare; the whole list keeps the file simple to read back).
    void FollowDeleted();
    bool RewriteDeleted();
    void ReadDeleted();

    enum class TAccess
    {
        ReadWrite,
        ReadOnly,
        Immutable
    };
    // Why the file could not be read or written.
    struct TFault
    {
        enum TKind
        {
            None,
            Locked,   // another program holds its lock
            ReadOnly, // it can be read, not written
            NotOurs,  // another program's file, or no file at all
            Damaged,  // SQLite finds our file damaged
            Other     // it cannot be opened or read (the reason in Text)
        };
        TKind Kind = None;
        QString Text; // for the user, with SQLite's own words where it gave any
    };
    // The fault an SQLite error stands for; Ours: the file is known to be a store's.
    static TFault FaultOf(const QSqlError &Error, bool Ours);
    // What can be told of the file before SQLite opens it: a folder, not an SQLite
    // file, another program's application id; None when SQLite may look at it. (It reads
    // the file's header, and closing the file drops this process's locks on it: no other
    // connection of the process has the store open while it opens.)
    TFault LookAtFile() const;
    bool OpenConnection(TAccess Access);
    bool ReadOnlyLoad(QString &Error);
    void CloseConnection();
    bool CheckAndLoad(TFault &Fault);
    bool ReadCurrent(TQavMemoryDataSet &Records, QString &Error);
    bool CreateSchema(QSqlError &Error);
    bool Begin();
    bool InsertRow(int Row); // into the current list
    bool Resync();
    bool RewriteCurrent(); // the current list made the table's rows, in the open transaction
    void Failed(const QString &Error);
    bool Exec(const QString &Sql);
    QString SetAside(QString &Error);
    // Moves a log beside the file that is not its own aside (StoreLog); a note for the user.
    QString SetAsideForeignLog(TStoreOpenResult &Result);
    void SetBusyWait(int Ms);

    QString FFileName;
    TSqlConnection FSql;
    QString FConnection; // FSql's name: the queries find their connection by it
    TListingTable &FListings;
    TDeletedListings *FDeleted = nullptr;
    const TQavMemoryDataSet *FTable; // the listings' records, read by row
    bool FWritable = false;
    bool FInTransaction = false;
    bool FCommitQueued = false;
    bool FOutOfStep = false;     // the file lags the table after a failed write
    bool FSchemaPending = false; // opened under another program's lock: the schema is still to be written
    bool FClearingKept = false;  // KeepForClearing wrote the coming clearing already
    bool FFailureShown = false;
    bool FTimesToRewrite = false; // the list read held times as an earlier version wrote them
    QString FLastError;           // the last failed write's reason, for the user
    QElapsedTimer FLastAttempt;
    QTimer FRetry; // catches up after a failed write when nothing else writes
    // Prepared once: a poll appends a hundred rows or more.
    std::unique_ptr<QSqlQuery> FInsert;
    std::unique_ptr<QSqlQuery> FOutboxInsert;
};
