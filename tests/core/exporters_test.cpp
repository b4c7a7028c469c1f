// Export files read back with real readers: openpyxl for .xlsx, vobject for .vcf and
// Python's csv module for .csv (Debian's python3, which carries those packages).
#include <QDir>
#include <QEventLoop>
#include <QTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "TestPaths.h"
#include "export/ExportRunner.h"
#include "export/Exporters.h"
#include "listings/ListingIntake.h"
#include "listings/ListingSnapshot.h"
#include "listings/ListingTime.h"
#include "store/MemoryDataSet.h"

namespace {

// One fixed moment feeds both the TIME cells, through FormatListingTime in Row, and the export
// options, so file names and TIME values can be predicted: it appears as "20260304-050607" in file
// names and as "2026-03-04T05:06:07" in workbook date cells.
const QDateTime kWhen(QDate(2026, 3, 4), QTime(5, 6, 7));
const QLocale kLocale(QLocale::Chinese, QLocale::China); // whose patterns TIME was written with

// Runs a reader script from the test data's "readers/" folder under python3 with the export file
// as its one argument, and parses what the script prints as JSON. A failed run is recorded with
// its stderr, but the output is still parsed, so the calling test goes on and fails on its own
// checks.
QJsonDocument ReadWith(const QString &script, const QString &file)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {TestPaths::data(QStringLiteral("readers/") + script), file});
    // Waits up to 120 s; on a timeout the failure is only recorded, and whatever output exists is
    // read below.
    EXPECT_TRUE(p.waitForFinished(120000));
    const QByteArray err = p.readAllStandardError();
    EXPECT_EQ(p.exitCode(), 0) << err.constData();
    return QJsonDocument::fromJson(p.readAllStandardOutput());
}

// Turns a JSON array into a string list. Elements that are not strings become empty strings, and a
// value that is not an array gives an empty list, so a missing key compares as "no entries".
QStringList Strings(const QJsonValue &v)
{
    QStringList out;
    for (const QJsonValue &x : v.toArray())
        out << x.toString();
    return out;
}

// Reads a whole file as raw bytes, so BOMs, line ends and folds can be checked byte for byte; a
// file that fails to open is recorded and gives an empty array.
QByteArray Bytes(const QString &path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

// Hidden files are listed too, so leftover dot-named temporary parts are counted. Directories are
// left out, and names are sorted so order is stable.
QStringList FilesIn(const QString &dir) { return QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

// Builds one listing row. The base fields are given in order and TIME is formatted from kWhen with
// kLocale. The card fields are filled only on odd-numbered rows, so rows 2 and 4 show empty card
// columns.
TListingRow Row(int no, const QString &name, const QString &phone, const QString &address, const QString &url,
                const QString &email, const QString &cls, const QString &keyword)
{
    // Brace order is NO, NAME, PHONE, ADDRESS, URL, EMAIL, CLASS, KEYWORD, TIME, and a tenth
    // member left empty.
    TListingRow r {
        QString::number(no), name, phone, address, url, email, cls, keyword, FormatListingTime(kWhen, kLocale), {}};
    // The card's fields on some rows: numbers, a price, the map link and its coordinates.
    if (no % 2 == 1) {
        // Row 1 gets rating "4.6" and the other odd rows "5". Reviews are no*1000+7, so row 1 has
        // 1007 and row 3 has 3007.
        r.RATING = no == 1 ? QStringLiteral("4.6") : QStringLiteral("5");
        r.REVIEWS = QString::number(no * 1000 + 7);
        r.PRICE = QStringLiteral("€€");
        // The map link and place id carry the row number, e.g. row 3 gives ".../P3/...19sChIJ3"
        // and "ChIJ3", which the vCard URL checks rely on.
        r.MAPURL = QStringLiteral("https://www.google.com/maps/place/P%1/data=!3d40.7!4d-73.9!19sChIJ%1").arg(no);
        r.LAT = QStringLiteral("40.7");
        r.LNG = QStringLiteral("-73.9");
        r.PLACEID = QStringLiteral("ChIJ%1").arg(no);
        r.HOURS = QStringLiteral("Open · Closes 6 PM");
        // Only row 3 is marked closed and only row 1 sponsored, so each flag shows up in exactly
        // one row of the CSV checks.
        r.STATUS = no == 3 ? QStringLiteral("closed-permanently") : QString();
        r.SPONSORED = no == 1 ? QStringLiteral("1") : QString();
        // The comma and the double quotes force CSV quoting and vCard escaping of the description.
        r.DESCRIPTION = QStringLiteral("Hand-pulled noodles, \"since 1998\"");
        r.PLUSCODE = QStringLiteral("87G8Q2JM+G%1").arg(no);
    }
    return r;
}

// Listings that carry what tends to break writers: leading zeros and plus signs, several
// phones, separators and quotes inside texts, line breaks, long CJK texts, empty cells.
TListingSnapshot Fixture()
{
    // Row 2 has CRLF inside its address, row 3 a phone made only of blanks and separators, row 4 a
    // name starting with "=" and a 150-character address, and row 5 an empty name that repeats row
    // 1's first phone. Every row shares one keyword, so file names are built from it.
    return {
        Row(1, QStringLiteral("老王面馆"), QStringLiteral("010-88886666;+86 138 0013 8000"),
            QStringLiteral("北京市朝阳区建国路88号, 3层; A座"), QStringLiteral("https://wang.example.cn/?a=1,b=2"),
            QStringLiteral("info@wangmian.cn;boss@wangmian.cn"), QStringLiteral("餐馆"), QStringLiteral("北京 面馆")),
        Row(2, QStringLiteral("Café \"Zum Löwen\", GmbH"), QStringLiteral("0049 30 123456"),
            QStringLiteral("Hauptstraße 1\r\n10115 Berlin"), QString(), QString(), QStringLiteral("Café, Bar"),
            QStringLiteral("北京 面馆")),
        Row(3, QStringLiteral("Back\\slash; Co"), QStringLiteral(" ; ;"), QString(),
            QStringLiteral("http://b.example.com"), QString(), QString(), QStringLiteral("北京 面馆")),
        Row(4, QStringLiteral("=HYPERLINK(\"http://x\")"), QStringLiteral("+1 (555) 010-0199"),
            QString(QStringLiteral("很长的地址")).repeated(30), QStringLiteral("https://wang.example.cn/?a=1,b=2"),
            QStringLiteral("info@wangmian.cn"), QStringLiteral("餐馆"), QStringLiteral("北京 面馆")),
        Row(5, QString(), QStringLiteral("010-88886666"), QStringLiteral("x"), QString(), QString(), QString(),
            QStringLiteral("北京 面馆")),
    };
}

// Fixed When and Locale make names and TIME cells predictable. The default of 10000 per file puts
// all five fixture rows into a single file.
TExportOptions Options(TExportFormat f, const QString &folder, int perFile = 10000, const QString &prefix = {})
{
    TExportOptions o;
    o.Format = f;
    o.Folder = folder;
    o.PerFile = perFile;
    o.NamePrefix = prefix;
    o.When = kWhen;
    o.Locale = kLocale;
    return o;
}

} // namespace

// A cell of the workbook as the reader gives it: numbers and the moment as such, the rest as text.
QString AsRead(const QJsonValue &v)
{
    // Numbers are printed with up to 15 significant digits in 'g' form, so 4.6 reads back as
    // "4.6", 1 as "1" and 1007 as "1007", the same texts RowCells gives. Date cells already arrive
    // as ISO strings from the reader.
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', 15);
    return v.toString();
}

TEST(ExportersTest, ExcelReadsBackWithNumbersMomentsAndTexts)
{
    QTemporaryDir dir;
    const TListingSnapshot rows = Fixture();
    // The "[客户]" prefix goes into the cells only; the file name below is built from the keyword,
    // the moment and part number 1.
    const QStringList files
        = Exporters::Export(rows, Options(TExportFormat::Excel, dir.path(), 10000, QStringLiteral("[客户]")));
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(QFileInfo(files[0]).fileName(), QStringLiteral("北京 面馆-20260304-050607-1.xlsx"));

    const QJsonObject book = ReadWith(QStringLiteral("read_xlsx.py"), files[0]).object();
    // The header row is frozen, since the split lies at A2. The filter spans A1:U6, which is 21
    // columns, A to U, and 6 rows, the header plus five listings.
    EXPECT_EQ(book[u"sheets"].toInt(), 1);
    EXPECT_EQ(book[u"freeze"].toString(), QStringLiteral("A2"));
    EXPECT_EQ(book[u"autofilter"].toString(), QStringLiteral("A1:U6"));
    // NO, RATING, REVIEWS, LAT, LNG are numbers, TIME a date and time; the rest text.
    QStringList columnTypes;
    // Each column's set of types is joined by commas, so a single letter means every read cell in
    // that column had one type.
    for (const QJsonValue &t : book[u"column_types"].toArray())
        columnTypes << Strings(t).join(u',');
    // Index 0 is NO, 8 TIME as "d", 9 and 10 RATING and REVIEWS, and 13 and 14 LAT and LNG; all
    // other columns are text.
    EXPECT_EQ(columnTypes, QStringList({"n", "s", "s", "s", "s", "s", "s", "s", "d", "n", "n",
                                        "s", "s", "n", "n", "s", "s", "s", "s", "s", "s"}));
    const QJsonArray sheet = book[u"rows"].toArray();
    // One header row plus one row per listing.
    ASSERT_EQ(sheet.size(), int(rows.size()) + 1);
    EXPECT_EQ(Strings(sheet[0]), Exporters::ColumnTitles());
    // Index 6 is the class column; its title must come back without surrounding blanks.
    EXPECT_EQ(Strings(sheet[0]).at(6), QStringLiteral("类别")); // no blanks around a title
    for (size_t r = 0; r < rows.size(); ++r) {
        // The expected cells are built with the same prefix. TIME, at index 8, is swapped for the
        // ISO text because the reader returns date cells in that form.
        QStringList expected = Exporters::RowCells(rows[r], QStringLiteral("[客户]"));
        expected[8] = QStringLiteral("2026-03-04T05:06:07");
        // Row 2's address has a CRLF that comes back as LF after the XML parse, so both sides are
        // normalised before comparing.
        for (QString &c : expected)
            c.replace(QStringLiteral("\r\n"), QStringLiteral("\n")); // the XML parser normalises line ends
        QStringList got;
        for (const QJsonValue &v : sheet[int(r) + 1].toArray())
            got << AsRead(v).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        EXPECT_EQ(got, expected) << "row " << r;
    }
    // Leading zeros and plus signs survive because the cells are texts, not numbers.
    EXPECT_EQ(sheet[5].toArray()[2].toString(), QStringLiteral("010-88886666"));
    EXPECT_EQ(sheet[2].toArray()[2].toString(), QStringLiteral("0049 30 123456"));

    // One width per column, 21 in all, each kept between 6 and 63.
    const QJsonArray widths = book[u"widths"].toArray();
    ASSERT_EQ(widths.size(), 21);
    for (const QJsonValue &w : widths) {
        EXPECT_GE(w.toDouble(), 6.0);
        EXPECT_LE(w.toDouble(), 63.0);
    }
    // The name column is wider than the number column, the long address is capped.
    EXPECT_GT(widths[1].toDouble(), widths[0].toDouble());
    // Index 3 is the address column. Listing 4's 150-character address pushes it to at least 60
    // while still under the 63 cap checked above.
    EXPECT_GE(widths[3].toDouble(), 60.0);
}

// Each case expects ceil(5 / perFile) files: 2 per file gives 3, 5 gives 1, 4 gives 2 and 1 gives
// 5, for every format.
TEST(ExportersTest, SplitsIntoNumberedPartsAndEveryListingLandsOnce)
{
    const struct
    {
        TExportFormat format;
        const char *reader;
        int perFile;
        int expectedFiles;
    } cases[] = {
        {TExportFormat::Excel, "read_xlsx.py", 2, 3}, {TExportFormat::Csv, "read_csv.py", 2, 3},
        {TExportFormat::VCard, "read_vcf.py", 2, 3},  {TExportFormat::Excel, "read_xlsx.py", 5, 1},
        {TExportFormat::Csv, "read_csv.py", 4, 2},    {TExportFormat::VCard, "read_vcf.py", 1, 5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.reader) + " per file " + std::to_string(c.perFile));
        QTemporaryDir dir;
        // The callback keeps every progress report and returns true so the export goes on; a false
        // return cancels it, as StoppingMidFile uses.
        std::vector<TExportProgress> reports;
        const QStringList files
            = Exporters::Export(Fixture(), Options(c.format, dir.path(), c.perFile), [&](const TExportProgress &p) {
                  reports.push_back(p);
                  return true;
              });
        ASSERT_EQ(files.size(), c.expectedFiles);
        // The folder holds exactly the returned files, so no temporary part outlives a finished
        // export.
        EXPECT_EQ(FilesIn(dir.path()).size(), c.expectedFiles) << "no temporary file may stay behind";
        QStringList names;
        for (int i = 0; i < files.size(); ++i) {
            // Each path ends in "-N" and its own extension, with N counting from 1 in the order
            // the files are returned.
            EXPECT_TRUE(files[i].endsWith(QStringLiteral("-") + QString::number(i + 1)
                                          + files[i].mid(files[i].lastIndexOf(QLatin1Char('.')))));
            const QJsonDocument doc = ReadWith(QString::fromLatin1(c.reader), files[i]);
            // The vCard reader gives an array of cards, and the first FN of each is taken; the
            // other readers give rows whose first row is the header.
            if (c.format == TExportFormat::VCard) {
                const QJsonArray cards = doc.array();
                EXPECT_LE(cards.size(), c.perFile);
                for (const QJsonValue &card : cards)
                    names << Strings(card[u"fn"]).value(0);
            } else {
                const QJsonArray sheet = doc[u"rows"].toArray();
                EXPECT_EQ(Strings(sheet[0]), Exporters::ColumnTitles());
                EXPECT_LE(sheet.size() - 1, c.perFile);
                for (int r = 1; r < sheet.size(); ++r)
                    names << sheet[r].toArray()[1].toString();
            }
        }
        // The names read across all parts, in order, must equal the fixture's names, so each
        // listing lands exactly once and in order.
        QStringList expected;
        for (const TListingRow &r : Fixture())
            expected << r.NAME;
        if (c.format == TExportFormat::Csv)
            expected[3].prepend(QLatin1Char('\'')); // the formula guard
        EXPECT_EQ(names, expected);
        // The last report must cover all five rows and the number of files written.
        ASSERT_FALSE(reports.empty());
        EXPECT_EQ(reports.back().RowsDone, 5);
        EXPECT_EQ(reports.back().RowsTotal, 5);
        EXPECT_EQ(reports.back().FilesWritten, c.expectedFiles);
    }
}

TEST(ExportersTest, CsvIsUtf8WithBomAndQuotesWhatNeedsIt)
{
    QTemporaryDir dir;
    const TListingSnapshot rows = Fixture();
    const QStringList files
        = Exporters::Export(rows, Options(TExportFormat::Csv, dir.path(), 100, QStringLiteral("A-")));
    ASSERT_EQ(files.size(), 1);
    const QByteArray raw = Bytes(files[0]);
    // A UTF-8 byte order mark comes first and records end in CRLF.
    EXPECT_TRUE(raw.startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(raw.contains("\r\n"));

    const QJsonObject doc = ReadWith(QStringLiteral("read_csv.py"), files[0]).object();
    // The reader sees the BOM too, so it is not read as part of the first title.
    EXPECT_TRUE(doc[u"bom"].toBool());
    const QJsonArray sheet = doc[u"rows"].toArray();
    ASSERT_EQ(sheet.size(), int(rows.size()) + 1);
    EXPECT_EQ(Strings(sheet[0]), Exporters::ColumnTitles());
    for (size_t r = 0; r < rows.size(); ++r) {
        if (r == 3)
            continue; // the formula-like name, checked below
        EXPECT_EQ(Strings(sheet[int(r) + 1]), Exporters::RowCells(rows[r], QStringLiteral("A-"))) << "row " << r;
    }
    // A prefix starting with a letter keeps the name as it is; a phone starting with "+" stays a phone.
    EXPECT_EQ(sheet[4].toArray()[1].toString(), QStringLiteral("A-=HYPERLINK(\"http://x\")"));
    EXPECT_EQ(sheet[4].toArray()[2].toString(), QStringLiteral("+1 (555) 010-0199"));

    // Without a prefix, a cell that a spreadsheet would run as a formula is defused.
    QTemporaryDir dir2;
    // With no prefix, listing 4's name starts with "=" and is guarded.
    const QStringList plain = Exporters::Export(rows, Options(TExportFormat::Csv, dir2.path()));
    const QJsonArray sheet2 = ReadWith(QStringLiteral("read_csv.py"), plain[0])[u"rows"].toArray();
    EXPECT_EQ(sheet2[4].toArray()[1].toString(), QStringLiteral("'=HYPERLINK(\"http://x\")"));
}

// TIME as each locale's patterns wrote it becomes the same date-time cell, the afternoon
// included, and a text no pattern reads stays text.
TEST(ExportersTest, MomentsOfEveryKindOfPatternBecomeDateTimeCells)
{
    // 15:04:05 checks that patterns with an AM/PM marker keep the twelve afternoon hours when read
    // back.
    const QDateTime afternoon(QDate(2026, 12, 13), QTime(15, 4, 5));
    for (const char *name : {"en_US", "de_DE", "zh_CN", "ko_KR", "hr_HR", "ar_EG", "fa_IR", "ja_JP", "bg_BG"}) {
        const QLocale locale(QString::fromLatin1(name));
        // Only the first three fixture rows are used: row 0 gets a full moment, row 1 the date at
        // midnight and row 2 a text no pattern reads.
        TListingSnapshot rows = {Fixture()[0], Fixture()[1], Fixture()[2]};
        rows[0].TIME = FormatListingTime(afternoon, locale);
        rows[1].TIME = FormatListingTime(QDateTime(afternoon.date(), QTime(0, 0)), locale); // the date alone
        rows[2].TIME = QStringLiteral("yesterday");
        QTemporaryDir dir;
        TExportOptions o = Options(TExportFormat::Excel, dir.path());
        // The export parses TIME with the same locale whose patterns wrote it.
        o.Locale = locale;
        const QStringList files = Exporters::Export(rows, o);
        const QJsonArray sheet = ReadWith(QStringLiteral("read_xlsx.py"), files[0])[u"rows"].toArray();
        // Column 8 is TIME. On failure, the locale and the TIME text are shown.
        EXPECT_EQ(sheet[1].toArray()[8].toString(), QStringLiteral("2026-12-13T15:04:05"))
            << name << " " << rows[0].TIME.toStdString();
        EXPECT_EQ(sheet[2].toArray()[8].toString(), QStringLiteral("2026-12-13T00:00:00"))
            << name << " " << rows[1].TIME.toStdString();
        // The unreadable text stays a text cell, unchanged.
        EXPECT_EQ(sheet[3].toArray()[8].toString(), QStringLiteral("yesterday")) << name;
    }
}

// TIME as the list keeps it (an instant, wherever it was taken) and as an earlier version
// wrote it under another locale: the workbook has a date-time cell for every row, in this
// computer's time; the CSV is read by a person, in the export's locale.
TEST(ExportersTest, KeptInstantsAndOtherLocalesTextAreDateTimeCells)
{
    const QDateTime afternoon(QDate(2026, 12, 13), QTime(15, 4, 5));
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    TListingSnapshot rows = {Fixture()[0], Fixture()[1], Fixture()[2]};
    // Row 0 keeps the instant as built in local time. Row 1 keeps the same instant seen at UTC+9;
    // toTimeZone changes only the offset, so both convert back to local 15:04:05 on any machine.
    rows[0].TIME = ListingTime::Stamp(afternoon);
    rows[1].TIME = ListingTime::Stamp(afternoon.toTimeZone(QTimeZone(9 * 3600)));
    // Row 2 has Chinese-pattern text while the export uses English, so it is read with patterns
    // other than the export's.
    rows[2].TIME = FormatListingTime(afternoon, QLocale(QLocale::Chinese, QLocale::China));
    QTemporaryDir dir;
    TExportOptions o = Options(TExportFormat::Excel, dir.path());
    o.Locale = english;
    const QJsonArray sheet = ReadWith(QStringLiteral("read_xlsx.py"), Exporters::Export(rows, o)[0])[u"rows"].toArray();
    for (int r = 1; r <= 3; ++r)
        EXPECT_EQ(sheet[r].toArray()[8].toString(), QStringLiteral("2026-12-13T15:04:05")) << "row " << r;

    QTemporaryDir dir2;
    o = Options(TExportFormat::Csv, dir2.path());
    o.Locale = english;
    const QJsonArray csv = ReadWith(QStringLiteral("read_csv.py"), Exporters::Export(rows, o)[0])[u"rows"].toArray();
    // In the CSV the kept instants are shown as text in the export's US English pattern: month
    // first and a 12-hour clock with PM.
    EXPECT_EQ(csv[1].toArray()[8].toString(), QStringLiteral("12/13/2026 3:04:05 PM"));
    EXPECT_EQ(csv[2].toArray()[8].toString(), QStringLiteral("12/13/2026 3:04:05 PM"));
}

TEST(ExportersTest, CardFieldsInTheCsvAndTheVCard)
{
    QTemporaryDir dir;
    const TListingSnapshot rows = Fixture();
    const QStringList csv = Exporters::Export(rows, Options(TExportFormat::Csv, dir.path()));
    const QJsonArray sheet = ReadWith(QStringLiteral("read_csv.py"), csv[0])[u"rows"].toArray();
    // Columns 0 to 8 are the base fields and the twelve card-field titles start at index 9.
    EXPECT_EQ(Strings(sheet[0]).mid(9),
              QStringList({"评分", "评论数", "价格", "地图链接", "纬度", "经度", "地点编号", "营业时间", "营业状态",
                           "广告", "简介", "Plus Code"}));
    // Row 1's card values as kept: 4.6, 1007 and -73.9 get no apostrophe although -73.9 starts
    // with "-", and the empty status stays empty.
    EXPECT_EQ(Strings(sheet[1]).mid(9),
              QStringList({"4.6", "1007", "€€", "https://www.google.com/maps/place/P1/data=!3d40.7!4d-73.9!19sChIJ1",
                           "40.7", "-73.9", "ChIJ1", "Open · Closes 6 PM", "", "1",
                           "Hand-pulled noodles, \"since 1998\"", "87G8Q2JM+G1"})); // a plain number stays one
    // Listing 2 is even-numbered, so all twelve card cells are empty.
    EXPECT_EQ(Strings(sheet[2]).mid(9), QStringList(12, QString()));
    // The codes are written as kept, for a reader that filters on them.
    EXPECT_EQ(Strings(sheet[3]).mid(16, 3), QStringList({"Open · Closes 6 PM", "closed-permanently", ""}));

    QTemporaryDir dir2;
    const QStringList vcf = Exporters::Export(rows, Options(TExportFormat::VCard, dir2.path()));
    const QJsonArray cards = ReadWith(QStringLiteral("read_vcf.py"), vcf[0]).array();
    ASSERT_EQ(cards.size(), 5);
    // GEO is "lat;lng" taken from the LAT and LNG fields.
    EXPECT_EQ(Strings(cards[0][u"geo"]), QStringList({"40.7;-73.9"}));
    EXPECT_EQ(Strings(cards[0][u"url"]),
              QStringList({"https://wang.example.cn/?a=1,b=2",
                           "https://www.google.com/maps/place/P1/data=!3d40.7!4d-73.9!19sChIJ1"}));
    // The website has no type and the map link is typed "map", so readers can tell the two URLs
    // apart.
    EXPECT_EQ(Strings(cards[0][u"url_types"]), QStringList({"", "map"}));
    // Listing 2 has no coordinates and gets no GEO.
    EXPECT_EQ(Strings(cards[1][u"geo"]), QStringList());
    // Listing 3's own site comes first, then its map link.
    EXPECT_EQ(
        Strings(cards[2][u"url"]),
        QStringList({"http://b.example.com", "https://www.google.com/maps/place/P3/data=!3d40.7!4d-73.9!19sChIJ3"}));
}

TEST(ExportersTest, VCardGeoOnlyForAPointOnTheGlobe)
{
    // Bounds are inclusive: -90 and 180 pass. 90.5 and -180.01 fall outside, "1e3" is 1000, and
    // "inf", empty and words are not usable numbers; each of these gives no GEO.
    const struct
    {
        const char *lat, *lng, *geo;
    } cases[] = {
        {"40.7", "-73.9", "40.7;-73.9"},
        {"-90", "180", "-90;180"},
        {"90.5", "10", ""},
        {"45", "-180.01", ""},
        {"1e3", "2", ""},
        {"inf", "2", ""},
        {"", "2", ""},
        {"north", "2", ""},
    };
    TListingSnapshot rows;
    for (const auto &c : cases) {
        // Row fills LAT and LNG on odd rows; both are overwritten next, so every case uses only
        // its own values.
        TListingRow row = Row(int(rows.size()) + 1, QStringLiteral("N"), {}, {}, {}, {}, {}, {});
        row.LAT = QString::fromUtf8(c.lat);
        row.LNG = QString::fromUtf8(c.lng);
        rows.push_back(row);
    }
    QTemporaryDir dir;
    const QStringList vcf = Exporters::Export(rows, Options(TExportFormat::VCard, dir.path()));
    const QJsonArray cards = ReadWith(QStringLiteral("read_vcf.py"), vcf[0]).array();
    ASSERT_EQ(cards.size(), qsizetype(std::size(cases)));
    for (qsizetype i = 0; i < cards.size(); ++i) {
        const QStringList geo = Strings(cards[i][u"geo"]);
        // Joining with "|" makes "no GEO" an empty string and would show a second GEO line as
        // "a|b".
        EXPECT_EQ(geo.join(u'|').toStdString(), cases[i].geo) << cases[i].lat << "," << cases[i].lng;
    }
}

// A card has one NOTE: the search keyword where the listing has one, else its description.
TEST(ExportersTest, VCardNoteIsTheKeywordElseTheDescription)
{
    // A keyword of only a space and a tab counts as blank, so the description is used. A
    // description of one blank gives no NOTE at all.
    const struct
    {
        const char *keyword, *description;
        QStringList notes;
    } cases[] = {
        {"北京 面馆", "Hand-pulled noodles", {"北京 面馆"}},
        {"",
         "Hand-pulled noodles; open late, \"since 1998\"\nno cards",
         {"Hand-pulled noodles; open late, \"since 1998\"\nno cards"}},
        {" \t", "面馆", {"面馆"}},
        {"", " ", {}},
        {"", "", {}},
    };
    TListingSnapshot rows;
    for (const auto &c : cases) {
        // Every row starts from fixture row 1, which has all fields, and only keyword and
        // description change.
        TListingRow row = Fixture()[0];
        row.KEYWORD = QString::fromUtf8(c.keyword);
        row.DESCRIPTION = QString::fromUtf8(c.description);
        rows.push_back(row);
    }
    QTemporaryDir dir;
    const QStringList vcf = Exporters::Export(rows, Options(TExportFormat::VCard, dir.path()));
    // Five rows at the default of 10000 per file fit one file.
    ASSERT_EQ(vcf.size(), 1);
    const QJsonArray cards = ReadWith(QStringLiteral("read_vcf.py"), vcf[0]).array();
    ASSERT_EQ(cards.size(), int(std::size(cases)));
    for (int i = 0; i < cards.size(); ++i)
        EXPECT_EQ(Strings(cards[i][u"note"]), cases[i].notes) << cases[i].keyword << " / " << cases[i].description;
}

TEST(ExportersTest, CsvFormulaGuard)
{
    // Inside the phone column, "+" or "-" followed by phone characters with at least one digit
    // stays as written. Separators, letters, no digit, "=" or "@" get an apostrophe. Outside it,
    // only a plain decimal number such as "-73.99" or "+5" is exempt; an exponent or a second sign
    // is defused.
    const struct
    {
        const char *cell;
        bool phoneColumn;
        const char *written;
    } cases[] = {
        {"+49 30 1234", true, "+49 30 1234"},
        {"+1 (555) 010-0199", true, "+1 (555) 010-0199"},
        {"-030/123.45", true, "-030/123.45"},
        {"-2+3", false, "'-2+3"}, // outside the phone column every formula is defused
        {"+49 30 1234", false, "'+49 30 1234"},
        {"+cmd|' /C calc'!A0", true, "'+cmd|' /C calc'!A0"},
        {"+1;+2", true, "'+1;+2"},
        {"+-()", true, "'+-()"}, // no digit, no phone
        {"=1+1", true, "'=1+1"},
        {"@SUM(A1)", true, "'@SUM(A1)"},
        {"010 123", true, "010 123"},
        {"plain", false, "plain"},
        // a plain number computes nothing, so a coordinate stays a number
        {"-73.99", false, "-73.99"},
        {"+5", false, "+5"},
        {"-7e3", false, "'-7e3"},
        {"-73.99-1", false, "'-73.99-1"},
    };
    for (const auto &c : cases) {
        // The case goes into index 2, which CsvRecord is told is the phone column, or into index
        // 1; the other cells hold "x".
        QStringList cells {QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("x")};
        cells[c.phoneColumn ? 2 : 1] = QString::fromUtf8(c.cell);
        const QByteArray record = Exporters::CsvRecord(cells, 2);
        // Splitting at commas works because no case contains a comma or needs quoting; trimmed
        // drops the record's line end.
        EXPECT_EQ(record.split(',').at(c.phoneColumn ? 2 : 1).trimmed(), QByteArray(c.written)) << c.cell;
    }
}

TEST(ExportersTest, VCardReadsBackWithEveryField)
{
    QTemporaryDir dir;
    const TListingSnapshot rows = Fixture();
    // The colon in "客户:" needs no escaping in a vCard 3 value, so it reaches FN and the family
    // name as typed, while ORG keeps the plain name.
    const QStringList files
        = Exporters::Export(rows, Options(TExportFormat::VCard, dir.path(), 100, QStringLiteral("客户:")));
    ASSERT_EQ(files.size(), 1);
    const QJsonArray cards = ReadWith(QStringLiteral("read_vcf.py"), files[0]).array();
    ASSERT_EQ(cards.size(), int(rows.size()));

    const QJsonValue first = cards[0];
    EXPECT_EQ(Strings(first[u"version"]), QStringList {QStringLiteral("3.0")});
    EXPECT_EQ(Strings(first[u"fn"]), QStringList {QStringLiteral("客户:老王面馆")});
    EXPECT_EQ(first[u"n_family"].toString(), QStringLiteral("客户:老王面馆"));
    EXPECT_EQ(Strings(first[u"org"]), QStringList {QStringLiteral("老王面馆")});
    // The two phones separated by ";" in the listing become two TEL entries.
    EXPECT_EQ(Strings(first[u"tel"]),
              (QStringList {QStringLiteral("010-88886666"), QStringLiteral("+86 138 0013 8000")}));
    EXPECT_EQ(first[u"adr_street"].toString(), QStringLiteral("北京市朝阳区建国路88号, 3层; A座"));
    EXPECT_EQ(Strings(first[u"url"]).value(0),
              QStringLiteral("https://wang.example.cn/?a=1,b=2")); // the map link follows
    EXPECT_EQ(Strings(first[u"email"]),
              (QStringList {QStringLiteral("info@wangmian.cn"), QStringLiteral("boss@wangmian.cn")}));
    EXPECT_EQ(Strings(first[u"categories"]), QStringList {QStringLiteral("餐馆")});
    EXPECT_EQ(Strings(first[u"note"]), QStringList {QStringLiteral("北京 面馆")});

    // Separators, quotes, line breaks and backslashes come back as they were.
    const QJsonValue second = cards[1];
    EXPECT_EQ(Strings(second[u"fn"]), QStringList {QStringLiteral("客户:Café \"Zum Löwen\", GmbH")});
    EXPECT_EQ(second[u"adr_street"].toString(), QStringLiteral("Hauptstraße 1\n10115 Berlin"));
    EXPECT_EQ(Strings(second[u"categories"]), QStringList {QStringLiteral("Café, Bar")});
    EXPECT_TRUE(Strings(second[u"url"]).isEmpty());
    EXPECT_EQ(Strings(cards[2][u"fn"]), QStringList {QStringLiteral("客户:Back\\slash; Co")});
    EXPECT_TRUE(Strings(cards[2][u"tel"]).isEmpty()) << "blank phone entries give no TEL";
    // Listing 4's 150-character address comes back whole after unfolding.
    EXPECT_EQ(cards[3][u"adr_street"].toString(), QString(QStringLiteral("很长的地址")).repeated(30));

    // Physical lines stay within 75 octets and each is valid UTF-8 on its own.
    const QByteArray raw = Bytes(files[0]);
    // Line breaks in the file are CRLF, as vCard 3 requires.
    EXPECT_FALSE(raw.contains("\n") && !raw.contains("\r\n"));
    int folded = 0;
    // Each physical line, CR removed, fits 75 bytes. The round trip through QString proves it is
    // valid UTF-8, and lines starting with a blank are counted as continuations.
    for (const QByteArray &line : raw.split('\n')) {
        const QByteArray l = line.endsWith('\r') ? line.chopped(1) : line;
        EXPECT_LE(l.size(), 75) << l.constData();
        EXPECT_TRUE(QString::fromUtf8(l).toUtf8() == l) << "a fold split a UTF-8 sequence";
        folded += l.startsWith(' ');
    }
    // At least one fold is needed: the long address alone is 150 three-byte characters, 450 bytes.
    EXPECT_GT(folded, 0);
}

TEST(ExportersTest, VCardFoldKeepsCharactersWhole)
{
    // 74 and 75 bytes fit one line and 76 needs one fold; 300 bytes need several. The three-,
    // four- and two-byte characters follow prefixes of 5, 6 and 7 bytes, which moves where each
    // 75-byte limit falls inside a character.
    const QByteArray cases[] = {
        QByteArray(74, 'a'),
        QByteArray(75, 'a'),
        QByteArray(76, 'a'),
        QByteArray(300, 'b'),
        QStringLiteral("NOTE:").toUtf8() + QString(QStringLiteral("面")).repeated(70).toUtf8(),
        QStringLiteral("NOTE:x").toUtf8() + QString(QStringLiteral("😀")).repeated(40).toUtf8(),
        QStringLiteral("NOTE:xy").toUtf8() + QString(QStringLiteral("é")).repeated(80).toUtf8(),
    };
    for (const QByteArray &line : cases) {
        // VCardFold appends the CRLF itself; removing every "CRLF blank" must restore the exact
        // input.
        const QByteArray folded = Exporters::VCardFold(line);
        ASSERT_TRUE(folded.endsWith("\r\n"));
        QByteArray unfolded = folded.chopped(2);
        unfolded.replace("\r\n ", "");
        EXPECT_EQ(unfolded, line);
        for (const QByteArray &phys : folded.chopped(2).split('\n')) {
            const QByteArray l = phys.endsWith('\r') ? phys.chopped(1) : phys;
            EXPECT_LE(l.size(), 75);
            EXPECT_EQ(QString::fromUtf8(l).toUtf8(), l);
        }
    }
    // Comma, semicolon and backslash get a backslash, and both CRLF and a lone LF become the two
    // characters "\n".
    EXPECT_EQ(Exporters::VCardEscape(QStringLiteral("a,b;c\\d\r\ne\nf")), QStringLiteral("a\\,b\\;c\\\\d\\ne\\nf"));
    // Control characters are dropped, a tab becomes a blank.
    EXPECT_EQ(Exporters::VCardEscape(QString::fromUtf8("a\0b\x0B"
                                                       "c\x0C"
                                                       "d\x7F"
                                                       "e\tf\x1B",
                                                       12)),
              QStringLiteral("abcde f"));
}

TEST(ExportersTest, TextListsSplitPhonesSkipBlanksAndDropRepeats)
{
    const struct
    {
        TExportFormat format;
        int perFile;
        QList<QByteArray> files;
    } cases[] = {
        {TExportFormat::PhoneTxt,
         100,
         {"010-88886666\r\n+86 138 0013 8000\r\n0049 30 123456\r\n+1 (555) 010-0199\r\n"}},
        // Per part of listings; the repeat in listing 5 is dropped, so the last part is empty and not written.
        {TExportFormat::PhoneTxt,
         2,
         {"010-88886666\r\n+86 138 0013 8000\r\n0049 30 123456\r\n", "+1 (555) 010-0199\r\n"}},
        {TExportFormat::EmailTxt, 100, {"info@wangmian.cn\r\nboss@wangmian.cn\r\n"}},
        {TExportFormat::UrlTxt, 100, {"https://wang.example.cn/?a=1,b=2\r\nhttp://b.example.com\r\n"}},
    };
    for (const auto &c : cases) {
        QTemporaryDir dir;
        const QStringList files = Exporters::Export(Fixture(), Options(c.format, dir.path(), c.perFile));
        ASSERT_EQ(files.size(), c.files.size());
        for (int i = 0; i < files.size(); ++i) {
            EXPECT_EQ(Bytes(files[i]), c.files[i]);
            // Text lists are numbered like the other formats, ending "-N.txt".
            EXPECT_TRUE(files[i].endsWith(QStringLiteral("-") + QString::number(i + 1) + QStringLiteral(".txt")));
        }
        EXPECT_EQ(FilesIn(dir.path()).size(), c.files.size());
    }
    // SplitEntries trims entries and drops empty ones but keeps repeats; dropping repeats happens
    // only in the export.
    EXPECT_EQ(Exporters::SplitEntries(QStringLiteral(" a ;;\t;b; a")),
              (QStringList {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("a")}));
}

TEST(ExportersTest, RefusedExportsWriteNothing)
{
    const struct
    {
        const char *text;
        // Surrounding blanks are trimmed. Zero, negatives, fractions, empty or blank text, a value
        // beyond int range, an explicit plus sign and full-width digits are refused with a
        // message.
        int value; // 0: refused
    } counts[] = {{"10000", 10000}, {" 5 ", 5}, {"1", 1},   {"0", 0},           {"-3", 0}, {"abc", 0},
                  {"1.5", 0},       {"", 0},    {"   ", 0}, {"99999999999", 0}, {"+7", 0}, {"１２", 0}};
    for (const auto &c : counts) {
        SCOPED_TRACE(c.text);
        if (c.value) {
            EXPECT_EQ(Exporters::ParseCount(QString::fromUtf8(c.text)), c.value);
        } else {
            try {
                Exporters::ParseCount(QString::fromUtf8(c.text));
                ADD_FAILURE() << "accepted";
            } catch (const EExportError &e) {
                EXPECT_FALSE(e.message().isEmpty());
            }
        }
    }

    QTemporaryDir dir;
    const TListingSnapshot none;
    // An empty snapshot, zero rows per file, and an e-mail list where every entry is blank are
    // each refused.
    EXPECT_THROW(Exporters::Export(none, Options(TExportFormat::Excel, dir.path())), EExportError);
    EXPECT_THROW(Exporters::Export(Fixture(), Options(TExportFormat::Csv, dir.path(), 0)), EExportError);
    TListingSnapshot noEmail = Fixture();
    for (TListingRow &r : noEmail)
        r.EMAIL = QStringLiteral(" ; ");
    EXPECT_THROW(Exporters::Export(noEmail, Options(TExportFormat::EmailTxt, dir.path())), EExportError);
    // None of the refusals leaves a file behind.
    EXPECT_TRUE(FilesIn(dir.path()).isEmpty());

    // A folder that cannot be made: a plain file stands where it should be.
    const QString blocker = dir.filePath(QStringLiteral("file"));
    QFile f(blocker);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_THROW(Exporters::Export(Fixture(), Options(TExportFormat::Excel, blocker + QStringLiteral("/sub"))),
                 EExportError);
    // Only the blocking file remains, so the failed export wrote nothing.
    EXPECT_EQ(FilesIn(dir.path()), QStringList {QStringLiteral("file")});
}

TEST(ExportersTest, StoppingMidFileLeavesOnlyFinishedFiles)
{
    TListingSnapshot rows;
    // 3000 rows with 2000 per file give parts of 2000 and 1000 rows.
    for (int i = 0; i < 3000; ++i)
        rows.push_back(
            Row(i + 1, QStringLiteral("n%1").arg(i), QStringLiteral("1"), {}, {}, {}, {}, QStringLiteral("k")));
    for (TExportFormat f : {TExportFormat::Excel, TExportFormat::Csv, TExportFormat::VCard}) {
        QTemporaryDir dir;
        // 2000 per file: the first file completes, the second is stopped half way.
        EXPECT_THROW(Exporters::Export(rows, Options(f, dir.path(), 2000),
                                       [](const TExportProgress &p) { return p.RowsDone < 2500; }),
                     EExportCancelled);
        const QStringList left = FilesIn(dir.path());
        ASSERT_EQ(left.size(), 1) << left.join(u' ').toStdString();
        // The one file left is part 1; the unfinished part 2 is gone.
        EXPECT_TRUE(left[0].endsWith(QStringLiteral("-1") + left[0].mid(left[0].lastIndexOf(QLatin1Char('.')))));
    }
}

// A part that a killed export left behind goes at the next export into that folder; a
// part another export is still writing (it holds its lock), or one made a moment ago,
// stays.
TEST(ExportersTest, StalePartsOfAKilledExportAreRemoved)
{
    QTemporaryDir dir;
    // Creates an empty file, then reopens it to set its modification time back by the given number
    // of seconds.
    const auto makePart = [&dir](const char *name, int secondsAgo) {
        const QString path = dir.filePath(QLatin1String(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.close();
        EXPECT_TRUE(f.open(QIODevice::ReadWrite));
        EXPECT_TRUE(
            f.setFileTime(QDateTime::currentDateTime().addSecs(-secondsAgo), QFileDevice::FileModificationTime));
        f.close();
        return path;
    };
    // An hour old and unlocked, with the temporary part pattern, so it is removed. The fresh one
    // stays for being too recent, the busy one for being locked, and "other-file.part" for not
    // matching the pattern.
    makePart(".larkspire-killed.part", 3600);
    makePart(".larkspire-justnow.part", 0);
    const QString busy = makePart(".larkspire-busy.part", 3600);
    makePart("other-file.part", 3600);
    // flock locks belong to the open file description, so this descriptor's exclusive lock also
    // blocks a lock taken through another open of the same file in this process.
    const int held = ::open(QFile::encodeName(busy).constData(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    const QStringList files = Exporters::Export(Fixture(), Options(TExportFormat::Csv, dir.path()));
    ::close(held);
    ASSERT_EQ(files.size(), 1);
    QStringList left = FilesIn(dir.path()),
                expected {QStringLiteral(".larkspire-busy.part"), QStringLiteral(".larkspire-justnow.part"),
                          QFileInfo(files[0]).fileName(), QStringLiteral("other-file.part")};
    // Sorted on both sides so only the set of names counts.
    left.sort();
    expected.sort();
    EXPECT_EQ(left, expected);
}

TEST(ExportersTest, NeverOverwritesAndKeepsNamesInsideTheFolder)
{
    QTemporaryDir dir;
    // The exact name the export would choose first is taken in advance.
    const QString taken = dir.filePath(QStringLiteral("北京 面馆-20260304-050607-1.csv"));
    {
        QFile f(taken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep me");
    }
    const QStringList files = Exporters::Export(Fixture(), Options(TExportFormat::Csv, dir.path()));
    ASSERT_EQ(files.size(), 1);
    // The export picks another name, leaves the existing content untouched, and still writes the
    // header plus five rows.
    EXPECT_NE(files[0], taken);
    EXPECT_EQ(Bytes(taken), QByteArray("keep me"));
    EXPECT_EQ(ReadWith(QStringLiteral("read_csv.py"), files[0])[u"rows"].toArray().size(), 6);

    const struct
    {
        QString keyword;
        QString expected;
    } names[] = {
        {QStringLiteral("../../etc/x"), QStringLiteral("_.._etc_x-20260304-050607")},
        {QStringLiteral("a/b\\c:d*e?f\"g<h>i|j"), QStringLiteral("a_b_c_d_e_f_g_h_i_j-20260304-050607")},
        {QStringLiteral("  "), QStringLiteral("导出数据-20260304-050607")},
        {QStringLiteral("...."), QStringLiteral("导出数据-20260304-050607")},
        {QStringLiteral("咖啡 上海"), QStringLiteral("咖啡 上海-20260304-050607")},
    };
    for (const auto &n : names)
        EXPECT_EQ(Exporters::BaseFileName(n.keyword, kWhen), n.expected) << n.keyword.toStdString();

    // Listing 1's keyword tries to climb out of the folder.
    TListingSnapshot hostile = Fixture();
    hostile[0].KEYWORD = QStringLiteral("../escape");
    QTemporaryDir dir2;
    const QStringList out = Exporters::Export(hostile, Options(TExportFormat::UrlTxt, dir2.path()));
    ASSERT_EQ(out.size(), 1);
    // The written file still sits directly in the chosen folder.
    EXPECT_EQ(QFileInfo(out[0]).absolutePath(), QFileInfo(dir2.path()).absoluteFilePath());
}

TEST(ExportersTest, SnapshotCopiesEveryRowWithoutMovingTheCursor)
{
    TQavMemoryDataSet mds;
    // Ten fields, matching the listing row's base fields.
    mds.SetFieldList(QStringLiteral("NO,NAME,PHONE,ADDRESS,URL,EMAIL,CLASS,KEYWORD,TIME,SOURCE"));
    for (int i = 1; i <= 3; ++i) {
        mds.Append();
        mds.S(u"NO", QString::number(i));
        mds.S(u"NAME", QStringLiteral(" 名称%1 ").arg(i));
        mds.S(u"PHONE", QStringLiteral("0%1").arg(i));
        mds.S(u"EMAIL", i == 2 ? QStringLiteral("a@b.cn") : QString());
        mds.S(u"KEYWORD", QStringLiteral("k"));
    }
    // The cursor is placed on a middle record so a snapshot that moved it would be caught.
    mds.Go(1);
    const TListingSnapshot snap = TakeListingSnapshot(&mds);
    EXPECT_EQ(mds.CurRecordPos(), 1);
    ASSERT_EQ(snap.size(), 3u);
    EXPECT_EQ(snap[0].NO, QStringLiteral("1"));
    EXPECT_EQ(snap[2].NAME, QStringLiteral(" 名称3 ")) << "cells are copied exactly, blanks included";
    EXPECT_EQ(snap[1].PHONE, QStringLiteral("02"));
    EXPECT_EQ(snap[1].EMAIL, QStringLiteral("a@b.cn"));
    // A null data set gives an empty snapshot instead of failing.
    EXPECT_TRUE(TakeListingSnapshot(nullptr).empty());
}

namespace {
// Holds what Finished delivered, how often it came, the last rowsDone reported and whether
// rowsDone ever went down.
struct TRunnerResult
{
    QStringList files;
    QString error;
    bool cancelled = false;
    int finished = 0;
    qint64 lastRows = -1;
    bool rowsNeverShrink = true;
};

// Waits for Finished; the guard only keeps a broken build from hanging the test.
TRunnerResult RunToEnd(TExportRunner &runner, TListingSnapshot rows, const TExportOptions &o,
                       const std::function<void(TExportRunner &)> &onFirstProgress = {})
{
    TRunnerResult r;
    QEventLoop loop;
    // Every connection uses ctx as its context, so all are cut when RunToEnd returns and no later
    // signal reaches the dead locals captured by reference.
    QObject ctx;
    bool first = true;
    // Checks that rowsDone never decreases, and calls onFirstProgress on the first report only.
    QObject::connect(&runner, &TExportRunner::Progress, &ctx, [&](int, qint64 rowsDone, qint64) {
        r.rowsNeverShrink = r.rowsNeverShrink && rowsDone >= r.lastRows;
        r.lastRows = rowsDone;
        if (first && onFirstProgress)
            onFirstProgress(runner);
        first = false;
    });
    QObject::connect(&runner, &TExportRunner::Finished, &ctx, [&](const QStringList &f, const QString &e, bool c) {
        r.files = f;
        r.error = e;
        r.cancelled = c;
        ++r.finished;
        loop.quit();
    });
    // A 120 s guard records a failure and ends the wait.
    QTimer::singleShot(120000, &loop, [&]() {
        ADD_FAILURE() << "no end";
        loop.quit();
    });
    // The first Start takes the rows. A second Start while running must be refused and leaves the
    // first export alone.
    EXPECT_TRUE(runner.Start(std::move(rows), o));
    EXPECT_TRUE(runner.IsRunning());
    EXPECT_FALSE(runner.Start({}, o)) << "one export at a time";
    // The loop runs until Finished or the guard quits it.
    loop.exec();
    return r;
}

// n rows, each with a distinct name and a phone with a leading zero, all under keyword "k".
TListingSnapshot ManyRows(int n)
{
    TListingSnapshot rows;
    for (int i = 0; i < n; ++i)
        rows.push_back(Row(i + 1, QStringLiteral("n%1").arg(i), QStringLiteral("0%1").arg(i), {}, {}, {}, {},
                           QStringLiteral("k")));
    return rows;
}
} // namespace

TEST(ExportRunnerTest, ReportsProgressAndFilesFromTheWorker)
{
    QTemporaryDir dir;
    TExportRunner runner;
    // 5000 rows at 2000 per file give parts of 2000, 2000 and 1000 rows; the third reads back as
    // 1001 rows with its header.
    const TRunnerResult r = RunToEnd(runner, ManyRows(5000), Options(TExportFormat::Excel, dir.path(), 2000));
    EXPECT_EQ(r.finished, 1);
    EXPECT_TRUE(r.error.isEmpty());
    EXPECT_FALSE(r.cancelled);
    EXPECT_EQ(r.files.size(), 3);
    EXPECT_EQ(r.lastRows, 5000);
    EXPECT_TRUE(r.rowsNeverShrink);
    EXPECT_FALSE(runner.IsRunning());
    EXPECT_EQ(ReadWith(QStringLiteral("read_xlsx.py"), r.files[2])[u"rows"].toArray().size(), 1001);

    // A refused export comes back as a message, not as an exception on the worker.
    const TRunnerResult bad = RunToEnd(runner, {}, Options(TExportFormat::Csv, dir.path()));
    EXPECT_EQ(bad.error, QStringLiteral("没有可导出的数据。"));
    EXPECT_TRUE(bad.files.isEmpty());
}

TEST(ExportRunnerTest, StopAndDestructionLeaveNoPartialFile)
{
    QTemporaryDir dir;
    TExportRunner runner;
    // 200000 rows go into one CSV part. Stopping on the first progress report must end cancelled,
    // with no error and no file.
    const TRunnerResult r = RunToEnd(runner, ManyRows(200000), Options(TExportFormat::Csv, dir.path(), 1000000),
                                     [](TExportRunner &run) { run.Stop(); });
    EXPECT_TRUE(r.cancelled);
    EXPECT_TRUE(r.error.isEmpty());
    EXPECT_TRUE(FilesIn(dir.path()).isEmpty()) << FilesIn(dir.path()).join(u' ').toStdString();

    QTemporaryDir dir2;
    {
        // The runner is destroyed right after Start, while the export is still going; afterwards
        // the folder must be empty.
        TExportRunner dying;
        ASSERT_TRUE(dying.Start(ManyRows(200000), Options(TExportFormat::VCard, dir2.path(), 1000000)));
    }
    EXPECT_TRUE(FilesIn(dir2.path()).isEmpty()) << FilesIn(dir2.path()).join(u' ').toStdString();
}
