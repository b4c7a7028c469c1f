#pragma once
// A plain copy of the listing table, taken on the UI thread so that long work (export,
// e-mail lookup) can run elsewhere while the table keeps changing.
#include <QString>
#include <vector>

class TQavMemoryDataSet;

struct TListingRow
{
    QString NO, NAME, PHONE, ADDRESS, URL, EMAIL, CLASS, KEYWORD, TIME, SOURCE;
    QString RATING, REVIEWS, PRICE, MAPURL, LAT, LNG, PLACEID;

    // The cells in the order of the table's field list (TMainModule::ListingFields).
    static constexpr int FieldCount = 17;
    QString *Cells(int Field);
    const QString *Cells(int Field) const { return const_cast<TListingRow *>(this)->Cells(Field); }
};

using TListingSnapshot = std::vector<TListingRow>;

// Reads every row by index, so the table's cursor is left where it was. A table without
// one of the listing fields gives empty cells for it. Null gives an empty snapshot.
TListingSnapshot TakeListingSnapshot(TQavMemoryDataSet *Mds);
