// The record table's outside forms: line form, plain and packaged files and
// streams, encodings, comma texts, Data, blob cells, and damaged packaged input.
#include "store/MemoryDataSet.h"

#include "util/StringList.h"

#include "SequentialDevice.h"
#include "TestPaths.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

// Readable failure output for texts.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toUtf8().replace("\r", "\\r").replace("\n", "\\n").constData() << '"';
}

namespace {

// The header line holds each field name followed by its type name, all separated by \x02: 4 + 1 +
// 8 + 1 + 4 + 1 + 8 = 27 characters.
const QString kHeader = QStringLiteral("NAME\x02"
                                       "ftString\x02"
                                       "NOTE\x02"
                                       "ftString");
// Row one as written: each cell's lines form a comma text, and the row is a comma text of those.
// "Tea shop" is quoted once as a one-line cell and again as a row item; the two-line note becomes
// two quoted lines joined by a comma, then is quoted as one item.
const QString kRow1 = QStringLiteral("\"\"\"Tea shop\"\"\",\"\"\"Open 9-5\"\",\"\"Closed Sun\"\"\"");
// Row two: "Bob's" needs no quotes, and the empty note leaves only the trailing comma.
const QString kRow2 = QStringLiteral("Bob's,");

// Two rows; the note's CR LF makes a two-line cell, and the second row leaves NOTE empty.
std::unique_ptr<TQavMemoryDataSet> workedExample()
{
    auto t = std::make_unique<TQavMemoryDataSet>();
    t->SetFieldList(QStringLiteral("NAME,NOTE"));
    t->Append();
    t->S(u"NAME", QStringLiteral("Tea shop"));
    t->S(u"NOTE", QStringLiteral("Open 9-5\r\nClosed Sun"));
    t->Append();
    t->S(u"NAME", QStringLiteral("Bob's"));
    return t;
}

QByteArray workedExampleBlock()
{
    // The 3-byte mark plus 83 bytes of text: 3 + 27 + 2 + 44 + 2 + 6 + 2 = 86.
    return QByteArray("\xEF\xBB\xBF") + (kHeader + u"\r\n" + kRow1 + u"\r\n" + kRow2 + u"\r\n").toUtf8();
}

// Gives the mark to put before a hand-built encoded file; encodings without a mark give empty
// bytes.
QByteArray byteOrderMark(QStringConverter::Encoding e)
{
    switch (e) {
    case QStringConverter::Utf8: return QByteArray("\xEF\xBB\xBF");
    case QStringConverter::Utf16LE: return QByteArray("\xFF\xFE");
    case QStringConverter::Utf16BE: return QByteArray("\xFE\xFF");
    default: return QByteArray();
    }
}

// Four-byte little-endian integer, the form the packaged layout uses for its lengths and row
// numbers.
QByteArray int32le(qint32 v)
{
    QByteArray out(4, '\0');
    qToLittleEndian<qint32>(v, out.data());
    return out;
}

// Builds a 101-byte name area: a length byte, then the name cut or NUL-padded to 100 bytes.
// lengthByte lets a case declare a length that does not match the name, such as 101 or 200, beyond
// the area.
QByteArray nameArea(const QByteArray &name, int lengthByte = -1)
{
    QByteArray out;
    out.append(char(quint8(lengthByte < 0 ? name.size() : lengthByte)));
    out.append(name.left(100));
    out.append(100 - qMin<qsizetype>(100, name.size()), '\0');
    return out;
}

// Builds the 105-byte block that follows the text: the table name area, then the script length.
// With no arguments it is the empty block of an unscripted save.
QByteArray scriptBlock(const QByteArray &table = {}, qint32 scriptLength = 0, int lengthByte = -1)
{
    return nameArea(table, lengthByte) + int32le(scriptLength);
}

// Builds a blob record: field name area, row number, byte count, then the bytes. length overrides
// the count, so a record can claim more bytes than follow.
QByteArray blobRecord(const QByteArray &field, qint32 row, const QByteArray &bytes, qint32 length = -1,
                      int lengthByte = -1)
{
    return nameArea(field, lengthByte) + int32le(row) + int32le(length < 0 ? qint32(bytes.size()) : length) + bytes;
}

// Builds the packaged layout: text length, text block, then rest, which defaults to the empty
// script block.
QByteArray packaged(const QByteArray &textBlock, const QByteArray &rest = scriptBlock())
{
    return int32le(qint32(textBlock.size())) + textBlock + rest;
}

// Fields with types, then every column as the table reads it; what a round trip
// must give back.
QString snapshot(TQavMemoryDataSet &t)
{
    // The first line lists name:type pairs, followed by one line per column with its cells joined
    // by '|'. For workedExample this gives NAME:ftString,NOTE:ftString, then "Tea shop|Bob's",
    // then the two-line note followed by '|' and an empty cell.
    QStringList parts;
    for (int i = 0; i < t.Fields()->Count(); ++i)
        parts.append(t.Fields()->Items(i)->FieldName() + u':' + FieldTypeName(t.Fields()->Items(i)->DataType()));
    QString out = parts.join(u',');
    for (int i = 0; i < t.Fields()->Count(); ++i) {
        QStringList cells;
        TMField *f = t.Fields()->Items(i);
        for (int r = 0; r < f->CellCount(); ++r)
            cells.append(f->AsStringEx(r));
        out += u'\n' + cells.join(u'|');
    }
    return out;
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // A failed open is reported but not fatal; the empty read then fails the caller's comparison.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << qPrintable(path);
    return f.readAll();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Checks that the whole buffer was written.
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// A listing table with the texts that need quoting, several scripts and line breaks.
std::unique_ptr<TQavMemoryDataSet> listingTable()
{
    auto t = std::make_unique<TQavMemoryDataSet>();
    t->SetFieldList(QStringLiteral("NO,NAME,PHONE,ADDRESS,URL,EMAIL,CLASS,KEYWORD,TIME,SOURCE"));
    // Row 2's address has a bare LF, and the rows mix quotes, commas, apostrophes and CJK text.
    const QStringList rows[] = {
        {"1", "北京全聚德烤鸭店", "+86 10 6511 2418", "东城区前门大街30号", "https://www.quanjude.com.cn/", "",
         "烤鸭店", "北京 烤鸭", "2024-03-05 13:04:05", "Google"},
        {"2", "Café \"Chez Zoë\", Paris", "+33 1 42 60 34 12", "12 Rue de l'Échelle,\n75001 Paris",
         "https://example.fr/?a=1,b=2", "contact@zoe.fr", "Café", "café paris", "2024-03-05 13:04:06", "Google"},
        {"3", "O'Brien's", "", "", "", "", "", "pubs", "2024-03-05 13:04:07", "Google"},
        {"4", "'quoted'", "a\"b", "multi\r\n\r\nline", "x,y", "", "", "", "", ""},
    };
    for (const QStringList &row : rows) {
        t->Append();
        // Cells are set by field position, so each list follows the field order given to
        // SetFieldList.
        for (int i = 0; i < row.size(); ++i)
            t->Fields()->Items(i)->SetAsString(row.at(i));
    }
    return t;
}

// Runs f and returns the ELarkspireError message, or a marker text when nothing is thrown, so
// EXPECT_EQ shows the difference.
template<typename F>
QString messageOf(F &&f)
{
    try {
        f();
    } catch (const ELarkspireError &e) {
        return e.message();
    }
    return QStringLiteral("<no exception>");
}

} // namespace

TEST(RecordTableLineForm, WorkedExampleByteForByte)
{
    // Fixes the sizes that the byte offsets below rely on.
    EXPECT_EQ(kHeader.size(), 27);
    EXPECT_EQ(kRow1.size(), 44);
    EXPECT_EQ(workedExampleBlock().size(), 86);

    QTemporaryDir dir;
    auto t = workedExample();
    const QString plainPath = dir.filePath(QStringLiteral("plain.txt"));
    // With blob processing off, SaveToFile writes the plain line form; with it on, the packaged
    // layout.
    t->SetNeedProcessBlob(false);
    t->SaveToFile(plainPath);
    EXPECT_EQ(readFile(plainPath), workedExampleBlock());
    EXPECT_EQ(t->CurRecordPos(), 1); // building the line form leaves the cursor on the last row

    const QString packedPath = dir.filePath(QStringLiteral("packed.bin"));
    t->SetNeedProcessBlob(true);
    t->SaveToFile(packedPath);
    const QByteArray packed = readFile(packedPath);
    // The file is 4 (text length) + 86 (block) + 105 (script block) = 195 bytes, and 0x56 is 86.
    // The name length byte sits at 4 + 86 = 90 and the script length at 90 + 101 = 191.
    ASSERT_EQ(packed.size(), 195);
    EXPECT_EQ(packed.left(4), QByteArray("\x56\0\0\0", 4));
    EXPECT_EQ(packed.mid(4, 86), workedExampleBlock());
    EXPECT_EQ(packed.at(90), '\0');            // table name length
    EXPECT_EQ(packed.mid(191, 4), int32le(0)); // script length

    // Each layout is read back with the matching blob setting.
    for (bool packagedLayout : {false, true}) {
        TQavMemoryDataSet back;
        back.SetNeedProcessBlob(packagedLayout);
        back.LoadFromFile(packagedLayout ? packedPath : plainPath);
        EXPECT_EQ(back.FieldList(), QStringLiteral("NAME,NOTE"));
        EXPECT_EQ(back.RecordCount(), 2);
        EXPECT_EQ(back.CurRecordPos(), 0);
        EXPECT_FALSE(back.Eof());
        EXPECT_EQ(back.V(u"NAME"), QStringLiteral("Tea shop"));
        EXPECT_EQ(back.V(u"NOTE"), QStringLiteral("Open 9-5\r\nClosed Sun"));
        EXPECT_EQ(back.Records(1, QStringLiteral("NAME")).toString(), QStringLiteral("Bob's"));
        EXPECT_EQ(back.Records(1, QStringLiteral("NOTE")).toString(), QString());
        // Reading the UTF-8 mark sets TextEncoding to UTF-8.
        EXPECT_EQ(back.TextEncoding(), QStringConverter::Utf8);
    }
}

TEST(RecordTableLineForm, ReadingRules)
{
    struct Case
    {
        const char *what;
        QString text;     // the text block after the byte-order mark
        QString expected; // snapshot; the table starts with fields OLD1 and OLD2 and one row
    };
    // Each case starts from a table with fields OLD1 and OLD2 and one row, and a header replaces
    // fields and rows. Type names are matched after trimming and ignoring case, so " ftinteger "
    // gives ftInteger, while "mftString" is unknown and becomes ftString.
    const Case cases[] = {
        {"unknown type names give ftString",
         "A\x02mftString\x02"
         "B\x02 ftinteger \r\nx,y\r\n",
         "A:ftString,B:ftInteger\nx\ny"},
        {"an empty header keeps the fields and adds rows", "\r\np,q\r\n",
         "OLD1:ftString,OLD2:ftString\nold1|p\nold2|q"},
        {"an empty text changes nothing", "", "OLD1:ftString,OLD2:ftString\nold1\nold2"},
        {"a repeated name keeps the first; items go by position",
         "A\x02"
         "ftString\x02"
         "A\x02"
         "ftInteger\x02"
         "B\x02"
         "ftString\r\n1,2,3\r\n",
         "A:ftString,B:ftString\n1\n2"},
        {"an LF inside a cell comes back as CR LF",
         "A\x02"
         "ftString\r\n\"one,two\"\r\n",
         "A:ftString\none\r\ntwo"},
        {"blanks around a cell go, inside stay",
         "A\x02"
         "ftString\r\n\"\"\"  a  b  \"\"\"\r\n",
         "A:ftString\na  b"},
        {"a short row leaves cells empty",
         "A\x02"
         "ftString\x02"
         "B\x02"
         "ftString\r\nonly\r\n\r\n",
         "A:ftString,B:ftString\nonly|\n|"},
        {"an unpaired last part is ignored",
         "A\x02"
         "ftString\x02"
         "B\r\nx,y\r\n",
         "A:ftString\nx"},
        {"lone CR and LF end lines",
         "A\x02"
         "ftString\rx\ny\r\n",
         "A:ftString\nx|y"},
    };
    for (const Case &c : cases) {
        TQavMemoryDataSet t;
        t.SetFieldList(QStringLiteral("OLD1,OLD2"));
        t.Append();
        t.S(u"OLD1", QStringLiteral("old1"));
        t.S(u"OLD2", QStringLiteral("old2"));
        t.SetNeedProcessBlob(false);
        // Set beforehand to show that a stream load clears it.
        t.NeedSingleQuotes = true;
        QBuffer buffer;
        // The text has no mark and is all ASCII, so it reads the same in the default encoding.
        buffer.setData(c.text.toUtf8());
        buffer.open(QIODevice::ReadOnly);
        t.LoadFromStream(&buffer);
        EXPECT_EQ(snapshot(t), c.expected) << c.what;
        EXPECT_FALSE(t.NeedSingleQuotes) << c.what;
        // Loading leaves the cursor on the first row.
        EXPECT_EQ(t.CurRecordPos(), 0) << c.what;
    }
}

TEST(RecordTableLineForm, ListingTableRoundTripsThroughEveryForm)
{
    QTemporaryDir dir;
    auto original = listingTable();
    // The line forms store a cell as lines and rejoin them with CR LF, so the address's lone LF
    // comes back as CR LF. The comma-text forms keep the LF and compare against the unchanged
    // snapshot.
    const QString expected = snapshot(*original).replace(QStringLiteral("Échelle,\n"), QStringLiteral("Échelle,\r\n"));

    const std::vector<std::pair<const char *, std::function<void(TQavMemoryDataSet &, TQavMemoryDataSet &)>>> forms = {
        {"plain file",
         [&](TQavMemoryDataSet &from, TQavMemoryDataSet &to) {
             from.SetNeedProcessBlob(false);
             to.SetNeedProcessBlob(false);
             from.SaveToFile(dir.filePath(QStringLiteral("p.txt")));
             to.LoadFromFile(dir.filePath(QStringLiteral("p.txt")));
         }},
        {"packaged file",
         [&](TQavMemoryDataSet &from, TQavMemoryDataSet &to) {
             // Blob processing is left at its default here, which writes and reads the packaged
             // layout.
             from.SaveToFile(dir.filePath(QStringLiteral("k.bin")));
             to.LoadFromFile(dir.filePath(QStringLiteral("k.bin")));
         }},
        {"UTF-16 file",
         [&](TQavMemoryDataSet &from, TQavMemoryDataSet &to) {
             from.SetNeedProcessBlob(false);
             to.SetNeedProcessBlob(false);
             // UTF-16LE is both written and read with the same explicit encoding.
             from.SaveToFile(dir.filePath(QStringLiteral("u.txt")), QStringConverter::Utf16LE);
             to.LoadFromFile(dir.filePath(QStringLiteral("u.txt")), QStringConverter::Utf16LE);
         }},
        {"plain stream",
         [&](TQavMemoryDataSet &from, TQavMemoryDataSet &to) {
             from.SetNeedProcessBlob(false);
             to.SetNeedProcessBlob(false);
             QBuffer b;
             b.open(QIODevice::ReadWrite);
             from.SaveToStream(&b);
             // Writing moves the position past the data, so it is rewound before loading.
             b.seek(0);
             to.LoadFromStream(&b);
         }},
        {"packaged stream after a prefix",
         [&](TQavMemoryDataSet &from, TQavMemoryDataSet &to) {
             QBuffer b;
             b.open(QIODevice::ReadWrite);
             b.write("prefix");
             from.SaveToStream(&b);
             // Seeks past the 6-byte prefix; the package is read from the stream's current
             // position.
             b.seek(6);
             to.LoadFromStream(&b);
         }},
        {"Data", [&](TQavMemoryDataSet &from, TQavMemoryDataSet &to) { to.SetData(from.Data()); }},
        {"CommaText", [&](TQavMemoryDataSet &from, TQavMemoryDataSet &to) { to.SetCommaText(from.CommaText()); }},
        {"CommaTextEx",
         [&](TQavMemoryDataSet &from, TQavMemoryDataSet &to) { to.AssignCommaTextEx(from.CommaTextEx()); }},
    };
    for (const auto &[name, roundTrip] : forms) {
        auto from = listingTable();
        TQavMemoryDataSet to;
        roundTrip(*from, to);
        // The comma-text forms are told apart by their names.
        const bool lineForm = std::string(name).find("Comma") == std::string::npos;
        EXPECT_EQ(snapshot(to), lineForm ? expected : snapshot(*original)) << name;
        if (!lineForm) {
            to.First();
            EXPECT_EQ(to.V(u"NAME"), QStringLiteral("北京全聚德烤鸭店")) << name;
        }
    }
}

// Texts are decoded a piece at a time; characters and line ends that fall on the
// edge between two pieces must come through whole. The first edge lies 2 MiB
// into the data, so long rows put their ends around it.
TEST(RecordTableEncodings, PieceEdgesKeepCharactersAndLineEnds)
{
    // Offset, in bytes, of the first piece edge.
    const qsizetype edge = 2 * 1024 * 1024;
    const QString header = QStringLiteral("A\x02"
                                          "ftString\r\n");
    const QString tail = QStringLiteral("é😀北\r\ny\r\n");
    const struct
    {
        QStringConverter::Encoding encoding;
        int markBytes, unitBytes;
    } encodings[]
        = {{QStringConverter::Utf8, 3, 1}, {QStringConverter::Utf16LE, 2, 2}, {QStringConverter::Utf16BE, 2, 2}};
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("edge.txt"));
    for (const auto &e : encodings) {
        // base puts the cell's end just before the edge. For UTF-8, base = 2 097 149 - 12 - 2 = 2
        // 097 135, so é takes the last two bytes before the edge and the 4-byte emoji starts on
        // it. For UTF-16, base = 1 048 575 - 14 = 1 048 561, and the emoji's surrogate pair
        // straddles the edge.
        const qsizetype base = (edge - e.markBytes) / e.unitBytes - header.size() - 2;
        // Shifts of -3 to 3 slide each multi-unit character of the tail across the edge.
        for (int shift = -3; shift <= 3; ++shift) {
            const QString cell = QString(base + shift, u'x');
            QStringEncoder encoder(e.encoding);
            const QByteArray bytes = byteOrderMark(e.encoding) + QByteArray(encoder.encode(header + cell + tail));
            writeFile(path, bytes);
            TQavMemoryDataSet t;
            t.SetNeedProcessBlob(false);
            t.LoadFromFile(path, e.encoding);
            ASSERT_EQ(t.RecordCount(), 2) << int(e.encoding) << " shift " << shift;
            const QString first = t.FieldByName(QStringLiteral("A"))->AsStringEx(0);
            // é, the emoji's two UTF-16 units and 北 add 4 to the cell's length.
            EXPECT_EQ(first.size(), cell.size() + 4) << int(e.encoding) << " shift " << shift;
            EXPECT_TRUE(first.endsWith(QStringLiteral("é😀北"))) << int(e.encoding) << " shift " << shift;
            EXPECT_EQ(t.FieldByName(QStringLiteral("A"))->AsStringEx(1), QStringLiteral("y"));
        }
        // a CR LF split by the edge is still one line end
        for (int shift = -2; shift <= 2; ++shift) {
            // Three more units bring the CR LF to the edge, and shifts of -2 to 2 split it between
            // pieces.
            const QString cell = QString(base + 3 + shift, u'x');
            QStringEncoder encoder(e.encoding);
            writeFile(path, byteOrderMark(e.encoding) + QByteArray(encoder.encode(header + cell + u"\r\ny\r\n")));
            TQavMemoryDataSet t;
            t.SetNeedProcessBlob(false);
            t.LoadFromFile(path, e.encoding);
            EXPECT_EQ(t.RecordCount(), 2) << int(e.encoding) << " CR LF shift " << shift;
        }
    }
}

TEST(RecordTableEncodings, MarksAndCurrentEncoding)
{
    const struct
    {
        QStringConverter::Encoding encoding;
        QByteArray mark;
    } cases[] = {
        {QStringConverter::Utf8, QByteArray("\xEF\xBB\xBF")},
        {QStringConverter::Utf16LE, QByteArray("\xFF\xFE")},
        {QStringConverter::Utf16BE, QByteArray("\xFE\xFF")},
        {QStringConverter::System, QByteArray()},
        {QStringConverter::Latin1, QByteArray()},
    };
    QTemporaryDir dir;
    for (const auto &c : cases) {
        auto t = workedExample();
        t->SetNeedProcessBlob(false);
        const QString path = dir.filePath(QStringLiteral("e.txt"));
        // System and Latin1 write no mark; the UTF encodings write theirs first.
        t->SaveToFile(path, c.encoding);
        const QByteArray bytes = readFile(path);
        QStringEncoder encoder(c.encoding);
        // The expected bytes are the mark followed by the text encoded with Qt's own encoder.
        const QByteArray body = encoder.encode(kHeader + u"\r\n" + kRow1 + u"\r\n" + kRow2 + u"\r\n");
        EXPECT_EQ(bytes, c.mark + body) << int(c.encoding);

        // a stream read without an encoding goes by the mark, and later stream
        // writes use what it found
        TQavMemoryDataSet back;
        back.SetNeedProcessBlob(false);
        QBuffer in;
        in.setData(bytes);
        in.open(QIODevice::ReadOnly);
        back.LoadFromStream(&in);
        EXPECT_EQ(back.V(u"NOTE"), QStringLiteral("Open 9-5\r\nClosed Sun")) << int(c.encoding);
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        back.SaveToStream(&out);
        // Files without a mark are read back as the system code page, so their rewritten bytes are
        // not compared.
        if (!c.mark.isEmpty()) {
            EXPECT_EQ(out.data(), bytes) << int(c.encoding);
        }
        // A mark sets TextEncoding to its encoding; without one it is System.
        EXPECT_EQ(back.TextEncoding(),
                  c.mark.isEmpty() ? QStringConverter::System
                                   : (c.encoding == QStringConverter::Utf8 ? QStringConverter::Utf8 : c.encoding));
    }

    // before any read, streams are written in the system code page without a mark
    auto fresh = workedExample();
    fresh->SetNeedProcessBlob(false);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    fresh->SaveToStream(&out);
    // The same block without its 3-byte mark, since the content is ASCII.
    EXPECT_EQ(out.data(), workedExampleBlock().mid(3));

    // a plain file read with an encoding skips that encoding's mark only
    const QString path = dir.filePath(QStringLiteral("bom.txt"));
    writeFile(path, workedExampleBlock());
    TQavMemoryDataSet t;
    t.SetNeedProcessBlob(false);
    // Reading as System keeps the UTF-8 mark as U+FEFF at the start of the first field name;
    // reading without an encoding recognises and skips it.
    t.LoadFromFile(path, QStringConverter::System);
    EXPECT_EQ(t.Fields()->Items(0)->FieldName(), QStringLiteral("\uFEFFNAME"));
    t.LoadFromFile(path);
    EXPECT_EQ(t.Fields()->Items(0)->FieldName(), QStringLiteral("NAME"));
}

TEST(RecordTableCommaText, TypedCommaText)
{
    TQavMemoryDataSet t;
    t.SetFieldList(QStringLiteral("NAME"));
    t.Append();
    t.S(u"NAME", QStringLiteral("Tea shop"));
    // The text starts with NeedSingleQuotes@, then each field as type*name followed by its column.
    // The cell appears wrapped in single quotes inside the nested double quoting.
    const QString typed = QStringLiteral("NeedSingleQuotes@ftString*NAME,\"\"\"'Tea shop'\"\"\"");
    EXPECT_EQ(t.CommaText(), typed);

    TQavMemoryDataSet back;
    back.SetCommaText(typed);
    EXPECT_TRUE(back.NeedSingleQuotes);
    EXPECT_EQ(back.RecordCount(), 1);
    EXPECT_EQ(back.FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("Tea shop"));
    // AsString strips the single quotes, while Records shows the stored cell with them.
    EXPECT_EQ(back.Records(0, QStringLiteral("NAME")).toString(), QStringLiteral("'Tea shop'"));

    // types, empty cells and quotes survive; the prefix is always written
    TQavMemoryDataSet typedTable;
    typedTable.Fields()->Add(QStringLiteral("N"), ftInteger);
    typedTable.Fields()->Add(QStringLiteral("S"), ftString);
    typedTable.Append();
    typedTable.S(u"N", QStringLiteral("5"));
    typedTable.S(u"S", QStringLiteral("it's"));
    typedTable.Append();
    const QString text = typedTable.CommaText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("NeedSingleQuotes@ftInteger*N,")));
    back.SetCommaText(text);
    EXPECT_EQ(back.FieldByName(QStringLiteral("N"))->DataType(), ftInteger);
    EXPECT_EQ(back.V(u"S"), QStringLiteral("it's"));
    // The second row was appended but never set, so its cell reads back empty.
    EXPECT_EQ(back.FieldByName(QStringLiteral("S"))->AsStringEx(1), QString()); // the quoted blank
    EXPECT_EQ(back.CurRecordPos(), 0);

    // without the prefix the flag is cleared; unknown types are text; odd items are dropped
    back.SetCommaText(QStringLiteral("\"nosuch*  A \",\"x,y\",B,z,dangling"));
    EXPECT_FALSE(back.NeedSingleQuotes);
    // Items pair up as a field spec and a column text. "nosuch*  A " gives a text field A whose
    // cells come from "x,y", and "B" with "z" gives the second field; "dangling" has no partner
    // and is dropped.
    EXPECT_EQ(snapshot(back), QStringLiteral("A:ftString,B:ftString\nx|y\nz"));
}

TEST(RecordTableCommaText, ColumnAndRowCommaTexts)
{
    auto t = workedExample();
    const QString columns = t->CommaTextEx();
    // CommaTextEx pairs each field name with its column; the note's CR LF stays inside the quoted
    // column text.
    EXPECT_EQ(columns, QStringLiteral("NAME,\"\"\"Tea shop\"\",Bob's\",NOTE,\"\"\"Open 9-5\r\nClosed Sun\"\",\""));
    TQavMemoryDataSet back;
    back.NeedSingleQuotes = true;
    back.AssignCommaTextEx(columns);
    // AssignCommaTextEx clears NeedSingleQuotes, as a stream load does.
    EXPECT_FALSE(back.NeedSingleQuotes);
    EXPECT_EQ(snapshot(back), snapshot(*t));

    // a field named like a type gets that type
    back.AssignCommaTextEx(QStringLiteral("ftInteger,\"1,2\""));
    EXPECT_EQ(back.Fields()->Items(0)->DataType(), ftInteger);

    TQavMemoryDataSet rows;
    rows.SetName(QStringLiteral("T"));
    // Each item is one row whose comma text gives cells to fields named 0, 1, ... by position.
    // "a,b" fills row 0 and "c" row 1, which leaves field 1 empty there, and the cursor ends on
    // the last added row.
    rows.SetCommaTextEx(QStringLiteral("\"a,b\",c"));
    EXPECT_EQ(snapshot(rows), QStringLiteral("0:ftString,1:ftString\na|c\nb|"));
    EXPECT_EQ(rows.CurRecordPos(), 1);
    // The message text, naming the table T and ending in the failing index [1], is compared
    // exactly.
    EXPECT_EQ(messageOf([&] { rows.SetCommaTextEx(QStringLiteral("a,\"b,c\"")); }),
              QStringLiteral("T不存在的字段名[1]"));
    EXPECT_EQ(snapshot(rows), QStringLiteral("0:ftString\na|b")); // the failing row stays
    rows.SetCommaTextEx(QString());
    // An empty text leaves no fields at all.
    EXPECT_EQ(rows.Fields()->Count(), 0);
}

TEST(RecordTableData, ByteArrayForm)
{
    auto t = workedExample();
    const QVariant data = t->Data();
    // Data gives the packaged bytes as a QByteArray variant.
    ASSERT_EQ(data.typeId(), QMetaType::QByteArray);
    EXPECT_EQ(data.toByteArray().size(), 4 + 83 + 105); // system code page: no mark
    TQavMemoryDataSet back;
    back.SetData(data);
    EXPECT_EQ(snapshot(back), snapshot(*t));

    // not a byte array: an empty stream is read, which a packaged table cannot
    EXPECT_THROW(back.SetData(QVariant(QStringLiteral("text"))), EStoreReadError);
    back.SetNeedProcessBlob(false);
    back.Go(1);
    // With blob processing off, the empty stream from a non-byte-array value changes no data and
    // only moves the cursor from row 1 back to row 0.
    back.SetData(QVariant(42));
    EXPECT_EQ(snapshot(back), snapshot(*t));
    EXPECT_EQ(back.CurRecordPos(), 0);
}

TEST(RecordTableScript, TableNameAndScriptTravelInThePackage)
{
    auto t = workedExample();
    t->SetNeedSQLScript(true);
    t->SetTableName(QStringLiteral("listings_名单"));
    t->ScriptList()->Add(QStringLiteral("select * from listings"));
    t->ScriptList()->Add(QStringLiteral("where name <> ''"));
    QBuffer b;
    b.open(QIODevice::ReadWrite);
    t->SaveToStream(&b);
    const QByteArray bytes = b.data();
    const QByteArray script = QByteArray("select * from listings\r\nwhere name <> ''\r\n");
    // The 192-byte package is followed by the script text, each line ending in CR LF.
    EXPECT_EQ(bytes.size(), 4 + 83 + 105 + script.size());
    // The length byte counts UTF-8 bytes: 9 for "listings_" and 3 for each CJK character, 15 in
    // all.
    EXPECT_EQ(quint8(bytes.at(87)), QByteArray("listings_名单").size());
    // The script length sits at 4 + 83 + 101 = 188, and the script itself starts at 192.
    EXPECT_EQ(bytes.mid(188, 4), int32le(qint32(script.size())));
    EXPECT_EQ(bytes.mid(192), script);

    TQavMemoryDataSet back;
    b.seek(0);
    back.LoadFromStream(&b);
    EXPECT_EQ(back.TableName(), QStringLiteral("listings_名单"));
    ASSERT_TRUE(back.HasScriptList());
    EXPECT_EQ(back.ScriptList()->Text(), QString::fromUtf8(script));

    // a package without a script keeps the script list and overwrites the name
    back.SetData(workedExample()->Data());
    EXPECT_EQ(back.TableName(), QString());
    EXPECT_EQ(back.ScriptList()->Count(), 2);

    // names are cut to 100 bytes
    t->SetTableName(QString(120, u'x'));
    back.SetData(t->Data());
    // 120 characters are cut to the 100-byte limit of the name area.
    EXPECT_EQ(back.TableName(), QString(100, u'x'));
}

TEST(RecordTableBlobs, Base64Cells)
{
    QTemporaryDir dir;
    // 12 bytes including NULs and CR LF, so the explicit length is needed.
    const QByteArray bytes("\x00\x01\xFFpng-ish\r\n", 12);
    const QString source = dir.filePath(QStringLiteral("in.bin"));
    writeFile(source, bytes);

    TQavMemoryDataSet t;
    t.Fields()->Add(QStringLiteral("PIC"), ftBlob);
    t.Fields()->Add(QStringLiteral("NAME"), ftString);
    t.Append();
    TMField *pic = t.FieldByName(QStringLiteral("PIC"));
    EXPECT_TRUE(pic->BlobLoadFromFile(source));
    // With Base64 cells, the cell text is the Base64 of the file content.
    EXPECT_EQ(pic->AsString(), QString::fromLatin1(bytes.toBase64()));

    const QString copy = dir.filePath(QStringLiteral("out.bin"));
    EXPECT_TRUE(pic->BlobSaveToFile(copy));
    EXPECT_EQ(readFile(copy), bytes);

    QBuffer stream;
    stream.setData("old content that must go");
    stream.open(QIODevice::ReadWrite);
    stream.seek(5);
    // Saving empties the stream, writes from the start and leaves the position at 0.
    EXPECT_TRUE(pic->BlobSaveToStream(&stream));
    EXPECT_EQ(stream.data(), bytes);
    EXPECT_EQ(stream.pos(), 0);

    QBuffer in;
    in.setData("hello");
    in.open(QIODevice::ReadOnly);
    in.seek(3); // the whole content is taken whatever the position
    EXPECT_TRUE(pic->BlobLoadFromStream(&in));
    EXPECT_EQ(pic->AsString(), QStringLiteral("aGVsbG8="));

    // an empty cell writes no file and empties the stream
    pic->SetAsString(QString());
    const QString none = dir.filePath(QStringLiteral("none.bin"));
    EXPECT_TRUE(pic->BlobSaveToFile(none));
    // No file is created for an empty cell.
    EXPECT_FALSE(QFile::exists(none));
    EXPECT_TRUE(pic->BlobSaveToStream(&stream));
    EXPECT_EQ(stream.size(), 0);

    // A source file that does not exist throws.
    EXPECT_THROW(pic->BlobLoadFromFile(dir.filePath(QStringLiteral("missing"))), ELarkspireError);

    TMField *name = t.FieldByName(QStringLiteral("NAME"));
    const std::vector<std::function<void()>> blobOps
        = {[&] { name->BlobLoadFromFile(source); }, [&] { name->BlobLoadFromStream(&in); },
           [&] { name->BlobSaveToFile(copy); }, [&] { name->BlobSaveToStream(&stream); }};
    // Each blob operation on a non-blob field throws ENotBlobError.
    for (const auto &op : blobOps)
        EXPECT_THROW(op(), ENotBlobError);
    // The table has one row, so row 4 is out of range and every blob operation then throws
    // EIndexOutBands.
    t.Go(4);
    const std::vector<std::function<void()>> picOps
        = {[&] { pic->BlobLoadFromFile(source); }, [&] { pic->BlobLoadFromStream(&in); },
           [&] { pic->BlobSaveToFile(copy); }, [&] { pic->BlobSaveToStream(&stream); }};
    for (const auto &op : picOps)
        EXPECT_THROW(op(), EIndexOutBands);
}

TEST(RecordTableBlobs, HandleCellsAndBlobRecords)
{
    QTemporaryDir dir;
    TQavMemoryDataSet t;
    // Blob cells then hold a number naming a buffer the field keeps, instead of Base64 text.
    t.SetBlobToBase64(false);
    t.Fields()->Add(QStringLiteral("NAME"), ftString);
    t.Fields()->Add(QStringLiteral("PIC"), ftBlob);
    TMField *pic = t.FieldByName(QStringLiteral("PIC"));
    const QByteArray first("first blob"), third("\x00\x00third", 7);
    for (const QByteArray &bytes : {first, QByteArray(), third}) {
        t.Append();
        t.S(u"NAME", QStringLiteral("row"));
        // Row 1 gets no bytes, so only two buffers are held.
        if (!bytes.isEmpty()) {
            QBuffer in;
            in.setData(bytes);
            in.open(QIODevice::ReadOnly);
            EXPECT_TRUE(pic->BlobLoadFromStream(&in));
        }
    }
    EXPECT_EQ(pic->HeldBlobCount(), 2);
    bool numeric = false;
    pic->AsStringEx(0).toLongLong(&numeric);
    EXPECT_TRUE(numeric);

    t.Go(2);
    QBuffer out;
    out.open(QIODevice::ReadWrite);
    out.write("ab");
    EXPECT_TRUE(pic->BlobSaveToStream(&out)); // written at the position
    // The stream is not emptied in this mode; the bytes follow "ab".
    EXPECT_EQ(out.data(), QByteArray("ab") + third);

    const QString path = dir.filePath(QStringLiteral("blobs.bin"));
    t.SaveToFile(path);
    const QByteArray file = readFile(path);
    const qint32 textLength = qFromLittleEndian<qint32>(file.constData());
    // Records start after the 4-byte length, the text block and the 105-byte script block; row 1
    // has no record.
    const QByteArray records = file.mid(4 + textLength + 105);
    const QByteArray expected = blobRecord("PIC", 0, first) + blobRecord("PIC", 2, third);
    EXPECT_EQ(records.size(), expected.size());
    // bytes past a name's length carry no meaning; compare the rest
    EXPECT_EQ(records.at(0), '\x03');
    EXPECT_EQ(records.mid(1, 3), QByteArray("PIC"));
    // Skips each 101-byte name area and compares row, length and bytes; the second record starts
    // at 109 + first.size().
    EXPECT_EQ(records.mid(101, 8 + first.size()), expected.mid(101, 8 + first.size()));
    EXPECT_EQ(records.mid(109 + first.size() + 101), expected.mid(109 + first.size() + 101));

    TQavMemoryDataSet back;
    back.LoadFromFile(path); // Base64 cells by default, yet records become buffers
    TMField *backPic = back.FieldByName(QStringLiteral("PIC"));
    EXPECT_EQ(backPic->HeldBlobCount(), 2);
    // HeldBlobBuffer finds a buffer by the cell's handle text.
    EXPECT_EQ(backPic->HeldBlobBuffer(backPic->AsStringEx(0)), first);
    EXPECT_EQ(backPic->HeldBlobBuffer(backPic->AsStringEx(2)), third);
    EXPECT_EQ(back.CurRecordPos(), 0);

    pic->SetAsString(QStringLiteral("not a number"));
    // A non-numeric handle throws EStoreConvertError; a number naming no buffer throws
    // EStoreArgumentError.
    EXPECT_THROW(pic->BlobSaveToStream(&out), EStoreConvertError);
    pic->SetAsString(QStringLiteral("987654321987"));
    EXPECT_THROW(pic->BlobSaveToFile(dir.filePath(QStringLiteral("x"))), EStoreArgumentError);

    // Clear drops the field's held buffers, in both tables.
    pic->Clear();
    EXPECT_EQ(pic->HeldBlobCount(), 0);
    backPic->Clear();
    EXPECT_EQ(backPic->HeldBlobCount(), 0);
}

// Damaged packaged input ends with an error, leaves the table as it was (a load is all
// or nothing), and never reads or allocates past the data.
TEST(RecordTableBadInput, DamagedPackagesFailCleanly)
{
    const QByteArray block = workedExampleBlock();
    const QString untouched = QStringLiteral("KEEP:ftString\nkept");
    const QByteArray blobText = QByteArray("\xEF\xBB\xBF")
        + QByteArray("PIC\x02"
                     "ftBlob\r\n\r\n");
    const QByteArray mixedText = QByteArray("\xEF\xBB\xBF")
        + QByteArray("NAME\x02"
                     "ftString\x02PIC\x02"
                     "ftBlob\r\nx,\r\n");

    struct Case
    {
        const char *what;
        QByteArray bytes;
        QString message; // empty: any read error
    };
    // Messages are compared only for the named checks; length and truncation failures need only an
    // EStoreReadError starting "Stream read error". 87 is one more than the block, so the text
    // swallows the script block's first byte and that block ends short. Length bytes of 101 and
    // 200 exceed the 100-byte area, and the 0x7FFFFFF0 and 0x7FFFFFFF lengths are far beyond the
    // data.
    const Case cases[] = {
        {"empty", QByteArray(), {}},
        {"shorter than the text length", QByteArray("\x56\0", 2), {}},
        {"text length past the end", int32le(0x7FFFFFF0) + block, {}},
        {"text length one too long", int32le(87) + block + scriptBlock(), {}},
        {"negative text length", int32le(-5) + block, {}},
        {"no script block", int32le(86) + block, {}},
        {"script block cut short", int32le(86) + block + scriptBlock().left(50), {}},
        {"table name longer than 100", packaged(block, scriptBlock("t", 0, 101)), {}},
        {"script length past the end", packaged(block, scriptBlock("t", 1000) + "abc"), {}},
        {"blob header cut short", packaged(blobText) + QByteArray(50, 'x'), {}},
        {"field name longer than 100", packaged(blobText) + blobRecord("PIC", 0, "ab", -1, 200), {}},
        {"blob length past the end", packaged(blobText) + blobRecord("PIC", 0, "ab", 0x7FFFFFFF), {}},
        {"blob of a missing field", packaged(blobText) + blobRecord("LOGO", 0, "ab"),
         QStringLiteral("不存在的字段名[LOGO]")},
        {"blob row outside the table", packaged(blobText) + blobRecord("PIC", 3, "ab"),
         QStringLiteral("下标值越界，请检查")},
        {"negative blob row", packaged(blobText) + blobRecord("PIC", -1, "ab"), QStringLiteral("下标值越界，请检查")},
        {"blob of a text field", packaged(mixedText) + blobRecord("PIC", 0, "ab") + blobRecord("NAME", 0, "ab"),
         ENotBlobError().message()},
        {"good records, then one cut short",
         packaged(mixedText) + blobRecord("PIC", 0, "ab") + QByteArray(20, 'x'),
         {}},
    };
    for (const Case &c : cases) {
        // Each case is read both from a QBuffer and from a SequentialDevice holding the same
        // bytes.
        for (bool sequential : {false, true}) {
            TQavMemoryDataSet t;
            t.SetFieldList(QStringLiteral("KEEP"));
            t.Append();
            t.S(u"KEEP", QStringLiteral("kept"));
            // A script and a table name are set so the test can show that a failed load changes
            // neither.
            t.ScriptList()->Add(QStringLiteral("kept script"));
            t.SetTableName(QStringLiteral("kept name"));
            std::unique_ptr<QIODevice> device;
            if (sequential) {
                device = std::make_unique<SequentialDevice>(c.bytes);
            } else {
                auto buffer = std::make_unique<QBuffer>();
                buffer->setData(c.bytes);
                buffer->open(QIODevice::ReadOnly);
                device = std::move(buffer);
            }
            const std::string where = std::string(c.what) + (sequential ? " (sequential)" : "");
            try {
                t.LoadFromStream(device.get());
                // Reaching here means the load returned without an error.
                ADD_FAILURE() << where << ": no error";
            } catch (const EStoreReadError &e) {
                EXPECT_TRUE(c.message.isEmpty()) << where << ": " << qPrintable(e.message());
                EXPECT_TRUE(e.message().startsWith(QStringLiteral("Stream read error"))) << where;
            } catch (const ELarkspireError &e) {
                EXPECT_EQ(e.message(), c.message) << where;
            }
            EXPECT_EQ(snapshot(t), untouched) << where;
            EXPECT_EQ(t.TableName(), QStringLiteral("kept name")) << where;
            EXPECT_EQ(t.ScriptList()->Text(), QStringLiteral("kept script\r\n")) << where;
        }
    }
}

// A text without a header adds its rows to the table's fields; blob records may then
// name the old rows too. A failure anywhere leaves the old rows and cells alone.
TEST(RecordTableBadInput, AppendingLoadIsAllOrNothing)
{
    // Mark, an empty header line, then one row "new" with an empty PIC cell.
    const QByteArray rows = QByteArray("\xEF\xBB\xBF") + "\r\nnew,\r\n";
    for (bool fails : {false, true}) {
        TQavMemoryDataSet t;
        t.SetBlobToBase64(false);
        t.Fields()->Add(QStringLiteral("NAME"), ftString);
        t.Fields()->Add(QStringLiteral("PIC"), ftBlob);
        t.Append();
        t.S(u"NAME", QStringLiteral("old"));
        QBuffer b;
        // The blob record names row 0, the old row; the failing case adds 7 bytes, too few for
        // another record's 109-byte header.
        b.setData(packaged(rows) + blobRecord("PIC", 0, "for the old row")
                  + (fails ? QByteArray(7, 'x') : QByteArray()));
        b.open(QIODevice::ReadOnly);
        if (fails) {
            EXPECT_THROW(t.LoadFromStream(&b), EStoreReadError);
            // The old row stays with PIC empty, and no buffer is held.
            EXPECT_EQ(snapshot(t), QStringLiteral("NAME:ftString,PIC:ftBlob\nold\n"));
            EXPECT_EQ(t.FieldByName(QStringLiteral("PIC"))->HeldBlobCount(), 0);
        } else {
            t.LoadFromStream(&b);
            ASSERT_EQ(t.RecordCount(), 2);
            EXPECT_EQ(t.FieldByName(QStringLiteral("NAME"))->AsStringEx(1), QStringLiteral("new"));
            TMField *pic = t.FieldByName(QStringLiteral("PIC"));
            EXPECT_EQ(pic->HeldBlobBuffer(pic->AsStringEx(0)), QByteArray("for the old row"));
            EXPECT_EQ(pic->AsStringEx(1), QString());
        }
    }
}

// A small file that declares thousands of fields and rows of nothing must not make
// the table allocate a cell for each: such a shape is refused, and the table kept.
TEST(RecordTableBadInput, BlankCellsBoundedByTheData)
{
    QByteArray header = "\xEF\xBB\xBF";
    // Declares 5000 fields in one header line.
    for (int i = 0; i < 5000; ++i)
        header += "F" + QByteArray::number(i)
            + "\x02"
              "ftString"
            + (i < 4999 ? "\x02" : "");
    // 50 000 empty lines would mean 250 million blank cells from under 200 KB of data.
    const QByteArray blankRows = header + "\r\n" + QByteArray("\r\n").repeated(50'000);
    ASSERT_LT(blankRows.size(), 200'000);
    for (bool packagedLayout : {false, true}) {
        TQavMemoryDataSet t;
        t.SetNeedProcessBlob(packagedLayout);
        t.SetFieldList(QStringLiteral("KEEP"));
        t.Append();
        t.S(u"KEEP", QStringLiteral("kept"));
        QBuffer b;
        b.setData(packagedLayout ? packaged(blankRows) : blankRows);
        b.open(QIODevice::ReadOnly);
        // Refused in both layouts, and the table stays as it was.
        EXPECT_THROW(t.LoadFromStream(&b), EStoreReadError) << packagedLayout;
        EXPECT_EQ(snapshot(t), QStringLiteral("KEEP:ftString\nkept")) << packagedLayout;
    }

    // The same fields with rows that carry their commas, as the table writes them, load.
    QByteArray written = header + "\r\n";
    // Each row carries 4999 commas, one per cell boundary, so the data itself accounts for every
    // cell.
    for (int r = 0; r < 300; ++r)
        written += "x" + QByteArray(4999, ',') + "\r\n";
    TQavMemoryDataSet t;
    t.SetNeedProcessBlob(false);
    QBuffer b;
    b.setData(written);
    b.open(QIODevice::ReadOnly);
    t.LoadFromStream(&b);
    EXPECT_EQ(t.Fields()->Count(), 5000);
    EXPECT_EQ(t.RecordCount(), 300);
}

TEST(RecordTableBadInput, NonPositiveLengthsStoreNothing)
{
    const QByteArray blobText = QByteArray("\xEF\xBB\xBF")
        + QByteArray("PIC\x02"
                     "ftBlob\r\n\r\n");
    TQavMemoryDataSet t;
    t.ScriptList()->Add(QStringLiteral("kept script"));
    QBuffer b;
    // The script length -7 reads no script, while the table name "tbl" is still taken. The blob
    // lengths 0 and -3 store nothing, and the -3 record is passed over without an error for its
    // unknown field and row.
    b.setData(packaged(blobText, scriptBlock("tbl", -7)) + blobRecord("PIC", 0, {}, 0)
              + blobRecord("NOSUCH", 9, {}, -3));
    b.open(QIODevice::ReadOnly);
    t.LoadFromStream(&b);
    EXPECT_EQ(snapshot(t), QStringLiteral("PIC:ftBlob\n"));
    EXPECT_EQ(t.TableName(), QStringLiteral("tbl"));
    EXPECT_EQ(t.ScriptList()->Text(), QStringLiteral("kept script\r\n"));
}

TEST(RecordTableBadInput, CraftedFilesOnDisk)
{
    // the same checks through LoadFromFile, with files kept beside the tests
    const struct
    {
        const char *file;
        bool fails;
    } cases[] = {
        {"store/worked_example_packaged.bin", false},
        {"store/cut_in_text_block.bin", true},
        {"store/blob_length_past_end.bin", true},
    };
    for (const auto &c : cases) {
        TQavMemoryDataSet t;
        // TestPaths::data gives the path of a file kept with the tests.
        const QString path = TestPaths::data(QLatin1String(c.file));
        ASSERT_TRUE(QFile::exists(path)) << c.file;
        if (c.fails) {
            EXPECT_THROW(t.LoadFromFile(path), EStoreReadError) << c.file;
        } else {
            t.LoadFromFile(path);
            EXPECT_EQ(snapshot(t), snapshot(*workedExample())) << c.file;
        }
    }
    TQavMemoryDataSet t;
    // A file that does not exist throws EStoreFileError rather than a read error.
    EXPECT_THROW(t.LoadFromFile(TestPaths::data(QStringLiteral("store/no_such_file.bin"))), EStoreFileError);
}

TEST(RecordTableMime, ExtensionLookup)
{
    const struct
    {
        // The lookup uses the extension of the last path component, ignoring case; no extension,
        // an unknown one or a trailing dot give application/octet-stream.
        QString file, type;
    } cases[] = {
        {"photo.png", "image/png"},
        {"PHOTO.PNG", "image/png"},
        {"a.b/c.JPG", "image/jpeg"},
        {"report.pdf", "application/pdf"},
        {"noext", "application/octet-stream"},
        {"dir.v2/noext", "application/octet-stream"},
        {"x.zzunknownzz", "application/octet-stream"},
        {"trailing.", "application/octet-stream"},
        {"clip.mkv", "video/x-matroska"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TQavMemoryDataSet::GetFileMIMEType(c.file), c.type) << qPrintable(c.file);
    // The Base64 head form appends ";base64," to the type.
    EXPECT_EQ(TQavMemoryDataSet::GetFileMIMEType_Base64Head(QStringLiteral("a.png")),
              QStringLiteral("image/png;base64,"));
}
