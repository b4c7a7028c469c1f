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

class QSqlDatabase;
class QSqlError;
class QTimer;
class TMainModule;
class TMField;

// One listing on its way to the server or back: the table's cells without NO, in the
// order of the table's field list, and its keys under the de-duplication rule it was
// taken in with (empty ones take no part).
struct TSharedRow
{
    QString Uid;
    QStringList Cells;
    QString KeyNameAddress, KeyUrl, KeyPlace;
};

// What one round with the server brought: the list's rows after those handed over
// before, in the list's order, and pending rows the server dropped as duplicates.
struct TSharedBatch
{
    QList<TSharedRow> Rows;
    QStringList Dropped;
    bool FromStart = false; // Rows begin at the list's first row
};

enum class TSharedState
{
    Off,        // the local store only
    Offline,    // the server cannot be reached; listings wait locally
    CatchingUp, // connected, uploading what waited or reading what others added
    Connected,  // connected and in step
};

enum class TSharedFault
{
    None,
    Unreachable,   // host or port wrong, or the server down: tried again and again
    NoPassword,    // the server wants a password and none was given
    WrongPassword, // refused; not tried again until the settings change
    NoDatabase,    // the database does not exist; not tried again
    Other,
};

// The worker's side: the connection, the uploads and the reading of the list.
class TSharedListWorker : public QObject
{
    Q_OBJECT
public:
    TSharedListWorker(TSharedListSettings Settings, QString Password, QStringList Fields, int PollMs, int RetryMs);
    ~TSharedListWorker() override;

    // The message for a failed connection or query, and whether it is worth retrying.
    static QString FaultMessage(TSharedFault Fault, const TSharedListSettings &Settings, const QString &Detail);
    static TSharedFault Classify(const QString &ServerText);

public Q_SLOTS:
    void Begin();
    void Enqueue(const QList<TSharedRow> &Rows);
    void Finish();

Q_SIGNALS:
    void StateChanged(TSharedState State, TSharedFault Fault, const QString &Message);
    void Synced(const TSharedBatch &Batch);

private:
    void Tick();
    bool Connect();
    bool CreateSchema();
    bool Upload(QStringList &Dropped);
    bool Fetch(TSharedBatch &Batch, bool &More);
    void Lost(const QString &Detail);
    void Close();
    void SetState(TSharedState State, TSharedFault Fault = TSharedFault::None, const QString &Message = QString());
    QSqlDatabase Db() const;

    TSharedListSettings FSettings;
    QString FPassword;
    QStringList FColumns; // the table's fields without NO, lower case
    QString FConnection;
    QTimer *FTimer = nullptr;
    int FPollMs, FRetryMs;
    bool FOpen = false;
    bool FGaveUp = false;
    TSharedState FState = TSharedState::Off;
    QList<TSharedRow> FPending;
    qint64 FLastId = 0;
    bool FFromStart = true;
};

// The UI thread's side: keeps the listing table equal to the shared list followed by the
// listings not yet on the server, and the local outbox in step.
class TSharedList : public QObject
{
    Q_OBJECT
public:
    explicit TSharedList(TMainModule &Module, QObject *parent = nullptr);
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
    int PendingCount() const { return int(FPending.size()); }
    // Taken in here and not yet in the list, in the table's order.
    const QList<TSharedRow> &Pending() const { return FPending; }

    // Intake appended table row Row under Options: it goes to the outbox and the server.
    void RowAppended(int Row, const TListingOptions &Options);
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

private:
    void OnState(TSharedState State, TSharedFault Fault, const QString &Message);
    TSharedRow RowOf(int Row, const TListingOptions &Options) const;
    void AppendToTable(const TSharedRow &Row, int No);
    void Send(const QList<TSharedRow> &Rows);

    TMainModule &FModule;
    QStringList FFields; // the table's fields without NO
    mutable QList<const TMField *> FFieldOf; // their fields in the table, found once
    TSharedListSettings FSettings;
    QThread FThread;
    TSharedListWorker *FWorker = nullptr;
    TSharedState FState = TSharedState::Off;
    TSharedFault FFault = TSharedFault::None;
    QString FMessage;
    // Table rows [0, FConfirmed) are the list's rows in its order; the rows after them
    // are FPending's, in the same order.
    int FConfirmed = 0;
    int FListCount = 0; // rows of the list read so far: the next number is one more
    QList<TSharedRow> FPending;
    QList<TSharedRow> FToSend; // taken in since control was last in the event loop
};
