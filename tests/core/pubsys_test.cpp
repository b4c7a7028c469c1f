/*
 * Exercises the PubSys helpers through GoogleTest: Base64 text, stream and file conversion,
 * byte-array variants, MD5 digests, SQL value normalisers, exact decimal addition, comma-list
 * merging, date helpers, starting, finding and killing processes, the archiver command line, and
 * ending the process. Many tests are table-driven: a local Case array is walked with SCOPED_TRACE,
 * so a failing row names itself. Stream tests use in-memory QBuffer objects prepared by
 * openBuffer. File and process tests work inside a QTemporaryDir. Terminate_Thread is run in a
 * forked child so that the test runner survives it, and failures are expected as ELarkspireError
 * throws.
 */
#include "util/Errors.h"
#include "util/PubSys.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include "LocaleGuard.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Builds count bytes from (i * 37 + 11) mod 256, so neighbouring bytes differ; because 37 is odd,
// any 256 consecutive indices give every byte value once. For example, i = 0 gives 11, i = 1 gives
// 48, and i = 7 gives 270 - 256 = 14.
QByteArray allBytes(int count)
{
    QByteArray b;
    for (int i = 0; i < count; ++i)
        b.append(char((i * 37 + 11) & 0xFF));
    return b;
}

// Fills buf with bytes and opens it for reading and writing with the position at 0; the returned
// pointer is buf itself.
QBuffer *openBuffer(QBuffer &buf, const QByteArray &bytes)
{
    buf.setData(bytes);
    buf.open(QIODevice::ReadWrite);
    return &buf;
}

} // namespace

// ---- Base64 -------------------------------------------------------------

TEST(PubSysBase64, EncodeLinesAndNoReturn)
{
    struct Case
    {
        QString text;
        bool noReturn;
        QString expected;
    };
    // 57 bytes encode to exactly 76 characters, one full output line; 58 bytes give 80 characters,
    // so the encoder must break after character 76.
    const QString s57 = QString(57, u'a');
    const QString enc57 = QString::fromLatin1(QByteArray(57, 'a').toBase64());
    const QString s58 = QString(58, u'a');
    const QString enc58 = QString::fromLatin1(QByteArray(58, 'a').toBase64());
    const Case cases[] = {
        {QString(), false, QString()},
        {QStringLiteral("abc"), false, QStringLiteral("YWJj")},
        {QStringLiteral("ab"), true, QStringLiteral("YWI=")},
        {QStringLiteral("茶"), true, QStringLiteral("6Iy2")}, // UTF-8 bytes E8 8C B6
        {s57, false, enc57 + QStringLiteral("\r\n")},         // one full line ends with CR LF
        {s57, true, enc57},
        {s58, false, enc58.left(76) + QStringLiteral("\r\n") + enc58.mid(76)},
        {s58, true, enc58},
    };
    for (const Case &c : cases) {
        // The trace shows at most 10 characters, which keeps the long 57- and 58-character cases
        // readable.
        SCOPED_TRACE(c.text.left(10).toStdString());
        EXPECT_EQ(PubSys::Base64Encode(c.text, c.noReturn), c.expected);
        // Each expected text must also decode back to the input, so Base64Decode has to ignore the
        // CR LF breaks that Base64Encode put in.
        EXPECT_EQ(PubSys::Base64Decode(c.expected), c.text);
    }
}

TEST(PubSysBase64, DecoderSkipsEverythingOutsideTheAlphabet)
{
    // 200 bytes make 67 groups, or 268 characters, which is more than one 76-character line, so
    // EncodeBase64Lines must insert at least one CR LF; the assertion checks this.
    const QByteArray bytes = allBytes(200);
    const QString flat = QString::fromLatin1(bytes.toBase64());
    const QString broken = QString::fromLatin1(PubSys::EncodeBase64Lines(bytes));
    ASSERT_TRUE(broken.contains(QStringLiteral("\r\n")));
    struct Case
    {
        const char *name;
        QString text;
    };
    // Puts a blank and a tab after every character of the flat text.
    QString spaced;
    for (const QChar c : flat)
        spaced += c + QStringLiteral(" \t");
    // Every case holds the same Base64 data with different noise: CR LF, blanks, tabs, non-ASCII
    // characters, a NUL and stray '=' padding. The decoder must skip all of it and yield the
    // original 200 bytes.
    const Case cases[] = {
        {"flat", flat},
        {"CR LF every 76", broken},
        {"blanks and tabs", spaced},
        {"non-ASCII noise", QStringLiteral("茶é\u0000") + flat + QStringLiteral("ß")},
        {"padding in the middle", flat.left(8) + QStringLiteral("====") + flat.mid(8)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QBuffer out;
        PubSys::Base64ToStream(c.text, out);
        EXPECT_EQ(out.data(), bytes);
        // Base64ToStream leaves the position at 0, so the caller can read the result at once.
        EXPECT_EQ(out.pos(), 0);
    }
    // A lone trailing character carries fewer than 8 bits and gives no byte.
    EXPECT_EQ(PubSys::DecodeBase64("QUJD"
                                   "Q"),
              QByteArray("ABC"));
    // "QUJD" decodes to "ABC"; the extra "RA" carries 12 bits, enough for one more byte 'D', and
    // the 4 spare bits are dropped.
    EXPECT_EQ(PubSys::DecodeBase64("QUJDRA"), QByteArray("ABCD"));
}

TEST(PubSysBase64, StreamToBase64EncodesWholeStreamAsOneLine)
{
    // Sizes around 57 show that StreamToBase64 adds no line break where the line-breaking encoder
    // would add one.
    for (const int size : {0, 1, 56, 57, 58, 300}) {
        SCOPED_TRACE(size);
        const QByteArray bytes = allBytes(size);
        QBuffer buf;
        openBuffer(buf, bytes);
        buf.seek(buf.size()); // position at the end still encodes everything
        const QString text = PubSys::StreamToBase64(buf);
        EXPECT_FALSE(text.contains(u'\r') || text.contains(u'\n'));
        EXPECT_EQ(text, QString::fromLatin1(bytes.toBase64()));
    }
}

TEST(PubSysBase64, Base64ToStreamReplacesOldContent)
{
    QBuffer buf;
    // The old content is longer than the result, so the size check proves truncation; seeking to 5
    // shows that writing does not start at the current position.
    openBuffer(buf, QByteArray("old content that is longer"));
    buf.seek(5);
    PubSys::Base64ToStream(QStringLiteral("QUJD"), buf);
    EXPECT_EQ(buf.data(), QByteArray("ABC"));
    EXPECT_EQ(buf.size(), 3);
    EXPECT_EQ(buf.pos(), 0);
    EXPECT_EQ(buf.readAll(), QByteArray("ABC"));

    QBuffer closed; // a stream not yet open is opened for reading and writing
    PubSys::Base64ToStream(QString(), closed);
    EXPECT_TRUE(closed.isOpen());
    EXPECT_EQ(closed.size(), 0);
}

TEST(PubSysBase64, FilesRoundTripAndMissingFileFails)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The blank in the file name checks that paths are used as given.
    const QString src = dir.filePath(QStringLiteral("in put.bin"));
    const QByteArray bytes = allBytes(1000);
    {
        QFile f(src);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // FileToBase64 produces one unbroken line, like StreamToBase64, even for 1000 bytes (1336
    // characters).
    const QString text = PubSys::FileToBase64(src);
    EXPECT_FALSE(text.contains(u'\n'));

    const QString dst = dir.filePath(QStringLiteral("out.bin"));
    {
        QFile f(dst);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(5000, 'x')); // replaced, not overwritten in part
    }
    PubSys::Base64ToFile(text, dst);
    QFile back(dst);
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    EXPECT_EQ(back.readAll(), bytes);

    // A missing source file, or a destination inside a directory that does not exist, raises
    // ELarkspireError instead of giving an empty result.
    EXPECT_THROW(PubSys::FileToBase64(dir.filePath(QStringLiteral("missing"))), ELarkspireError);
    EXPECT_THROW(PubSys::Base64ToFile(text, dir.filePath(QStringLiteral("no/such/dir/f"))), ELarkspireError);
}

// ---- Byte-array values -----------------------------------------------------

TEST(PubSysByteArray, StreamToVariantAndBack)
{
    // Size 0 checks that an empty stream still yields a QByteArray variant, not an invalid one.
    for (const int size : {0, 1, 4096}) {
        SCOPED_TRACE(size);
        const QByteArray bytes = allBytes(size);
        QBuffer src;
        openBuffer(src, bytes);
        // Seeking to the end shows that StreamToVariant reads the whole content, whatever the
        // position.
        src.seek(src.size());
        const QVariant v = PubSys::StreamToVariant(src);
        ASSERT_EQ(v.metaType(), QMetaType::fromType<QByteArray>());
        EXPECT_EQ(v.toByteArray(), bytes);

        QBuffer dst;
        dst.open(QIODevice::ReadWrite);
        PubSys::VariantToStream(v, dst);
        EXPECT_EQ(dst.data(), bytes);
    }
}

TEST(PubSysByteArray, VariantToStreamWritesAtPositionAndIgnoresOtherValues)
{
    QBuffer dst;
    openBuffer(dst, QByteArray("0123456789"));
    // VariantToStream writes at the current position and overwrites in place: "ab" replaces "34",
    // the rest stays, and the size is unchanged.
    dst.seek(3);
    PubSys::VariantToStream(QVariant(QByteArray("ab")), dst);
    EXPECT_EQ(dst.data(), QByteArray("012ab56789"));

    // Only QByteArray values are written; an invalid variant, a string and an int all leave the
    // stream empty.
    for (const QVariant &v : {QVariant(), QVariant(QStringLiteral("text")), QVariant(42)}) {
        QBuffer other;
        other.open(QIODevice::ReadWrite);
        PubSys::VariantToStream(v, other);
        EXPECT_EQ(other.size(), 0) << v.typeName();
    }

    QBuffer closed; // not readable: swallowed, no content
    // StreamToVariant on an unopened buffer gives an invalid QVariant instead of throwing.
    EXPECT_FALSE(PubSys::StreamToVariant(closed).isValid());
}

// ---- Digests ----------------------------------------------------------------

TEST(PubSysDigest, Md5Texts)
{
    struct Case
    {
        QString value;
        bool upper;
        const char *expected;
    };
    // The paired "abc" rows show that the upper flag only changes the letter case of the hex
    // digest.
    const Case cases[] = {
        {QString(), false, "d41d8cd98f00b204e9800998ecf8427e"},
        {QStringLiteral("abc"), false, "900150983cd24fb0d6963f7d28e17f72"},
        {QStringLiteral("abc"), true, "900150983CD24FB0D6963F7D28E17F72"},
        {QStringLiteral("a?c"), false, "ff837799da536ae8d7da6e1dca1115e8"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(PubSys::GetMd5(c.value, c.upper), QLatin1String(c.expected));
    }
    // Code units from 128 up count as '?'.
    EXPECT_EQ(PubSys::GetMd5(QStringLiteral("a茶c"), false), PubSys::GetMd5(QStringLiteral("a?c"), false));
    // é (U+00E9) is below 256 but still 128 or above, so it is replaced by '?' just like 茶.
    EXPECT_EQ(PubSys::GetMd5(QStringLiteral("aéc"), true), PubSys::GetMd5(QStringLiteral("a?c"), true));

    QBuffer buf;
    openBuffer(buf, QByteArray("xxabc"));
    buf.seek(2); // from the current position to the end
    // The digest covers only "abc", the bytes after position 2.
    EXPECT_EQ(PubSys::StreamToMD5(buf, false), QLatin1String("900150983cd24fb0d6963f7d28e17f72"));
}

// ---- SQL value normalisers ---------------------------------------------------

TEST(PubSysSqlValues, Normalisers)
{
    struct Case
    {
        QString value, nnull, nzero, nspace;
    };
    const QString rep = QStringLiteral("R");
    // NNull turns an empty or all-whitespace value into the text NULL, and NZero puts the
    // replacement in the same cases. NSpace empties a value whose trimmed text is exactly "0", so
    // " 0 " becomes empty while "00", "0.0" and blanks stay as given.
    const Case cases[] = {
        {QString(), QStringLiteral("NULL"), rep, QString()},
        {QStringLiteral(" \t\r\n"), QStringLiteral("NULL"), rep, QStringLiteral(" \t\r\n")},
        {QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("x")},
        {QStringLiteral(" 0 "), QStringLiteral(" 0 "), QStringLiteral(" 0 "), QString()},
        {QStringLiteral("00"), QStringLiteral("00"), QStringLiteral("00"), QStringLiteral("00")},
        {QStringLiteral("0.0"), QStringLiteral("0.0"), QStringLiteral("0.0"), QStringLiteral("0.0")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        EXPECT_EQ(PubSys::NNull(c.value), c.nnull);
        EXPECT_EQ(PubSys::NZero(c.value, rep), c.nzero);
        EXPECT_EQ(PubSys::NSpace(c.value), c.nspace);
    }
}

// ---- Decimal addition ----------------------------------------------------------

TEST(PubSysDecimal, SumsKeepEveryDigit)
{
    struct Case
    {
        const char *a, *b, *sum;
    };
    // Sums are compared as text, so the cases fix the normal form: no leading zeros or '+', no
    // trailing fraction zeros or point, and no minus on zero. In the third case, ...123456789 +
    // 0.000000001 gives ...123456790; the last zero is dropped, giving ...12345679, with all 20
    // integer digits kept.
    const Case cases[] = {
        {"1.5", "2.25", "3.75"},
        {"0.1", "0.2", "0.3"},
        {"12345678901234567890.123456789", "0.000000001", "12345678901234567890.12345679"},
        {"99999999999999999999999999999999", "1", "100000000000000000000000000000000"},
        {"-1", "1", "0"},
        {"-0.5", "0.25", "-0.25"},
        {"0.25", "-0.5", "-0.25"},
        {"-2.5", "-2.5", "-5"},
        {" +007.100 ", "0", "7.1"},
        {".5", "5.", "5.5"},
        {"-0", "0", "0"},
        {"0.001", "-1000", "-999.999"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.a) + " + " + c.b);
        EXPECT_EQ(PubSys::Ad(QLatin1String(c.a), QLatin1String(c.b)), QLatin1String(c.sum));
        // Swapping the operands must give the same text.
        EXPECT_EQ(PubSys::Ad(QLatin1String(c.b), QLatin1String(c.a)), QLatin1String(c.sum));
        // AdEx on TBcd values must agree with the text version.
        EXPECT_EQ(PubSys::AdEx(TBcd::FromString(QLatin1String(c.a)), TBcd::FromString(QLatin1String(c.b))),
                  TBcd::FromString(QLatin1String(c.sum)));
    }
    // Empty, blank, letters, two points, a comma, a doubled sign, an exponent, a lone sign and a
    // lone point are all refused, on either side of the addition.
    for (const char *bad : {"", " ", "abc", "1.2.3", "1,5", "--1", "1e5", "-", "."}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(PubSys::Ad(QLatin1String(bad), QStringLiteral("1")), ELarkspireError);
        EXPECT_THROW(PubSys::Ad(QStringLiteral("1"), QLatin1String(bad)), ELarkspireError);
    }
}

// ---- Comma lists -----------------------------------------------------------------

TEST(PubSysCommaLists, FilterItem)
{
    struct Case
    {
        const char *a, *b, *merged;
    };
    // An item of the second list is appended when no item of the first list matches it ignoring
    // case, so "B" matches "b". A repeat within the second list is added once ("x,X,y" gives
    // "x,y"), and empty or blank items are dropped. Items of the first list are compared as
    // written, so " a " does not match "a".
    const Case cases[] = {
        {"a,b", "B,c,a,d", "a,b,c,d"}, {"a,,b", "", "a,b"},    {"", "", ""},
        {"", "x,X,y", "x,y"},          {"a,a", "A", "a,a"}, // the first list's own items are kept as they are
        {" a , b", "a", " a , b,a"},   {"x", " ,  ,z", "x,z"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.a) + " | " + c.b);
        EXPECT_EQ(PubSys::FilterItem(QLatin1String(c.a), QLatin1String(c.b)), QLatin1String(c.merged));
    }
}

TEST(PubSysCommaLists, TruncCL)
{
    struct Case
    {
        const char *ids, *codes, *outIds, *outCodes;
    };
    // TruncCL works on two parallel lists and returns both in reverse order, each code staying
    // with its id. 101 is dropped because 10101 and 10102 begin with it. A repeated id keeps its
    // first code, an id with blanks comes back quoted, and line breaks around codes are removed.
    const Case cases[] = {
        {"101,10101,10102,201", "A,B,C,D", "201,10102,10101", "D,C,B"},
        {"02,300", "A,B", "300", "B"},
        {"02", "A", "", ""},
        {"abc,ABCD,xyz", "1,\r\n2,3\n", "xyz,ABCD,abc", "3,2,1"},
        {"100,100", "A,B", "100", "A"},
        {"\"a b c\",zzz", "1,2", "zzz,\"a b c\"", "2,1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ids);
        QString ids = QLatin1String(c.ids), codes = QLatin1String(c.codes);
        PubSys::TruncCL(ids, codes);
        EXPECT_EQ(ids, QLatin1String(c.outIds));
        EXPECT_EQ(codes, QLatin1String(c.outCodes));
    }
    QString ids = QStringLiteral("101,102,103"), codes = QStringLiteral("A,B");
    // Three ids against two codes: lists of different lengths throw.
    EXPECT_THROW(PubSys::TruncCL(ids, codes), ELarkspireError);
}

// ---- Dates and values --------------------------------------------------------------

TEST(PubSysDates, TimeStampAndMonthFirstDay)
{
    // GetTimeStamp writes yyyy-MM-dd HH:mm:ss.zzz and pads the year to four digits, as the
    // year-987 case shows.
    EXPECT_EQ(PubSys::GetTimeStamp(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9, 123))),
              QLatin1String("2024-03-05 14:07:09.123"));
    EXPECT_EQ(PubSys::GetTimeStamp(QDateTime(QDate(987, 12, 31), QTime(0, 0))),
              QLatin1String("0987-12-31 00:00:00.000"));

    const QLocale locale;
    // The short date of whatever default locale the run has must parse.
    const QString shortDate = locale.toString(QDate(2024, 2, 29), QLocale::ShortFormat);
    EXPECT_EQ(PubSys::GetMonthFirstDay(shortDate), QLatin1String("2024-02-01"));
    EXPECT_EQ(PubSys::GetMonthFirstDay(QStringLiteral("1999-12-31")), QLatin1String("1999-12-01"));
    // Empty text, free text and month 13 throw instead of giving a default date.
    for (const char *bad : {"", "not a date", "2024-13-01"})
        EXPECT_THROW(PubSys::GetMonthFirstDay(QLatin1String(bad)), ELarkspireError) << bad;
}

// The table's four-digit pattern, the locale's short form with its two-digit year
// moved within 50 years of today, and ISO, in the user's locale.
TEST(PubSysDates, MonthFirstDayInTheUsersLocale)
{
    const struct
    {
        const char *locale, *text, *first;
    } cases[] = {
        {"en_US", "3/15/2024", "2024-03-01"},  {"en_US", " 3/15/2024\t", "2024-03-01"},
        {"en_US", "3/15/24", "2024-03-01"},    {"en_US", "12/31/99", "1999-12-01"},
        {"en_US", "2/29/00", "2000-02-01"}, // 1900 had no 29 February, 2000 had
        {"en_US", "2024-03-15", "2024-03-01"}, {"de_DE", "15.03.2024", "2024-03-01"},
        {"de_DE", "15.03.24", "2024-03-01"},   {"de_DE", "2024-03-15", "2024-03-01"},
        {"zh_CN", "2024/3/15", "2024-03-01"},  {"ko_KR", "24. 3. 15.", "2024-03-01"},
    };
    for (const auto &c : cases) {
        // Each case is parsed under the locale that LocaleGuard sets for that loop pass.
        const LocaleGuard scope(QLocale(QString::fromLatin1(c.locale)));
        EXPECT_EQ(PubSys::GetMonthFirstDay(QString::fromLatin1(c.text)), QLatin1String(c.first))
            << c.locale << ' ' << c.text;
    }
    const LocaleGuard scope(QLocale(QStringLiteral("en_US")));
    // Under en_US, 30 February, month 13, a German-order date, a date without a year and trailing
    // text all throw; surrounding whitespace alone is accepted, as an earlier case shows.
    for (const char *bad : {"2/30/24", "13/15/2024", "15.03.2024", "3/15", "3/15/2024 x"})
        EXPECT_THROW(PubSys::GetMonthFirstDay(QLatin1String(bad)), ELarkspireError) << bad;
}

TEST(PubSysValues, VarClearEmptiesAnyValue)
{
    // v is a copy made for each pass, so clearing it leaves the list alone. Both VarClear and
    // VarClearEx must leave an invalid QVariant, even when the value was already invalid.
    for (QVariant v : {QVariant(1), QVariant(QByteArray("x")), QVariant(QStringLiteral("t")), QVariant()}) {
        QVariant w = v;
        PubSys::VarClear(v);
        PubSys::VarClearEx(w);
        EXPECT_FALSE(v.isValid());
        EXPECT_FALSE(w.isValid());
    }
}

// ---- Processes ------------------------------------------------------------------------

TEST(PubSysProcess, PreparedNames)
{
    struct Case
    {
        const char *in, *out;
    };
    // PreparedName keeps the last path component after either '\\' or '/' and upper-cases it. It
    // appends .EXE only to a name with no extension; a name with any extension keeps that
    // extension.
    const Case cases[] = {
        {"notepad", "NOTEPAD.EXE"},      {"Notepad.exe", "NOTEPAD.EXE"}, {"C:\\Windows\\calc.exe", "CALC.EXE"},
        {"/usr/bin/sleep", "SLEEP.EXE"}, {"a.exe.bak", "A.EXE.BAK"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Process::PreparedName(QLatin1String(c.in)), QLatin1String(c.out)) << c.in;
}

namespace {

// A copy of sleep under a name no other process on the machine has, so that
// killing by name can only hit processes of this test.
QString uniqueSleeper(const QTemporaryDir &dir)
{
    // An eight-digit zero-padded random number; for example, 42 gives "lksl00000042".
    const QString name
        = QStringLiteral("lksl%1").arg(QRandomGenerator::global()->bounded(100000000), 8, 10, QChar(u'0'));
    const QString path = dir.filePath(name);
    // Falls back to /bin/sleep where /usr/bin/sleep does not exist.
    const QString sleepPath = QFileInfo::exists(QStringLiteral("/usr/bin/sleep")) ? QStringLiteral("/usr/bin/sleep")
                                                                                  : QStringLiteral("/bin/sleep");
    // An empty return tells the caller the copy failed, and the test asserts on it.
    if (!QFile::copy(sleepPath, path))
        return QString();
    // Adds the owner execute bit so the copy can be started.
    QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner);
    return path;
}

// Polls FindProcInProcess every 20 ms, up to 500 times (about 10 seconds), and reports whether the
// name disappeared.
bool waitUntilGone(const QString &name)
{
    for (int i = 0; i < 500; ++i) { // generous upper bound, not a speed check
        if (!PubSys::FindProcInProcess(name))
            return true;
        QThread::msleep(20);
    }
    return false;
}

} // namespace

TEST(PubSysProcess, StartFindAndKillByName)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString sleeper = uniqueSleeper(dir);
    ASSERT_FALSE(sleeper.isEmpty());
    const QString name = QFileInfo(sleeper).fileName();

    // Before anything is started, the unique name must not be found.
    EXPECT_FALSE(PubSys::FindProcInProcess(name));
    TProcessInformation pi;
    // The first copy is started without waiting, from a quoted path, and fills pi with its process
    // id.
    ASSERT_TRUE(PubSys::ProcessExecute(QStringLiteral("\"%1\" 30").arg(sleeper), false, false, &pi));
    EXPECT_GT(pi.dwProcessId, 0);
    // The second copy uses an unquoted path and no process information, so two processes now share
    // the name.
    ASSERT_TRUE(PubSys::ProcessExecute(sleeper + QStringLiteral(" 30"), false, true));

    const QList<qint64> found = Process::FindByName(name);
    EXPECT_EQ(found.size(), 2);
    EXPECT_TRUE(found.contains(pi.dwProcessId));
    // Lookups go through the prepared name, so an upper-case name with .exe and a name with
    // directories in front both match.
    EXPECT_TRUE(PubSys::FindProcInProcess(name.toUpper() + QStringLiteral(".exe")));
    EXPECT_TRUE(PubSys::FindProcInProcess(QStringLiteral("/some/where/") + name));
    // Names only match whole: a shorter or longer name finds nothing.
    EXPECT_FALSE(PubSys::FindProcInProcess(name.left(name.size() - 1)));
    EXPECT_FALSE(PubSys::FindProcInProcess(name + QStringLiteral("x")));
    EXPECT_FALSE(PubSys::FindProcInProcess(QStringLiteral("  ")));

    PubSys::KillProcFromProcess(QStringLiteral(" ")); // blank: nothing happens
    EXPECT_TRUE(PubSys::FindProcInProcess(name));
    PubSys::KillProcFromProcess(name); // every match ends, not only the first
    EXPECT_TRUE(waitUntilGone(name));
    // Gone, or left only as a zombie for whichever process adopted it.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pi.dwProcessId));
    if (stat.open(QIODevice::ReadOnly)) {
        const QByteArray text = stat.readAll();
        const qsizetype close = text.lastIndexOf(')');
        ASSERT_GT(close, 0);
        // close + 2 skips the ')' and the following blank to reach the state letter.
        EXPECT_EQ(text.mid(close + 2, 1), QByteArray("Z"));
    }
}

TEST(PubSysProcess, WaitedRunHandsBackExitCode)
{
    TProcessInformation pi;
    // With waiting on, the exit code of sh comes back in pi.ExitCode.
    ASSERT_TRUE(PubSys::ProcessExecute(QStringLiteral("sh -c \"exit 7\""), true, false, &pi));
    EXPECT_EQ(pi.ExitCode, 7);
    EXPECT_GT(pi.dwProcessId, 0);

    QTemporaryDir dir;
    const QString marker = dir.filePath(QStringLiteral("done"));
    ASSERT_TRUE(PubSys::ProcessExecute(QStringLiteral("touch \"%1\"").arg(marker), true, false));
    EXPECT_TRUE(QFileInfo::exists(marker)); // the wait lasted until the end

    // An empty command line, or a program that does not exist, gives false both with and without
    // waiting.
    EXPECT_FALSE(PubSys::ProcessExecute(QString(), true, false));
    EXPECT_FALSE(PubSys::ProcessExecute(dir.filePath(QStringLiteral("no-such-program")), true, false));
    EXPECT_FALSE(PubSys::ProcessExecute(dir.filePath(QStringLiteral("no-such-program")), false, false));
}

// ---- Archiver ---------------------------------------------------------------------------

namespace {

// Reads the argument file that the rar script writes, one NUL-terminated argument per entry. A
// file that is not there gives a one-item marker list, so the comparison fails with a readable
// value.
QStringList recordedArgs(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {QStringLiteral("<no argv file>")};
    QStringList out;
    const QList<QByteArray> parts = f.readAll().split('\0');
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) // last part follows the final NUL
        out.append(QString::fromUtf8(parts[i]));
    return out;
}

} // namespace

TEST(PubSysArchiver, ArgumentsReachTheArchiverUnsplit)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString argvFile = dir.filePath(QStringLiteral("argv.bin"));
    {
        // A shell script named rar is written into dir as the archiver program. It writes each
        // argument, followed by a NUL, into argv.bin beside itself, so argument boundaries can be
        // checked exactly.
        QFile script(dir.filePath(QStringLiteral("rar")));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$(dirname \"$0\")/argv.bin\"\n");
        script.close();
        script.setPermissions(script.permissions() | QFile::ExeOwner);
    }
    // The path holds blanks, ';', quotes, $( ), backquotes, '&', '|', '>' and '*'. A command line
    // passed through a shell would be split by these, or would run touch and create pwned.
    const QString nasty = dir.filePath(QStringLiteral("my dir; touch pwned $(id) `id` 'q' \"d\" & | > *"));
    const QString archive = dir.filePath(QStringLiteral("out put.rar"));
    const QString pwned = QDir::current().filePath(QStringLiteral("pwned"));

    struct Case
    {
        const char *name;
        bool zip;
        QString a, b, pwd;
        QStringList expected;
    };
    // The archiver gets its arguments in a fixed order: for zip, a, archive, -ep1, source; for
    // unzip, x, -o+, archive, -ep1, target. A password switch goes first with '-' in front. A
    // blank switch is dropped for zip but kept for unzip, and paths starting with '-' get "./" so
    // they are not taken as switches.
    const Case cases[] = {
        {"zip", true, nasty, archive, QString(), {"a", archive, "-ep1", nasty}},
        {"zip with switch",
         true,
         nasty,
         archive,
         QStringLiteral("psecret word"),
         {"-psecret word", "a", archive, "-ep1", nasty}},
        {"zip blank switch", true, nasty, archive, QStringLiteral("  "), {"a", archive, "-ep1", nasty}},
        {"unzip", false, archive, nasty, QString(), {"x", "-o+", archive, "-ep1", nasty}},
        {"unzip blank switch kept",
         false,
         archive,
         nasty,
         QStringLiteral(" "),
         {"- ", "x", "-o+", archive, "-ep1", nasty}},
        {"leading dash",
         false,
         QStringLiteral("-r.rar"),
         QStringLiteral("-out"),
         QString(),
         {"x", "-o+", "./-r.rar", "-ep1", "./-out"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Removing the argument file first means a run that never starts the archiver shows the
        // marker list, not the previous case's arguments.
        QFile::remove(argvFile);
        if (c.zip)
            PubSys::WinRar_Zip(c.a, c.b, c.pwd, false, dir.path());
        else
            PubSys::WinRar_UnZip(c.a, c.b, c.pwd, true, dir.path());
        EXPECT_EQ(recordedArgs(argvFile), c.expected);
    }
    // The pwned file appears in the working directory only if some argument reached a shell.
    EXPECT_FALSE(QFileInfo::exists(pwned));
    // Called with no arguments, ArchiverProgram gives rar in the application directory.
    EXPECT_EQ(PubSys::ArchiverProgram(), QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("rar")));
    // A missing archiver is no error of the caller's.
    PubSys::WinRar_Zip(nasty, archive, QString(), false, dir.filePath(QStringLiteral("nowhere")));
}

// ---- Terminate_Thread ---------------------------------------------------------------------

namespace {
// Path of the marker file; it is set only in the forked child, the only process that registers
// writeExitMarker.
const char *g_exitMarker = nullptr;
// Exit handler that creates the marker file; the file's existence would show that atexit handlers
// ran.
void writeExitMarker()
{
    if (g_exitMarker)
        ::close(::open(g_exitMarker, O_CREAT | O_WRONLY, 0600));
}
} // namespace

TEST(PubSysTerminate, EndsTheProcessWithCodeZeroWithoutExitHandlers)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray marker = dir.filePath(QStringLiteral("atexit-ran")).toUtf8();
    // The fork lets Terminate_Thread end a child process instead of the test runner.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        g_exitMarker = marker.constData();
        // Registered before Terminate_Thread so that a normal exit would create the marker.
        std::atexit(writeExitMarker);
        PubSys::Terminate_Thread();
        // Should Terminate_Thread return, pausing keeps the child from running on into the
        // remaining tests; the parent then kills it on timeout.
        for (;;)
            ::pause();
    }
    int status = 0;
    pid_t done = 0;
    for (int i = 0; i < 1500 && done == 0; ++i) { // upper bound only, so a broken build cannot hang
        // WNOHANG makes waitpid return 0 while the child still runs; 1500 polls of 20 ms give
        // about 30 seconds.
        done = ::waitpid(child, &status, WNOHANG);
        if (done == 0)
            QThread::msleep(20);
    }
    // On timeout the child is killed and reaped, so none is left behind.
    if (done == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        FAIL() << "the process did not end";
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // No marker means the child ended without running its atexit handlers.
    EXPECT_FALSE(QFileInfo::exists(QString::fromUtf8(marker)));
}
