#pragma once
// The shared list's worker thread: its own connection to the PostgreSQL server, the
// uploads, and the reading of the list.
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>

#include "listings/ListingOptions.h"
#include "listings/ListingTime.h"
#include "listings/SharedRow.h"
#include "store/SqlConnection.h"

class QSqlDatabase;
class QTimer;

// The worker's side: the connection, the uploads and the reading of the list.
class TSharedListWorker : public QObject
{
    Q_OBJECT
public:
    TSharedListWorker(TSharedListSettings Settings, QString Password, const QStringList &Fields, int PollMs,
                      int RetryMs);
    ~TSharedListWorker() override;

    // The message for a failed connection or query, and whether it is worth retrying.
    static QString FaultMessage(TSharedFault Fault, const TSharedListSettings &Settings, const QString &Detail);
    static TSharedFault Classify(const QString &ServerText);
    // Whether a statement failing with SqlState (the server's five-character code) failed
    // for a reason of the row itself, which sending it again would not change: a value its
    // column does not take, a broken constraint, a statement the table no longer fits.
    // False for a lost connection, a server shutting down or short of resources, a
    // conflict between transactions: those are tried again.
    static bool IsRowRefusal(const QString &SqlState);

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
    bool Upload(TSharedBatch &Batch);
    // The queue's first row leaves it: refused for good for Reason, or (none) already there.
    void SettleHead(TSharedBatch &Batch, const QString &Reason);
    bool Fetch(TSharedBatch &Batch, bool &More);
    void Lost(const QString &Detail);
    void Close();
    void SetState(TSharedState State, TSharedFault Fault = TSharedFault::None, const QString &Message = QString());
    QSqlDatabase Db() const;
    // A TIME cell as kept now: lists filled by earlier versions hold the locale's text.
    QString KeptTime(const QString &Cell);
    // Rows fetched with such a text get the instant on the server too, once.
    void RewriteTimes(const QList<std::pair<QString, std::pair<QString, QString>>> &Rows);

    TSharedListSettings FSettings;
    QString FPassword;
    QStringList FColumns; // the table's fields without NO, lower case
    int FTimeColumn = -1; // TIME's place in FColumns
    TSqlConnection FConnection;
    QTimer *FTimer = nullptr;
    int FPollMs, FRetryMs;
    bool FOpen = false;
    bool FGaveUp = false;
    TSharedState FState = TSharedState::Off;
    QList<TSharedRow> FPending;
    // After a refusal: how many rows of the queue's head are known to go in (sent
    // alone, then the refused one at a transaction's head), and how many rows go one
    // per transaction to find which one a refused commit was about.
    int FHeadRows = 0;
    int FOneByOne = 0;
    qint64 FLastId = 0;
    bool FFromStart = true;
    std::unique_ptr<ListingTime::TLegacyReader> FTimes; // made at the first such text
};
