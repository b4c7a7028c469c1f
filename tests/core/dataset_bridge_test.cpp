/*
 * Tests the bridge between the in-memory table TQavMemoryDataSet and the SQLite-backed
 * TSqlDataSet. Tables are filled through typed setters, posted into a SQLite file and checked
 * through a separate raw connection. They are then read back through Open, OpenFields, OpenData,
 * AddCurRow, CopyOneRecord and CopyToOneRecord. BridgeTest gives each test a fresh temporary file;
 * fillTypedTable, columnsOf and expectSameTable build tables and compare them by field layout and
 * stored cell text. The last tests cover operations with no dataset set, names full of quotes and
 * semicolons, and the mapping between field types and declared SQLite column types.
 */
#include "store/DataSet.h"
#include "store/MemoryDataSet.h"
#include "store/SqlDataSet.h"
#include "util/StringList.h"

#include <QBuffer>
#include <QLocale>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Reads and writes the database through a connection of its own, as any other
// program would, so the tests see what is really stored.
class RawDb
{
public:
    // Each instance gets its own connection name from the shared counter, so several RawDb objects
    // and the dataset's own connection can be open on one file at once; a failed open is only an
    // expectation, so later queries fail instead of the test stopping here.
    explicit RawDb(const QString &file)
        : FName(QStringLiteral("raw-%1").arg(++s_serial))
    {
        // Qt replaces an existing connection when the same name is added again, which the
        // per-instance serial avoids.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), FName);
        db.setDatabaseName(file);
        EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
    }
    ~RawDb()
    {
        // Passing false fetches the connection without reopening it just to close it, and the
        // temporary handle is gone before removeDatabase, so Qt does not see the connection as
        // still in use.
        QSqlDatabase::database(FName, false).close();
        QSqlDatabase::removeDatabase(FName);
    }
    // Parameters are bound by position in list order; an ASSERT failure inside this void helper
    // returns only from exec, so the calling test carries on.
    void exec(const QString &sql, const QList<QVariant> &params = {})
    {
        QSqlQuery q(QSqlDatabase::database(FName, false));
        ASSERT_TRUE(q.prepare(sql)) << q.lastError().text().toStdString();
        for (const QVariant &p : params)
            q.addBindValue(p);
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    }
    // Gives every result row as a list of QVariant in column order; a query that fails records an
    // expectation failure and yields an empty list.
    QList<QList<QVariant>> rows(const QString &sql)
    {
        QList<QList<QVariant>> out;
        QSqlQuery q(QSqlDatabase::database(FName, false));
        EXPECT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
        while (q.next()) {
            QList<QVariant> row;
            // The column count is taken from the current record, so a SELECT of eight names plus
            // four typeof calls gives twelve values per row.
            for (int i = 0; i < q.record().count(); ++i)
                row.append(q.value(i));
            out.append(row);
        }
        return out;
    }
    // The table name is quoted by TSqlDataSet::QuoteIdentifier, the same quoting the dataset uses;
    // an empty result gives -1, so a failed count shows up as a mismatch rather than an
    // out-of-range index.
    qint64 count(const QString &table)
    {
        const auto r = rows(QStringLiteral("SELECT COUNT(*) FROM %1").arg(TSqlDataSet::QuoteIdentifier(table)));
        return r.isEmpty() ? -1 : r[0][0].toLongLong();
    }

private:
    // One counter shared by all instances in the process; the first connection is named raw-1.
    static inline int s_serial = 0;
    QString FName;
};

// All 256 byte values, including zero and the high bytes, so a blob round trip would show any cut
// at a NUL byte or any text conversion.
QByteArray everyByte()
{
    QByteArray b;
    for (int i = 0; i < 256; ++i)
        b.append(char(i));
    return b;
}

// Name and type pairs in field order; the same list both creates the SQLite table through
// CreateTable and compares two tables' layouts.
QList<std::pair<QString, TFieldType>> columnsOf(const TQavMemoryDataSet &t)
{
    QList<std::pair<QString, TFieldType>> cols;
    for (int i = 0; i < t.Fields()->Count(); ++i)
        cols.append({t.Fields()->Items(i)->FieldName(), t.Fields()->Items(i)->DataType()});
    return cols;
}

// Fields with names and types, then every stored cell.
void expectSameTable(const TQavMemoryDataSet &a, const TQavMemoryDataSet &b)
{
    // ASSERT stops the comparison when layouts or row counts differ, so the cell loop only indexes
    // fields and rows present in both; RawCell compares the stored text forms, not converted
    // values.
    ASSERT_EQ(columnsOf(a), columnsOf(b));
    ASSERT_EQ(a.RecordCount(), b.RecordCount());
    for (int i = 0; i < a.Fields()->Count(); ++i)
        for (int r = 0; r < a.RecordCount(); ++r)
            EXPECT_EQ(a.Fields()->Items(i)->RawCell(r), b.Fields()->Items(i)->RawCell(r))
                << a.Fields()->Items(i)->FieldName().toStdString() << " row " << r;
}

// A table with one field of every kind the bridge carries, values set through
// the typed setters so the cells hold the table's own text forms.
void fillTypedTable(TQavMemoryDataSet &t)
{
    // The field order here becomes the column order of the created SQLite table and of the raw
    // SELECT checks.
    t.Fields()->Add(QStringLiteral("NAME"), ftString);
    t.Fields()->Add(QStringLiteral("ACTIVE"), ftBoolean);
    t.Fields()->Add(QStringLiteral("DAY"), ftDate);
    t.Fields()->Add(QStringLiteral("AT"), ftTime);
    t.Fields()->Add(QStringLiteral("STAMP"), ftDateTime);
    t.Fields()->Add(QStringLiteral("PHOTO"), ftBlob);
    t.Fields()->Add(QStringLiteral("QTY"), ftInteger);
    t.Fields()->Add(QStringLiteral("PRICE"), ftFloat);

    t.Append();
    t.FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("茶馆 \"Old\" O'Neil, Café"));
    t.FieldByName(QStringLiteral("ACTIVE"))->SetAsBoolean(true);
    t.FieldByName(QStringLiteral("DAY"))->SetAsDate(QDate(2024, 3, 5));
    t.FieldByName(QStringLiteral("AT"))->SetAsTime(QTime(14, 7, 9));
    t.FieldByName(QStringLiteral("STAMP"))->SetAsDateTime(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
    // The buffer must be open for reading before BlobLoadFromStream takes its bytes.
    QBuffer photo;
    photo.setData(everyByte());
    photo.open(QIODevice::ReadOnly);
    t.FieldByName(QStringLiteral("PHOTO"))->BlobLoadFromStream(&photo);
    t.FieldByName(QStringLiteral("QTY"))->SetAsInteger(-42);
    t.FieldByName(QStringLiteral("PRICE"))->SetAsFloat(12.5);

    t.Append();
    t.FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("line one\r\nline two"));
    t.FieldByName(QStringLiteral("ACTIVE"))->SetAsBoolean(false);
    t.FieldByName(QStringLiteral("DAY"))->SetAsDate(QDate(1999, 12, 31));
    t.FieldByName(QStringLiteral("AT"))->SetAsTime(QTime(0, 0, 1));
    t.FieldByName(QStringLiteral("STAMP"))->SetAsDateTime(QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
    t.FieldByName(QStringLiteral("QTY"))->SetAsInteger(0);
    t.FieldByName(QStringLiteral("PRICE"))->SetAsFloat(-0.25);
    // PHOTO stays empty: no bytes.

    t.Append(); // dates, numbers and text left empty
    // Only ACTIVE is set on the third row, so its date, time, number and blob cells stay empty;
    // the test expects those to arrive as NULL.
    t.FieldByName(QStringLiteral("ACTIVE"))->SetAsBoolean(true);
}

class BridgeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // QTemporaryDir removes the folder when the fixture is destroyed, so no file carries over
        // from one test to the next.
        ASSERT_TRUE(FDir.isValid());
        FFile = FDir.filePath(QStringLiteral("store.sqlite"));
    }
    QTemporaryDir FDir;
    QString FFile;
};

} // namespace

TEST_F(BridgeTest, TypedTableThroughSqliteAndBackUnchanged)
{
    TQavMemoryDataSet table;
    fillTypedTable(table);
    // The table must exist in the file before a TSqlDataSet is opened on it; its columns come from
    // the memory table's fields.
    TSqlDataSet::CreateTable(FFile, QStringLiteral("items"), columnsOf(table));

    TSqlDataSet out(FFile, QStringLiteral("items"));
    table.SetDataSet(&out);
    // Post writes all three rows through the dataset set on the line above.
    table.Post();
    EXPECT_EQ(table.CurRecordPos(), 2); // Post leaves the cursor on the last row

    {
        // Kept in its own block so the raw connection is closed and removed before the dataset
        // reads the file again.
        RawDb raw(FFile);
        // The typeof columns show SQLite's storage classes, proving that Boolean and integer cells
        // are stored as integers, the float as real and the photo as a blob, not as text.
        const auto rows = raw.rows(QStringLiteral("SELECT NAME, ACTIVE, DAY, AT, STAMP, PHOTO, QTY, PRICE, "
                                                  "typeof(ACTIVE), typeof(PHOTO), typeof(QTY), typeof(PRICE) "
                                                  "FROM items ORDER BY rowid"));
        ASSERT_EQ(rows.size(), 3);
        EXPECT_EQ(rows[0][0].toString(), QStringLiteral("茶馆 \"Old\" O'Neil, Café"));
        EXPECT_EQ(rows[0][1].toLongLong(), 1);
        EXPECT_EQ(rows[0][2].toString(), QStringLiteral("2024-03-05"));
        // Time and datetime cells are stored as text with a millisecond part, e.g. 14:07:09
        // becomes 14:07:09.000.
        EXPECT_EQ(rows[0][3].toString(), QStringLiteral("14:07:09.000"));
        EXPECT_EQ(rows[0][4].toString(), QStringLiteral("2024-03-05 14:07:09.000"));
        EXPECT_EQ(rows[0][5].toByteArray(), everyByte());
        EXPECT_EQ(rows[0][6].toLongLong(), -42);
        EXPECT_DOUBLE_EQ(rows[0][7].toDouble(), 12.5);
        EXPECT_EQ(rows[0][8].toString(), QStringLiteral("integer"));
        EXPECT_EQ(rows[0][9].toString(), QStringLiteral("blob"));
        EXPECT_EQ(rows[0][10].toString(), QStringLiteral("integer"));
        EXPECT_EQ(rows[0][11].toString(), QStringLiteral("real"));

        EXPECT_EQ(rows[1][0].toString(), QStringLiteral("line one\r\nline two"));
        EXPECT_EQ(rows[1][1].toLongLong(), 0);
        EXPECT_EQ(rows[1][4].toString(), QStringLiteral("2000-01-01 00:00:00.000"));
        EXPECT_TRUE(rows[1][5].isNull()); // an empty blob cell writes nothing

        // Columns 2, 3, 4, 6 and 7 are DAY, AT, STAMP, QTY and PRICE of the third row, whose cells
        // were left empty.
        for (int c : {2, 3, 4, 6, 7})
            EXPECT_TRUE(rows[2][c].isNull()) << c;
    }

    TQavMemoryDataSet back;
    TSqlDataSet in(FFile, QStringLiteral("items"));
    back.SetDataSet(&in);
    back.Open();
    EXPECT_EQ(back.CurRecordPos(), 2); // Open leaves the cursor on the last copied row
    // Reading back must give the very same raw cells, so every text form written by Post is parsed
    // back to the same text by Open.
    expectSameTable(table, back);

    back.First();
    EXPECT_TRUE(back.FieldByName(QStringLiteral("ACTIVE"))->AsBoolean());
    EXPECT_EQ(back.FieldByName(QStringLiteral("STAMP"))->AsDateTime(), QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
    QBuffer photo;
    photo.open(QIODevice::ReadWrite);
    // BlobSaveToStream writes the stored bytes into the buffer, which must be open for writing.
    back.FieldByName(QStringLiteral("PHOTO"))->BlobSaveToStream(&photo);
    EXPECT_EQ(photo.data(), everyByte());
}

TEST_F(BridgeTest, SqliteRowsIntoTableByStoredKind)
{
    {
        RawDb raw(FFile);
        // Created by hand with declared types rather than through CreateTable, so the test covers
        // how existing declared types are mapped to field types.
        raw.exec(
            QStringLiteral("CREATE TABLE t (ID INTEGER, OK BOOLEAN, D DATE, T TIME, DT DATETIME, B BLOB, S TEXT)"));
        raw.exec(QStringLiteral("INSERT INTO t VALUES (?, ?, ?, ?, ?, ?, ?)"),
                 {7, 1, QStringLiteral("2023-11-30"), QStringLiteral("08:30:00"), QStringLiteral("2023-11-30 08:30:15"),
                  QByteArray("\x00\x01\xff", 3), QStringLiteral(" padded ")});
        // The second row is NULL in every column after OK, for the empty-cell checks further down.
        raw.exec(QStringLiteral("INSERT INTO t VALUES (?, ?, ?, ?, ?, ?, ?)"),
                 {8, 0, QVariant(), QVariant(), QVariant(), QVariant(), QVariant()});
    }
    TSqlDataSet ds(FFile, QStringLiteral("t"));
    // The same dataset is opened twice, once with blobs kept as base64 text in the cell and once
    // as held buffer handles.
    for (const bool base64 : {true, false}) {
        SCOPED_TRACE(base64 ? "Base64 cells" : "buffer handles");
        TQavMemoryDataSet table;
        table.SetBlobToBase64(base64);
        table.SetDataSet(&ds);
        table.Open();

        const QList<std::pair<QString, TFieldType>> expectedFields
            = {{"ID", ftInteger},  {"OK", ftBoolean}, {"D", ftDate},  {"T", ftTime},
               {"DT", ftDateTime}, {"B", ftBlob},     {"S", ftString}};
        EXPECT_EQ(columnsOf(table), expectedFields);
        ASSERT_EQ(table.RecordCount(), 2);

        table.First();
        EXPECT_EQ(table.FieldByName(QStringLiteral("ID"))->AsInteger(), 7);
        EXPECT_TRUE(table.FieldByName(QStringLiteral("OK"))->AsBoolean());
        EXPECT_EQ(table.FieldByName(QStringLiteral("D"))->AsDate(), QDate(2023, 11, 30));
        EXPECT_EQ(table.FieldByName(QStringLiteral("T"))->AsTime(), QTime(8, 30));
        EXPECT_EQ(table.FieldByName(QStringLiteral("DT"))->AsDateTime(),
                  QDateTime(QDate(2023, 11, 30), QTime(8, 30, 15)));
        // The raw cell keeps the leading and trailing spaces of " padded "; trimming belongs to
        // the common read, not to storage.
        EXPECT_EQ(table.FieldByName(QStringLiteral("S"))->RawCell(0), QStringLiteral(" padded "));
        QBuffer blob;
        blob.open(QIODevice::ReadWrite);
        table.FieldByName(QStringLiteral("B"))->BlobSaveToStream(&blob);
        EXPECT_EQ(blob.data(), QByteArray("\x00\x01\xff", 3));
        if (base64)
            EXPECT_EQ(table.V(QStringLiteral("B")), QStringLiteral("AAH/"));
        else
            EXPECT_EQ(table.FieldByName(QStringLiteral("B"))->HeldBlobCount(), 1);

        table.Next();
        // A false Boolean read from SQLite is held as the text 0.
        EXPECT_EQ(table.V(QStringLiteral("OK")), QStringLiteral("0"));
        // NULL columns of the second row come back as empty raw cells, not as a default date or
        // zero.
        for (const char *name : {"D", "T", "DT", "B", "S"})
            EXPECT_TRUE(table.FieldByName(QLatin1String(name))->RawCell(1).isEmpty()) << name;
    }
}

TEST_F(BridgeTest, ListingTableRoundTripUnchanged)
{
    const QString fields = QStringLiteral("NO,NAME,PHONE,ADDRESS,URL,EMAIL,CLASS,KEYWORD,TIME,SOURCE");
    TQavMemoryDataSet listing;
    listing.SetFieldList(fields);
    const QStringList names = {QStringLiteral("北京烤鸭店"), QStringLiteral("Café Müller & Söhne"),
                               QStringLiteral("Bob's \"Best\" Diner"), QStringLiteral("Ōsaka Rāmen, Ltd.")};
    // Forty rows cycle through the four names, e.g. i = 5 gives "Café Müller & Söhne #5"; PHONE is
    // empty when i is a multiple of 5, e.g. i = 7 gives +49 30 1234-007, and EMAIL is set only
    // when i is a multiple of 3.
    for (int i = 0; i < 40; ++i) {
        listing.Append();
        listing.S(QStringLiteral("NO"), QString::number(i + 1));
        listing.S(QStringLiteral("NAME"), names[i % names.size()] + QStringLiteral(" #%1").arg(i));
        listing.S(QStringLiteral("PHONE"),
                  i % 5 == 0 ? QString() : QStringLiteral("+49 30 1234-%1").arg(i, 3, 10, QChar(u'0')));
        listing.S(QStringLiteral("ADDRESS"), QStringLiteral("Straße %1, 10115 Berlin · 朝阳区").arg(i));
        listing.S(QStringLiteral("URL"), QStringLiteral("https://example.com/p?id=%1&q=a%20b").arg(i));
        listing.S(QStringLiteral("EMAIL"), i % 3 ? QString() : QStringLiteral("info%1@example.com").arg(i));
        listing.S(QStringLiteral("CLASS"), QStringLiteral("Restaurant"));
        listing.S(QStringLiteral("KEYWORD"), QStringLiteral("restaurants in berlin"));
        // Seconds are i modulo 60 padded to two digits, so i = 7 gives 14:07:07.
        listing.S(QStringLiteral("TIME"), QStringLiteral("2024/3/5 14:07:%1").arg(i % 60, 2, 10, QChar(u'0')));
        listing.S(QStringLiteral("SOURCE"), QStringLiteral("Google Maps"));
    }
    TSqlDataSet::CreateTable(FFile, QStringLiteral("listing"), columnsOf(listing));
    TSqlDataSet ds(FFile, QStringLiteral("listing"));
    listing.SetDataSet(&ds);
    listing.Post();
    // Had the second Post added rows, the count below would be 80 instead of 40.
    listing.Post(); // posting again replaces the records, it does not add to them
    EXPECT_EQ(RawDb(FFile).count(QStringLiteral("listing")), 40);

    TQavMemoryDataSet back;
    back.SetDataSet(&ds);
    back.Open();
    // After Open the field list names the ten columns in the same order as the comma list that
    // built them.
    EXPECT_EQ(back.FieldList(), fields);
    expectSameTable(listing, back);
}

TEST_F(BridgeTest, PostKeepsOrReplacesRecords)
{
    TSqlDataSet::CreateTable(FFile, QStringLiteral("t"),
                             {{QStringLiteral("A"), ftString}, {QStringLiteral("B"), ftString}});
    {
        RawDb raw(FFile);
        raw.exec(QStringLiteral("INSERT INTO t VALUES ('old1', 'x'), ('old2', 'y')"));
    }
    TSqlDataSet ds(FFile, QStringLiteral("t"));

    // A table with fields but no rows leaves the two existing rows in place instead of clearing
    // them.
    TQavMemoryDataSet empty; // fields, no rows: the dataset keeps its records
    empty.SetFieldList(QStringLiteral("A,B"));
    empty.SetDataSet(&ds);
    empty.Post();
    EXPECT_TRUE(ds.Active()); // an inactive dataset is made active
    EXPECT_EQ(RawDb(FFile).count(QStringLiteral("t")), 2);

    // The unknown field makes Post throw, and the two existing rows are still there afterwards.
    TQavMemoryDataSet wrong; // a field the dataset lacks: error, and nothing is lost
    wrong.SetFieldList(QStringLiteral("A,MISSING"));
    wrong.Append();
    wrong.S(QStringLiteral("A"), QStringLiteral("new"));
    wrong.SetDataSet(&ds);
    EXPECT_THROW(wrong.Post(), EDataSetError);
    EXPECT_EQ(RawDb(FFile).count(QStringLiteral("t")), 2);

    // The lowercase field a matches column A, and S("A") finds field a; the old rows are replaced
    // by the single new row.
    TQavMemoryDataSet partial; // matched by name, in any order; B not in the table becomes NULL
    partial.SetFieldList(QStringLiteral("a"));
    partial.Append();
    partial.S(QStringLiteral("A"), QStringLiteral("only"));
    partial.SetDataSet(&ds);
    partial.Post();
    const auto rows = RawDb(FFile).rows(QStringLiteral("SELECT A, B FROM t"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0][0].toString(), QStringLiteral("only"));
    EXPECT_TRUE(rows[0][1].isNull());
}

// The second row carries text that is not a date, so the whole Post fails: neither the good row
// nor the bad one is written, and only kept remains, both in the file and in the dataset.
TEST_F(BridgeTest, FailedPostLeavesDatasetAsItWas)
{
    TSqlDataSet::CreateTable(FFile, QStringLiteral("t"),
                             {{QStringLiteral("N"), ftString}, {QStringLiteral("D"), ftDate}});
    {
        RawDb raw(FFile);
        raw.exec(QStringLiteral("INSERT INTO t VALUES ('kept', '2020-01-02')"));
    }
    TSqlDataSet ds(FFile, QStringLiteral("t"));
    TQavMemoryDataSet table;
    table.Fields()->Add(QStringLiteral("N"), ftString);
    table.Fields()->Add(QStringLiteral("D"), ftDate);
    table.Append();
    table.S(QStringLiteral("N"), QStringLiteral("good"));
    table.FieldByName(QStringLiteral("D"))->SetAsDate(QDate(2021, 5, 6));
    table.Append();
    table.S(QStringLiteral("N"), QStringLiteral("bad"));
    table.S(QStringLiteral("D"), QStringLiteral("not a date")); // the dataset refuses it
    table.SetDataSet(&ds);
    EXPECT_THROW(table.Post(), EDataSetError);

    const auto rows = RawDb(FFile).rows(QStringLiteral("SELECT N, D FROM t"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0][0].toString(), QStringLiteral("kept"));
    ds.First();
    EXPECT_EQ(ds.RecordCount(), 1);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("N"))->AsString(), QStringLiteral("kept"));
}

TEST_F(BridgeTest, OpenFieldsOpenDataAndAddCurRow)
{
    {
        RawDb raw(FFile);
        raw.exec(QStringLiteral("CREATE TABLE t (X TEXT, Y INTEGER, Z BLOB)"));
        raw.exec(QStringLiteral("INSERT INTO t VALUES ('r1', 1, x'0102'), ('r2', 2, NULL), ('r3', 3, x'ff')"));
    }
    TSqlDataSet ds(FFile, QStringLiteral("t"));

    TQavMemoryDataSet table;
    // An old entry sits in the script list; after OpenData below the list holds no entries.
    table.SetNeedSQLScript(true);
    table.ScriptList()->Add(QStringLiteral("old script"));
    table.SetDataSet(&ds);
    // OpenFields takes the field names from the dataset and copies no rows.
    table.OpenFields();
    EXPECT_EQ(table.FieldList(), QStringLiteral("X,Y,Z"));
    EXPECT_EQ(table.RecordCount(), 0);

    // Rows already there stay; fields are matched by name, not position.
    TQavMemoryDataSet byName;
    byName.Fields()->Add(QStringLiteral("Z"), ftBlob);
    byName.Fields()->Add(QStringLiteral("x"), ftString);
    byName.Append();
    byName.S(QStringLiteral("x"), QStringLiteral("mine"));
    byName.SetDataSet(&ds);
    byName.OpenData();
    ASSERT_EQ(byName.RecordCount(), 4);
    EXPECT_EQ(byName.Fields()->Items(1)->RawCell(0), QStringLiteral("mine"));
    EXPECT_EQ(byName.Fields()->Items(1)->RawCell(3), QStringLiteral("r3"));
    // Row index 1 is r1, whose blob bytes 01 02 are held as the base64 text AQI=; r2's NULL blob
    // gives an empty cell.
    EXPECT_EQ(byName.Fields()->Items(0)->RawCell(1), QStringLiteral("AQI="));
    EXPECT_EQ(byName.Fields()->Items(0)->RawCell(2), QString());

    // The table had no rows after OpenFields, so it now holds the three dataset rows.
    table.OpenData();
    EXPECT_EQ(table.RecordCount(), 3);
    EXPECT_EQ(table.ScriptList()->Count(), 0); // the generated script is empty

    // AddCurRow copies the dataset's current record and leaves the dataset where it was.
    ds.First();
    // Leaves the dataset on r2; both AddCurRow calls, with a scratch buffer and with nullptr,
    // append r2, as rows 3 and 4.
    ds.Next();
    QBuffer scratch;
    table.AddCurRow(&scratch);
    table.AddCurRow(nullptr);
    ASSERT_EQ(table.RecordCount(), 5);
    EXPECT_EQ(table.Fields()->Items(0)->RawCell(3), QStringLiteral("r2"));
    // The integer column Y is held as the text 2 in the memory table.
    EXPECT_EQ(table.Fields()->Items(1)->RawCell(4), QStringLiteral("2"));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("X"))->AsString(), QStringLiteral("r2"));

    // NOPE has no dataset column, so OpenData throws.
    TQavMemoryDataSet missing; // a table field the dataset lacks is the dataset's error
    missing.SetFieldList(QStringLiteral("X,NOPE"));
    missing.SetDataSet(&ds);
    EXPECT_THROW(missing.OpenData(), EDataSetError);
}

TEST_F(BridgeTest, CopyOneRecordAndCopyToOneRecord)
{
    TSqlDataSet::CreateTable(
        FFile, QStringLiteral("t"),
        {{QStringLiteral("NAME"), ftString}, {QStringLiteral("OK"), ftBoolean}, {QStringLiteral("EXTRA"), ftString}});
    {
        RawDb raw(FFile);
        raw.exec(QStringLiteral("INSERT INTO t VALUES ('first', 1, 'e')"));
    }
    TSqlDataSet ds(FFile, QStringLiteral("t"));
    // Opening puts the dataset on its only row, which CopyOneRecord copies.
    ds.Open();

    TQavMemoryDataSet table;
    // name matches NAME regardless of case, OWN has no dataset column and stays empty, and the
    // dataset's EXTRA is not copied.
    table.SetFieldList(QStringLiteral("name,OK,OWN"));
    table.CopyOneRecord(&ds);
    ASSERT_EQ(table.RecordCount(), 1);
    EXPECT_EQ(table.V(QStringLiteral("NAME")), QStringLiteral("first"));
    EXPECT_TRUE(table.FieldByName(QStringLiteral("OK"))->AsBoolean());
    EXPECT_EQ(table.V(QStringLiteral("OWN")), QString());

    table.S(QStringLiteral("NAME"), QStringLiteral("  changed  "));
    table.S(QStringLiteral("OK"), QStringLiteral("0"));
    table.S(QStringLiteral("OWN"), QStringLiteral("not in the dataset"));
    // Puts the dataset in edit state and writes the matching fields; OWN is skipped and the file
    // still says first until ds.Post.
    table.CopyToOneRecord(&ds);
    EXPECT_EQ(ds.State(), TDataSetState::dsEdit);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("changed")); // the common read trims
    EXPECT_EQ(RawDb(FFile).rows(QStringLiteral("SELECT NAME FROM t"))[0][0].toString(), QStringLiteral("first"));
    ds.Post(); // CopyToOneRecord itself does not post
    const auto rows = RawDb(FFile).rows(QStringLiteral("SELECT NAME, OK, EXTRA FROM t"));
    EXPECT_EQ(rows[0][0].toString(), QStringLiteral("changed"));
    // false is stored as 0, and EXTRA, which the table lacks, keeps its old value e.
    EXPECT_EQ(rows[0][1].toLongLong(), 0);
    EXPECT_EQ(rows[0][2].toString(), QStringLiteral("e"));

    // With the dataset already inserting, CopyToOneRecord fills the new record instead of editing
    // the current one, and Post adds a second row.
    ds.Append(); // already in insert mode: CopyToOneRecord writes into the new record
    table.CopyToOneRecord(&ds);
    EXPECT_EQ(ds.State(), TDataSetState::dsInsert);
    ds.Post();
    EXPECT_EQ(RawDb(FFile).count(QStringLiteral("t")), 2);
}

TEST_F(BridgeTest, HandleBlobCellsPostOnlyWithNeedProcessBlob)
{
    TSqlDataSet::CreateTable(FFile, QStringLiteral("t"), {{QStringLiteral("B"), ftBlob}});
    // Blobs are held as buffer handles; with NeedProcessBlob the bytes reach SQLite, without it
    // the column is NULL. Each pass posts again, replacing the earlier row, so one row is expected
    // each time.
    for (const bool process : {true, false}) {
        SCOPED_TRACE(process);
        TQavMemoryDataSet table;
        table.SetBlobToBase64(false);
        table.SetNeedProcessBlob(process);
        table.Fields()->Add(QStringLiteral("B"), ftBlob);
        table.Append();
        QBuffer bytes;
        bytes.setData(everyByte());
        bytes.open(QIODevice::ReadOnly);
        table.FieldByName(QStringLiteral("B"))->BlobLoadFromStream(&bytes);
        TSqlDataSet ds(FFile, QStringLiteral("t"));
        table.SetDataSet(&ds);
        table.Post();
        const auto rows = RawDb(FFile).rows(QStringLiteral("SELECT B FROM t"));
        ASSERT_EQ(rows.size(), 1);
        if (process)
            EXPECT_EQ(rows[0][0].toByteArray(), everyByte());
        else
            EXPECT_TRUE(rows[0][0].isNull());
    }
}

TEST_F(BridgeTest, WithoutDatasetEveryOperationFails)
{
    TQavMemoryDataSet table;
    table.SetFieldList(QStringLiteral("A"));
    // Every operation here is called with no dataset set.
    const std::function<void()> ops[] = {
        [&] { table.Open(); },
        [&] { table.Post(); },
        [&] { table.OpenFields(); },
        [&] { table.OpenData(); },
        [&] { table.AddCurRow(nullptr); },
        [&] { table.CopyOneRecord(static_cast<TDataSet *>(nullptr)); },
        [&] { table.CopyToOneRecord(nullptr); },
    };
    for (const auto &op : ops) {
        try {
            op();
            ADD_FAILURE() << "no error";
        } catch (const ELarkspireError &e) {
            // Each operation raises the same message, and none of them adds a row to the table.
            EXPECT_EQ(e.message(), QStringLiteral("数据集不能为空"));
        }
    }
    EXPECT_EQ(table.RecordCount(), 0);
}

TEST_F(BridgeTest, NamesAreQuotedAndValuesBound)
{
    // The table and column names hold double quotes, single quotes, semicolons and comment
    // markers; they must round-trip as plain names, and the victim table must keep its one row.
    const QString tableName = QStringLiteral("it\"s; DROP TABLE victim; --");
    const QString column = QStringLiteral("na\"me'); DELETE FROM victim; --");
    {
        RawDb raw(FFile);
        raw.exec(QStringLiteral("CREATE TABLE victim (v TEXT)"));
        raw.exec(QStringLiteral("INSERT INTO victim VALUES ('safe')"));
    }
    TSqlDataSet::CreateTable(FFile, tableName, {{column, ftString}});
    TQavMemoryDataSet table;
    table.Fields()->Add(column, ftString);
    table.Append();
    table.S(column, QStringLiteral("'); DROP TABLE victim; --"));
    TSqlDataSet ds(FFile, tableName);
    table.SetDataSet(&ds);
    table.Post();

    TQavMemoryDataSet back;
    back.SetDataSet(&ds);
    back.Open();
    expectSameTable(table, back);
    EXPECT_EQ(RawDb(FFile).count(QStringLiteral("victim")), 1);

    // After quoting, this names a table that does not exist, so Open throws; QuoteIdentifier
    // rejects an empty name and a name holding a NUL character.
    TSqlDataSet none(FFile, QStringLiteral("victim\" --"));
    EXPECT_THROW(none.Open(), EDataSetError);
    EXPECT_THROW(TSqlDataSet::QuoteIdentifier(QString()), EDataSetError);
    EXPECT_THROW(TSqlDataSet::QuoteIdentifier(QStringLiteral("a") + QChar(0)), EDataSetError);
}

TEST(SqlDataSetTypes, DeclaredTypesMapBack)
{
    struct Case
    {
        TFieldType type, back;
    };
    // Each field type is turned into a declared SQLite type and back; several collapse: Largeint
    // to Integer, Currency to Float, Memo and WideString to String.
    const Case cases[] = {
        {ftString, ftString},     {ftBoolean, ftBoolean}, {ftDate, ftDate},       {ftTime, ftTime},
        {ftDateTime, ftDateTime}, {ftBlob, ftBlob},       {ftInteger, ftInteger}, {ftLargeint, ftInteger},
        {ftFloat, ftFloat},       {ftCurrency, ftFloat},  {ftMemo, ftString},     {ftWideString, ftString},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TSqlDataSet::FieldTypeOf(TSqlDataSet::DeclaredType(c.type)), c.back)
            << FieldTypeName(c.type).toStdString();
    struct Decl
    {
        const char *decl;
        TFieldType type;
    };
    // Declared types as other SQL dialects write them; an empty declaration gives ftString, and
    // clob gives ftMemo, though ftMemo's own declared type maps back to ftString.
    const Decl decls[] = {{"varchar(20)", ftString}, {"BIGINT", ftInteger}, {"double precision", ftFloat},
                          {"timestamp", ftDateTime}, {"bool", ftBoolean},   {"", ftString},
                          {"clob", ftMemo}};
    for (const Decl &d : decls)
        EXPECT_EQ(TSqlDataSet::FieldTypeOf(QLatin1String(d.decl)), d.type) << d.decl;
}
