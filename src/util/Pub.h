#pragma once
// TPub: messages and questions, path, folder and file operations, retrying
// string-list files, time conversions, e-mail and proxy-name checks, and the
// text twins of PubString. Reached through the one shared instance Pub().
//
// Message boxes go through a TMessagePresenter so that this class needs no
// widgets: the program installs a TQtMessagePresenter (platform/gui) at the
// start of main(); tests install a TScriptedPresenter (tests/support).
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include "util/Errors.h"
#include "util/PubString.h"
#include "util/StringList.h"

// A file-system operation that failed (folder not removable, no temporary file...).
class EInOutError : public ELarkspireError
{
public:
    using ELarkspireError::ELarkspireError;
};

// An error raised from the system's last error code (RaiseLastError).
class EOSError : public ELarkspireError
{
public:
    EOSError(QString message, int errorCode)
        : ELarkspireError(std::move(message))
        , FErrorCode(errorCode)
    { }
    int ErrorCode() const { return FErrorCode; }

private:
    int FErrorCode;
};

// Button codes of the questions.
enum TModalResult : int
{
    mrCancel = 2,
    mrYes = 6,
    mrNo = 7
};

enum TSocksVersion
{
    svNoSocks,
    svSocks4,
    svSocks4A,
    svSocks5
};

// Shows messages and asks yes/no/cancel questions; modal, on the UI thread.
class TMessagePresenter
{
public:
    virtual ~TMessagePresenter() = default;
    // One OK button; returns when the user closed the box.
    virtual void ShowMessage(const QString &msg) = 0;
    // Yes, No and Cancel; returns mrYes, mrNo or mrCancel (closing counts as mrCancel).
    virtual int AskYesNoCancel(const QString &msg) = 0;
    // Yes and No with No as the default button, for commands that throw work away.
    // Returns mrYes or mrNo; the fallback asks the three-button question.
    virtual int AskYesNoDefaultNo(const QString &msg) { return AskYesNoCancel(msg) == mrYes ? mrYes : mrNo; }
    // Yes, No and Cancel named by YesText and NoText, with Yes as the default button and
    // Cancel on Escape, for a choice whose default keeps the user's work. Returns mrYes,
    // mrNo or mrCancel; the fallback asks the three-button question.
    virtual int AskYesNoCancelDefaultYes(const QString &msg, const QString & /*YesText*/, const QString & /*NoText*/)
    {
        return AskYesNoCancel(msg);
    }
};

class TPub
{
public:
    TPub();
    TPub(const TPub &) = delete;
    TPub &operator=(const TPub &) = delete;

    // The folder separator of this platform ('/' here).
    static QChar PathDelim();

    // Installs the presenter (not owned); nullptr restores the built-in one,
    // which writes to standard error and answers every question with Cancel.
    // Returns the presenter that was installed before.
    TMessagePresenter *SetPresenter(TMessagePresenter *presenter);
    TMessagePresenter *Presenter() const;

    // Messages and questions (UI thread only).
    void MsgBox(const QString &Msg) const;
    bool MsgYesNoBox(const QString &Msg) const;
    // Only Yes counts as consent; No is the default button.
    bool MsgYesNoDefaultNoBox(const QString &Msg) const;
    int MsgYesNoCancelBox(const QString &Msg) const;
    // Yes (the default button) and No under their own texts, and Cancel; returns mrYes,
    // mrNo or mrCancel.
    int MsgYesNoCancelDefaultYesBox(const QString &Msg, const QString &YesText, const QString &NoText) const;
    void ShowLastError(const QString &Msg) const;
    [[noreturn]] void RaiseLastError(const QString &Msg) const;

    // Paths.
    QString PathWithSlash(const QString &Path) const;
    QString PathWithoutSlash(const QString &Path) const;
    QString PathExeDir(const QString &FileName) const;
    QString PathRelativePath(const QString &BaseDir, const QString &FilePath) const;
    bool PathComparePath(const QString &Path1, const QString &Path2) const;
    QString PathExtractFileNameNoExt(const QString &Filename) const;
    QString PathGetRootDir(QString &sPath) const;
    QString PathGetLeafDir(QString &sPath) const;
    // Folder part (up to and including the last separator) and name part of a path.
    QString PathExtractDir(const QString &Path) const;
    QString PathExtractName(const QString &Path) const;
    // From the last '.' with no separator after it; empty when there is none.
    QString PathExtractExt(const QString &Path) const;

    // Folders and files. AHandle is the asking window's native handle; the
    // transfers show no progress window, so it is only passed along.
    void FileDeleteDirectory(const QString &sDir) const;
    void FileDeleteDirectoryEx(const QString &sDir) const;
    void FileMoveDirectory(const QString &sDir, const QString &tDir, void *AHandle) const;
    void FileCopyDirectory(const QString &sDir, const QString &tDir, void *AHandle) const;
    // Plain copies without questions; the directory form puts every file
    // directly into tDir (a later file of the same name replaces an earlier one).
    bool FileCopyFile(const QString &sSrcFile, const QString &sDstFile) const;
    void FileCopyDirectory(const QString &sDir, const QString &tDir, bool bRecursive) const;
    QString FileGetUniqueFileName(const QString &Path, const QString &Filename) const;
    QString FileGetTemporaryFileName() const;

    // String lists and files; both retry every RetryDelayMs, at most RetryLimit times.
    static constexpr int RetryDelayMs = 500;
    static constexpr int RetryLimit = 20;
    bool StrSafeLoadStrings(TStringList &SL, const QString &Filename) const;
    // Throws EInOutError when the file still cannot be written after the retries.
    void StrSafeSaveStrings(const TStringList &SL, const QString &Filename) const;
    // Deletes every carried object and clears the references.
    void FreeStringsObjects(TStringList &SL) const;

    // Times. The date and time is a calendar value without zone conversion,
    // carried with Qt::UTC so that no daylight-saving gap can make it invalid.
    QDateTime TimeT_To_DateTime(qint32 TimeT) const;
    int TimeToSecond(int H, int M, int S) const;
    void TimeSecondToTime(int secs, quint16 &H, quint16 &M, quint16 &S) const;
    QString TimeSecondToTimeStr(int secs) const;

    bool CheckMailAddress(const QString &Text) const;
    TSocksVersion GetSocksVersion(const QString &Text) const;

    // Text twins of PubString.
    QString GetDeliPri(const QString &Text, const QString &Delimite) const;
    QString GetDeliBack(const QString &Text, const QString &Delimite) const;
    QString FillCharEx(const QString &Text, const QString &Sub, int Len) const;
    QString StrGetToken(const QString &S, int index, bool bTrail, const TSysCharSet &Delimiters) const;
    int StrCountWords(const QString &S, const TSysCharSet &Delimiters) const;
    bool StrReplaceString(QString &S, const QString &Token, const QString &NewToken, bool bCaseSensitive) const;
    void StrSimple_ReplaceString(QString &S, const QString &Substr, int index, int Count) const;
    bool StrIsContainingCRLF(const QString &S) const;
    QString StrCompositeStrings(const TStringList &SL, const QString &Delimiter) const;
    // Deletes every CR and LF without trimming (unlike PubString's).
    QString StrTruncateCRLF(const QString &S) const;

private:
    TMessagePresenter *FPresenter = nullptr;
};

// The shared instance. It is made on the first call and lives until the
// program ends; main() calls it first thing so it exists before any window.
TPub &Pub();

// Installs a presenter for the lifetime of the scope and restores the
// previous one afterwards.
class TPresenterScope
{
public:
    explicit TPresenterScope(TMessagePresenter *presenter)
        : FPrevious(Pub().SetPresenter(presenter))
    { }
    ~TPresenterScope() { Pub().SetPresenter(FPrevious); }
    TPresenterScope(const TPresenterScope &) = delete;
    TPresenterScope &operator=(const TPresenterScope &) = delete;

private:
    TMessagePresenter *FPrevious;
};
