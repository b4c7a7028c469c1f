/*
 * Writes an export file under a hidden ".part" name in the destination folder and renames it into
 * place only when done, so a half-written file never carries the final name. The constructor
 * creates and locks the part, WriteAll fills it, Commit renames it to a free name, and the
 * destructor deletes an uncommitted part and then drops the lock. RemoveStaleParts depends on that
 * lock: if it can take a part's lock and the part is a minute old, no running export owns it.
 */
#include "export/AtomicTarget.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTemporaryFile>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "export/Exporters.h"
#include "util/Pub.h"

namespace Exporters {
namespace {

// Why a write into Folder failed: the platform's text, said plainly when the disk is full.
QString WriteFailure(const QString &folder, const QString &detail)
{
    // 1 << 20 is 1,048,576 bytes; below that the platform text is wrapped in the full-disk
    // message, and a negative count is never read as full.
    constexpr qint64 kNearlyFull = 1 << 20;
    const QStorageInfo disk(folder);
    if (disk.isValid() && disk.bytesAvailable() >= 0 && disk.bytesAvailable() < kNearlyFull)
        return QCoreApplication::translate("Exporters", "磁盘空间不足（%1）").arg(detail);
    return detail;
}

const QString kPartPattern = QStringLiteral(".larkspire-XXXXXX.part");

} // namespace

void RemoveStaleParts(const QString &folder)
{
    // Parts changed within the last 60 seconds are skipped because the constructor creates the
    // file before it locks it, so a brand-new part may briefly be unlocked.
    const QDateTime settled = QDateTime::currentDateTimeUtc().addSecs(-60);
    const QFileInfoList parts
        = QDir(folder).entryInfoList({QStringLiteral(".larkspire-*.part")}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &part : parts) {
        if (part.lastModified().toUTC() > settled)
            continue;
        // The part is opened only to try its lock; if the open fails, the part is left alone.
        const int fd = ::open(QFile::encodeName(part.absoluteFilePath()).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        // A lock held by another export makes this fail at once, so a part in use stays; closing
        // fd afterwards releases the lock either way.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            QFile::remove(part.absoluteFilePath());
        ::close(fd);
    }
}

TAtomicTarget::TAtomicTarget(const QString &folder, const QString &finalName)
    : FFolder(folder)
    , FName(finalName)
{
    // QTemporaryFile fills the XXXXXX with a unique run, so exports writing into one folder at the
    // same time get distinct parts, all matching RemoveStaleParts' wildcard.
    QTemporaryFile tmp(QDir(folder).filePath(kPartPattern));
    // The part must outlive tmp: it is removed only by the destructor, or it becomes the final
    // file through Commit's rename.
    tmp.setAutoRemove(false);
    if (!tmp.open())
        throw EExportError(QCoreApplication::translate("Exporters", "无法写入文件夹“%1”：%2")
                               .arg(QDir::toNativeSeparators(folder), WriteFailure(folder, tmp.errorString())));
    FTmp = tmp.fileName();
    // A second read-only descriptor holds the lock for this object's life; if the open fails,
    // FLock stays negative and the part goes unlocked.
    FLock = ::open(QFile::encodeName(FTmp).constData(), O_RDONLY | O_CLOEXEC);
    if (FLock >= 0)
        ::flock(FLock, LOCK_EX);
    // Closing tmp leaves the flock in place, because the lock belongs to FLock's descriptor.
    tmp.close();
    // Temporary files are private; the finished export should get ordinary permissions.
    QFile::setPermissions(
        FTmp, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
}

// This also runs when WriteAll or the export loop throws, so an unfinished part is deleted; the
// removal happens before the lock is released.
TAtomicTarget::~TAtomicTarget()
{
    if (!FCommitted)
        QFile::remove(FTmp);
    if (FLock >= 0)
        ::close(FLock);
}

// Takes a name from FileGetUniqueFileName and renames onto it; QFile::rename refuses to overwrite,
// so if another writer grabbed the name the rename fails with the target present and the loop
// tries again, up to 100 times.
QString TAtomicTarget::Commit()
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString target = Pub().FileGetUniqueFileName(FFolder, FName);
        QFile tmp(FTmp);
        if (tmp.rename(target)) {
            FCommitted = true;
            return target;
        }
        // The rename failed and no file sits at the target, so the name was not taken by someone
        // else; the failure is reported at once.
        if (!QFileInfo::exists(target))
            throw EExportError(QCoreApplication::translate("Exporters", "写入文件“%1”失败：%2")
                                   .arg(QDir::toNativeSeparators(target), WriteFailure(FFolder, tmp.errorString())));
        // Someone took the name between the check and the rename: look again.
    }
    throw EExportError(QCoreApplication::translate("Exporters", "写入文件“%1”失败。").arg(FName));
}

// Truncate makes a second call replace the content rather than append. A short write or a failed
// flush goes to Fail, which throws, leaving the part to the destructor.
void TAtomicTarget::WriteAll(const QByteArray &data)
{
    QFile f(FTmp);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(data) != data.size() || !f.flush())
        Fail(f.errorString());
    f.close();
    // close() may still write buffered data, and a failure there shows only in error().
    if (f.error() != QFileDevice::NoError)
        Fail(f.errorString());
}

// The message names the intended final path, not the hidden part.
void TAtomicTarget::Fail(const QString &detail) const
{
    throw EExportError(
        QCoreApplication::translate("Exporters", "写入文件“%1”失败：%2")
            .arg(QDir::toNativeSeparators(QDir(FFolder).filePath(FName)), WriteFailure(FFolder, detail)));
}

} // namespace Exporters
