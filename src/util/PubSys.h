#pragma once
// System helpers: bytes, Base64 text, byte-array values and streams; MD5 texts;
// SQL value normalisers; exact decimal addition; comma lists; date texts;
// clearing values; other processes and the archiver. Class functions only.
#include "platform/Process.h"
#include "util/Bcd.h"

#include <QBuffer>
#include <QByteArray>
#include <QDateTime>
#include <QIODevice>
#include <QString>
#include <QVariant>

class PubSys
{
public:
    PubSys() = delete;

    // Bytes and Base64 text. Encoded text is one line; decoders skip every
    // character outside the Base64 alphabet ('=' and line breaks included).
    static QString StreamToBase64(QIODevice &Stream);
    static QString FileToBase64(const QString &FileName);
    static void Base64ToStream(const QString &Base64Str, QBuffer &MemoryStream);
    static void Base64ToFile(const QString &AStr, const QString &FileName);
    static QString Base64Encode(const QString &Text, bool NoReturn);
    static QString Base64Decode(const QString &Text);

    // Plain byte helpers under the above: lines of 76 characters with CR LF
    // after each full line, and the skipping decoder.
    static QByteArray EncodeBase64Lines(const QByteArray &Bytes);
    static QByteArray DecodeBase64(const QByteArray &Text);

    // Byte-array values: a QVariant holding a QByteArray. Failures are swallowed.
    static void VariantToStream(const QVariant &Data, QIODevice &Stream);
    static QVariant StreamToVariant(QIODevice &Stream);

    static QString GetMd5(const QString &Value, bool NeedUpperCase);
    static QString StreamToMD5(QIODevice &S, bool NeedUpperCase);

    static QString NNull(const QString &Value);
    static QString NZero(const QString &Value, const QString &RepValue);
    static QString NSpace(const QString &Value);

    // Decimal texts use the locale's decimal separator; a text that is not a
    // number throws ELarkspireError.
    static QString Ad(const QString &Value1, const QString &Value2);
    static TBcd AdEx(const TBcd &Bcd1, const TBcd &Bcd2);

    static QString FilterItem(const QString &Str1, const QString &Str2);
    // Throws ELarkspireError when OutCode has fewer items than OutID.
    static void TruncCL(QString &OutID, QString &OutCode);

    static QString GetTimeStamp(const QDateTime &DateTime);
    // Throws ELarkspireError on text that is not a date.
    static QString GetMonthFirstDay(const QString &Dt);

    static void VarClear(QVariant &Data);
    static void VarClearEx(QVariant &Data);

    // bShowWindow has no meaning for the programs started here and is ignored.
    static bool ProcessExecute(const QString &Command, bool bWaitExecute, bool bShowWindow,
                               TProcessInformation *PI = nullptr);
    static bool FindProcInProcess(const QString &ProcName);
    static void KillProcFromProcess(const QString &ProcName);

    // The archiver is the program "rar" in ArchiverDir (the executable's folder
    // when empty). The switch and every path go as separate arguments, never
    // through a shell, so blanks and shell characters in paths stay in them.
    static void WinRar_Zip(const QString &FromDir, const QString &TOFile, const QString &NeedPwd, bool Show,
                           const QString &ArchiverDir = QString());
    static void WinRar_UnZip(const QString &FromFile, const QString &TOPath, const QString &NeedPwd, bool Show,
                             const QString &ArchiverDir = QString());
    // The argument lists the two operations above pass to the archiver.
    static QStringList WinRarZipArguments(const QString &FromDir, const QString &TOFile, const QString &NeedPwd);
    static QStringList WinRarUnZipArguments(const QString &FromFile, const QString &TOPath, const QString &NeedPwd);
    static QString ArchiverProgram(const QString &ArchiverDir = QString());

    // Ends the whole program with exit code 0 two seconds from now, from a
    // thread of its own, without closing or saving anything.
    static void Terminate_Thread();
};
