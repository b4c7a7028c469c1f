/*
 * Add queues answers and arms the single-shot timer, and a burst of answers within BatchMs shares
 * one write. Flush, on timeout, writes every queued answer under the shared lock, or keeps them
 * all and rearms the timer while the lock is busy.
 */
#include "email/EmailWriteBack.h"

#include "email/EmailSites.h"

#include <utility>

TEmailWriteBack::TEmailWriteBack(TListingTable *Table, std::mutex &Lock, QObject *parent)
    : QObject(parent)
    , FTable(Table)
    , FLock(Lock)
{
    FTimer.setSingleShot(true);
    FTimer.setInterval(BatchMs);
    connect(&FTimer, &QTimer::timeout, this, &TEmailWriteBack::Flush);
}

void TEmailWriteBack::Add(const QString &Key, const QString &Url, const QStringList &Emails)
{
    FPending.append({Key, Url, Emails});
    if (!FTimer.isActive())
        FTimer.start();
}

void TEmailWriteBack::Flush()
{
    FTimer.stop();
    bool stored = false;
    {
        // try_to_lock never waits. When it fails the queue stays as it is, so the next attempt
        // writes these answers along with any added meanwhile.
        std::unique_lock<std::mutex> guard(FLock, std::try_to_lock);
        if (!guard.owns_lock()) {
            FTimer.start();
            return;
        }
        for (const TAnswer &a : std::as_const(FPending))
            stored = StoreSiteEmails(FTable, a.Key, a.Url, a.Emails) || stored;
        FPending.clear();
    }
    if (stored)
        Q_EMIT Stored();
}
