/*
 * Tests PubApp's program-folder paths, its detection of a text file's encoding from the leading
 * bytes, and LoadSL, which reads a file line by line into a TStringList. The file tests share a
 * fixture that gives each test a fresh temporary folder and a helper that writes raw bytes there.
 * utf16le and utf16be build UTF-16 bytes without a byte-order mark, so each case adds its own mark
 * in front. The expected values come from the tables and checks below.
 */
#include "util/PubApp.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Readable failure output: the text as UTF-8.
void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// Writes each UTF-16 code unit low byte first, with no mark; "a" becomes 61 00.
QByteArray utf16le(const QString &s)
{
    QByteArray out;
    for (QChar c : s) {
        out.append(char(c.unicode() & 0xFF));
        out.append(char(c.unicode() >> 8));
    }
    return out;
}

// Writes each code unit high byte first, so "a" becomes 00 61.
QByteArray utf16be(const QString &s)
{
    QByteArray out;
    for (QChar c : s) {
        out.append(char(c.unicode() >> 8));
        out.append(char(c.unicode() & 0xFF));
    }
    return out;
}

class PubAppFiles : public ::testing::Test
{
protected:
    // If the temporary folder could not be made, every path built from it would be unusable, so
    // the test stops at once.
    void SetUp() override { ASSERT_TRUE(tmp.isValid()); }

    // A failed open is recorded as a test failure, but the path is still returned. The QFile
    // closes when it goes out of scope, so the bytes are on disk before the caller reads the file.
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString p = tmp.path() + u'/' + name;
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return p;
    }

    // Deleted with its contents when the fixture is destroyed, so every test starts with an empty
    // folder.
    QTemporaryDir tmp;
};

} // namespace

TEST(PubApp, ProgramFolders)
{
    const QString exeDir = QCoreApplication::applicationDirPath();
    ASSERT_FALSE(exeDir.endsWith(u'/'));
    // Other tests in this build folder may have made "data" already; only a change counts.
    const bool dataExisted = QDir(exeDir + QStringLiteral("/data")).exists();
    // The folders hang off the executable's folder: false gives "setting" and true gives "data",
    // each with exactly one trailing slash.
    EXPECT_EQ(PubApp::Get_Parent_Path(false), exeDir + QStringLiteral("/setting/"));
    EXPECT_EQ(PubApp::Get_Parent_Path(true), exeDir + QStringLiteral("/data/"));
    EXPECT_FALSE(PubApp::Get_Parent_Path(false).contains(QStringLiteral("//")));

    // Unlike Get_Parent_Path, the home path has no trailing slash.
    const QString home = PubApp::Get_Home_Path();
    EXPECT_EQ(home, exeDir + QStringLiteral("/setting/") + QLatin1String(PubApp::HomeFolderName));
    EXPECT_FALSE(home.endsWith(u'/'));
    // Asking for the folders creates nothing.
    EXPECT_EQ(QDir(exeDir + QStringLiteral("/data")).exists(), dataExisted);
}

TEST_F(PubAppFiles, ReadTextFileLooksAtTheFirstBytesOfTenOrMore)
{
    // The UTF-16 mark decides the format only when ten or more bytes are present, so nine bytes
    // behind FF FE give tfUtf8 and ten give tfUnicode. For UTF-8, EF BB is enough and the third
    // byte is not looked at. Text without a mark gives tfAnsi, and an empty file gives tfUtf8.
    const struct
    {
        const char *name;
        QByteArray bytes;
        TTextFormat format;
    } cases[] = {
        {"le9", QByteArray("\xFF\xFE") + QByteArray(7, 'a'), tfUtf8},
        {"le10", QByteArray("\xFF\xFE") + QByteArray(8, 'a'), tfUnicode},
        {"be10", QByteArray("\xFE\xFF") + QByteArray(8, 'a'), tfUnicodeBigEndian},
        {"utf8", QByteArray("\xEF\xBB\xBF") + QByteArray(7, 'a'), tfUtf8},
        {"utf8-third-byte-ignored", QByteArray("\xEF\xBB") + QByteArray(8, 'a'), tfUtf8},
        {"plain", QByteArray("plain text here"), tfAnsi},
        {"half-mark", QByteArray("\xFF") + QByteArray(9, 'a'), tfAnsi},
        {"empty", QByteArray(), tfUtf8},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PubApp::ReadTextFile(write(c.name, c.bytes)), c.format) << c.name;

    // A missing file, a folder and an empty name all fall back to tfUtf8, the same result as an
    // empty file.
    EXPECT_EQ(PubApp::ReadTextFile(tmp.path() + QStringLiteral("/missing")), tfUtf8);
    EXPECT_EQ(PubApp::ReadTextFile(tmp.path()), tfUtf8); // a folder
    EXPECT_EQ(PubApp::ReadTextFile(QString()), tfUtf8);
}

TEST_F(PubAppFiles, LoadSLDecodesByTheDetectedFormat)
{
    const QString text = QStringLiteral("名称=甲\r\nsecond\nthird\r");
    const QStringList lines = {QStringLiteral("名称=甲"), "second", "third"};
    // The same text, with CRLF, LF and a final lone CR, must give the same three lines in every
    // encoding. The test also expects the unmarked ansi.txt, stored as UTF-8, to decode to the
    // Chinese text. lines.txt keeps the empty line between two CRLFs and adds no line after the
    // last one.
    const struct
    {
        const char *name;
        QByteArray bytes;
        QStringList expected;
    } cases[] = {
        {"ansi.txt", text.toUtf8(), lines},
        {"utf8bom.txt", QByteArray("\xEF\xBB\xBF") + text.toUtf8(), lines},
        {"utf16le.txt", QByteArray("\xFF\xFE") + utf16le(text), lines},
        {"utf16be.txt", QByteArray("\xFE\xFF") + utf16be(text), lines},
        {"lines.txt", QByteArray("a\r\n\r\nb\r\n"), {"a", "", "b"}},
    };
    for (const auto &c : cases) {
        // A fresh list for each case, so no lines carry over from the case before.
        TStringList sl;
        PubApp::LoadSL(sl, write(c.name, c.bytes));
        EXPECT_EQ(sl.toQStringList(), c.expected) << c.name;
    }
}

TEST_F(PubAppFiles, LoadSLReadsShortFilesAsUtf8)
{
    // Below ten bytes a UTF-16 mark is not looked at.
    TStringList shortLe;
    // FF FE 61 00 62 00 is six bytes, below ten, so the file is decoded as UTF-8. The mark and the
    // zero bytes stay in the text, so the single line is not "ab".
    PubApp::LoadSL(shortLe, write("short.txt", QByteArray("\xFF\xFE") + utf16le(QStringLiteral("ab"))));
    ASSERT_EQ(shortLe.Count(), 1);
    EXPECT_NE(shortLe[0], QStringLiteral("ab"));
}

TEST_F(PubAppFiles, LoadSLLeavesTheListOnFailure)
{
    TStringList sl;
    sl.Add("kept");
    // When the file cannot be read, the list keeps its earlier contents instead of being cleared.
    PubApp::LoadSL(sl, tmp.path() + QStringLiteral("/missing.txt"));
    EXPECT_EQ(sl.toQStringList(), QStringList({"kept"}));

    // An existing file replaces what the list held.
    PubApp::LoadSL(sl, write("one.txt", "x"));
    // One byte with no line break gives exactly one line.
    EXPECT_EQ(sl.toQStringList(), QStringList({"x"}));
}
