#pragma once
// A file is first written under a hidden temporary name in the target folder and only
// renamed to its final name when complete; the rename never replaces an existing file.
// The temporary file stays locked while this exists, so a later export can tell a part
// in progress from one a killed export left.
#include <QByteArray>
#include <QString>

namespace Exporters {

class TAtomicTarget
{
public:
    TAtomicTarget(const QString &folder, const QString &finalName);
    ~TAtomicTarget();
    TAtomicTarget(const TAtomicTarget &) = delete;
    TAtomicTarget &operator=(const TAtomicTarget &) = delete;
    const QString &TempPath() const { return FTmp; }

    QString Commit();
    void WriteAll(const QByteArray &data);
    [[noreturn]] void Fail(const QString &detail) const;

private:
    QString FFolder, FName, FTmp;
    int FLock = -1;
    bool FCommitted = false;
};

// Parts left behind by an export that was killed: no export holds their lock, and they
// have not changed for a minute (a part just made gets its lock a moment later).
void RemoveStaleParts(const QString &folder);

} // namespace Exporters
