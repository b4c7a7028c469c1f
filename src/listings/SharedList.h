#pragma once
// A list shared by a team on a PostgreSQL server. Every collector connected to the same
// list sends its new listings there and shows the whole list; the server's unique keys
// decide duplicates across machines, and the list's order gives the numbers. The
// server is talked to from a worker thread with its own connection, so the UI thread
// only ever appends rows it is handed. Listings taken in while the server cannot be
// reached wait in the local store's outbox and go up, in order, when it is back.
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThread>

#include "listings/ListingOptions.h"
#include "listings/SharedRow.h"

class TListingStore;
class TListingTable;
class TMField;
class TSharedListWorker;

// The UI thread's side: keeps the listing table equal to the shared list followed by the
// listings not yet on the server (those refused for good among them), and the local
// outbox in step.
class TSharedList : public QObject
{
    Q_OBJECT
public:
    // Follows Table's collected rows; their outbox is Store's (none: kept in memory only).
    TSharedList(TListingTable &Table, TListingStore *Store, QObject *parent = nullptr);
    ~TSharedList() override;

    // Starts following the list. The table is replaced by the list (and the listings
    // waiting for it) once the server answers; until then it stays as it is. Password
    // empty: libpq's own ways (~/.pgpass, PGPASSFILE).
    void Start(const TSharedListSettings &Settings, const QString &Password);
    void Stop();
    bool IsActive() const { return FWorker != nullptr; }
    const TSharedListSettings &Settings() const { return FSettings; }

    TSharedState State() const { return FState; }
    TSharedFault Fault() const { return FFault; }
    const QString &Message() const { return FMessage; }
    // Waiting to go up (the refused ones not counted).
    int PendingCount() const { return int(FPending.size()) - FRefusedCount; }
    // Taken in here and not yet in the list, in the table's order, the refused ones too.
    const QList<TSharedRow> &Pending() const { return FPending; }
    // Refused by the server for a reason that sending them again would not change (each
    // with it in Refused), set aside so the others go up; kept in the outbox, also across
    // restarts, and shown after the rows waiting, until retried or dropped.
    int RefusedCount() const { return FRefusedCount; }
    QList<TSharedRow> Refused() const;
    // The refused rows wait again and go up behind the others (once the cause is mended
    // on the server).
    void RetryRefused();
    // The refused rows leave the outbox and the table: they will not go up.
    void DropRefused();

    // A list's name goes into the server's unique keys beside each listing's key, so
    // it is kept well within what an index entry holds (2,704 bytes): 200 characters,
    // 800 bytes of UTF-8 at most.
    static constexpr int ListNameMaxChars = 200;
    // Why Name cannot name a list, for the user; empty when it can.
    static QString ListNameProblem(const QString &Name);

    void SetStore(TListingStore *Store) { FStore = Store; }
    // Every row of the table goes to the list (switching a local list to the server);
    // call right after Start.
    void UploadTable(const TListingOptions &Options);

    // Seconds between rounds when in step, and between connection attempts (tests lower them).
    int PollMs = 1000;
    int RetryMs = 2000;

    // A round from the worker: the table takes the list's new rows, the pending rows follow.
    void Apply(const TSharedBatch &Batch);

    // The key of the list an outbox entry belongs to: server, database and list name.
    static QString ListKey(const TSharedListSettings &Settings);
    // The keys of a listing under a de-duplication rule, from trimmed cells.
    static void SetKeys(TSharedRow &Row, const QStringList &Fields, const TListingOptions &Options);

Q_SIGNALS:
    void StateChanged(TSharedState State, const QString &Message);
    // Rows came from the list: the grid is shown again. RowsReplaced: rows were also
    // taken off the table's end (our pending ones, put back behind the new rows).
    void TableChanged(bool RowsReplaced);
    // Rows were taken in to go up, or left the rows waiting (PendingCount).
    void PendingChanged();
    // Rows were refused, retried or dropped.
    void RefusedChanged();

private:
    void OnState(TSharedState State, TSharedFault Fault, const QString &Message);
    // Intake appended table row Row under Options: it goes to the outbox and the server.
    void RowCollected(int Row, const TListingOptions &Options);
    TSharedRow RowOf(int Row, const TListingOptions &Options) const;
    void AppendToTable(const TSharedRow &Row, int No);
    // The table's rows after the list's made FPending's again.
    void RebuildUnlisted();
    void Send(const QList<TSharedRow> &Rows);

    TListingTable &FTable;
    TListingStore *FStore;
    QStringList FFields; // the table's fields without NO
    TSharedListSettings FSettings;
    QThread FThread;
    TSharedListWorker *FWorker = nullptr;
    TSharedState FState = TSharedState::Off;
    TSharedFault FFault = TSharedFault::None;
    QString FMessage;
    // Table rows [0, FConfirmed) are the list's rows in its order; the rows after them
    // are FPending's, in the same order: waiting, and refused (Refused set, not sent).
    int FConfirmed = 0;
    int FListCount = 0; // rows of the list read so far: the next number is one more
    QList<TSharedRow> FPending;
    int FRefusedCount = 0;
    QList<TSharedRow> FToSend; // taken in since control was last in the event loop
};
