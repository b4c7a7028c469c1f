#pragma once
// Whether another process holds a POSIX record lock (fcntl) on part of a file: how
// SQLite marks a database, and its write-ahead log's shared memory, as in use.
#include <QString>

namespace FileLocks {

// True when a process other than this one holds a lock on any byte of
// [Start, Start + Length) of Path. A file that cannot be opened counts as unlocked.
// Only asks (F_GETLK), never locks. Opening and closing the file drops any lock this
// process holds on it (POSIX), so never ask about a file this process has open.
bool HeldByAnotherProcess(const QString &Path, qint64 Start, qint64 Length);

} // namespace FileLocks
