/*
 * Keeps the deleted batches in Id order, and beside them three counts of rows keyed by place id,
 * URL and name with address, plus the highest row number. Add counts a new batch's rows in.
 * TakeLast, Forget and Load change the batches and then rebuild every count from what remains
 * through Recount. Holds answers from the counts alone.
 */
#include "listings/DeletedListings.h"

#include <algorithm>

#include "listings/DuplicateRule.h"
#include "util/TextUnits.h"

namespace {
// The U+001F separator keeps "ab" with "c" apart from "a" with "bc".
QString nameAddressKey(QStringView Name, QStringView Address)
{
    return Name.toString() + QChar(u'\x1f') + Address.toString();
}

void countKey(QHash<QString, int> &Keys, const QString &Key, int By)
{
    // Rows without this key, such as a blank place id, are not counted under it.
    if (Key.isEmpty())
        return;
    int &n = Keys[Key];
    n += By;
    // A key leaves the table once its count falls to zero, so contains() means at least one
    // deleted row has it.
    if (n <= 0)
        Keys.remove(Key);
}
} // namespace

TDeletedListings::TDeletedListings(QObject *parent)
    : QObject(parent)
{ }

void TDeletedListings::Count(const TListingRow &Row, int By)
{
    countKey(FPlaces, TextUnits::Trim(Row.PLACEID).toString(), By);
    countKey(FUrls, TextUnits::Trim(Row.URL).toString(), By);
    // Never empty: a row without name and address still repeats another such row.
    countKey(FNamesAddresses, nameAddressKey(TextUnits::Trim(Row.NAME), TextUnits::Trim(Row.ADDRESS)), By);
    if (By > 0)
        FHighest = std::max(FHighest, TextUnits::Trim(Row.NO).toLongLong());
}

void TDeletedListings::Add(const QList<TListingRow> &Rows)
{
    if (Rows.isEmpty())
        return;
    TDeletedBatch batch;
    // Relies on the last batch having the highest Id, which Load's sort ensures.
    batch.Id = FBatches.isEmpty() ? 1 : FBatches.last().Id + 1;
    batch.Rows = Rows;
    for (const TListingRow &row : Rows)
        Count(row, 1);
    FBatches << batch;
    // Emitted after the counting, so handlers already see Holds true for these rows.
    Q_EMIT BatchAdded(FBatches.last());
}

TDeletedBatch TDeletedListings::TakeLast()
{
    if (FBatches.isEmpty())
        return {};
    TDeletedBatch batch = FBatches.takeLast();
    Recount(); // the highest number may have gone with it
    Q_EMIT BatchTaken(batch.Id);
    return batch;
}

void TDeletedListings::Forget()
{
    // No signal when there is nothing to forget.
    if (FBatches.isEmpty())
        return;
    FBatches.clear();
    Recount();
    Q_EMIT Forgotten();
}

void TDeletedListings::Load(QList<TDeletedBatch> Batches)
{
    // Sorted so that the newest batch is last and Add's next Id follows the highest.
    std::sort(Batches.begin(), Batches.end(),
              [](const TDeletedBatch &a, const TDeletedBatch &b) { return a.Id < b.Id; });
    FBatches = std::move(Batches);
    Recount();
}

bool TDeletedListings::Holds(const TListingOptions &Options, const QString &NAME, const QString &ADDRESS,
                             const QString &URL, const QString &PLACEID) const
{
    if (FBatches.isEmpty())
        return false;
    const QStringView place = TextUnits::Trim(PLACEID), url = TextUnits::Trim(URL);
    switch (DuplicateKeyOf(Options, place, url)) {
    case TDuplicateKey::Place: return FPlaces.contains(place.toString());
    case TDuplicateKey::Url: return FUrls.contains(url.toString());
    case TDuplicateKey::NameAddress:
        return FNamesAddresses.contains(nameAddressKey(TextUnits::Trim(NAME), TextUnits::Trim(ADDRESS)));
    }
    // Reached only for a key that none of the cases names.
    return false;
}

void TDeletedListings::Recount()
{
    FPlaces.clear();
    FUrls.clear();
    FNamesAddresses.clear();
    FHighest = 0;
    for (const TDeletedBatch &batch : std::as_const(FBatches))
        for (const TListingRow &row : batch.Rows)
            Count(row, 1);
}
