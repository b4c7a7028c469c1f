#include "platform/FileLocks.h"

#include <QFile>
#include <QList>

#include <limits>

#include <sys/stat.h>

namespace FileLocks {

bool IsLocked(const QString &Path, qint64 Start, qint64 Length)
{
    struct stat info = {};
    if (::stat(QFile::encodeName(Path).constData(), &info) != 0)
        return false;
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    const QByteArray inode = QByteArray::number(quint64(info.st_ino));
    const qint64 end = Start + Length - 1;
    // "1: POSIX  ADVISORY  WRITE 4735 fe:00:10952945 120 120", a waiter with "->" after the number;
    // the last byte is EOF for a lock to the end of the file.
    for (QByteArray line = locks.readLine(); !line.isEmpty(); line = locks.readLine()) {
        QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() > 1 && fields[1] == "->")
            continue; // waiting for a lock, not holding one
        if (fields.size() < 8 || fields[5].mid(fields[5].lastIndexOf(':') + 1) != inode)
            continue;
        const qint64 first = fields[6].toLongLong();
        const qint64 last = fields[7] == "EOF" ? std::numeric_limits<qint64>::max() : fields[7].toLongLong();
        if (first <= end && last >= Start)
            return true;
    }
    return false;
}

} // namespace FileLocks
