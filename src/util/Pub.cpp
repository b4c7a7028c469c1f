/*
 * Gathers general helpers behind one shared TPub object that Pub() returns. Messages and questions
 * go to a presenter that can be swapped at run time. When none is set, a standard-error presenter
 * prints them and answers every question with cancel. Path text is split and compared by string
 * work alone. Folders are deleted, copied and moved after asking the user, and EInOutError is
 * thrown when an entry cannot be handled. String lists are loaded and saved with retries. Small
 * time, address and text helpers follow, many handing straight on to PubString.
 */
#include "util/Pub.h"
#include "util/SaveFile.h"
#include "util/TextUnits.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringConverter>
#include <QTemporaryFile>
#include <QThread>

#include <cerrno>
#include <cstdio>

namespace {

// Without an installed presenter (command-line tools, early start-up) messages
// go to standard error and no question is taken as consent.
class TStderrPresenter : public TMessagePresenter
{
public:
    void ShowMessage(const QString &msg) override { std::fprintf(stderr, "%s\n", msg.toLocal8Bit().constData()); }
    int AskYesNoCancel(const QString &msg) override
    {
        // Prints the question with its forced answer, so callers reading only mrYes, such as
        // MsgYesNoBox, get false.
        std::fprintf(stderr, "%s [cancel]\n", msg.toLocal8Bit().constData());
        return mrCancel;
    }
};

TStderrPresenter &stderrPresenter()
{
    // Built on first use, so it exists whenever Presenter() needs the fallback.
    static TStderrPresenter presenter;
    return presenter;
}

bool isPathSeparator(QChar c)
{
#ifdef Q_OS_WIN
    // The drive colon counts too, so "C:a.txt" splits into "C:" and "a.txt".
    return c == u'\\' || c == u'/' || c == u':';
#else
    return c == u'/';
#endif
}

qsizetype lastSeparator(const QString &path)
{
    for (qsizetype i = path.size() - 1; i >= 0; --i)
        if (isPathSeparator(path[i]))
            return i;
    return -1;
}

QString lastErrorText(int code) { return qt_error_string(code); }

QFileInfoList entriesOf(const QString &dir)
{
    // Hidden and system entries are included and the dot entries are left out, so both delete
    // helpers see everything a folder holds.
    return QDir(dir).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Empties dir depth first and removes it; links are removed, never followed.
void deleteTree(const QString &dir)
{
    // The list is read once. Subfolders are emptied first, then files and links go, so links are
    // removed and never descended into.
    const QFileInfoList entries = entriesOf(dir);
    for (const QFileInfo &e : entries)
        if (e.isDir() && !e.isSymLink())
            deleteTree(e.filePath());
    for (const QFileInfo &e : entries)
        if (!e.isDir() || e.isSymLink())
            QFile::remove(e.filePath());
    // QFile::remove results are not checked. A file that stayed keeps the folder non-empty, so the
    // failure shows up here as the exception.
    if (!QDir().rmdir(dir))
        throw EInOutError(QStringLiteral("Cannot remove folder %1").arg(QDir::toNativeSeparators(dir)));
}

void deleteFilesOnly(const QString &dir)
{
    const QFileInfoList entries = entriesOf(dir);
    for (const QFileInfo &e : entries)
        if (e.isDir() && !e.isSymLink())
            deleteFilesOnly(e.filePath());
    for (const QFileInfo &e : entries)
        if (!e.isDir() || e.isSymLink())
            QFile::remove(e.filePath());
}

// Keeps going after a failed entry and returns false at the end if any entry failed.
bool copyTree(const QString &from, const QString &to)
{
    if (!QDir().mkpath(to))
        return false;
    bool ok = true;
    for (const QFileInfo &e : entriesOf(from)) {
        const QString target = to + u'/' + e.fileName();
        if (e.isDir() && !e.isSymLink()) {
            // The call comes before the && so every entry is still copied after an earlier
            // failure.
            ok = copyTree(e.filePath(), target) && ok;
        } else {
            // QFile::copy will not overwrite an existing file, so the old target is removed first.
            QFile::remove(target);
            ok = QFile::copy(e.filePath(), target) && ok;
        }
    }
    return ok;
}

// The path with links resolved as far as it exists; the rest appended as written.
QString resolvedPath(const QString &path)
{
    // Walks up until a part of the path exists. Example: for "/a/link/new/x" with only "/a/link"
    // existing, rest becomes "/new/x". If "/a/link" resolves to "/data/real", the result is
    // "/data/real/new/x".
    QString existing = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QString rest;
    while (!QFileInfo::exists(existing) && existing != QLatin1String("/") && !existing.isEmpty()) {
        const qsizetype cut = existing.lastIndexOf(u'/');
        rest = existing.mid(cut) + rest;
        // A cut at 0 means the parent is the root.
        existing = cut > 0 ? existing.left(cut) : QStringLiteral("/");
    }
    const QString canonical = QFileInfo(existing).canonicalFilePath();
    return QDir::cleanPath((canonical.isEmpty() ? existing : canonical) + rest);
}

// Same folder, or one inside the other: deleting or filling the target would
// then destroy the source.
bool foldersOverlap(const QString &a, const QString &b)
{
    const QString ra = resolvedPath(a);
    const QString rb = resolvedPath(b);
    auto inside = [](const QString &inner, const QString &outer) {
        // Adding the slash keeps "/data/ab" from counting as inside "/data/a".
        return inner == outer || inner.startsWith(outer.endsWith(u'/') ? outer : outer + u'/');
    };
    return inside(ra, rb) || inside(rb, ra);
}

enum class TTransfer
{
    Move,
    Copy
};

void transferDirectory(const TPub &pub, const QString &sDir, const QString &tDir, TTransfer kind)
{
    const QString failTail = kind == TTransfer::Move ? QCoreApplication::translate("TPub", "”，移动数据失败！")
                                                     : QCoreApplication::translate("TPub", "”，复制失败！");
    if (!QFileInfo(sDir).isDir()) {
        pub.MsgBox(QCoreApplication::translate("TPub", "不存在源路径“") + sDir + failTail);
        return;
    }
    // Checked before any question or deletion, so an overlapping pair touches nothing.
    if (foldersOverlap(sDir, tDir)) {
        pub.MsgBox(QCoreApplication::translate("TPub", "源路径与目标路径重叠“") + tDir + failTail);
        return;
    }
    // Each case asks its one question, so a No leaves everything as it was.
    if (QFileInfo::exists(tDir)) {
        if (!pub.MsgYesNoBox(QCoreApplication::translate("TPub", "已存在该文件夹确信要覆盖吗？")))
            return;
        // An existing target is deleted whole before anything is written. For a link, only the
        // link goes.
        pub.FileDeleteDirectory(tDir);
    } else if (!pub.MsgYesNoBox(QCoreApplication::translate("TPub", "不存在目标路径“") + tDir
                                + QCoreApplication::translate("TPub", "”，要创建吗？"))) {
        return;
    }
    if (!QDir().mkpath(tDir))
        throw EInOutError(QStringLiteral("Cannot create folder %1").arg(QDir::toNativeSeparators(tDir)));

    bool ok = true;
    // Only the entries are handled. When moving, sDir itself stays behind, emptied if every entry
    // went.
    for (const QFileInfo &e : entriesOf(sDir)) {
        const QString target = tDir + u'/' + e.fileName();
        if (kind == TTransfer::Move) {
            // A rename fails across file systems; then copy and remove.
            if (QDir().rename(e.filePath(), target))
                continue;
            if (e.isDir() && !e.isSymLink()) {
                // The original tree is deleted only after the whole copy succeeded. deleteTree can
                // still throw here.
                if (copyTree(e.filePath(), target))
                    deleteTree(e.filePath());
                else
                    ok = false;
            } else if (QFile::copy(e.filePath(), target)) {
                QFile::remove(e.filePath());
            } else {
                ok = false;
            }
        } else if (e.isDir() && !e.isSymLink()) {
            ok = copyTree(e.filePath(), target) && ok;
        } else {
            ok = QFile::copy(e.filePath(), target) && ok;
        }
    }
    // Failures do not stop the loop. One exception naming both folders follows once every entry
    // has been tried.
    if (!ok)
        throw EInOutError(QStringLiteral("Cannot transfer every entry of %1 to %2")
                              .arg(QDir::toNativeSeparators(sDir), QDir::toNativeSeparators(tDir)));
}

// Pads to two digits: 5 gives "05", while 123 stays "123".
QString twoDigits(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

} // namespace

TPub &Pub()
{
    static TPub instance;
    return instance;
}

TPub::TPub() = default;

// The native separator: "\" on Windows, "/" elsewhere. The path helpers below split on this one
// character.
QChar TPub::PathDelim() { return QDir::separator(); }

// The previous presenter is returned so the caller can put it back. The pointer is only stored
// here. Passing nullptr brings back the standard-error fallback.
TMessagePresenter *TPub::SetPresenter(TMessagePresenter *presenter)
{
    TMessagePresenter *previous = FPresenter;
    FPresenter = presenter;
    return previous;
}

TMessagePresenter *TPub::Presenter() const { return FPresenter ? FPresenter : &stderrPresenter(); }

void TPub::MsgBox(const QString &Msg) const { Presenter()->ShowMessage(Msg); }

// Any answer other than mrYes, cancel included, counts as no.
bool TPub::MsgYesNoBox(const QString &Msg) const { return Presenter()->AskYesNoCancel(Msg) == mrYes; }

bool TPub::MsgYesNoDefaultNoBox(const QString &Msg) const { return Presenter()->AskYesNoDefaultNo(Msg) == mrYes; }

int TPub::MsgYesNoCancelBox(const QString &Msg) const
{
    const int answer = Presenter()->AskYesNoCancel(Msg);
    // Any answer that is neither yes nor no, such as a closed dialog, becomes mrCancel.
    return answer == mrYes || answer == mrNo ? answer : int(mrCancel);
}

int TPub::MsgYesNoCancelDefaultYesBox(const QString &Msg, const QString &YesText, const QString &NoText) const
{
    const int answer = Presenter()->AskYesNoCancelDefaultYes(Msg, YesText, NoText);
    return answer == mrYes || answer == mrNo ? answer : int(mrCancel);
}

void TPub::ShowLastError(const QString &Msg) const
{
    // errno is read first, before building the message can change it.
    const int code = errno;
    MsgBox(Msg + QStringLiteral(": ") + lastErrorText(code));
}

void TPub::RaiseLastError(const QString &Msg) const
{
    const int code = errno;
    const QString detail = lastErrorText(code);
    // A blank message gives the system's text alone, with no leading ": ".
    if (PubString::Trim(Msg).isEmpty())
        throw EOSError(detail, code);
    throw EOSError(Msg + QStringLiteral(": ") + detail, code);
}

QString TPub::PathWithSlash(const QString &Path) const
{
    // An empty path stays empty and does not become a lone delimiter.
    if (Path.isEmpty() || Path.endsWith(PathDelim()))
        return Path;
    return Path + PathDelim();
}

QString TPub::PathWithoutSlash(const QString &Path) const
{
    // Removes one trailing delimiter at most.
    return Path.endsWith(PathDelim()) ? Path.left(Path.size() - 1) : Path;
}

QString TPub::PathExeDir(const QString &FileName) const
{
    return PathWithSlash(QDir::toNativeSeparators(QCoreApplication::applicationDirPath())) + FileName;
}

QString TPub::PathRelativePath(const QString &BaseDir, const QString &FilePath) const
{
    const QString base = PathWithSlash(BaseDir);
    // Case-insensitive prefix match: base "C:\Data" and file "c:\data\a.txt" give "a.txt". An
    // empty base, or a file outside the base, comes back unchanged.
    if (!base.isEmpty() && FilePath.size() >= base.size()
        && TextUnits::UpperSimple(FilePath.left(base.size())) == TextUnits::UpperSimple(base))
        return FilePath.mid(base.size());
    return FilePath;
}

bool TPub::PathComparePath(const QString &Path1, const QString &Path2) const
{
    return TextUnits::UpperSimple(PathWithoutSlash(Path1)) == TextUnits::UpperSimple(PathWithoutSlash(Path2));
}

// The directory part keeps its trailing separator. With no separator, lastSeparator gives -1, so
// the directory is empty and the name is the whole path.
QString TPub::PathExtractDir(const QString &Path) const { return Path.left(lastSeparator(Path) + 1); }

QString TPub::PathExtractName(const QString &Path) const { return Path.mid(lastSeparator(Path) + 1); }

QString TPub::PathExtractExt(const QString &Path) const
{
    const qsizetype dot = Path.lastIndexOf(u'.');
    // A dot before the last separator belongs to a folder: "a.b/c" has no extension. The extension
    // includes the dot: "x.tar.gz" gives ".gz".
    if (dot < 0 || lastSeparator(Path) > dot)
        return QString();
    return Path.mid(dot);
}

QString TPub::PathExtractFileNameNoExt(const QString &Filename) const
{
    return Filename.left(Filename.size() - PathExtractExt(Filename).size());
}

QString TPub::PathGetRootDir(QString &sPath) const
{
    // Takes off the first part: "a\b\c" returns "a" and leaves "b\c". With no delimiter, the whole
    // text is returned and sPath is emptied. Only PathDelim splits here.
    const qsizetype sep = sPath.indexOf(PathDelim());
    if (sep < 0) {
        QString all = sPath;
        sPath.clear();
        return all;
    }
    QString root = sPath.left(sep);
    sPath.remove(0, sep + 1);
    return root;
}

QString TPub::PathGetLeafDir(QString &sPath) const
{
    // "C:\a\b\" returns "b" and leaves sPath as "C:\a\".
    sPath = PathWithoutSlash(sPath);
    QString leaf = PathExtractName(sPath);
    sPath = PathExtractDir(sPath);
    return leaf;
}

void TPub::FileDeleteDirectory(const QString &sDir) const
{
    const QFileInfo info(sDir);
    if (info.isSymLink()) {
        // Only the link goes; what it points at is not ours to delete.
        if (!QFile::remove(sDir))
            throw EInOutError(QStringLiteral("Cannot remove folder %1").arg(QDir::toNativeSeparators(sDir)));
        return;
    }
    deleteTree(sDir);
}

void TPub::FileDeleteDirectoryEx(const QString &sDir) const
{
    // Keeps the folder tree and empties it of files. A link or a non-folder is left alone.
    if (QFileInfo(sDir).isDir() && !QFileInfo(sDir).isSymLink())
        deleteFilesOnly(sDir);
}

void TPub::FileMoveDirectory(const QString &sDir, const QString &tDir, void *AHandle) const
{
    Q_UNUSED(AHandle);
    transferDirectory(*this, sDir, tDir, TTransfer::Move);
}

void TPub::FileCopyDirectory(const QString &sDir, const QString &tDir, void *AHandle) const
{
    Q_UNUSED(AHandle);
    transferDirectory(*this, sDir, tDir, TTransfer::Copy);
}

bool TPub::FileCopyFile(const QString &sSrcFile, const QString &sDstFile) const
{
    if (!QFileInfo(sSrcFile).isFile())
        return false;
    // Removing first lets the copy replace an older file. If the removal fails, copy returns
    // false.
    QFile::remove(sDstFile);
    return QFile::copy(sSrcFile, sDstFile);
}

void TPub::FileCopyDirectory(const QString &sDir, const QString &tDir, bool bRecursive) const
{
    // Every file lands directly in tDir, even from subfolders, so a later file of the same name
    // replaces an earlier one. Copy results are ignored.
    QDir().mkpath(tDir);
    const QString target = PathWithSlash(tDir);
    QDirIterator it(sDir, QDir::Files | QDir::Hidden | QDir::System,
                    bRecursive ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
    while (it.hasNext()) {
        const QString file = it.next();
        FileCopyFile(file, target + it.fileName());
    }
}

QString TPub::FileGetUniqueFileName(const QString &Path, const QString &Filename) const
{
    const QString folder = PathWithSlash(Path);
    const QString ext = PathExtractExt(Filename);
    const QString stem = Filename.left(Filename.size() - ext.size());
    QString name = Filename;
    // Any existing entry counts as taken, a folder too.
    for (qint64 counter = 1; QFileInfo::exists(folder + name) || QFileInfo(folder + name).isSymLink(); ++counter)
        name = stem + QString::number(counter) + ext;
    return folder + name;
}

QString TPub::FileGetTemporaryFileName() const
{
    // Qt gives an empty path for a temporary folder that does not exist;
    // the template would then land in the root folder.
    const QString folder = QDir::tempPath();
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        throw EInOutError(QStringLiteral("The temporary folder does not exist"));
    // The XXXXXX part is replaced by a unique name. With auto-remove off, the empty file stays in
    // place after close, so the returned name is reserved.
    QTemporaryFile file(folder + QStringLiteral("/tmpXXXXXX"));
    file.setAutoRemove(false);
    if (!file.open())
        throw EInOutError(file.errorString());
    QString path = QDir::toNativeSeparators(file.fileName());
    file.close();
    return path;
}

bool TPub::StrSafeLoadStrings(TStringList &SL, const QString &Filename) const
{
    // Makes up to RetryLimit+1 attempts with RetryDelayMs between them. A missing file returns
    // false at once without waiting.
    for (int attempt = 0; attempt <= RetryLimit; ++attempt) {
        if (attempt > 0)
            QThread::msleep(RetryDelayMs);
        if (!QFileInfo(Filename).isFile())
            return false;
        QFile file(Filename);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError)
            continue;
        // A byte-order mark names the encoding; without one the system's 8-bit
        // code page, which is UTF-8 here.
        const auto encoding = QStringConverter::encodingForData(bytes).value_or(QStringConverter::Utf8);
        QStringDecoder decoder(encoding);
        const QString text = decoder.decode(bytes);
        SL.SetText(text);
        return true;
    }
    return false;
}

void TPub::StrSafeSaveStrings(const TStringList &SL, const QString &Filename) const
{
    // Encoded once, outside the retry loop, always as UTF-8 without a byte-order mark.
    const QByteArray bytes = SL.Text().toUtf8();
    QString lastError;
    for (int attempt = 0; attempt <= RetryLimit; ++attempt) {
        if (attempt > 0)
            QThread::msleep(RetryDelayMs);
        QDir().mkpath(QFileInfo(Filename).absolutePath());
        // Written aside and renamed over, so a failed write leaves the old file whole.
        QSaveFile file(Filename);
        // Short-circuit order: Commit runs only after every byte was written.
        if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && SaveFile::Commit(file))
            return;
        // Only the last attempt's error reaches the exception.
        lastError = file.errorString();
    }
    throw EInOutError(QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(Filename), lastError));
}

void TPub::FreeStringsObjects(TStringList &SL) const
{
    for (int i = 0; i < SL.Count(); ++i) {
        if (QObject *object = SL.Objects(i)) {
            // The slot is cleared before the delete, so the list never holds a pointer to a
            // deleted object.
            SL.SetObject(i, nullptr);
            delete object;
        }
    }
}

QDateTime TPub::TimeT_To_DateTime(qint32 TimeT) const
{
    // Moves the count back by 28800 seconds (eight hours). Example: TimeT 0 gives secs -28800, so
    // days -1 and rest 57600, which is 31 December 1969 16:00 UTC.
    const qint64 secs = qint64(TimeT) - 28800;
    // Floor division, so that values below 28800 land before 1 January 1970
    // at the right time of day instead of a negative time of day.
    qint64 days = secs / 86400;
    qint64 rest = secs % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    const QDate date = QDate(1970, 1, 1).addDays(days);
    // rest is below 86400, so the milliseconds (at most 86,399,000) fit an int.
    const QTime time = QTime(0, 0).addMSecs(int(rest * 1000));
    return QDateTime(date, time, Qt::UTC);
}

int TPub::TimeToSecond(int H, int M, int S) const { return H * 3600 + M * 60 + S; }

void TPub::TimeSecondToTime(int secs, quint16 &H, quint16 &M, quint16 &S) const
{
    // 3725 gives 1 hour, 2 minutes and 5 seconds.
    H = quint16(secs / 3600);
    M = quint16((secs % 3600) / 60);
    S = quint16(secs % 60);
}

QString TPub::TimeSecondToTimeStr(int secs) const
{
    const int h = secs / 3600;
    const int m = (secs % 3600) / 60;
    const int s = secs % 60;
    QString out;
    // Zero parts are left out and each part ends with a blank: 3605 gives only the hour and second
    // parts, and 0 gives an empty string.
    if (h != 0)
        out += twoDigits(h) + QCoreApplication::translate("TPub", " 小时 ");
    if (m != 0)
        out += twoDigits(m) + QCoreApplication::translate("TPub", " 分钟 ");
    if (s != 0)
        out += twoDigits(s) + QCoreApplication::translate("TPub", " 秒 ");
    return out;
}

bool TPub::CheckMailAddress(const QString &Text) const
{
    if (PubString::Trim(Text).size() > 50)
        return false;
    const qsizetype dot = Text.indexOf(u'.') + 1; // 1-based, 0 when absent
    if (dot < 4)
        return false;
    const QString upper = Text.toUpper();
    for (const char *bad : {".HTM", ".HTML", ".ASP", ".JSP"})
        if (upper.contains(QLatin1String(bad)))
            return false;
    for (QChar c : Text)
        if (c.unicode() > 128)
            return false;
    const qsizetype at = Text.indexOf(u'@') + 1;
    if (dot < at + 1)
        return false;
    // With no @, at is 0, so the text is rejected here.
    if (at < 2)
        return false;
    return at != Text.size();
}

TSocksVersion TPub::GetSocksVersion(const QString &Text) const
{
    // Trimmed and compared without case. Any other text, empty included, gives svSocks4A.
    const QString name = PubString::Trim(Text).toUpper();
    if (name == QLatin1String("SOCKS5"))
        return svSocks5;
    if (name == QLatin1String("SOCKS4"))
        return svSocks4;
    return svSocks4A;
}

QString TPub::GetDeliPri(const QString &Text, const QString &Delimite) const
{
    return PubString::GetDeliPri(Text, Delimite, true);
}

QString TPub::GetDeliBack(const QString &Text, const QString &Delimite) const
{
    return PubString::GetDeliBack(Text, Delimite, true);
}

QString TPub::FillCharEx(const QString &Text, const QString &Sub, int Len) const
{
    return PubString::FillChar(Text, Sub, Len);
}

QString TPub::StrGetToken(const QString &S, int index, bool bTrail, const TSysCharSet &Delimiters) const
{
    return PubString::StrGetToken(S, index, bTrail, Delimiters);
}

int TPub::StrCountWords(const QString &S, const TSysCharSet &Delimiters) const
{
    return PubString::StrCountWords(S, Delimiters);
}

bool TPub::StrReplaceString(QString &S, const QString &Token, const QString &NewToken, bool bCaseSensitive) const
{
    return PubString::StrReplaceString(S, Token, NewToken, bCaseSensitive);
}

void TPub::StrSimple_ReplaceString(QString &S, const QString &Substr, int index, int Count) const
{
    PubString::StrSimple_ReplaceString(S, Substr, index, Count);
}

bool TPub::StrIsContainingCRLF(const QString &S) const { return PubString::StrIsContainingCRLF(S); }

QString TPub::StrCompositeStrings(const TStringList &SL, const QString &Delimiter) const
{
    return PubString::StrCompositeStrings(SL, Delimiter);
}

QString TPub::StrTruncateCRLF(const QString &S) const
{
    QString out = S;
    // Every CR and LF anywhere is removed, not only trailing ones: "a\r\nb" gives "ab".
    out.remove(u'\r');
    out.remove(u'\n');
    return out;
}
