#pragma once
// The shared list's worker thread: its own connection to the PostgreSQL server, the
// uploads, and the reading of the list.
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include "listings/ListingOptions.h"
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
    TSqlConnection FConnection;
    QTimer *FTimer = nullptr;
    int FPollMs, FRetryMs;
    bool FOpen = false;
    bool FGaveUp = false;
    TSharedState FState = TSharedState::Off;
    QList<TSharedRow> FPending;
    qint64 FLastId = 0;
    bool FFromStart = true;
};
