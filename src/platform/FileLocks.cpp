#include "platform/FileLocks.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

namespace FileLocks {

bool HeldByAnotherProcess(const QString &Path, qint64 Start, qint64 Length)
{
    const int fd = ::open(QFile::encodeName(Path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct flock probe = {};
    probe.l_type = F_WRLCK; // conflicts with any lock, shared or exclusive
    probe.l_whence = SEEK_SET;
    probe.l_start = off_t(Start);
    probe.l_len = off_t(Length);
    const bool held = ::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
    ::close(fd);
    return held;
}

} // namespace FileLocks
