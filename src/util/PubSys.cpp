/*
 * Implements the PubSys helpers as stateless static functions; the only shared state is the
 * decoder's lookup table, built once on first use. Every Base64 path meets in two byte functions:
 * EncodeBase64Lines cuts Qt's one-line Base64 into 76-character lines, and removeLineBreaks
 * flattens them again for the one-line forms. DecodeBase64 skips any byte that is not a Base64
 * letter. File and stream forms read all bytes into memory first. Decoded files go through a
 * QSaveFile that SaveFile::Commit puts in place. The archiver functions build the argument list
 * first and then start the program with it.
 */
#include "util/PubSys.h"
#include "util/SaveFile.h"

#include "util/Errors.h"
#include "util/StringList.h"
#include "util/DateText.h"
#include "util/TextUnits.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QSaveFile>

#include <algorithm>
#include <array>
#include <chrono>
#include <numeric>
#include <thread>
#include <unistd.h>

namespace {

QByteArray removeLineBreaks(QByteArray text)
{
    // Every CR and LF byte goes, wherever it is; the Base64 alphabet holds neither, so only the
    // inserted line breaks are removed.
    text.removeIf([](char c) { return c == '\r' || c == '\n'; });
    return text;
}

QChar localeDecimalSeparator()
{
    // Qt 6 gives the decimal point as a string; its first code unit is used, with '.' when the
    // string is empty.
    const QString point = QLocale().decimalPoint();
    return point.isEmpty() ? QChar(u'.') : point.front();
}

// A path that begins with '-' would be taken for a switch by the archiver.
QString pathArgument(const QString &path) { return path.startsWith(u'-') ? QStringLiteral("./") + path : path; }

// Ends the process from its own thread; it is never joined and ends with the process.
class TKill
{
public:
    static void Start()
    {
        std::thread([] {
            // _exit skips atexit handlers, static destructors and stdio flushing, so buffered
            // output of the process may be lost.
            std::this_thread::sleep_for(std::chrono::milliseconds(2000));
            ::_exit(0);
        }).detach();
    }
};

} // namespace

// ---- Base64 -------------------------------------------------------------

QByteArray PubSys::EncodeBase64Lines(const QByteArray &Bytes)
{
    // Qt's encoding, with '=' padding, on a single line.
    const QByteArray flat = Bytes.toBase64();
    constexpr qsizetype LineLength = 76;
    QByteArray out;
    // Room for two extra bytes per full line; e.g. 100 input bytes give 136 characters, one full
    // line, so 138 are reserved.
    out.reserve(flat.size() + flat.size() / LineLength * 2);
    for (qsizetype i = 0; i < flat.size(); i += LineLength) {
        const qsizetype n = std::min(LineLength, flat.size() - i);
        out.append(flat.constData() + i, n);
        // CR LF follows only full lines: 152 characters give two lines that both end in CR LF,
        // while a shorter last line has no break after it.
        if (n == LineLength)
            out.append("\r\n", 2);
    }
    return out;
}

QByteArray PubSys::DecodeBase64(const QByteArray &Text)
{
    // Maps each of the 64 alphabet bytes to its 6-bit value and every other byte to -1, '='
    // included, so padding is skipped like any stray byte.
    static const auto table = [] {
        std::array<int, 256> t;
        t.fill(-1);
        const char *alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        for (int i = 0; i < 64; ++i)
            t[static_cast<unsigned char>(alphabet[i])] = i;
        return t;
    }();
    QByteArray out;
    out.reserve(Text.size() / 4 * 3 + 3);
    quint32 acc = 0;
    int bits = 0;
    for (const char ch : Text) {
        const int v = table[static_cast<unsigned char>(ch)];
        if (v < 0)
            continue;
        // Bits that shift past the top of the 32-bit accumulator are lost, but only the low bits
        // plus the next byte are still needed. Trace "TWE=": T=19 gives 6 bits; W=22 gives acc
        // 1238 and 12 bits, so (1238>>4)&0xFF = 'M' is output and 4 bits remain; E=4 gives acc
        // 79236 and 10 bits, so 'a' is output and 2 bits are left; '=' is skipped. The result is
        // "Ma".
        acc = (acc << 6) | quint32(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.append(char((acc >> bits) & 0xFF));
        }
    }
    // Fewer than 8 bits left over carry no whole byte and are dropped.
    return out;
}

QString PubSys::StreamToBase64(QIODevice &Stream)
{
    // Reads from the start whatever the current position is; a device that cannot seek gives an
    // empty string.
    if (!Stream.seek(0))
        return QString();
    const QByteArray bytes = Stream.readAll();
    return QString::fromLatin1(removeLineBreaks(EncodeBase64Lines(bytes)));
}

QString PubSys::FileToBase64(const QString &FileName)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        throw ELarkspireError(QStringLiteral("Cannot open file \"%1\". %2").arg(FileName, file.errorString()));
    QBuffer buffer;
    buffer.setData(file.readAll());
    // readAll can return partial data on a read error, so the file's error state is checked after
    // the read.
    if (file.error() != QFileDevice::NoError)
        throw ELarkspireError(QStringLiteral("Cannot read file \"%1\". %2").arg(FileName, file.errorString()));
    // StreamToBase64 seeks and reads, which needs the buffer to be open.
    buffer.open(QIODevice::ReadOnly);
    return StreamToBase64(buffer);
}

void PubSys::Base64ToStream(const QString &Base64Str, QBuffer &MemoryStream)
{
    // The system's 8-bit code page is UTF-8 here: non-ASCII code units become
    // bytes outside the alphabet and are skipped like any other stray character.
    const QByteArray bytes = DecodeBase64(Base64Str.toUtf8());
    // A buffer that is already open keeps its mode. Its content is then replaced whole and the
    // position is set to 0, so a reader starts at the first decoded byte.
    if (!MemoryStream.isOpen())
        MemoryStream.open(QIODevice::ReadWrite);
    MemoryStream.buffer() = bytes;
    MemoryStream.seek(0);
}

void PubSys::Base64ToFile(const QString &AStr, const QString &FileName)
{
    const QByteArray bytes = DecodeBase64(AStr.toUtf8());
    // Nothing replaces FileName until the commit succeeds; on a throw the file written aside is
    // discarded and any old file stays.
    QSaveFile file(FileName);
    if (!file.open(QIODevice::WriteOnly))
        throw ELarkspireError(QStringLiteral("Cannot create file \"%1\". %2").arg(FileName, file.errorString()));
    if (file.write(bytes) != bytes.size() || !SaveFile::Commit(file))
        throw ELarkspireError(QStringLiteral("Cannot write file \"%1\". %2").arg(FileName, file.errorString()));
}

QString PubSys::Base64Encode(const QString &Text, bool NoReturn)
{
    // Text becomes UTF-8 bytes before encoding, the same encoding Base64Decode reads back with
    // fromUtf8.
    QByteArray encoded = EncodeBase64Lines(Text.toUtf8());
    if (NoReturn)
        encoded = removeLineBreaks(encoded);
    return QString::fromLatin1(encoded);
}

QString PubSys::Base64Decode(const QString &Text) { return QString::fromUtf8(DecodeBase64(Text.toUtf8())); }

// ---- Byte-array values ----------------------------------------------------

void PubSys::VariantToStream(const QVariant &Data, QIODevice &Stream)
{
    // Only a variant whose type is exactly QByteArray is written; any other type writes nothing,
    // and the result of write is not checked.
    if (Data.metaType() != QMetaType::fromType<QByteArray>() || !Stream.isWritable())
        return;
    const QByteArray bytes = Data.toByteArray();
    Stream.write(bytes);
}

QVariant PubSys::StreamToVariant(QIODevice &Stream)
{
    // A sequential device cannot seek or report a size, so only random-access devices are read,
    // from the start and in full; a short read gives an invalid QVariant.
    if (!Stream.isReadable() || Stream.isSequential() || !Stream.seek(0))
        return QVariant();
    const qint64 size = Stream.size();
    QByteArray bytes = Stream.read(size);
    if (bytes.size() != size)
        return QVariant();
    return QVariant(bytes);
}

// ---- Digests ----------------------------------------------------------------

QString PubSys::GetMd5(const QString &Value, bool NeedUpperCase)
{
    // One byte per UTF-16 unit: ASCII stays and any other unit becomes '?', so "é1" is hashed as
    // the bytes "?1".
    QByteArray bytes(Value.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < Value.size(); ++i) {
        const char16_t u = Value[i].unicode();
        bytes[i] = u < 128 ? char(u) : '?';
    }
    // Always 32 hexadecimal digits, lower case unless NeedUpperCase is set.
    const QByteArray hex = QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex();
    return QString::fromLatin1(NeedUpperCase ? hex.toUpper() : hex);
}

QString PubSys::StreamToMD5(QIODevice &S, bool NeedUpperCase)
{
    QCryptographicHash hash(QCryptographicHash::Md5);
    // Reads from the device's current position to its end; no seek happens here, so the caller
    // positions the device.
    hash.addData(&S);
    const QByteArray hex = hash.result().toHex();
    return QString::fromLatin1(NeedUpperCase ? hex.toUpper() : hex);
}

// ---- Values for SQL text ------------------------------------------------------

QString PubSys::NNull(const QString &Value)
{
    // A value counts as blank when it holds only code units up to 32, e.g. " \t" gives "NULL". A
    // non-blank value comes back as given, untrimmed.
    return TextUnits::Trim(Value).isEmpty() ? QStringLiteral("NULL") : Value;
}

QString PubSys::NZero(const QString &Value, const QString &RepValue)
{
    return TextUnits::Trim(Value).isEmpty() ? RepValue : Value;
}

QString PubSys::NSpace(const QString &Value)
{
    // Only "0" with optional blanks around it becomes empty; "0.0" or "00" is kept.
    return TextUnits::Trim(Value) == QLatin1String("0") ? QString() : Value;
}

// ---- Decimal addition ---------------------------------------------------------

QString PubSys::Ad(const QString &Value1, const QString &Value2)
{
    // Parsing and printing use the same separator, so under a locale whose separator is ',' both
    // inputs and the sum are written with a comma.
    const QChar sep = localeDecimalSeparator();
    return AdEx(TBcd::FromString(Value1, sep), TBcd::FromString(Value2, sep)).ToString(sep);
}

TBcd PubSys::AdEx(const TBcd &Bcd1, const TBcd &Bcd2) { return Bcd1 + Bcd2; }

// ---- Comma lists ----------------------------------------------------------------

QString PubSys::FilterItem(const QString &Str1, const QString &Str2)
{
    // split keeps empty items and any duplicates already in Str1. Each item of Str2 is added
    // unless it matches, ignoring case, an item already present, including one just added; "a,B"
    // and "b,c" give "a,B,c".
    QStringList items = Str1.split(u',');
    for (const QString &item : Str2.split(u',')) {
        const bool known = std::any_of(items.cbegin(), items.cend(), [&](const QString &have) {
            return have.compare(item, Qt::CaseInsensitive) == 0;
        });
        if (!known)
            items.append(item);
    }
    // Blank items are dropped only after the merge; kept items are not trimmed.
    QStringList kept;
    for (const QString &item : std::as_const(items))
        if (!TextUnits::Trim(item).isEmpty())
            kept.append(item);
    return kept.join(u',');
}

void PubSys::TruncCL(QString &OutID, QString &OutCode)
{
    // Ids follow the comma-text quoting rules, while codes are split plainly at commas once line
    // breaks are removed.
    const QStringList ids = TStringList::ParseCommaText(OutID);
    QString codeText = OutCode;
    codeText.remove(u'\n');
    codeText.remove(u'\r');
    const QStringList codes = codeText.split(u',');
    // Extra codes beyond the number of ids are allowed; they are left out of the result.
    if (codes.size() < ids.size())
        throw ELarkspireError(QStringLiteral("List index out of bounds (%1)").arg(codes.size()));

    // Sorting indices instead of the lists keeps each code paired with its id. The order is
    // descending, ignoring case; the stable sort keeps equal ids in their input order.
    std::vector<qsizetype> order(ids.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](qsizetype a, qsizetype b) { return ids[a].compare(ids[b], Qt::CaseInsensitive) > 0; });
    QStringList sortedIds, sortedCodes;
    for (const qsizetype k : order) {
        sortedIds.append(ids[k]);
        sortedCodes.append(codes[k]);
    }

    // From the last index down to 1, an id is dropped when it is shorter than 3 or is a
    // case-sensitive prefix of an id earlier in the sorted order. Ids "11,1101,110" sort to
    // "1101,110,11"; "11" is too short and "110" is a prefix of "1101", which leaves "1101".
    for (qsizetype i = sortedIds.size() - 1; i >= 1; --i) {
        bool drop = sortedIds[i].size() < 3;
        for (qsizetype j = 0; !drop && j < i; ++j)
            drop = sortedIds[j].startsWith(sortedIds[i]);
        if (drop) {
            sortedIds.removeAt(i);
            sortedCodes.removeAt(i);
        }
    }
    // The loop never tests index 0, so its length rule is applied here.
    if (!sortedIds.isEmpty() && sortedIds.front().size() < 3) {
        sortedIds.removeFirst();
        sortedCodes.removeFirst();
    }
    // An empty result is written as empty text in both lists.
    OutID = TStringList::CommaTextOf(sortedIds);
    OutCode = TStringList::CommaTextOf(sortedCodes);
}

// ---- Dates ------------------------------------------------------------------------

QString PubSys::GetTimeStamp(const QDateTime &DateTime) { return DateText::Stamp(DateTime); }

QString PubSys::GetMonthFirstDay(const QString &Dt)
{
    const QDate date = DateText::ReadDate(Dt, QLocale());
    if (!date.isValid())
        throw ELarkspireError(QStringLiteral("'%1' is not a valid date").arg(Dt));
    // The day is set to 1 in the parsed year and month and written as yyyy-MM-dd, whatever form
    // the input used.
    return QDate(date.year(), date.month(), 1).toString(QStringLiteral("yyyy-MM-dd"));
}

// ---- Clearing values ---------------------------------------------------------------

void PubSys::VarClear(QVariant &Data)
{
    try {
        Data = QVariant();
    } catch (const std::exception &e) {
        // Any std::exception is rethrown as ELarkspireError with its text after a fixed prefix;
        // VarClearEx differs only in that prefix.
        throw ELarkspireError(QStringLiteral("DataSetToOleErr:  two ") + QString::fromUtf8(e.what()));
    }
}

void PubSys::VarClearEx(QVariant &Data)
{
    try {
        Data = QVariant();
    } catch (const std::exception &e) {
        throw ELarkspireError(QStringLiteral("DataSetToOleErr:  three ") + QString::fromUtf8(e.what()));
    }
}

// ---- Processes --------------------------------------------------------------------

bool PubSys::ProcessExecute(const QString &Command, bool bWaitExecute, bool bShowWindow, TProcessInformation *PI)
{
    Q_UNUSED(bShowWindow);
    // The command goes whole to Process::Execute; PI may be null.
    return Process::Execute(Command, bWaitExecute, PI);
}

bool PubSys::FindProcInProcess(const QString &ProcName) { return !Process::FindByName(ProcName).isEmpty(); }

void PubSys::KillProcFromProcess(const QString &ProcName) { Process::KillByName(ProcName); }

QStringList PubSys::WinRarZipArguments(const QString &FromDir, const QString &TOFile, const QString &NeedPwd)
{
    QStringList args;
    // A password switch is added only when NeedPwd has a non-blank character; the unpacking list
    // tests only for non-empty, so a blank-only password still gives a switch there.
    if (!TextUnits::Trim(NeedPwd).isEmpty())
        args << QStringLiteral("-") + NeedPwd;
    // pathArgument turns a path such as "-x.rar" into "./-x.rar", so the archiver reads it as a
    // path.
    args << QStringLiteral("a") << pathArgument(TOFile) << QStringLiteral("-ep1") << pathArgument(FromDir);
    return args;
}

QStringList PubSys::WinRarUnZipArguments(const QString &FromFile, const QString &TOPath, const QString &NeedPwd)
{
    QStringList args;
    if (!NeedPwd.isEmpty())
        args << QStringLiteral("-") + NeedPwd;
    args << QStringLiteral("x") << QStringLiteral("-o+") << pathArgument(FromFile) << QStringLiteral("-ep1")
         << pathArgument(TOPath);
    return args;
}

QString PubSys::ArchiverProgram(const QString &ArchiverDir)
{
    // An empty ArchiverDir means the executable's own folder; the program name depends on the
    // platform.
    const QString dir = ArchiverDir.isEmpty() ? QCoreApplication::applicationDirPath() : ArchiverDir;
#ifdef Q_OS_WIN
    return QDir(dir).filePath(QStringLiteral("WinRAR.exe"));
#else
    return QDir(dir).filePath(QStringLiteral("rar"));
#endif
}

void PubSys::WinRar_Zip(const QString &FromDir, const QString &TOFile, const QString &NeedPwd, bool Show,
                        const QString &ArchiverDir)
{
    Q_UNUSED(Show);
    Process::Start(ArchiverProgram(ArchiverDir), WinRarZipArguments(FromDir, TOFile, NeedPwd), true);
}

void PubSys::WinRar_UnZip(const QString &FromFile, const QString &TOPath, const QString &NeedPwd, bool Show,
                          const QString &ArchiverDir)
{
    Q_UNUSED(Show);
    Process::Start(ArchiverProgram(ArchiverDir), WinRarUnZipArguments(FromFile, TOPath, NeedPwd), true);
}

// Returns at once; the process ends later from the detached thread.
void PubSys::Terminate_Thread() { TKill::Start(); }
