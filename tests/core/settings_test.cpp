// The settings file: reading rules, the written form, folder creation and the
// replace-in-one-step write, on real files.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <sys/stat.h>

#include "listings/Settings.h"

namespace {
QString folderIn(const QTemporaryDir &dir, const char *sub = "setting")
{
    return dir.path() + u'/' + QLatin1String(sub) + u'/';
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The defaults with the closed and ad filters and the grid's optional columns as given.
TListingOptions withFilters(bool skipClosed, bool skipSponsored, const QStringList &columns)
{
    TListingOptions options;
    options.SkipClosed = skipClosed;
    options.SkipSponsored = skipSponsored;
    options.ShownColumns = columns;
    return options;
}
} // namespace

TEST(SettingsFile, ReadingRules)
{
    // Start each read from the opposite of the defaults, so a missed key shows.
    const struct
    {
        const char *content;
        TListingOptions expected;
    } cases[] = {
        {"nophone=1\r\nnoweb=1\r\nrep=0\r\n", {true, true, false}},
        {"nophone=0\r\nnoweb=0\r\nrep=1\r\n", {false, false, true}},
        {"", {false, false, true}},
        {"nophone=true\nnoweb= 1\n", {false, false, true}},
        {"NOPHONE=1\nNoWeb=1\n", {true, true, true}},
        {"rep=\n", {false, false, true}},
        {"rep=yes\n", {false, false, false}},
        {"rep=1 \n", {false, false, false}},
        {"nophone =1\n nophone=1\n", {false, false, true}},
        {"nophone\nnophone=1\n", {true, false, true}},
        {"nophone=0\nnophone=1\n", {false, false, true}},
        {"nophone=1=2\n", {false, false, true}},
        {"other=1\r\nnoweb=1", {false, true, true}},
        {"\xEF\xBB\xBFnophone=1\r\n", {true, false, true}},
        // the place rule; it still reads as one of the two rules where "2" means nothing
        {"rep=2\r\n", {false, false, true, "", true}},
        {"rep=2 \r\n", {false, false, false}},
        {"rep=3\r\n", {false, false, false}},
        {"minrating=4.5\r\nminreviews=50\r\n", {false, false, true, "", false, "4.5", "50"}},
        {"skipclosed=1\r\nskipsponsored=1\r\n", withFilters(true, true, {})},
        {"skipclosed=0\r\nskipsponsored=true\r\nSKIPCLOSED=1\r\n", withFilters(false, false, {})},
        {"columns=HOURS,STATUS\r\n", withFilters(false, false, {"HOURS", "STATUS"})},
        // the schema's names only, each once, in its order, whatever the case and blanks
        {"columns=pluscode, status ,NOSUCH,,STATUS,Plus Code\r\n", withFilters(false, false, {"STATUS", "PLUSCODE"})},
        {"columns=\r\n", withFilters(false, false, {})},
    };
    for (const auto &c : cases) {
        QTemporaryDir dir;
        const QString folder = folderIn(dir);
        writeBytes(TSettingsFile::FileName(folder), QByteArray(c.content));
        TListingOptions options {true, true, false, "xx", true, "9", "9"};
        options.SkipClosed = options.SkipSponsored = true;
        options.ShownColumns = QStringList({"PRICE"});
        EXPECT_TRUE(TSettingsFile::Load(folder, options)) << c.content;
        EXPECT_EQ(options, c.expected) << c.content;
    }
}

// Lines of their own, written only when a filter is on or a column shown, so a file of
// the defaults keeps its three lines; read back as written.
TEST(SettingsFile, ClosedAndAdFiltersAndShownColumnsAreWrittenOnlyWhenChosen)
{
    QTemporaryDir dir;
    const QString folder = folderIn(dir);
    TListingOptions minimums {false, false, true, "en", false, "4", "10"};
    minimums.SkipSponsored = true;
    const struct
    {
        TListingOptions options;
        const char *written;
        TListingOptions readBack;
    } cases[] = {
        {{}, "nophone=0\r\nnoweb=0\r\nrep=1\r\n", {}},
        {withFilters(true, false, {}), "nophone=0\r\nnoweb=0\r\nrep=1\r\nskipclosed=1\r\n",
         withFilters(true, false, {})},
        {withFilters(true, true, {"STATUS", "HOURS"}),
         "nophone=0\r\nnoweb=0\r\nrep=1\r\nskipclosed=1\r\nskipsponsored=1\r\ncolumns=HOURS,STATUS\r\n",
         withFilters(true, true, {"HOURS", "STATUS"})},
        // a name that is no field, a line break included, is not written
        {withFilters(false, false, {"PLUSCODE\r\nnophone=1", "SPONSORED", "DESCRIPTION"}),
         "nophone=0\r\nnoweb=0\r\nrep=1\r\ncolumns=SPONSORED,DESCRIPTION\r\n",
         withFilters(false, false, {"SPONSORED", "DESCRIPTION"})},
        {withFilters(false, false, {"NOSUCH"}), "nophone=0\r\nnoweb=0\r\nrep=1\r\n", {}},
        {minimums, "nophone=0\r\nnoweb=0\r\nrep=1\r\nlang=en\r\nminrating=4\r\nminreviews=10\r\nskipsponsored=1\r\n",
         minimums},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(TSettingsFile::Save(folder, c.options)) << c.written;
        EXPECT_EQ(readBytes(TSettingsFile::FileName(folder)), QByteArray(c.written));
        TListingOptions back;
        ASSERT_TRUE(TSettingsFile::Load(folder, back));
        EXPECT_EQ(back, c.readBack) << c.written;
    }
}

TEST(SettingsFile, Utf16WithByteOrderMark)
{
    QTemporaryDir dir;
    const QString folder = folderIn(dir);
    const QString text = QStringLiteral("nophone=1\r\nrep=0\r\n");
    QByteArray le("\xFF\xFE", 2);
    le.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    writeBytes(TSettingsFile::FileName(folder), le);
    TListingOptions options;
    ASSERT_TRUE(TSettingsFile::Load(folder, options));
    EXPECT_EQ(options, (TListingOptions {true, false, false}));
}

TEST(SettingsFile, MissingFileReadsAsDefaults)
{
    QTemporaryDir dir;
    TListingOptions options {true, true, false};
    EXPECT_TRUE(TSettingsFile::Load(folderIn(dir), options));
    EXPECT_EQ(options, TListingOptions {});
}

TEST(SettingsFile, WriteCreatesFoldersAndRewritesExactlyThreeLines)
{
    QTemporaryDir dir;
    const QString folder = folderIn(dir, "a/b/setting");
    ASSERT_TRUE(TSettingsFile::Save(folder, {true, false, false}));
    EXPECT_EQ(readBytes(TSettingsFile::FileName(folder)), QByteArray("nophone=1\r\nnoweb=0\r\nrep=0\r\n"));

    writeBytes(TSettingsFile::FileName(folder), "extra=5\r\nnophone=1\r\n");
    ASSERT_TRUE(TSettingsFile::Save(folder, {false, true, true}));
    EXPECT_EQ(readBytes(TSettingsFile::FileName(folder)), QByteArray("nophone=0\r\nnoweb=1\r\nrep=1\r\n"));

    TListingOptions back;
    ASSERT_TRUE(TSettingsFile::Load(folder, back));
    EXPECT_EQ(back, (TListingOptions {false, true, true}));
    // Nothing but the file itself is left behind in the folder.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList {"ggsetting.ini"});
}

TEST(SettingsFile, PlaceRuleAndMinimumsAreWrittenInTheirPlainForm)
{
    QTemporaryDir dir;
    const QString folder = folderIn(dir);
    const struct
    {
        TListingOptions options;
        const char *written;
        TListingOptions readBack;
    } cases[] = {
        {{false, false, true, "", true}, "nophone=0\r\nnoweb=0\r\nrep=2\r\n", {false, false, true, "", true}},
        {{false, false, false, "", true}, "nophone=0\r\nnoweb=0\r\nrep=2\r\n", {false, false, true, "", true}},
        {{false, false, true, "en", false, "4,5", "(1 000)"},
         "nophone=0\r\nnoweb=0\r\nrep=1\r\nlang=en\r\nminrating=4.5\r\nminreviews=1000\r\n",
         {false, false, true, "en", false, "4.5", "1000"}},
        // a typed text that is no number, a line break included, is not written
        {{false, false, true, "", false, "4\r\nnophone=1", "many"},
         "nophone=0\r\nnoweb=0\r\nrep=1\r\n",
         {false, false, true}},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(TSettingsFile::Save(folder, c.options)) << c.written;
        EXPECT_EQ(readBytes(TSettingsFile::FileName(folder)), QByteArray(c.written));
        TListingOptions back;
        ASSERT_TRUE(TSettingsFile::Load(folder, back));
        EXPECT_EQ(back, c.readBack) << c.written;
    }
}

TEST(SettingsFile, WriteReplacesTheFileInOneStep)
{
    QTemporaryDir dir;
    const QString folder = folderIn(dir);
    const QString path = TSettingsFile::FileName(folder);
    ASSERT_TRUE(TSettingsFile::Save(folder, {true, true, true}));
    const QByteArray old = readBytes(path);
    struct stat before
    { };
    ASSERT_EQ(stat(QFile::encodeName(path).constData(), &before), 0);

    // A reader that holds the old file keeps seeing it whole: the new content
    // arrives as a new file put in its place, never by rewriting the old one.
    QFile reader(path);
    ASSERT_TRUE(reader.open(QIODevice::ReadOnly));
    ASSERT_TRUE(TSettingsFile::Save(folder, {false, false, false}));
    EXPECT_EQ(reader.readAll(), old);
    struct stat after
    { };
    ASSERT_EQ(stat(QFile::encodeName(path).constData(), &after), 0);
    EXPECT_NE(before.st_ino, after.st_ino);
    EXPECT_EQ(readBytes(path), QByteArray("nophone=0\r\nnoweb=0\r\nrep=0\r\n"));
}

TEST(SettingsFile, WritesOnlyWhenTheFileWouldChange)
{
    QTemporaryDir dir;
    const QString folder = folderIn(dir);
    const QString path = TSettingsFile::FileName(folder);
    const auto inode = [&path] {
        struct stat st
        { };
        return stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    const TListingOptions a {true, false, true}, b {false, true, false};
    const QByteArray aBytes("nophone=1\r\nnoweb=0\r\nrep=1\r\n"), bBytes("nophone=0\r\nnoweb=1\r\nrep=0\r\n");
    ASSERT_TRUE(TSettingsFile::Save(folder, a));

    // Each case: what happens to the file first (nothing, or other bytes put in
    // its place, or it goes), the options saved, and whether a new file results.
    const struct
    {
        const char *what;
        const char *replaceWith; // nullptr: leave the file, "": delete it
        TListingOptions options;
        QByteArray expected;
        bool rewritten;
    } cases[] = {
        {"same settings again", nullptr, a, aBytes, false},
        {"a setting changed", nullptr, b, bBytes, true},
        {"unchanged once more", nullptr, b, bBytes, false},
        {"file edited outside", "nophone=0\r\nnoweb=1\r\nrep=0\r\nextra=1\r\n", b, bBytes, true},
        {"file cut short outside", "nophone=0\r\nnoweb=1\r\n", b, bBytes, true},
        {"file deleted outside", "", b, bBytes, true},
    };
    for (const auto &c : cases) {
        if (c.replaceWith && !*c.replaceWith)
            ASSERT_TRUE(QFile::remove(path)) << c.what;
        else if (c.replaceWith)
            writeBytes(path, c.replaceWith);
        const ino_t before = inode();
        ASSERT_TRUE(TSettingsFile::Save(folder, c.options)) << c.what;
        EXPECT_EQ(readBytes(path), c.expected) << c.what;
        // The write puts a new file in place; a skipped one leaves the old file.
        EXPECT_EQ(inode() != before, c.rewritten) << c.what;
    }
}

TEST(SettingsFile, FailedWriteReportsAndLeavesNoFile)
{
    QTemporaryDir dir;
    // The folder's parent is a plain file, so the folder cannot be made.
    writeBytes(dir.path() + QStringLiteral("/blocker"), "x");
    const QString folder = dir.path() + QStringLiteral("/blocker/setting/");
    EXPECT_FALSE(TSettingsFile::Save(folder, {true, true, true}));
    EXPECT_FALSE(QFile::exists(TSettingsFile::FileName(folder)));
}

// A shared list's server is kept in five lines of its own, never its password; a line
// break typed into a name cannot start a setting of its own.
TEST(SettingsFile, SharedListServerIsKeptWithoutAPassword)
{
    QTemporaryDir dir;
    const QString folder = folderIn(dir);
    TListingOptions options;
    options.Shared = {"db.example", 6543, "leads", "ann", "spring\r\nnophone=1"};
    ASSERT_TRUE(TSettingsFile::Save(folder, options));
    EXPECT_EQ(
        readBytes(TSettingsFile::FileName(folder)),
        QByteArray(
            "nophone=0\r\nnoweb=0\r\nrep=1\r\npghost=db.example\r\npgport=6543\r\npgdatabase=leads\r\npguser=ann\r\n"
            "pglist=spring  nophone=1\r\n"));
    TListingOptions back;
    ASSERT_TRUE(TSettingsFile::Load(folder, back));
    EXPECT_FALSE(back.NoPhone);
    const TSharedListSettings expected {"db.example", 6543, "leads", "ann", "spring  nophone=1"};
    EXPECT_EQ(back.Shared, expected);

    // No host or no list name: nothing shared, nothing written; a bad port reads as 5432.
    options.Shared.ListName.clear();
    ASSERT_TRUE(TSettingsFile::Save(folder, options));
    EXPECT_EQ(readBytes(TSettingsFile::FileName(folder)), QByteArray("nophone=0\r\nnoweb=0\r\nrep=1\r\n"));
    writeBytes(TSettingsFile::FileName(folder), "pghost=h\r\npgport=99999\r\npglist=l\r\n");
    ASSERT_TRUE(TSettingsFile::Load(folder, back));
    EXPECT_EQ(back.Shared.Port, 5432);
    EXPECT_TRUE(back.Shared.IsSet());
}
