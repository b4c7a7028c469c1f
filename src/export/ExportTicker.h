/*
 * Counts rows and files and hands the tally to the progress callback every 512 rows and after each
 * file, throwing EExportCancelled when the callback returns false.
 */
#pragma once
#include "export/Exporters.h"

namespace Exporters {

constexpr qint64 kProgressStep = 512;

// Tracks progress and honours a stop request between rows.
class TTicker
{
public:
    TTicker(const TExportProgressFn &fn, qint64 total)
        : FFn(fn)
    {
        FState.RowsTotal = total;
    }
    void Row()
    {
        ++FState.RowsDone;
        if (FState.RowsDone % kProgressStep == 0)
            Report();
    }
    void File()
    {
        ++FState.FilesWritten;
        Report();
    }
    void Report()
    {
        if (FFn && !FFn(FState))
            throw EExportCancelled();
    }
    int Files() const { return FState.FilesWritten; }

private:
    // Held by reference, so the callback must outlive the ticker, as Export's parameter does.
    const TExportProgressFn &FFn;
    TExportProgress FState;
};

} // namespace Exporters
