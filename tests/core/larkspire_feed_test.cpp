// larkspire-feed run as a real process over saved lists.
#include "FeedFixtures.h"
#include "TestPaths.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct TRun
{
    int exitCode = -1;
    QByteArray out, err;
};

// Starts the program with the given arguments, writes all of the input to its standard input, then
// waits up to 60 s. On a start failure or a timeout it records a non-fatal failure and returns a
// TRun whose exitCode is still -1, so any later check for 0 or 1 fails as well.
TRun RunFeed(const QStringList &args, const QByteArray &input = QByteArray())
{
    QProcess p;
    p.start(TestPaths::program(QStringLiteral("larkspire-feed")), args);
    TRun r;
    if (!p.waitForStarted()) {
        ADD_FAILURE() << "larkspire-feed did not start (is it built?): " << p.errorString().toStdString();
        return r;
    }
    p.write(input);
    // Closing the write channel is needed even when the input is empty: a run that reads standard
    // input would otherwise wait for more bytes until the timeout.
    p.closeWriteChannel();
    if (!p.waitForFinished(60000)) {
        ADD_FAILURE() << "larkspire-feed did not finish";
        p.kill();
        p.waitForFinished();
        return r;
    }
    // A crash is reported as -1, so it can never match an expected exit code of 0 or 1.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

// When the file cannot be opened, this records a non-fatal failure naming the path and returns
// empty bytes, so the comparison that follows fails too.
QByteArray ReadBytes(const QString &path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

QString Data(const QString &name) { return TestPaths::data(QStringLiteral("feed/") + name); }

TEST(LarkspireFeed, PrintsEachListingOfASavedList)
{
    // Each fixture's .expected.jsonl is the one answer for every way the list is fed in. Fixtures
    // with a null keyword skip the markup run.
    for (const TFeedFixture &c : kFeedFixtures) {
        const QString base = QString::fromUtf8(c.name);
        const QByteArray expected = ReadBytes(Data(base + QStringLiteral(".expected.jsonl")));
        if (c.keyword) { // saved as bare list markup
            const TRun html = RunFeed(
                {QStringLiteral("--html"), QString::fromUtf8(c.keyword), Data(base + QStringLiteral(".html"))});
            EXPECT_EQ(html.exitCode, 0) << c.name;
            EXPECT_EQ(html.out.toStdString(), expected.toStdString()) << c.name;
            // Only the markup run must leave standard error empty; the JSON runs check just the
            // exit code and the output.
            EXPECT_TRUE(html.err.isEmpty()) << html.err.toStdString();
        }

        // The same list as the browser's result text, from a file and from standard input.
        if (QFile::exists(Data(base + QStringLiteral(".json")))) {
            const TRun file = RunFeed({Data(base + QStringLiteral(".json"))});
            EXPECT_EQ(file.exitCode, 0) << c.name;
            EXPECT_EQ(file.out.toStdString(), expected.toStdString()) << c.name;
            // With no arguments the program reads the same JSON text from standard input instead
            // of a file.
            const TRun in = RunFeed({}, ReadBytes(Data(base + QStringLiteral(".json"))));
            EXPECT_EQ(in.exitCode, 0) << c.name;
            EXPECT_EQ(in.out.toStdString(), expected.toStdString()) << c.name;
        }
    }
}

TEST(LarkspireFeed, MarkupFromStandardInputAndAwkwardTexts)
{
    // The aria-label holds a tab, an &amp; reference and a backslash. The inner span holds UTF-8
    // bytes for é, U+2028 and a four-byte emoji.
    const QByteArray markup
        = "<div role=\"article\" aria-label=\"Tab\there &amp; \\ back\"><a class=\"hfpxzc\" "
          "href=\"https://www.google.com/maps/place/x\"></a>"
          "<div class=\"W4Efsd\"><span><span>Caf\xC3\xA9 \xE2\x80\xA8 \xF0\x9F\x98\x80</span></span></div></div>";
    // A keyword with quotes and angle brackets checks that it is written out as given, not as
    // markup.
    const TRun r = RunFeed({QStringLiteral("--html"), QStringLiteral("say \"hi\" <b>")}, markup);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QList<QByteArray> lines = r.out.split('\n');
    // For example, "L\nE\n".split('\n') gives three parts: the listing, the end line and the empty
    // text after the final line break.
    ASSERT_EQ(lines.size(), 3); // one listing, the end line, the final line break
    const QJsonObject listing = QJsonDocument::fromJson(lines[0]).object();
    const QStringList keys = {
        QStringLiteral("NAME"),      QStringLiteral("PHONE"),       QStringLiteral("ADDRESS"), QStringLiteral("URL"),
        QStringLiteral("EMAIL"),     QStringLiteral("ACLASS"),      QStringLiteral("KEYWORD"), QStringLiteral("RATING"),
        QStringLiteral("REVIEWS"),   QStringLiteral("PRICE"),       QStringLiteral("MAPURL"),  QStringLiteral("LAT"),
        QStringLiteral("LNG"),       QStringLiteral("PLACEID"),     QStringLiteral("HOURS"),   QStringLiteral("STATUS"),
        QStringLiteral("SPONSORED"), QStringLiteral("DESCRIPTION"), QStringLiteral("PLUSCODE")};
    // Exactly these 19 keys, no more and none missing.
    ASSERT_EQ(listing.keys().size(), keys.size()) << lines[0].toStdString();
    // keys in the fixed order
    qsizetype at = -1;
    for (const QString &k : keys) {
        const QByteArray quoted = QByteArray("\"") + k.toUtf8() + QByteArray("\":");
        const qsizetype i = lines[0].indexOf(quoted);
        // at starts at -1, so a key missing from the raw line (indexOf gives -1) fails here, and
        // each key must come after the previous one.
        EXPECT_GT(i, at) << k.toStdString();
        at = i;
    }
    // The browser's escapes and the markup's references are undone.
    EXPECT_EQ(listing.value(u"NAME").toString().toStdString(), "Tab\there & \\ back");
    EXPECT_EQ(listing.value(u"ACLASS").toString(), QStringLiteral("Café \u2028 😀"));
    EXPECT_EQ(listing.value(u"KEYWORD").toString().toStdString(), "say \"hi\" <b>");
    EXPECT_EQ(lines[1].toStdString(), "{\"end\": false}");
}

TEST(LarkspireFeed, CheckPrintsHowManyCardsGaveEachField)
{
    // The --check run prints a per-field summary instead of JSON lines. The file argument is read,
    // and standard input stays empty.
    const TRun saved = RunFeed({QStringLiteral("--check"), QStringLiteral("--html"), QStringLiteral("k"),
                                Data(QStringLiteral("genc_status_2026.html"))},
                               QByteArray());
    ASSERT_EQ(saved.exitCode, 0) << saved.err.toStdString();
    const QString out = QString::fromUtf8(saved.out);
    // The count is cards giving the field over all cards, and the percent is rounded and
    // right-aligned. For example, 4/6 is 66.7%, printed as " 67%".
    for (const char *line : {"cards: 6", "NAME             6/6 100%", "PHONE            4/6  67%",
                             "STATUS           3/6  50%", "SPONSORED        2/6  33%", "end of the list: yes"})
        EXPECT_TRUE(out.contains(QString::fromUtf8(line))) << line << "\n" << out.toStdString();
    EXPECT_FALSE(out.contains(QStringLiteral("EMAIL"))) << out.toStdString();
    EXPECT_FALSE(out.contains(QStringLiteral("not recognised"))) << out.toStdString();

    // Cards whose rows hold text in a way no reader knows: a name and nothing else.
    QByteArray bare;
    // Two cards named A and B, each with only a place link and an unmarked div, so no known row
    // reader finds anything.
    for (const char *name : {"A", "B"})
        bare += QByteArray("<div role=\"article\" aria-label=\"") + name
            + "\"><a href=\"https://www.google.com/maps/place/x/data=!3d1!4d2\"></a><div>Bakery, 1 Main St</div></div>";
    const TRun unknown = RunFeed({QStringLiteral("--check"), QStringLiteral("--html"), QStringLiteral("k")}, bare);
    ASSERT_EQ(unknown.exitCode, 0) << unknown.err.toStdString();
    const QString said = QString::fromUtf8(unknown.out);
    // CLASS is still listed when no card gave it, shown as 0/2 and 0%.
    EXPECT_TRUE(said.contains(QStringLiteral("CLASS            0/2   0%"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("layout: not recognised"))) << said.toStdString();
}

TEST(LarkspireFeed, NullResultHasOnlyTheEndLine)
{
    // A JSON null as the result gives no listings, only the end line.
    const TRun r = RunFeed({}, "null");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out.toStdString(), "{\"end\": false}\n");
}

TEST(LarkspireFeed, UnreadableInputFails)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString missing = dir.filePath(QStringLiteral("missing.json"));
    // The cases are a missing JSON file, a missing markup file and a folder. The path is always
    // the last argument, which standard error must name.
    const QStringList cases[] = {
        {missing}, {QStringLiteral("--html"), QStringLiteral("k"), missing}, {dir.path()}, // a folder is no file
    };
    for (const QStringList &args : cases) {
        const TRun r = RunFeed(args);
        // Exit code 1 exactly, with nothing on standard output.
        EXPECT_EQ(r.exitCode, 1) << args.join(u' ').toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        EXPECT_TRUE(r.err.contains(args.last().toUtf8())) << r.err.toStdString();
        EXPECT_TRUE(r.err.startsWith("larkspire-feed: cannot read")) << r.err.toStdString();
    }
}

TEST(LarkspireFeed, WrongUseIsRefused)
{
    // The cases are --html without a keyword, two file arguments and an unknown option. Any
    // non-zero exit is accepted, with usage text on standard error.
    const QStringList cases[]
        = {{QStringLiteral("--html")}, {QStringLiteral("a"), QStringLiteral("b")}, {QStringLiteral("--bogus")}};
    for (const QStringList &args : cases) {
        const TRun r = RunFeed(args);
        EXPECT_NE(r.exitCode, 0) << args.join(u' ').toStdString();
        EXPECT_TRUE(r.err.contains("usage:")) << r.err.toStdString();
    }
}

} // namespace
