#pragma once
// The listings the user deleted, one batch per Delete, newest last: what an undo brings
// back, and what intake keeps out while they stay deleted (the map window may still show
// them, and the next poll would take them in again). The store keeps them, so both outlive
// a restart; clearing the list forgets them.
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include "listings/ListingOptions.h"
#include "schema/ListingSchema.h"

struct TDeletedBatch
{
    qint64 Id = 0;           // increasing, so the newest batch is the last
    QList<TListingRow> Rows; // as they were, in table order
};

class TDeletedListings : public QObject
{
    Q_OBJECT
public:
    explicit TDeletedListings(QObject *parent = nullptr);

    const QList<TDeletedBatch> &Batches() const { return FBatches; }
    bool IsEmpty() const { return FBatches.isEmpty(); }
    // Rows of the batch an undo would bring back.
    int LastBatchSize() const { return FBatches.isEmpty() ? 0 : int(FBatches.last().Rows.size()); }

    // Keeps Rows as the newest batch (nothing for no rows).
    void Add(const QList<TListingRow> &Rows);
    // Takes the newest batch off; an empty batch when there is none.
    TDeletedBatch TakeLast();
    // Forgets every batch.
    void Forget();
    // Replaces every batch by those read from the store (oldest first), unannounced: the
    // store is their source.
    void Load(QList<TDeletedBatch> Batches);

    // Whether a deleted listing has this key under the user's rule (texts as on the card).
    bool Holds(const TListingOptions &Options, const QString &NAME, const QString &ADDRESS, const QString &URL,
               const QString &PLACEID) const;
    // The highest number a deleted row had; numbers are never given twice.
    qint64 HighestNumber() const { return FHighest; }

Q_SIGNALS:
    void BatchAdded(const TDeletedBatch &Batch);
    void BatchTaken(qint64 Id);
    void Forgotten();

private:
    void Count(const TListingRow &Row, int By);
    void Recount();

    QList<TDeletedBatch> FBatches;
    // Each key with the number of deleted rows that have it.
    QHash<QString, int> FPlaces, FUrls, FNamesAddresses;
    qint64 FHighest = 0;
};
