#include "listings/ListingIntake.h"

#include <QHash>

#include "listings/DeletedListings.h"
#include "listings/DuplicateRule.h"
#include "listings/ListingTable.h"
#include "listings/ListingTime.h"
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
TListingIntake::TListingIntake(TListingTable &Table, const bool &IsCollecting, const TDeletedListings &Deleted)
    : FTable(Table)
    , FIsCollecting(IsCollecting)
    , FDeleted(Deleted)
    , FNo(Table.Records().FindField(ListingSchema::Name(TListingField::NO)))
    , FName(Table.Records().FindField(ListingSchema::Name(TListingField::NAME)))
    , FAddress(Table.Records().FindField(ListingSchema::Name(TListingField::ADDRESS)))
    , FUrl(Table.Records().FindField(ListingSchema::Name(TListingField::URL)))
    , FPlace(Table.Records().FindField(ListingSchema::Name(TListingField::PLACEID)))
    , FSeed(QHashSeed::globalSeed())
{
    connect(&Table, &TListingTable::RowsAppended, this, [this](int First, int Count) { IndexAppended(First, Count); });
    connect(&Table, &TListingTable::CellChanged, this, [this](int, TListingField Field) { KeyChanged(Field); });
    connect(&Table, &TListingTable::FieldCleared, this, &TListingIntake::KeyChanged);
    connect(&Table, &TListingTable::RowsRemoved, this, &TListingIntake::Invalidate);
    connect(&Table, &TListingTable::RowsInserted, this, &TListingIntake::Invalidate);
    connect(&Table, &TListingTable::RowsTruncated, this, &TListingIntake::IndexTruncated);
    connect(&Table, &TListingTable::TableReset, this, [this] {
        FHighest = 0; // a new list: numbering starts after its own rows
        Invalidate();
    });
}

namespace {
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

void TListingIntake::IndexAppended(int First, int Count)
{
    if (!FValid)
        return;
    if (First != FIndexed) {
        FValid = false;
        return;
    }
    for (int row = First; row < First + Count; ++row)
        IndexRow(row);
    FIndexed = First + Count;
}

void TListingIntake::KeyChanged(TListingField Field)
{
    switch (Field) {
    case TListingField::NAME:
    case TListingField::ADDRESS:
    case TListingField::URL:
    case TListingField::PLACEID: FValid = false; break;
    default: break;
    }
}

void TListingIntake::IndexTruncated(int From)
{
    // The entries of the rows taken off stay: a lookup compares the row's texts, which
    // no longer match them (or lie past the end).
    if (FValid && From < FIndexed)
        FIndexed = From;
}

void TListingIntake::IndexRow(int Row)
{
    FHighest = std::max(FHighest, TextUnits::Trim(scanRead(FNo, Row)).toLongLong());
    FByNameAddress.Insert(nameAddressHash(scanRead(FAddress, Row), scanRead(FName, Row), FSeed), Row);
    // Only keys a lookup can ask for: a listing without a web address or place id is
    // compared by name and address, and equal keys would pile up in one probe run.
    const QString url = scanRead(FUrl, Row);
    if (!url.isEmpty())
        FByUrl.Insert(qHash(url, FSeed), Row);
    const QString place = scanRead(FPlace, Row);
    if (!place.isEmpty())
        FByPlace.Insert(qHash(place, FSeed), Row);
}

void TListingIntake::Rebuild()
{
    FValid = false;
    FByNameAddress.Clear();
    FByUrl.Clear();
    FByPlace.Clear();
    FIndexed = FTable.RecordCount();
    for (int row = 0; row < FIndexed; ++row)
        IndexRow(row);
    ++FRebuilds;
    FValid = true;
}

void TListingIntake::Sync()
{
    if (!FValid)
        Rebuild();
}

qint64 TListingIntake::NextNumber()
{
    Sync();
    return std::max(FHighest, FDeleted.HighestNumber()) + 1;
}

bool TListingIntake::IsDuplicate(const TListingOptions &Options, const QString &NAME, const QString &ADDRESS,
                                 const QString &URL, const QString &PLACEID) const
{
    const int rows = FIndexed;
    if (rows <= 0)
        return false;
    const QStringView place = TextUnits::Trim(PLACEID), url = TextUnits::Trim(URL);
    switch (DuplicateKeyOf(Options, place, url)) {
    case TDuplicateKey::Place:
        return FByPlace.Find(qHash(place, FSeed),
                             [&](int row) { return row < rows && scanRead(FPlace, row) == place; });
    case TDuplicateKey::NameAddress: {
        const QStringView address = TextUnits::Trim(ADDRESS), name = TextUnits::Trim(NAME);
        return FByNameAddress.Find(nameAddressHash(address, name, FSeed), [&](int row) {
            return row < rows && scanRead(FAddress, row) == address && scanRead(FName, row) == name;
        });
    }
    case TDuplicateKey::Url:
        return FByUrl.Find(qHash(url, FSeed), [&](int row) { return row < rows && scanRead(FUrl, row) == url; });
    }
    return false;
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

TIntakeOutcome TListingIntake::Add(const TListingOptions &Options, const QString &NAME, const QString &PHONE,
                                   const QString &ADDRESS, const QString &URL, const QString &EMAIL,
                                   const QString &ACLASS, const QString &KEYWORD)
{
    TFeedListing listing;
    listing.NAME = NAME;
    listing.PHONE = PHONE;
    listing.ADDRESS = ADDRESS;
    listing.URL = URL;
    listing.EMAIL = EMAIL;
    listing.CLASS = ACLASS;
    listing.KEYWORD = KEYWORD;
    return Add(Options, listing);
}

namespace {

// A NUL is never text a person reads (a raw one in a saved page reaches a name), and a
// peer's SQL driver that writes the value into its statement is cut short by it.
bool HoldsNul(const TFeedListing &L)
{
#define LARKSPIRE_NUL_CHECK_Card(Name)                                                                                 \
    if (L.Name.contains(QChar(u'\0')))                                                                                 \
        return true;
#define LARKSPIRE_NUL_CHECK_Intake(Name)
#define LARKSPIRE_NUL_CHECK(Name, Kind, Source) LARKSPIRE_NUL_CHECK_##Source(Name)
    LARKSPIRE_LISTING_FIELDS(LARKSPIRE_NUL_CHECK)
#undef LARKSPIRE_NUL_CHECK
#undef LARKSPIRE_NUL_CHECK_Intake
#undef LARKSPIRE_NUL_CHECK_Card
    return false;
}

TFeedListing WithoutNul(TFeedListing L)
{
#define LARKSPIRE_NUL_DROP_Card(Name) L.Name.remove(QChar(u'\0'));
#define LARKSPIRE_NUL_DROP_Intake(Name)
#define LARKSPIRE_NUL_DROP(Name, Kind, Source) LARKSPIRE_NUL_DROP_##Source(Name)
    LARKSPIRE_LISTING_FIELDS(LARKSPIRE_NUL_DROP)
#undef LARKSPIRE_NUL_DROP
#undef LARKSPIRE_NUL_DROP_Intake
#undef LARKSPIRE_NUL_DROP_Card
    return L;
}

// The fields the duplicate rules compare: checked before them, the rest only for a listing
// taken in (most listings of a poll are repeats).
bool KeysHoldNul(const TFeedListing &L)
{
    const QChar nul(u'\0');
    return L.NAME.contains(nul) || L.ADDRESS.contains(nul) || L.URL.contains(nul) || L.PLACEID.contains(nul);
}

} // namespace

TIntakeOutcome TListingIntake::Add(const TListingOptions &Options, const TFeedListing &L)
{
    if (KeysHoldNul(L))
        return Add(Options, WithoutNul(L));
    if (Options.NoPhone && TextUnits::Trim(L.PHONE).isEmpty())
        return TIntakeOutcome::Filtered;
    if (Options.NoWeb && TextUnits::Trim(L.URL).isEmpty())
        return TIntakeOutcome::Filtered;
    if (!PassesFigureFilters(Options, L.RATING, L.REVIEWS))
        return TIntakeOutcome::Filtered;
    if (Options.SkipClosed && !TextUnits::Trim(L.STATUS).isEmpty())
        return TIntakeOutcome::Filtered;
    if (Options.SkipSponsored && TextUnits::Trim(L.SPONSORED) == QStringView(u"1"))
        return TIntakeOutcome::Filtered;
    Sync();
    if (IsDuplicate(Options, L.NAME, L.ADDRESS, L.URL, L.PLACEID)
        || FDeleted.Holds(Options, L.NAME, L.ADDRESS, L.URL, L.PLACEID))
        return TIntakeOutcome::Repeat;
    if (!FIsCollecting)
        return TIntakeOutcome::Refused;

    TListingRow row = HoldsNul(L) ? WithoutNul(L).ToRow() : L.ToRow();
    row.NO = QString::number(NextNumber());
    row.PHONE = FormatPhoneList(row.PHONE);
    row.TIME = ListingTime::Stamp(Clock());
    FTable.Append(row, TListingOrigin::Collected, Options);
    return TIntakeOutcome::Added;
}

bool TListingIntake::Readd(const TListingOptions &Options, const TListingRow &Row)
{
    Sync();
    if (IsDuplicate(Options, Row.NAME, Row.ADDRESS, Row.URL, Row.PLACEID))
        return false;
    TListingRow row = Row;
    row.NO = QString::number(NextNumber());
    FTable.Append(row, TListingOrigin::Kept, Options);
    return true;
}
