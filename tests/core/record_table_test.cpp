// The record table: fields, rows, cursor flags, cell reads and writes, typed
// access under several locales, and its errors.
#include "LocaleGuard.h"
#include "store/MemoryDataSet.h"

#include <QLocale>
#include <QPointer>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <vector>

// Readable failure output for texts.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toUtf8().replace("\r", "\\r").replace("\n", "\\n").constData() << '"';
}

namespace {

// A table with the given fields and rows; each row is a list of cell texts.
std::unique_ptr<TQavMemoryDataSet> makeTable(const QString &fieldList, const std::vector<QStringList> &rows = {})
{
    auto t = std::make_unique<TQavMemoryDataSet>();
    t->SetFieldList(fieldList);
    for (const QStringList &row : rows) {
        t->Append();
        for (int i = 0; i < row.size(); ++i)
            t->Fields()->Items(i)->SetAsString(row.at(i));
    }
    return t;
}

std::vector<QStringList> rowsOf(int n)
{
    std::vector<QStringList> rows;
    for (int i = 0; i < n; ++i)
        rows.push_back({QStringLiteral("a%1").arg(i), QStringLiteral("b%1").arg(i)});
    return rows;
}

QString column(TQavMemoryDataSet &t, const QString &field)
{
    QStringList cells;
    TMField *f = t.FieldByName(field);
    for (int r = 0; r < f->CellCount(); ++r)
        cells.append(f->RawCell(r));
    return cells.join(u'|');
}

template<typename E, typename F>
QString messageOf(F &&f)
{
    try {
        f();
    } catch (const E &e) {
        return e.message();
    } catch (...) {
        return QStringLiteral("<other exception>");
    }
    return QStringLiteral("<no exception>");
}

} // namespace

// Each of the 52 ordinals must map to its name and back again, and the upper-case form of each
// name must map back as well. Name lookup is therefore case-insensitive.
TEST(RecordTableTypes, FiftyTwoNamesInOrdinalOrder)
{
    const char *expected[]
        = {"ftUnknown",    "ftString",          "ftSmallint",      "ftInteger",     "ftWord",         "ftBoolean",
           "ftFloat",      "ftCurrency",        "ftBCD",           "ftDate",        "ftTime",         "ftDateTime",
           "ftBytes",      "ftVarBytes",        "ftAutoInc",       "ftBlob",        "ftMemo",         "ftGraphic",
           "ftFmtMemo",    "ftParadoxOle",      "ftDBaseOle",      "ftTypedBinary", "ftCursor",       "ftFixedChar",
           "ftWideString", "ftLargeint",        "ftADT",           "ftArray",       "ftReference",    "ftDataSet",
           "ftOraBlob",    "ftOraClob",         "ftVariant",       "ftInterface",   "ftIDispatch",    "ftGuid",
           "ftTimeStamp",  "ftFMTBcd",          "ftFixedWideChar", "ftWideMemo",    "ftOraTimeStamp", "ftOraInterval",
           "ftLongWord",   "ftShortint",        "ftByte",          "ftExtended",    "ftConnection",   "ftParams",
           "ftStream",     "ftTimeStampOffset", "ftObject",        "ftSingle"};
    // Ties the length of the name table to FieldTypeCount at compile time, so an enum value added
    // without a name here stops the build.
    static_assert(std::size(expected) == FieldTypeCount);
    for (int i = 0; i < FieldTypeCount; ++i) {
        EXPECT_EQ(FieldTypeName(TFieldType(i)), QLatin1String(expected[i])) << i;
        EXPECT_EQ(FieldTypeFromName(QString::fromLatin1(expected[i])), TFieldType(i)) << i;
        EXPECT_EQ(FieldTypeFromName(QString::fromLatin1(expected[i]).toUpper()), TFieldType(i)) << i;
    }
    // Spot-checks two ordinals against literal numbers, so a shift in the enum's numbering fails
    // even if the loop above were edited to match.
    EXPECT_EQ(ftBlob, 15);
    EXPECT_EQ(ftWideString, 24);
    // A prefixed name and the empty string both give an empty optional rather than ftUnknown.
    EXPECT_FALSE(FieldTypeFromName(u"mftString").has_value());
    EXPECT_FALSE(FieldTypeFromName(u"").has_value());
}

// Each error type carries a fixed message. The last check shows that the out-of-bands error thrown
// by S can be caught as ELarkspireError.
TEST(RecordTableErrors, FixedMessagesAndCommonBase)
{
    EXPECT_EQ(EIndexOutBands().message(), QStringLiteral("下标值越界，请检查"));
    EXPECT_EQ(ENotBlobError().message(), QStringLiteral("非Bolob数据类型字段,不能进行该操作"));
    EXPECT_EQ(EBlobError().message(), QStringLiteral("Bolob数据类型字段,不能进行该操作"));
    // The table has a field but no rows, so the cursor sits on row 0 with no cell there and the
    // write is out of bounds.
    auto t = makeTable(QStringLiteral("NAME"));
    EXPECT_EQ(messageOf<ELarkspireError>([&] { t->S(u"NAME", QStringLiteral("x")); }),
              QStringLiteral("下标值越界，请检查"));
}

TEST(RecordTableFields, FieldListDeclaresNamesAndTypes)
{
    struct Case
    {
        QString list;
        QStringList names;
        std::vector<TFieldType> types;
        QString readBack;
    };
    // A star ends a name, makes the field ftFloat and drops the rest of that entry, so "B*x" reads
    // back as "B". Unquoted spaces split names, so "first name" becomes two fields. A quoted name
    // keeps its space and is re-quoted on read-back. A bare star gives an empty-named float field.
    const Case cases[] = {
        {"A,B*x,C", {"A", "B", "C"}, {ftString, ftFloat, ftString}, "A,B,C"},
        {"first name,phone", {"first", "name", "phone"}, {ftString, ftString, ftString}, "first,name,phone"},
        {"\"first name\",*", {"first name", ""}, {ftString, ftFloat}, "\"first name\","},
        {"NO,NAME,PHONE,ADDRESS,URL,EMAIL,CLASS,KEYWORD,TIME,SOURCE",
         {"NO", "NAME", "PHONE", "ADDRESS", "URL", "EMAIL", "CLASS", "KEYWORD", "TIME", "SOURCE"},
         std::vector<TFieldType>(10, ftString),
         "NO,NAME,PHONE,ADDRESS,URL,EMAIL,CLASS,KEYWORD,TIME,SOURCE"},
        {"", {}, {}, ""},
    };
    for (const Case &c : cases) {
        TQavMemoryDataSet t;
        // The old list is set first, so each case also proves that SetFieldList replaces the
        // fields instead of adding to them. The empty list ends with zero fields.
        t.SetFieldList(QStringLiteral("OLD1,OLD2"));
        t.SetFieldList(c.list);
        ASSERT_EQ(t.Fields()->Count(), c.names.size()) << qPrintable(c.list);
        for (int i = 0; i < c.names.size(); ++i) {
            EXPECT_EQ(t.Fields()->Items(i)->FieldName(), c.names[i]) << qPrintable(c.list);
            EXPECT_EQ(t.Fields()->Items(i)->DataType(), c.types[size_t(i)]) << qPrintable(c.list);
            EXPECT_EQ(t.Fields()->Items(i)->FieldNo(), i);
        }
        EXPECT_EQ(t.FieldList(), c.readBack);
    }
}

TEST(RecordTableFields, NameLookupTrimsAndIgnoresAsciiCaseOnly)
{
    TQavMemoryDataSet t;
    t.SetName(QStringLiteral("ListingTable"));
    // Lookup trims the query and folds only ASCII letters. "ÉMILE" finds "Émile" because É matches
    // exactly and MILE folds to mile, while "émile" fails because é and É are not folded. The
    // padded quoted name is still found by the bare word "spaced".
    t.SetFieldList(QStringLiteral("NAME,Émile,\"  Spaced  \""));
    TMField *name = t.Fields()->Items(0);
    const struct
    {
        QString query;
        int index; // -1: not found
    } cases[] = {
        {"NAME", 0},   {"name", 0},   {"  NaMe\t", 0}, {"Émile", 1}, {"ÉMILE", 1},
        {"émile", -1}, {"spaced", 2}, {"NAMEX", -1},   {"", -1},
    };
    for (const auto &c : cases) {
        TMField *f = t.FindField(c.query);
        EXPECT_EQ(f, c.index < 0 ? nullptr : t.Fields()->Items(c.index)) << qPrintable(c.query);
        // The table-level and list-level FindField must agree for every query, found or not.
        EXPECT_EQ(t.Fields()->FindField(c.query), f);
    }
    EXPECT_EQ(t.FieldByName(QStringLiteral("name")), name);
    // On a miss, the table's FieldByName puts the table's Name before the message, while the
    // list-level FieldByName gives the bare message.
    EXPECT_EQ(messageOf<ELarkspireError>([&] { t.FieldByName(QStringLiteral("PHONE")); }),
              QStringLiteral("ListingTable不存在的字段名[PHONE]"));
    EXPECT_EQ(messageOf<ELarkspireError>([&] { t.Fields()->FieldByName(QStringLiteral("PHONE")); }),
              QStringLiteral("不存在的字段名[PHONE]"));

    // renaming a field moves it under its new name
    name->SetFieldName(QStringLiteral("Title"));
    // After the rename, the old name no longer matches and the new one matches case-insensitively.
    EXPECT_EQ(t.FindField(u"NAME"), nullptr);
    EXPECT_EQ(t.FindField(u"TITLE"), name);
}

TEST(RecordTableFields, ListOperations)
{
    auto t = makeTable(QStringLiteral("A,B,C"), rowsOf(2));
    TMFields *fields = t->Fields();
    EXPECT_EQ(fields->ParentMds(), t.get());
    // Items answers null for an index outside the three fields, while FieldByNumber throws
    // EStoreArgumentError for the same indexes.
    EXPECT_EQ(fields->Items(3), nullptr);
    EXPECT_EQ(fields->Items(-1), nullptr);
    EXPECT_THROW(fields->FieldByNumber(3), EStoreArgumentError);
    EXPECT_THROW(fields->FieldByNumber(-1), EStoreArgumentError);
    EXPECT_EQ(fields->FieldByNumber(1)->FieldName(), QStringLiteral("B"));

    // a field added to a table with rows has no cells and does not line up
    TMField *late = fields->Add(QStringLiteral("LATE"), ftInteger);
    EXPECT_EQ(late->CellCount(), 0);
    EXPECT_EQ(late->CurPos(), 0);
    EXPECT_EQ(late->ParentFields(), fields);
    EXPECT_EQ(t->RecordCount(), 2);

    // Delete by name ignores case, so "b" removes B; a name that matches nothing leaves the list
    // alone.
    fields->Delete(QStringLiteral("b"));
    EXPECT_EQ(fields->FieldList(), QStringLiteral("A,C,LATE"));
    fields->Delete(QStringLiteral("nothing"));
    EXPECT_EQ(fields->Count(), 3);

    auto *replacement = new TMField;
    replacement->SetFieldName(QStringLiteral("NEW"));
    // The replacement takes slot 1 and gets FieldNo 1; the test never deletes it once it has been
    // accepted.
    fields->SetField(1, replacement);
    EXPECT_EQ(fields->FieldList(), QStringLiteral("A,NEW,LATE"));
    EXPECT_EQ(replacement->FieldNo(), 1);
    EXPECT_EQ(fields->IndexOf(replacement), 1);
    EXPECT_THROW(fields->SetField(0, replacement), EStoreArgumentError); // already held at 1
    auto *stray = new TMField;
    // Slot 3 is past the last of three fields, so SetField throws instead of appending. The
    // rejected field stays with the caller, which deletes it.
    EXPECT_THROW(fields->SetField(3, stray), EStoreArgumentError);
    delete stray;

    TMField outsider;
    EXPECT_EQ(outsider.FieldNo(), -1);
    fields->Remove(&outsider); // not held: nothing happens
    EXPECT_EQ(fields->Count(), 3);
    fields->Remove(replacement);
    EXPECT_EQ(fields->FieldList(), QStringLiteral("A,LATE"));
    // Clear leaves no fields, and RecordCount then reports -1, the same value a table without
    // fields gives.
    fields->Clear();
    EXPECT_EQ(t->RecordCount(), -1);
}

TEST(RecordTableCursor, ScanVisitsEveryRowOnceInOrder)
{
    // Runs the usual First/Next-until-Eof loop on tables of 0, 1 and 3 rows. It expects each A
    // cell exactly once, in row order.
    for (int n : {0, 1, 3}) {
        auto t = makeTable(QStringLiteral("A,B"), rowsOf(n));
        QStringList seen;
        t->First();
        while (!t->Eof()) {
            seen.append(t->V(u"A"));
            t->Next();
        }
        QStringList expected;
        for (int i = 0; i < n; ++i)
            expected.append(QStringLiteral("a%1").arg(i));
        EXPECT_EQ(seen, expected) << n;
        if (n > 0) {
            // The Next that sets Eof does not move past the last row, so the cursor stays at n -
            // 1.
            EXPECT_EQ(t->CurRecordPos(), n - 1);
        }
        EXPECT_TRUE(t->Eof());
    }
}

// Each step is one letter (A Append, F First, N Next, P Prior, L Last, D Delete,
// I Insert, C ClearData, X Clear) or a digit (Go to that row).
TEST(RecordTableCursor, FlagRules)
{
    // One case holds the starting rows, the steps to apply, and the expected Bof, Eof, cursor and
    // row count.
    struct Case
    {
        int rows;
        const char *steps;
        bool bof, eof;
        int pos, count;
    };
    // A built table with rows starts on its last row (three rows give position 2) with both flags
    // clear, while a built empty one sits at 0 with both flags set. Navigation and Delete on an
    // empty table change nothing. Next from the last row sets Eof but keeps the position; Prior
    // from row 0 sets Bof likewise. Deleting the last row lands on the new last row with Eof set.
    // ClearData gives count 0 at -1; Clear gives -1 for both, and Append after it cannot make a
    // row.
    const Case cases[] = {
        {0, "", true, true, 0, 0},      {0, "A", false, false, 0, 1},
        {0, "F", true, true, 0, 0},     {0, "N", true, true, 0, 0},
        {0, "P", true, true, 0, 0},     {0, "L", true, true, 0, 0},
        {0, "D", true, true, 0, 0},     {0, "I", false, false, 0, 1},
        {3, "", false, false, 2, 3},    {3, "F", false, false, 0, 3},
        {3, "FN", false, false, 1, 3},  {3, "FNN", false, false, 2, 3},
        {3, "FNNN", false, true, 2, 3}, {3, "FNNNP", false, false, 1, 3},
        {3, "LN0N", false, true, 1, 3}, // Next never clears Eof
        {3, "FP", true, false, 0, 3},   {3, "FPN", false, false, 1, 3},
        {3, "FP2P", true, false, 1, 3}, // Prior never clears Bof
        {3, "FPL", false, false, 2, 3}, {3, "L", false, false, 2, 3},
        {3, "LD", false, true, 1, 2},   {3, "1D", false, true, 1, 2},
        {3, "0D", true, false, 0, 2},   {1, "D", true, true, -1, 0},
        {3, "2DDD", true, true, -1, 0}, {3, "C", true, true, -1, 0},
        {3, "CA", false, false, 0, 1},  {3, "CN", true, true, -1, 0},
        {3, "1I", false, false, 1, 4},  {3, "3I", false, false, 3, 4},
        {3, "X", true, true, -1, -1},   {3, "XA", false, false, -1, -1},
        {3, "7", false, false, 7, 3}, // Go is unchecked
    };
    for (const Case &c : cases) {
        auto t = makeTable(QStringLiteral("A,B"), rowsOf(c.rows));
        // Steps are applied left to right. A digit goes to Go as its own value, so only rows 0 to
        // 9 can be named.
        for (const char *s = c.steps; *s; ++s) {
            switch (*s) {
            case 'A': t->Append(); break;
            case 'F': t->First(); break;
            case 'N': t->Next(); break;
            case 'P': t->Prior(); break;
            case 'L': t->Last(); break;
            case 'D': t->Delete(); break;
            case 'I': t->Insert(); break;
            case 'C': t->ClearData(); break;
            case 'X': t->Clear(); break;
            // Any character that is not one of the letters is treated as a digit.
            default: t->Go(*s - '0'); break;
            }
        }
        const std::string where = std::to_string(c.rows) + " rows, steps " + c.steps;
        EXPECT_EQ(t->Bof(), c.bof) << where;
        EXPECT_EQ(t->Eof(), c.eof) << where;
        EXPECT_EQ(t->CurRecordPos(), c.pos) << where;
        EXPECT_EQ(t->RecordCount(), c.count) << where;
        // IsEmpty must hold for a count of 0 as well as for -1 from a table without fields.
        EXPECT_EQ(t->IsEmpty(), c.count <= 0) << where;
        // Each field keeps its own cursor, and all of them must stay equal to the table's position
        // after every step sequence.
        for (int i = 0; i < t->Fields()->Count(); ++i)
            EXPECT_EQ(t->Fields()->Items(i)->CurPos(), c.pos) << where << " field " << i;
    }
}

TEST(RecordTableRows, InsertAndDeleteMoveTheRightCells)
{
    auto t = makeTable(QStringLiteral("A,B"), rowsOf(3));
    // Insert(1) puts an empty row before a1 and moves the cursor onto it, so S fills row 1 and B
    // gets an empty cell there.
    t->Insert(1);
    t->S(u"A", QStringLiteral("new"));
    EXPECT_EQ(column(*t, QStringLiteral("A")), QStringLiteral("a0|new|a1|a2"));
    EXPECT_EQ(column(*t, QStringLiteral("B")), QStringLiteral("b0||b1|b2"));
    // An index equal to the row count (4) is accepted and adds an empty row at the end.
    t->Insert(4);
    EXPECT_EQ(column(*t, QStringLiteral("A")), QStringLiteral("a0|new|a1|a2|"));
    // After Delete(0) the cursor is on row 0, which now holds "new".
    t->Delete(0);
    EXPECT_EQ(column(*t, QStringLiteral("A")), QStringLiteral("new|a1|a2|"));
    EXPECT_EQ(t->V(u"A"), QStringLiteral("new"));
    // Deleting row 3, the last, leaves the cursor on the new last row, 2.
    t->Delete(3);
    EXPECT_EQ(column(*t, QStringLiteral("B")), QStringLiteral("|b1|b2"));
    EXPECT_EQ(t->CurRecordPos(), 2);

    // With three rows, Insert takes positions 0 to 3, so -1 and 4 are rejected.
    for (int bad : {-1, 4}) {
        t->Go(bad);
        EXPECT_THROW(t->Insert(), EStoreListError) << bad;
    }
    // Delete takes only existing rows 0 to 2, so 3 is rejected; neither failed call changes the
    // row count.
    for (int bad : {-1, 3}) {
        t->Go(bad);
        EXPECT_THROW(t->Delete(), EStoreListError) << bad;
    }
    EXPECT_EQ(t->RecordCount(), 3);
}

TEST(RecordTableCells, EmptyTableReadsAndWrites)
{
    auto t = makeTable(QStringLiteral("NAME,PHONE"));
    // V on a table without rows returns an empty string instead of throwing, while S throws.
    EXPECT_EQ(t->V(u"NAME"), QString());
    EXPECT_THROW(t->S(u"NAME", QStringLiteral("x")), EIndexOutBands);
    EXPECT_EQ(t->FieldByName(QStringLiteral("NAME"))->AsString(), QString()); // cursor 0, no cells
    EXPECT_EQ(t->FieldByName(QStringLiteral("NAME"))->AsStringEx(0), QString());
    // ClearData moves the cursor to -1. AsString gives an empty string at position 0 with no
    // cells, but throws at -1; V still returns empty.
    t->ClearData();
    EXPECT_THROW(t->FieldByName(QStringLiteral("NAME"))->AsString(), EIndexOutBands);
    EXPECT_EQ(t->V(u"NAME"), QString());
    t->Append();
    EXPECT_EQ(t->CurRecordPos(), 0);
    EXPECT_EQ(t->RecordCount(), 1);

    // A table with no fields reports -1 for both the count and the position.
    TQavMemoryDataSet noFields;
    EXPECT_EQ(noFields.RecordCount(), -1);
    EXPECT_EQ(noFields.CurRecordPos(), -1);
    EXPECT_TRUE(noFields.IsEmpty());
    EXPECT_EQ(noFields.V(u"NAME"), QString());
}

TEST(RecordTableCells, SetAndReadByNameAndRow)
{
    auto t = makeTable(QStringLiteral("NAME,PHONE"));
    t->Append();
    // S matches the field name case-insensitively and stores the text untrimmed.
    t->S(u"name", QStringLiteral("  Café \"Lune\"\t"));
    // S with an unknown field name is skipped without an error, unlike FieldByName and Records.
    t->S(u"NOPE", QStringLiteral("ignored"));
    t->S(u"PHONE", QStringLiteral("+33 1 23 45 67 89"));
    t->Append();
    // The second Append moves the cursor to row 1, so V then reads the second name.
    t->S(u"NAME", QStringLiteral("北京烤鸭店"));

    EXPECT_EQ(t->FieldList(), QStringLiteral("NAME,PHONE"));
    EXPECT_EQ(t->V(u"NAME"), QStringLiteral("北京烤鸭店"));
    EXPECT_EQ(t->V(u"NOPE"), QString());
    TMField *name = t->FieldByName(QStringLiteral("NAME"));
    // AsStringEx trims the cell, while Records returns exactly what S stored; neither moves the
    // cursor.
    EXPECT_EQ(name->AsStringEx(0), QStringLiteral("Café \"Lune\""));                                  // trimmed
    EXPECT_EQ(t->Records(0, QStringLiteral("NAME")).toString(), QStringLiteral("  Café \"Lune\"\t")); // raw
    EXPECT_EQ(t->CurRecordPos(), 1); // neither moved the cursor
    EXPECT_THROW(name->AsStringEx(2), EIndexOutBands);
    EXPECT_THROW(name->AsStringEx(-1), EIndexOutBands);
    EXPECT_THROW(t->Records(2, QStringLiteral("NAME")), EIndexOutBands);
    EXPECT_THROW(t->Records(0, QStringLiteral("NOPE")), ELarkspireError);

    // Items(0) answers the table itself, positioned on row 0, so FieldByName then reads that row.
    EXPECT_EQ(t->Items(0)->FieldByName(QStringLiteral("PHONE"))->AsString(), QStringLiteral("+33 1 23 45 67 89"));
    EXPECT_EQ(t->CurRecordPos(), 0); // Items leaves the cursor on the row
}

TEST(RecordTableCells, SingleQuoteLayer)
{
    const struct
    {
        QString cell, plain, unquoted;
    } cases[] = {
        {"'abc'", "'abc'", "abc"},
        {"'it''s'", "'it''s'", "it's"},
        {"'O''Neil'", "'O''Neil'", "O'Neil"},
        {"'a'b", "'a'b", "a"},
        {"abc", "abc", "abc"},
        {"'abc", "'abc", "'abc"},
        {"' '", "' '", ""},
        {"  ' x '  ", "' x '", "x"},
        {"''", "''", ""},
        {"'a''", "'a''", "a'"},
        {"", "", ""},
    };
    for (const auto &c : cases) {
        auto t = makeTable(QStringLiteral("N"), {{c.cell}});
        // With the flag off, V only trims.
        EXPECT_EQ(t->V(u"N"), c.plain) << qPrintable(c.cell);
        t->NeedSingleQuotes = true;
        EXPECT_EQ(t->V(u"N"), c.unquoted) << qPrintable(c.cell);
        EXPECT_EQ(t->FieldByName(QStringLiteral("N"))->AsStringEx(0), c.unquoted);
        // Records skips both trimming and quote removal.
        EXPECT_EQ(t->Records(0, QStringLiteral("N")).toString(), c.cell); // raw stays raw
    }
}

TEST(RecordTableTyped, BooleanNullAndVariant)
{
    const struct
    {
        QString cell;
        bool value;
    } booleans[] = {{"1", true}, {" 1 ", true}, {"true", false}, {"0", false}, {"", false}, {"11", false}};
    for (const auto &c : booleans) {
        auto t = makeTable(QStringLiteral("B"), {{c.cell}});
        EXPECT_EQ(t->FieldByName(QStringLiteral("B"))->AsBoolean(), c.value) << qPrintable(c.cell);
    }
    auto t = makeTable(QStringLiteral("S,I"), {{"", ""}});
    TMField *s = t->FieldByName(QStringLiteral("S"));
    TMField *i = t->FieldByName(QStringLiteral("I"));
    // An empty cell counts as null for an integer field but not for a text field. SetAsBoolean
    // writes "1" or "0", and a written cell is no longer null.
    i->SetDataType(ftInteger);
    EXPECT_FALSE(s->IsNull());
    EXPECT_TRUE(i->IsNull());
    i->SetAsBoolean(true);
    EXPECT_EQ(i->RawCell(0), QStringLiteral("1"));
    EXPECT_FALSE(i->IsNull());
    i->SetAsBoolean(false);
    EXPECT_EQ(i->RawCell(0), QStringLiteral("0"));
    // ftUnknown and ftWideString also report not null for an empty cell.
    for (TFieldType type : {ftUnknown, ftWideString}) {
        s->SetDataType(type);
        EXPECT_FALSE(s->IsNull());
    }
    // At position 5 the integer field has to read a cell that does not exist and throws.
    t->Go(5);
    EXPECT_THROW(i->IsNull(), EIndexOutBands);
    EXPECT_FALSE(s->IsNull()); // text fields never look at the cell
    t->Go(0);
    // SetAsVariant stores the value as text, so AsVariant returns a QString "42" rather than an
    // int.
    s->SetAsVariant(QVariant(42));
    EXPECT_EQ(s->AsVariant().toString(), QStringLiteral("42"));
    EXPECT_EQ(s->AsVariant().typeId(), QMetaType::QString);
}

TEST(RecordTableTyped, BlobFieldRefusesTypedSetters)
{
    auto t = makeTable(QStringLiteral("DATA"), {{""}});
    TMField *f = t->FieldByName(QStringLiteral("DATA"));
    f->SetDataType(ftBlob);
    const std::vector<std::pair<const char *, std::function<void()>>> setters = {
        {"AsInteger", [&] { f->SetAsInteger(1); }},
        {"AsFloat", [&] { f->SetAsFloat(1.5); }},
        {"AsCurrency", [&] { f->SetAsCurrency(10000); }},
        {"AsDateTime", [&] { f->SetAsDateTime(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5))); }},
        {"AsDate", [&] { f->SetAsDate(QDate(2024, 1, 2)); }},
        {"AsTime", [&] { f->SetAsTime(QTime(3, 4, 5)); }},
        {"AsBoolean", [&] { f->SetAsBoolean(true); }},
    };
    // Each typed setter on a blob field throws EBlobError before writing, so the cell stays empty.
    for (const auto &[name, set] : setters) {
        EXPECT_THROW(set(), EBlobError) << name;
        EXPECT_EQ(f->RawCell(0), QString()) << name;
    }
    // Text and variant setters still work on a blob field and store the text unchanged.
    f->SetAsString(QStringLiteral("QUJD"));
    EXPECT_EQ(f->AsString(), QStringLiteral("QUJD"));
    f->SetAsVariant(QVariant(QStringLiteral("RA==")));
    EXPECT_EQ(f->AsString(), QStringLiteral("RA=="));
}

TEST(RecordTableTyped, ConversionFailuresAndBounds)
{
    auto t = makeTable(QStringLiteral("V"), {{"abc"}});
    TMField *f = t->FieldByName(QStringLiteral("V"));
    // Text that is not a number or a date makes every typed getter throw EStoreConvertError except
    // AsBoolean, which reads false.
    EXPECT_THROW(f->AsInteger(), EStoreConvertError);
    EXPECT_THROW(f->AsFloat(), EStoreConvertError);
    EXPECT_THROW(f->AsCurrency(), EStoreConvertError);
    EXPECT_THROW(f->AsDateTime(), EStoreConvertError);
    EXPECT_THROW(f->AsDate(), EStoreConvertError);
    EXPECT_THROW(f->AsTime(), EStoreConvertError);
    EXPECT_FALSE(f->AsBoolean());
    // Integer parsing trims first, so "  -42 " reads as -42.
    f->SetAsString(QStringLiteral("  -42 "));
    EXPECT_EQ(f->AsInteger(), -42);
    // 99999999999 is above the 32-bit int maximum of 2147483647, so the read throws instead of
    // wrapping.
    f->SetAsString(QStringLiteral("99999999999"));
    EXPECT_THROW(f->AsInteger(), EStoreConvertError);
    // 1e300 cannot fit the currency scale, so AsCurrency throws.
    f->SetAsString(QStringLiteral("1e300"));
    EXPECT_THROW(f->AsCurrency(), EStoreConvertError);

    // AsDate and AsTime need a cell even on a field without cells
    TQavMemoryDataSet empty;
    empty.SetFieldList(QStringLiteral("D"));
    TMField *d = empty.FieldByName(QStringLiteral("D"));
    EXPECT_THROW(d->AsDate(), EIndexOutBands);
    EXPECT_THROW(d->AsTime(), EIndexOutBands);
    EXPECT_EQ(d->AsString(), QString());
    EXPECT_THROW(d->SetAsString(QStringLiteral("x")), EIndexOutBands);
}

TEST(RecordTableTyped, LocaleRoundTrips)
{
    const char *locales[] = {"C", "en_US", "de_DE", "fr_FR", "zh_CN", "ja_JP", "ko_KR", "ru_RU", "ar_EG", "fa_IR"};
    const double floats[] = {0.1, -1234567.25, 3.14159265358979, 1e-7, 1e20, 0.0, 123456789012345.0};
    // Currency values are qint64 scaled by 10000, so 125000 stands for 12.5 and 1 is the smallest
    // step.
    const qint64 amounts[] = {0, 1, -1, 125000, 123456789012, -987654321};
    const QDate dates[] = {QDate(2024, 3, 5), QDate(1999, 12, 31), QDate(2100, 1, 1), QDate(1901, 7, 4)};
    const QTime times[] = {QTime(13, 4, 5), QTime(0, 0, 1), QTime(23, 59, 59), QTime(9, 30, 0)};
    for (const char *name : locales) {
        // Each locale gets a fresh one-cell table inside its own LocaleGuard block, so the writes
        // and reads below happen under that locale.
        LocaleGuard guard {QLocale(QLatin1String(name))};
        auto t = makeTable(QStringLiteral("V"), {{""}});
        TMField *f = t->FieldByName(QStringLiteral("V"));
        // The values include 2147483647, the int maximum, which must survive the text form in
        // every locale.
        for (int v : {0, 7, -123456, 2147483647}) {
            f->SetAsInteger(v);
            EXPECT_EQ(f->AsInteger(), v) << name;
        }
        for (double v : floats) {
            f->SetAsFloat(v);
            // EXPECT_DOUBLE_EQ allows a few units of rounding. The raw cell is printed so a
            // failure shows the text that was written.
            EXPECT_DOUBLE_EQ(f->AsFloat(), v) << name << " " << qPrintable(f->RawCell(0));
        }
        for (qint64 v : amounts) {
            f->SetAsCurrency(v);
            EXPECT_EQ(f->AsCurrency(), v) << name << " " << qPrintable(f->RawCell(0));
        }
        for (const QDate &d : dates) {
            f->SetAsDate(d);
            EXPECT_EQ(f->AsDate(), d) << name << " " << qPrintable(f->RawCell(0));
            for (const QTime &tm : times) {
                f->SetAsDateTime(QDateTime(d, tm));
                EXPECT_EQ(f->AsDateTime(), QDateTime(d, tm)) << name << " " << qPrintable(f->RawCell(0));
            }
            // A datetime at midnight must be written as the same text as the date alone, yet still
            // read back as that date at 00:00.
            f->SetAsDate(d);
            const QString dateOnly = f->RawCell(0);
            f->SetAsDateTime(QDateTime(d, QTime(0, 0)));
            EXPECT_EQ(f->RawCell(0), dateOnly) << name; // midnight writes the date alone
            EXPECT_EQ(f->AsDateTime(), QDateTime(d, QTime(0, 0))) << name;
        }
        for (const QTime &tm : times) {
            f->SetAsTime(tm);
            EXPECT_EQ(f->AsTime(), tm) << name << " " << qPrintable(f->RawCell(0));
        }
    }
}

TEST(RecordTableTyped, TextsFollowTheLocale)
{
    const struct
    {
        const char *locale;
        double number;
        QString numberText;
        QDateTime when;
        QString whenText;
    } cases[] = {
        {"en_US", 1234.5, "1234.5", QDateTime(QDate(2024, 3, 5), QTime(13, 4, 5)), "3/5/2024 1:04:05 PM"},
        {"de_DE", 1234.5, "1234,5", QDateTime(QDate(2024, 3, 5), QTime(13, 4, 5)), "05.03.2024 13:04:05"},
        {"de_DE", 0.1, "0,1", QDateTime(QDate(2024, 3, 5), QTime(0, 0)), "05.03.2024"},
        {"en_GB", 1.0 / 3.0, "0.333333333333333", QDateTime(QDate(2024, 12, 25), QTime(8, 0)), "25/12/2024 08:00:00"},
    };
    // Exact written texts per locale. The decimal separator follows the locale (de_DE gives
    // "1234,5"), there is no grouping, 1/3 is kept to 15 significant digits, and midnight drops
    // the time.
    for (const auto &c : cases) {
        LocaleGuard guard {QLocale(QLatin1String(c.locale))};
        auto t = makeTable(QStringLiteral("V"), {{""}});
        TMField *f = t->FieldByName(QStringLiteral("V"));
        f->SetAsFloat(c.number);
        EXPECT_EQ(f->RawCell(0), c.numberText) << c.locale;
        f->SetAsDateTime(c.when);
        EXPECT_EQ(f->RawCell(0), c.whenText) << c.locale;
        // 125000 scaled by 10000 reads as the float 12.5 in every locale.
        f->SetAsCurrency(125000);
        EXPECT_EQ(f->AsFloat(), 12.5) << c.locale;
    }
}

TEST(RecordTableFieldOps, TextIndexOfAndClear)
{
    auto t = makeTable(QStringLiteral("A"), {{"Alpha"}, {"beta"}, {"BETA"}});
    TMField *f = t->FieldByName(QStringLiteral("A"));
    // Text ends every cell with CRLF, the last one included.
    EXPECT_EQ(f->Text(), QStringLiteral("Alpha\r\nbeta\r\nBETA\r\n"));
    // IndexOf ignores case and returns the first match: "Beta" finds row 1 before "BETA" at row 2.
    EXPECT_EQ(f->IndexOf(QStringLiteral("Beta")), 1);
    EXPECT_EQ(f->IndexOf(QStringLiteral("gamma")), -1);
    t->Go(1);
    // SetText splits on CRLF or LF and adds no empty cell for a trailing terminator. It replaces
    // all cells and leaves the cursor at 1.
    f->SetText(QStringLiteral("x\r\ny\nz\r\n"));
    EXPECT_EQ(column(*t, QStringLiteral("A")), QStringLiteral("x|y|z"));
    EXPECT_EQ(f->CurPos(), 1);
    // "one\r\r\ntwo" gives three cells, so a lone CR also ends a cell and the following CRLF ends
    // an empty one.
    f->SetText(QStringLiteral("one\r\r\ntwo"));
    EXPECT_EQ(column(*t, QStringLiteral("A")), QStringLiteral("one||two"));
    // Clear removes the cells but leaves the cursor at 1.
    f->Clear();
    EXPECT_EQ(f->CellCount(), 0);
    EXPECT_EQ(f->CurPos(), 1);
}

TEST(RecordTableCopy, CopyOneRecordByFieldName)
{
    auto source = makeTable(QStringLiteral("name,PHONE,EXTRA"), {{" Alpha ", "111", "x"}, {"'Beta'", "222", "y"}});
    source->Go(1);
    source->NeedSingleQuotes = true;
    auto target = makeTable(QStringLiteral("NAME,PHONE,URL"), {{"keep", "keep", "keep"}});
    // CopyOneRecord appends a row to the target and fills it from the source's current row. Fields
    // are matched by name ignoring case, so "name" fills NAME. The source's reading rules apply,
    // so with NeedSingleQuotes "'Beta'" arrives as "Beta". URL has no source field and stays
    // empty; EXTRA is ignored.
    target->CopyOneRecord(source.get());
    EXPECT_EQ(target->RecordCount(), 2);
    EXPECT_EQ(target->CurRecordPos(), 1);
    EXPECT_EQ(target->Records(1, QStringLiteral("NAME")).toString(), QStringLiteral("Beta"));
    EXPECT_EQ(target->Records(1, QStringLiteral("PHONE")).toString(), QStringLiteral("222"));
    EXPECT_EQ(target->Records(1, QStringLiteral("URL")).toString(), QString());
    EXPECT_EQ(source->CurRecordPos(), 1);

    // a failing read of the source leaves the appended row behind
    source->ClearData();
    // ClearData puts the source's cursor at -1, so reading it throws EIndexOutBands.
    EXPECT_THROW(target->CopyOneRecord(source.get()), EIndexOutBands);
    EXPECT_EQ(target->RecordCount(), 3);
}

TEST(RecordTableComponent, OwnerDestroysTableAndNameIsKept)
{
    auto owner = std::make_unique<QObject>();
    QPointer<TQavMemoryDataSet> t = new TQavMemoryDataSet(owner.get());
    EXPECT_EQ(t->Name(), QString());
    t->SetName(QStringLiteral("mds"));
    EXPECT_EQ(t->Name(), QStringLiteral("mds"));
    EXPECT_EQ(t->parent(), owner.get());
    // The table was given the owner as its QObject parent, so destroying the owner destroys the
    // table and the QPointer turns null.
    owner.reset();
    EXPECT_TRUE(t.isNull());

    TQavMemoryDataSet fresh;
    EXPECT_TRUE(fresh.NeedProcessBlob());
    EXPECT_TRUE(fresh.BlobToBase64());
    EXPECT_FALSE(fresh.NeedSQLScript());
    EXPECT_FALSE(fresh.NeedSingleQuotes);
    EXPECT_EQ(fresh.DataSet(), nullptr);
    EXPECT_TRUE(fresh.Bof());
    EXPECT_TRUE(fresh.Eof());

    auto *fake = reinterpret_cast<TDataSet *>(&fresh); // only compared, never used
    fresh.SetDataSet(fake);
    QObject other;
    // Notification clears DataSet only for opRemove naming the held object; another object, or
    // opInsert, leaves it set.
    fresh.Notification(reinterpret_cast<TDataSet *>(&other), opRemove);
    EXPECT_EQ(fresh.DataSet(), fake);
    fresh.Notification(fake, opInsert);
    EXPECT_EQ(fresh.DataSet(), fake);
    fresh.Notification(fake, opRemove);
    EXPECT_EQ(fresh.DataSet(), nullptr);
}

// Writes of every length over many rows, against a plain model of the cells.
TEST(RecordTableStore, CellsSurviveRewritesInsertsAndDeletes)
{
    // The fixed seed makes the 20000-step sequence the same on every run, so a failure can be
    // reproduced.
    QRandomGenerator random(20240305);
    auto t = makeTable(QStringLiteral("A,B"));
    std::vector<QString> model;
    const QString alphabet = QStringLiteral("abcXYZ é北京 \t'\",");
    // Texts run from 0 to 39 units drawn from letters, an accented letter, CJK characters, a
    // space, a tab, quotes and a comma, so empty and multi-byte cells are both covered.
    auto randomText = [&] {
        QString s;
        const int n = int(random.bounded(0, 40));
        for (int i = 0; i < n; ++i)
            s += alphabet[int(random.bounded(alphabet.size()))];
        return s;
    };
    for (int step = 0; step < 20000; ++step) {
        const int op = int(random.bounded(10));
        const int count = int(model.size());
        // op is 0 to 9: 0 to 2 append (30%), 3 to 7 rewrite an existing row (50%), 8 inserts and 9
        // deletes. An empty model always appends so later picks have a row.
        if (op < 3 || count == 0) {
            t->Append();
            const QString s = randomText();
            t->S(u"A", s);
            model.push_back(s);
        } else if (op < 8) {
            const int row = int(random.bounded(count));
            const QString s = randomText();
            t->Go(row);
            t->S(u"A", s);
            model[size_t(row)] = s;
        } else if (op == 8) {
            // The insert position runs to count inclusive, so inserting after the last row is
            // exercised too.
            const int row = int(random.bounded(count + 1));
            t->Insert(row);
            model.insert(model.begin() + row, QString());
        } else {
            const int row = int(random.bounded(count));
            t->Delete(row);
            model.erase(model.begin() + row);
        }
    }
    TMField *a = t->FieldByName(QStringLiteral("A"));
    // ASSERT stops at the first mismatch instead of reporting thousands of follow-on failures.
    ASSERT_EQ(a->CellCount(), int(model.size()));
    for (int r = 0; r < int(model.size()); ++r)
        ASSERT_EQ(a->RawCell(r), model[size_t(r)]) << r;
    // a cell written from another cell of the same field
    if (model.size() >= 2) {
        t->Go(0);
        // The doubled text is built from row 1 before S writes row 0, so row 0 must hold exactly
        // two copies of row 1's text.
        t->S(u"A", a->RawCell(1) + a->RawCell(1));
        EXPECT_EQ(a->RawCell(0), model[1] + model[1]);
    }
}
