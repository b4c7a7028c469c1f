/*
 * Runs a TSearchListStore on a thread of its own. Every call posts a function to FContext, which
 * lives on that thread, so the store and the pending changes are only touched there. Save and
 * SaveSettings post and return at once. Load, Flush and the destructor block until their posted
 * function has run, and each writes what is pending first. Changes posted in the meantime are
 * merged into one pending change and written by a single queued write.
 */
#include "searches/SearchListWriter.h"

#include "searches/SearchListStore.h"

#include <utility>

TSearchListWriter::TSearchListWriter(QString FileName)
    : FFileName(std::move(FileName))
{
    FThread.setObjectName(QStringLiteral("search list writer"));
    // FContext has no parent so that it can be moved to the thread. The destructor deletes it
    // after the thread has stopped.
    FContext = new QObject;
    FContext->moveToThread(&FThread);
    FThread.start();
}

TSearchListWriter::~TSearchListWriter()
{
    // What is still queued is written; the connection goes on the thread that made it.
    QMetaObject::invokeMethod(
        FContext,
        [this] {
            Write();
            // The store is destroyed inside the blocking call, so its database connection closes
            // on the thread that opened it.
            FStore.reset();
        },
        Qt::BlockingQueuedConnection);
    FThread.quit();
    FThread.wait();
    delete FContext;
}

TSearchListStore &TSearchListWriter::Store()
{
    if (!FStore)
        FStore = std::make_unique<TSearchListStore>(FFileName);
    return *FStore;
}

bool TSearchListWriter::Load(TSearchRun &Run, TRunSettings &Settings)
{
    bool ok = false;
    QMetaObject::invokeMethod(
        FContext,
        [&] {
            // Writing first means the file that is read already holds every change posted before
            // this call.
            Write();
            ok = Store().Load(Run, Settings);
        },
        Qt::BlockingQueuedConnection);
    return ok;
}

void TSearchListWriter::Save(const TSearchRunChange &Change)
{
    QMetaObject::invokeMethod(
        FContext,
        [this, Change] {
            // A change that arrives while another is still pending is merged into it, so one write
            // covers both.
            if (FPending)
                FPending->Merge(Change);
            else
                FPending = Change;
            ScheduleWrite();
        },
        Qt::QueuedConnection);
}

void TSearchListWriter::SaveSettings(const TRunSettings &Settings)
{
    QMetaObject::invokeMethod(
        FContext,
        [this, Settings] {
            FPendingSettings = Settings;
            ScheduleWrite();
        },
        Qt::QueuedConnection);
}

bool TSearchListWriter::Flush()
{
    bool ok = false;
    QMetaObject::invokeMethod(
        FContext, [&] { ok = Write(); }, Qt::BlockingQueuedConnection);
    return ok;
}

void TSearchListWriter::ScheduleWrite()
{
    // Behind the changes already queued, so that they go into the same transaction.
    if (FWriteQueued)
        return;
    // At most one write waits in the queue. Changes posted before it runs join the pending one
    // instead of queuing another write.
    FWriteQueued = true;
    QMetaObject::invokeMethod(
        FContext,
        [this] {
            FWriteQueued = false;
            Write();
        },
        Qt::QueuedConnection);
}

bool TSearchListWriter::Write()
{
    // Kept for the next try when the file cannot be written (a full disk, a lock).
    if (FPendingSettings && Store().SaveSettings(*FPendingSettings))
        FPendingSettings.reset();
    if (FPending && Store().Save(*FPending))
        FPending.reset();
    return !FPending && !FPendingSettings;
}
