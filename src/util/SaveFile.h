#pragma once
// Putting a file written aside in place of the old one.
class QSaveFile;

namespace SaveFile {

// Flushes what is still buffered and checks it before QSaveFile::commit(): Qt 6.4's commit
// ignores a failing last flush, so on a full disk it would rename a cut or empty file over
// the old one and report success. On false the old file stays as it was and the file's
// errorString() says why.
bool Commit(QSaveFile &File);

} // namespace SaveFile
