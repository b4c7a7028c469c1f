#pragma once
// Folders only this user can enter, for the sockets through which one copy of the
// program talks to another: the user's runtime folder (XDG_RUNTIME_DIR), else a
// folder of the program's own, mode 0700. Every check looks at the entry itself
// (lstat): a symbolic link is never a folder here, even when it points to one.
#include <QString>
#include <QStringList>

namespace PrivateFolder {

enum class TVerdict
{
    Private,    // a real folder of this user's, closed as asked
    Missing,    // nothing there
    NotAFolder, // a file, a socket, a symbolic link...
    Foreign,    // another user's
    Open,       // this user's folder, but group or others may get in
};

// Path as a runtime folder (group and others may not write) or, with OwnFolder, as a
// folder of the program's own (mode 0700 exactly).
TVerdict Check(const QString &Path, bool OwnFolder);

// Path as a folder of the program's own, made when missing. A symbolic link or a file
// of this user's in its place is replaced, a folder of this user's open to others is
// closed; another user's entry is left alone. False when no such folder can be had.
bool Ensure(const QString &Path);

struct TPlace
{
    QString Folder;
    bool OwnFolder = false; // made by the program (Ensure), not given by the system
};

// The places for this user's sockets, best first: XDG_RUNTIME_DIR when it is set (to
// an absolute path), "<temporary folder>/larkspire-<uid>", then DataFolder's ".run"
// (when DataFolder is given). Only names: nothing is checked or made.
QList<TPlace> Places(const QString &DataFolder);

// Whether Path is a socket file of this user's.
bool IsOwnSocket(const QString &Path);

} // namespace PrivateFolder
