#include "listings/ListingIntake.h"

#include <QHash>

#include "listings/ListingStore.h"
#include "listings/MainModule.h"
#include "listings/SharedList.h"
#include "store/MemoryDataSet.h"
#include "util/StringList.h"
#include "util/TextUnits.h"

QString FormatPhoneList(const QString &Phone)
{
    QString text = Phone;
    text.replace(u';', QStringLiteral("\r\n"));
    QStringList kept;
    for (const QString &line : TStringList::ParseLines(text)) {
        if (!TextUnits::Trim(line).isEmpty())
            kept.append(line);
    }
    return kept.join(u';');
}

QString FormatListingTime(const QDateTime &Moment, const QLocale &Locale)
{
    return DateText::TDateTimeForm(Locale).Format(Moment);
}

// The process's random seed: listings come from web pages, and a fixed hash
// would let a page line its names up in one probe run.
TListingIntake::TListingIntake(TMainModule &Module)
    : FModule(Module)
    , FSeed(QHashSeed::globalSeed())
{ }

namespace {
TMField *fieldOf(const TQavMemoryDataSet *table, const char16_t *name)
{
    return table ? table->FindField(QStringView(name)) : nullptr;
}

// The value the scan's V would give for this field on the scan's Row-th step:
// a field with fewer cells stays on its last one.
QString scanRead(const TMField *field, int row)
{
    if (!field || field->CellCount() == 0)
        return QString();
    return field->AsStringEx(std::min(row, field->CellCount() - 1));
}

quint64 nameAddressHash(QStringView address, QStringView name, size_t seed)
{
    return qHash(name, qHash(address, seed));
}
} // namespace

TListingIntake::TSnapshot TListingIntake::TakeSnapshot() const
{
    const TQavMemoryDataSet *table = FModule.ListingTable;
    TSnapshot s;
    s.table = table;
    if (!table)
        return s;
    s.name = fieldOf(table, u"NAME");
    s.address = fieldOf(table, u"ADDRESS");
    s.url = fieldOf(table, u"URL");
    s.rows = table->RecordCount();
    s.nameCells = s.name ? s.name->CellCount() : -1;
    s.addressCells = s.address ? s.address->CellCount() : -1;
    s.urlCells = s.url ? s.url->CellCount() : -1;
    s.nameChanges = s.name ? s.name->ChangeCount() : 0;
    s.addressChanges = s.address ? s.address->ChangeCount() : 0;
    s.urlChanges = s.url ? s.url->ChangeCount() : 0;
    s.quotes = table->NeedSingleQuotes;
    return s;
}

void TListingIntake::IndexRow(int Row)
{
    FByNameAddress.Insert(nameAddressHash(scanRead(FSnapshot.address, Row), scanRead(FSnapshot.name, Row), FSeed),
                          Row);
    FByUrl.Insert(qHash(scanRead(FSnapshot.url, Row), FSeed), Row);
}

void TListingIntake::Rebuild()
{
    FValid = false;
    FByNameAddress.Clear();
    FByUrl.Clear();
    FSnapshot = TakeSnapshot();
    for (int row = 0; row < FSnapshot.rows; ++row)
        IndexRow(row);
    ++FRebuilds;
    FValid = true;
}

void TListingIntake::Sync()
{
    if (!FValid || !(TakeSnapshot() == FSnapshot))
        Rebuild();
}

void TListingIntake::IndexAppended()
{
    TSnapshot now = TakeSnapshot();
    TSnapshot grown = FSnapshot;
    // Appending changes cell counts and change counters, nothing else.
    grown.rows = now.rows;
    grown.nameCells = now.nameCells;
    grown.addressCells = now.addressCells;
    grown.urlCells = now.urlCells;
    grown.nameChanges = now.nameChanges;
    grown.addressChanges = now.addressChanges;
    grown.urlChanges = now.urlChanges;
    if (!FValid || !(grown == now) || now.rows < FSnapshot.rows) {
        Rebuild();
        return;
    }
    for (int row = FSnapshot.rows; row < now.rows; ++row)
        IndexRow(row);
    FSnapshot = now;
}

bool TListingIntake::IsDuplicate(const TListingOptions &Options, const QString &NAME,
                                 const QString &ADDRESS, const QString &URL) const
{
    if (FSnapshot.rows <= 0)
        return false;
    const QStringView url = TextUnits::Trim(URL);
    // Without a website the web-address rule has nothing to tell places apart by.
    if (Options.ByNameAddress || url.isEmpty()) {
        const QStringView address = TextUnits::Trim(ADDRESS), name = TextUnits::Trim(NAME);
        return FByNameAddress.Find(nameAddressHash(address, name, FSeed), [&](int row) {
            return scanRead(FSnapshot.address, row) == address && scanRead(FSnapshot.name, row) == name;
        });
    }
    return FByUrl.Find(qHash(url, FSeed), [&](int row) { return scanRead(FSnapshot.url, row) == url; });
}

bool TListingIntake::Add(const TListingOptions &Options, const QString &NAME, const QString &PHONE,
                         const QString &ADDRESS, const QString &URL, const QString &EMAIL,
                         const QString &ACLASS, const QString &KEYWORD)
{
    if (Options.NoPhone && TextUnits::Trim(PHONE).isEmpty())
        return false;
    if (Options.NoWeb && TextUnits::Trim(URL).isEmpty())
        return false;
    Sync();
    if (IsDuplicate(Options, NAME, ADDRESS, URL))
        return false;
    if (!FModule.IsCollecting)
        return false;

    if (!(FTimeForm.Locale() == FModule.Locale))
        FTimeForm = DateText::TDateTimeForm(FModule.Locale);
    AppendRow({NAME, FormatPhoneList(PHONE), ADDRESS, URL, EMAIL, ACLASS, KEYWORD, FTimeForm.Format(Clock()), QString()});
    const int row = FModule.ListingTable->RecordCount() - 1;
    if (TListingStore *store = FModule.Store())
        store->RowAppended(row);
    if (TSharedList *shared = FModule.Shared())
        shared->RowAppended(row, Options);
    return true;
}

bool TListingIntake::Readd(const TListingOptions &Options, const TListingRow &Row)
{
    Sync();
    if (IsDuplicate(Options, Row.NAME, Row.ADDRESS, Row.URL))
        return false;
    AppendRow({Row.NAME, Row.PHONE, Row.ADDRESS, Row.URL, Row.EMAIL, Row.CLASS, Row.KEYWORD, Row.TIME, Row.SOURCE});
    return true;
}

void TListingIntake::AppendRow(const TRowCells &Cells)
{
    TQavMemoryDataSet *t = FModule.ListingTable;
    // Until the row is complete and indexed, a failure must force a rebuild.
    FValid = false;
    t->Append();
    t->S(u"NO", QString::number(t->RecordCount()));
    t->S(u"NAME", Cells.NAME);
    t->S(u"PHONE", Cells.PHONE);
    t->S(u"ADDRESS", Cells.ADDRESS);
    t->S(u"URL", Cells.URL);
    t->S(u"EMAIL", Cells.EMAIL);
    t->S(u"CLASS", Cells.CLASS);
    t->S(u"KEYWORD", Cells.KEYWORD);
    t->S(u"TIME", Cells.TIME);
    if (!Cells.SOURCE.isEmpty())
        t->S(u"SOURCE", Cells.SOURCE);

    const TSnapshot before = FSnapshot;
    FSnapshot = TakeSnapshot();
    if (before.rows + 1 != FSnapshot.rows) {
        Rebuild();
        return;
    }
    IndexRow(FSnapshot.rows - 1);
    FValid = true;
}
