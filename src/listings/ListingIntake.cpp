#include "listings/ListingIntake.h"

#include <QHash>

#include "listings/ListingStore.h"
#include "listings/MainModule.h"
#include "listings/SharedList.h"
#include "store/MemoryDataSet.h"
#include "util/NumberText.h"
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
    s.place = fieldOf(table, u"PLACEID");
    s.rows = table->RecordCount();
    s.nameCells = s.name ? s.name->CellCount() : -1;
    s.addressCells = s.address ? s.address->CellCount() : -1;
    s.urlCells = s.url ? s.url->CellCount() : -1;
    s.placeCells = s.place ? s.place->CellCount() : -1;
    s.nameChanges = s.name ? s.name->ChangeCount() : 0;
    s.addressChanges = s.address ? s.address->ChangeCount() : 0;
    s.urlChanges = s.url ? s.url->ChangeCount() : 0;
    s.placeChanges = s.place ? s.place->ChangeCount() : 0;
    s.quotes = table->NeedSingleQuotes;
    return s;
}

void TListingIntake::IndexRow(int Row)
{
    FByNameAddress.Insert(nameAddressHash(scanRead(FSnapshot.address, Row), scanRead(FSnapshot.name, Row), FSeed),
                          Row);
    // Only keys a lookup can ask for: a listing without a web address or place id is
    // compared by name and address, and equal keys would pile up in one probe run.
    const QString url = scanRead(FSnapshot.url, Row);
    if (!url.isEmpty())
        FByUrl.Insert(qHash(url, FSeed), Row);
    const QString place = scanRead(FSnapshot.place, Row);
    if (!place.isEmpty())
        FByPlace.Insert(qHash(place, FSeed), Row);
}

void TListingIntake::Rebuild()
{
    FValid = false;
    FByNameAddress.Clear();
    FByUrl.Clear();
    FByPlace.Clear();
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

void TListingIntake::RowsReplaced(int From)
{
    const TSnapshot now = TakeSnapshot();
    if (!FValid || now.table != FSnapshot.table || now.name != FSnapshot.name || now.address != FSnapshot.address
        || now.url != FSnapshot.url || now.place != FSnapshot.place || now.quotes != FSnapshot.quotes || From > FSnapshot.rows) {
        Rebuild();
        return;
    }
    // The entries of the rows taken off stay: a lookup compares the row's texts, which
    // no longer match them (or lie past the end).
    FSnapshot = now;
    for (int row = From; row < now.rows; ++row)
        IndexRow(row);
}

bool TListingIntake::IsDuplicate(const TListingOptions &Options, const QString &NAME, const QString &ADDRESS,
                                 const QString &URL, const QString &PLACEID) const
{
    if (FSnapshot.rows <= 0)
        return false;
    if (Options.ByPlace) {
        const QStringView place = TextUnits::Trim(PLACEID);
        if (!place.isEmpty())
            return FByPlace.Find(qHash(place, FSeed),
                                 [&](int row) { return row < FSnapshot.rows && scanRead(FSnapshot.place, row) == place; });
    }
    const QStringView url = TextUnits::Trim(URL);
    // Without a website the web-address rule has nothing to tell places apart by.
    if (Options.ByPlace || Options.ByNameAddress || url.isEmpty()) {
        const QStringView address = TextUnits::Trim(ADDRESS), name = TextUnits::Trim(NAME);
        return FByNameAddress.Find(nameAddressHash(address, name, FSeed), [&](int row) {
            return row < FSnapshot.rows && scanRead(FSnapshot.address, row) == address && scanRead(FSnapshot.name, row) == name;
        });
    }
    return FByUrl.Find(qHash(url, FSeed), [&](int row) { return row < FSnapshot.rows && scanRead(FSnapshot.url, row) == url; });
}

namespace {
// Whether a figure meets a minimum the user typed; an empty or unreadable minimum is no filter.
bool MeetsMinimum(const QString &Minimum, const QString &Figure, QString (*Plain)(QStringView))
{
    double min = 0, value = 0;
    if (!NumberText::PlainValue(Plain(Minimum), min))
        return true;
    return NumberText::PlainValue(Plain(Figure), value) && value >= min;
}
} // namespace

bool PassesFigureFilters(const TListingOptions &Options, const QString &RATING, const QString &REVIEWS)
{
    return MeetsMinimum(Options.MinRating, RATING, NumberText::DecimalText)
        && MeetsMinimum(Options.MinReviews, REVIEWS, NumberText::WholeCountText);
}

bool TListingIntake::Add(const TListingOptions &Options, const QString &NAME, const QString &PHONE,
                         const QString &ADDRESS, const QString &URL, const QString &EMAIL,
                         const QString &ACLASS, const QString &KEYWORD)
{
    TFeedListing listing;
    listing.NAME = NAME;
    listing.PHONE = PHONE;
    listing.ADDRESS = ADDRESS;
    listing.URL = URL;
    listing.EMAIL = EMAIL;
    listing.ACLASS = ACLASS;
    listing.KEYWORD = KEYWORD;
    return Add(Options, listing);
}

bool TListingIntake::Add(const TListingOptions &Options, const TFeedListing &L)
{
    FLastOutcome = TIntakeOutcome::Filtered;
    if (Options.NoPhone && TextUnits::Trim(L.PHONE).isEmpty())
        return false;
    if (Options.NoWeb && TextUnits::Trim(L.URL).isEmpty())
        return false;
    if (!PassesFigureFilters(Options, L.RATING, L.REVIEWS))
        return false;
    FLastOutcome = TIntakeOutcome::Repeat;
    Sync();
    if (IsDuplicate(Options, L.NAME, L.ADDRESS, L.URL, L.PLACEID))
        return false;
    FLastOutcome = TIntakeOutcome::Refused;
    if (!FModule.IsCollecting)
        return false;

    if (!(FTimeForm.Locale() == FModule.Locale))
        FTimeForm = DateText::TDateTimeForm(FModule.Locale);
    TListingRow row;
    row.NAME = L.NAME;
    row.PHONE = FormatPhoneList(L.PHONE);
    row.ADDRESS = L.ADDRESS;
    row.URL = L.URL;
    row.EMAIL = L.EMAIL;
    row.CLASS = L.ACLASS;
    row.KEYWORD = L.KEYWORD;
    row.TIME = FTimeForm.Format(Clock());
    row.RATING = L.RATING;
    row.REVIEWS = L.REVIEWS;
    row.PRICE = L.PRICE;
    row.MAPURL = L.MAPURL;
    row.LAT = L.LAT;
    row.LNG = L.LNG;
    row.PLACEID = L.PLACEID;
    AppendRow(row);
    const int appended = FModule.ListingTable->RecordCount() - 1;
    if (TListingStore *store = FModule.Store())
        store->RowAppended(appended);
    if (TSharedList *shared = FModule.Shared())
        shared->RowAppended(appended, Options);
    FLastOutcome = TIntakeOutcome::Added;
    return true;
}

bool TListingIntake::Readd(const TListingOptions &Options, const TListingRow &Row)
{
    Sync();
    if (IsDuplicate(Options, Row.NAME, Row.ADDRESS, Row.URL, Row.PLACEID))
        return false;
    AppendRow(Row);
    return true;
}

void TListingIntake::AppendRow(const TListingRow &Row)
{
    static const QStringList names = TMainModule::ListingFields.split(u',');
    TQavMemoryDataSet *t = FModule.ListingTable;
    // Until the row is complete and indexed, a failure must force a rebuild.
    FValid = false;
    t->Append();
    t->S(u"NO", QString::number(t->RecordCount()));
    // The first nine are always written; the appended row's other cells start empty.
    for (int f = 1; f < TListingRow::FieldCount; ++f) {
        const QString &cell = *Row.Cells(f);
        if (f < 9 || !cell.isEmpty())
            t->S(names[f], cell);
    }

    const TSnapshot before = FSnapshot;
    FSnapshot = TakeSnapshot();
    if (before.rows + 1 != FSnapshot.rows) {
        Rebuild();
        return;
    }
    IndexRow(FSnapshot.rows - 1);
    FValid = true;
}
