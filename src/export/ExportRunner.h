#pragma once
// Runs one export on a worker thread and reports back on the owner's thread.
#include <QObject>
#include <QStringList>
#include <atomic>
#include <memory>

#include "export/Exporters.h"

class QThread;

class TExportRunner : public QObject
{
    Q_OBJECT
public:
    explicit TExportRunner(QObject *parent = nullptr);
    // Stops a running export and waits for it: the file in progress is discarded.
    ~TExportRunner() override;

    bool IsRunning() const { return FThread != nullptr; }
    // Returns false when an export is already running.
    bool Start(TListingSnapshot Rows, TExportOptions Options);
    void Stop() { FStop = true; }

Q_SIGNALS:
    void Progress(int FilesWritten, qint64 RowsDone, qint64 RowsTotal);
    // Error is empty on success; Cancelled when stopped.
    void Finished(const QStringList &Files, const QString &Error, bool Cancelled);

private:
    void Done(const QStringList &files, const QString &error, bool cancelled);

    QThread *FThread = nullptr;
    std::atomic_bool FStop {false};
};
