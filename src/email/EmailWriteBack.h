#pragma once
// Writes the addresses that the e-mail lookup finds back into the listing table, in
// batches: many sites can answer within a moment, and a whole-table pass may hold the
// listing lock, which the user-interface thread must never wait for.
#include <QList>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <mutex>

class TListingTable;

class TEmailWriteBack : public QObject
{
    Q_OBJECT
public:
    // The table and its lock belong to the caller and outlive this object; the table
    // announces each address written (the store and the grid follow it).
    TEmailWriteBack(TListingTable *Table, std::mutex &Lock, QObject *parent = nullptr);

    // How long answers gather before they are written, and how soon a busy lock is tried again.
    static constexpr int BatchMs = 300;

    // Queues one site's answer; the batch is written once BatchMs have passed.
    void Add(const QString &Key, const QString &Url, const QStringList &Emails);
    // Writes what is queued now, if the lock is free; otherwise tries again after BatchMs.
    void Flush();
    // Answers queued and not yet written.
    int Pending() const { return int(FPending.size()); }

    bool IsWaiting() const { return FTimer.isActive(); }

Q_SIGNALS:
    // A batch changed at least one row; the lock is free again when this is emitted.
    void Stored();

private:
    struct TAnswer
    {
        QString Key, Url;
        QStringList Emails;
    };

    TListingTable *FTable;
    std::mutex &FLock;
    QList<TAnswer> FPending;
    QTimer FTimer;
};
