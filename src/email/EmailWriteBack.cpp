#include "email/EmailWriteBack.h"

#include "email/EmailSupplement.h"

#include <utility>

TEmailWriteBack::TEmailWriteBack(TQavMemoryDataSet *Mds, std::mutex &Lock, QObject *parent)
    : QObject(parent)
    , FMds(Mds)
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
    QList<int> rows;
    {
        std::unique_lock<std::mutex> guard(FLock, std::try_to_lock);
        if (!guard.owns_lock()) {
            FTimer.start();
            return;
        }
        for (const TAnswer &a : std::as_const(FPending)) {
            int row = -1;
            if (StoreSiteEmails(FMds, a.Key, a.Url, a.Emails, &row))
                rows.append(row);
        }
        FPending.clear();
    }
    if (rows.isEmpty())
        return;
    if (RowStored)
        for (int row : std::as_const(rows))
            RowStored(row);
    Q_EMIT Stored();
}
