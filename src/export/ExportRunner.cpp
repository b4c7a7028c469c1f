/*
 * Runs Exporters::Export on one QThread at a time and relays progress and the outcome to the
 * runner's own thread through queued calls. Start refuses while FThread is set. Done, reached
 * through the worker's last queued call, joins and deletes the thread before emitting Finished, so
 * IsRunning is already false when listeners hear of the end. Stop only sets FStop, which the
 * progress callback turns into a cancellation.
 */
#include "export/ExportRunner.h"

#include <QThread>

TExportRunner::TExportRunner(QObject *parent)
    : QObject(parent)
{ }

TExportRunner::~TExportRunner()
{
    if (FThread) {
        FStop = true;
        FThread->wait();
        delete FThread;
    }
}

bool TExportRunner::Start(TListingSnapshot Rows, TExportOptions Options)
{
    if (FThread)
        return false;
    // Reset here so a Stop left over from an earlier run cannot cancel this one.
    FStop = false;
    // The worker posts to this object only while it runs; the destructor waits for it,
    // so no report can reach a destroyed runner.
    FThread = QThread::create([this, rows = std::move(Rows), options = std::move(Options)]() {
        QStringList files;
        QString error;
        bool cancelled = false;
        try {
            files = Exporters::Export(rows, options, [this](const TExportProgress &p) {
                QMetaObject::invokeMethod(
                    this, [this, p]() { Q_EMIT Progress(p.FilesWritten, p.RowsDone, p.RowsTotal); },
                    Qt::QueuedConnection);
                // Returning false makes the ticker throw EExportCancelled at its next report.
                return !FStop.load();
            });
        } catch (const EExportCancelled &) {
            // Cancellation is caught ahead of the general handlers, so a stop is not reported as a
            // failure.
            cancelled = true;
        } catch (const ELarkspireError &e) {
            error = e.message();
        } catch (const std::exception &e) {
            error = QString::fromLocal8Bit(e.what());
        }
        // The results travel as copies inside the queued call; Done runs later on the runner's
        // thread.
        QMetaObject::invokeMethod(
            this, [this, files, error, cancelled]() { Done(files, error, cancelled); }, Qt::QueuedConnection);
    });
    FThread->start();
    return true;
}

void TExportRunner::Done(const QStringList &files, const QString &error, bool cancelled)
{
    if (FThread) {
        // The worker has already posted its final call, so this wait only covers the end of the
        // lambda.
        FThread->wait();
        delete FThread;
        FThread = nullptr;
    }
    Q_EMIT Finished(files, error, cancelled);
}
