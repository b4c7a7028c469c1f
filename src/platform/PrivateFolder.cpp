/*
 * Checks and prepares per-user folders for sockets. Check classifies an entry without following
 * links, and Ensure makes or repairs an own folder within three rounds, then confirms it with
 * Check. Places names the candidate folders in order, and IsOwnSocket tests a socket entry; every
 * ownership test compares against the effective user id.
 */
#include "platform/PrivateFolder.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace PrivateFolder {

namespace {
// lstat, not stat: a symbolic link is judged as itself and never followed.
bool lstatOf(const QString &Path, struct stat &St) { return ::lstat(QFile::encodeName(Path).constData(), &St) == 0; }
} // namespace

TVerdict Check(const QString &Path, bool OwnFolder)
{
    if (Path.isEmpty())
        return TVerdict::Missing;
    struct stat st
    { };
    if (!lstatOf(Path, st))
        return TVerdict::Missing;
    if (!S_ISDIR(st.st_mode))
        return TVerdict::NotAFolder;
    // Ownership is tested before mode, so an open folder of another user reports Foreign, not
    // Open.
    if (st.st_uid != ::geteuid())
        return TVerdict::Foreign;
    const mode_t mode = st.st_mode & 07777;
    // For an own folder the mode must be exactly 0700, so 0750 or 0701 fail. For a runtime folder
    // only group or other write bits fail, so 0755 passes.
    if (OwnFolder ? mode != 0700 : (mode & (S_IWGRP | S_IWOTH)) != 0)
        return TVerdict::Open;
    return TVerdict::Private;
}

bool Ensure(const QString &Path)
{
    const QByteArray name = QFile::encodeName(Path);
    // At most: clear what stands in the way, make the folder, look at it.
    for (int round = 0; round < 3; ++round) {
        struct stat st
        { };
        if (!lstatOf(Path, st)) {
            if (errno != ENOENT)
                return false;
            // Another user may get there first (EEXIST): the next round looks at it.
            if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
                return false;
            continue;
        }
        if (st.st_uid != ::geteuid())
            return false;
        if (!S_ISDIR(st.st_mode)) {
            // Ours, but no folder (a link could lead anywhere): it goes.
            if (::unlink(name.constData()) != 0)
                return false;
            continue;
        }
        // The mask keeps the setuid, setgid and sticky bits, so a folder at 1700 is also reset to
        // 0700.
        if ((st.st_mode & 07777) != 0700 && ::chmod(name.constData(), 0700) != 0)
            return false;
        // Rechecked rather than assumed, since the entry may have changed between lstat and chmod.
        return Check(Path, true) == TVerdict::Private;
    }
    return false;
}

QList<TPlace> Places(const QString &DataFolder)
{
    QList<TPlace> places;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (QDir::isAbsolutePath(runtime))
        places.append({QDir::cleanPath(runtime), false});
    places.append({QDir::cleanPath(QDir::tempPath() + QStringLiteral("/larkspire-%1").arg(::geteuid())), true});
    if (!DataFolder.isEmpty())
        places.append({QDir::cleanPath(QDir(DataFolder).absoluteFilePath(QStringLiteral(".run"))), true});
    return places;
}

bool IsOwnSocket(const QString &Path)
{
    struct stat st
    { };
    return lstatOf(Path, st) && S_ISSOCK(st.st_mode) && st.st_uid == ::geteuid();
}

} // namespace PrivateFolder
