#pragma once
// The write-ahead log (FILE-wal, with its shared-memory index FILE-shm) beside a
// SQLite file, judged before the file is opened: SQLite applies whatever log lies
// beside a database, and nothing in a log names the database it was written for.
#include <QString>

namespace StoreLog {

// Why the log beside DatabaseFile is not that file's own and must not be applied;
// empty when it may be (or there is no log with anything in it). The rule:
// - a log that a connection has open (a lock on the database's lock bytes or on the
//   index's, by another process or by this one) is in use, whatever else it looks
//   like; otherwise
// - a log whose header is not a valid one (magic, version, page size, checksum) or
//   whose page size is not the database's was not written for it; and
// - a log last written before the database file was is stale. SQLite writes the
//   database file only when it copies the log into it (a checkpoint), so a log of the
//   file's own is never older than the file, unless everything in it was copied
//   already. An older log is what a backup copied back over the file leaves beside
//   it. (A restore that keeps the backup's modification time is not seen as one.)
QString ForeignReason(const QString &DatabaseFile);

// Renames FILE-wal and FILE-shm to a name of their own beside the file
// (base.log-<date-time>.suffix-wal/-shm), never replacing a file. The log's new name,
// or empty when it could not be moved (Error says why).
QString MoveAside(const QString &DatabaseFile, QString &Error);

} // namespace StoreLog
