#include "listings/StoreLog.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include "platform/FileLocks.h"

namespace {
constexpr int WalHeaderSize = 32;
constexpr quint32 WalMagic = 0x377f0682; // the low bit chooses the checksum's byte order
constexpr quint32 WalVersion = 3007000;
// SQLite's lock bytes: pending, reserved and the shared range of the database file;
// the eight locks and the "in use" byte of the index.
constexpr qint64 DatabaseLocks = 0x40000000;
constexpr qint64 DatabaseLockBytes = 512;
constexpr qint64 IndexLocks = 120;
constexpr qint64 IndexLockBytes = 9;

QByteArray head(const QString &path, qint64 bytes)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.read(bytes) : QByteArray();
}

quint32 word(const QByteArray &bytes, int at, bool bigEndian)
{
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData()) + at;
    return bigEndian ? qFromBigEndian<quint32>(p) : qFromLittleEndian<quint32>(p);
}

// The page size a database header gives, 0 without a header.
quint32 databasePageSize(const QString &file)
{
    const QByteArray h = head(file, 100);
    if (h.size() < 100 || !h.startsWith(QByteArrayLiteral("SQLite format 3\0")))
        return 0;
    const quint32 size = qFromBigEndian<quint16>(reinterpret_cast<const uchar *>(h.constData()) + 16);
    return size == 1 ? 65536 : size;
}

// The log's page size when its header is a valid one, else 0.
quint32 logPageSize(const QByteArray &h)
{
    if (h.size() < WalHeaderSize)
        return 0;
    const quint32 magic = word(h, 0, true);
    const quint32 pageSize = word(h, 8, true);
    if ((magic & ~1u) != WalMagic || word(h, 4, true) != WalVersion || pageSize < 512 || pageSize > 65536
        || (pageSize & (pageSize - 1)) != 0)
        return 0;
    // The header's checksum over its first 24 bytes, as SQLite's log format defines it.
    const bool bigEndian = (magic & 1u) != 0;
    quint32 s0 = 0, s1 = 0;
    for (int at = 0; at < 24; at += 8) {
        s0 += word(h, at, bigEndian) + s1;
        s1 += word(h, at + 4, bigEndian) + s0;
    }
    return s0 == word(h, 24, true) && s1 == word(h, 28, true) ? pageSize : 0;
}
} // namespace

namespace StoreLog {

QString ForeignReason(const QString &DatabaseFile)
{
    const QString log = DatabaseFile + QStringLiteral("-wal");
    const QFileInfo logInfo(log);
    // A log of a header alone, or less, has nothing to apply.
    if (!logInfo.isFile() || logInfo.size() <= WalHeaderSize)
        return QString();
    if (FileLocks::IsLocked(DatabaseFile, DatabaseLocks, DatabaseLockBytes)
        || FileLocks::IsLocked(DatabaseFile + QStringLiteral("-shm"), IndexLocks, IndexLockBytes))
        return QString();
    const quint32 pageSize = logPageSize(head(log, WalHeaderSize));
    if (pageSize == 0)
        return QCoreApplication::translate("TListingStore", "它的文件头无效");
    const quint32 databasePage = databasePageSize(DatabaseFile);
    if (databasePage != 0 && databasePage != pageSize)
        return QCoreApplication::translate("TListingStore", "它的页大小（%1）与数据文件的（%2）不同")
            .arg(pageSize)
            .arg(databasePage);
    if (logInfo.lastModified() < QFileInfo(DatabaseFile).lastModified())
        return QCoreApplication::translate("TListingStore",
                                           "它比数据文件旧，数据文件在它之后被替换过（例如从备份复制回来）");
    return QString();
}

QString MoveAside(const QString &DatabaseFile, QString &Error)
{
    const QFileInfo info(DatabaseFile);
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target;
    for (int n = 0;; ++n) {
        target = info.absolutePath() + u'/' + info.completeBaseName() + QStringLiteral(".log-") + stamp
            + (n ? QStringLiteral("-%1").arg(n) : QString()) + u'.' + info.suffix();
        if (!QFileInfo::exists(target + QStringLiteral("-wal")) && !QFileInfo::exists(target + QStringLiteral("-shm")))
            break;
    }
    // QFile::rename never replaces an existing file.
    QFile log(DatabaseFile + QStringLiteral("-wal"));
    if (!log.rename(target + QStringLiteral("-wal"))) {
        Error = log.errorString();
        return QString();
    }
    // The index describes that log only; without the log SQLite would build a new one anyway.
    const QString index = DatabaseFile + QStringLiteral("-shm");
    if (QFileInfo::exists(index))
        QFile::rename(index, target + QStringLiteral("-shm"));
    return target + QStringLiteral("-wal");
}

} // namespace StoreLog
