#pragma once
// The search list's store on a thread of its own, so that a step of a long list costs
// the map window's thread a queued call instead of a transaction. Changes are written
// in the order given, each as soon as the thread gets to it; those that queue up
// meanwhile are written together, and one that could not be written is tried again
// with the next. The store's connection is made, used and closed on that thread.
// Reading waits for everything given before it; the end writes what is still queued.
#include <QString>
#include <QThread>
#include <memory>
#include <optional>

#include "searches/SearchRunner.h"

class TSearchListStore;

class TSearchListWriter
{
public:
    explicit TSearchListWriter(QString FileName);
    ~TSearchListWriter();
    TSearchListWriter(const TSearchListWriter &) = delete;
    TSearchListWriter &operator=(const TSearchListWriter &) = delete;

    // Waits for the changes given so far, then reads the file (TSearchListStore::Load).
    bool Load(TSearchRun &Run, TRunSettings &Settings);
    // Queued; each call returns at once.
    void Save(const TSearchRunChange &Change);
    void SaveSettings(const TRunSettings &Settings);
    // Waits until every change given so far is written; false when some could not be.
    bool Flush();

private:
    // On the writer's thread only.
    TSearchListStore &Store();
    void ScheduleWrite();
    bool Write();

    QString FFileName;
    QThread FThread;
    QObject *FContext = nullptr; // lives on FThread: the queued calls run there
    // Touched on FThread only.
    std::unique_ptr<TSearchListStore> FStore;
    std::optional<TSearchRunChange> FPending;
    std::optional<TRunSettings> FPendingSettings;
    bool FWriteQueued = false;
};
