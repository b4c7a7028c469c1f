#pragma once
// Whether a process holds a record lock on part of a file: how SQLite marks a database,
// and its write-ahead log's shared memory, as in use.
#include <QString>

namespace FileLocks {

// True when any process, this one included, holds a lock (POSIX, open-file or flock)
// on any byte of [Start, Start + Length) of Path, as /proc/locks lists them. The file
// itself is never opened: closing it would drop every POSIX lock this process holds on
// it. A file that does not exist counts as unlocked. Locks are matched by inode number
// alone: a lock on a file of the same number elsewhere counts too, never the other way.
bool IsLocked(const QString &Path, qint64 Start, qint64 Length);

} // namespace FileLocks
