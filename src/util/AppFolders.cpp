/*
 * Decides where settings, the browser profile and data live for this run. Decide keeps the layout
 * beside the executable only when the folder does not look like an installed copy and a probe file
 * can be made in it; otherwise it uses the QStandardPaths folders. Current makes that decision on
 * its first call and keeps it in a function-local optional, which SetCurrent replaces. Both
 * layouts give Settings and Data a trailing slash and give Profile none.
 */
#include "util/AppFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <optional>

namespace {
QString withSlash(const QString &path) { return path.endsWith(u'/') ? path : path + u'/'; }

// A probe file says more than the permission bits: a read-only mount, an ACL
// or another owner all refuse it.
bool canWriteIn(const QString &folder)
{
    // The probe is a real file, and QTemporaryFile removes it when it is destroyed; open fails if
    // the folder is missing or cannot be written.
    QTemporaryFile probe(withSlash(folder) + QStringLiteral(".larkspire-probe-XXXXXX"));
    return probe.open();
}

// An installed copy must not write beside itself even when run by root.
bool isInstalledCopy(const QString &programFolder)
{
    const QDir dir(programFolder);
    // The desktop file is looked for under the share folder beside "bin", the layout an installed
    // copy has.
    return dir.dirName() == QLatin1String("bin")
        && QFileInfo::exists(dir.filePath(QStringLiteral("../share/applications/larkspire.desktop")));
}

// A function-local static, so it is made empty on first use and filled by the first Current or
// SetCurrent.
std::optional<TAppFolders> &current()
{
    static std::optional<TAppFolders> folders;
    return folders;
}
} // namespace

TAppFolders TAppFolders::Beside(const QString &ProgramFolder)
{
    const QString base = withSlash(ProgramFolder);
    TAppFolders f;
    f.Portable = true;
    f.Settings = base + QStringLiteral("setting/");
    f.Profile = base + QStringLiteral("CustomCache");
    f.Data = base + QStringLiteral("data/");
    return f;
}

TAppFolders TAppFolders::UserFolders()
{
    const QString config = withSlash(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation));
    const QString data = withSlash(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    TAppFolders f;
    f.Portable = false;
    f.Settings = config;
    f.Profile = data + QStringLiteral("CustomCache");
    f.Data = data + QStringLiteral("data/");
    return f;
}

TAppFolders TAppFolders::Decide(const QString &ProgramFolder)
{
    if (!isInstalledCopy(ProgramFolder) && canWriteIn(ProgramFolder))
        return Beside(ProgramFolder);
    return UserFolders();
}

const TAppFolders &TAppFolders::Current()
{
    if (!current())
        current() = Decide(QCoreApplication::applicationDirPath());
    return *current();
}

void TAppFolders::SetCurrent(const TAppFolders &Folders) { current() = Folders; }
