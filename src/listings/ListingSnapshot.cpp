/*
 * Copies a memory data set into plain rows, reading each cell by index. Each listing field is
 * looked up once by name; a missing field, or one with fewer cells than the record count, leaves
 * those cells empty.
 */
#include "listings/ListingSnapshot.h"

#include "store/MemoryDataSet.h"

TListingSnapshot TakeListingSnapshot(const TQavMemoryDataSet *Mds)
{
    TListingSnapshot out;
    if (!Mds)
        return out;
    const int count = Mds->RecordCount();
    const TMField *fields[ListingSchema::FieldCount];
    for (int f = 0; f < ListingSchema::FieldCount; ++f)
        fields[f] = Mds->FindField(ListingSchema::Name(f));
    // A negative record count is treated as zero rows.
    out.resize(static_cast<size_t>(std::max(count, 0)));
    for (int r = 0; r < count; ++r) {
        TListingRow &row = out[static_cast<size_t>(r)];
        for (int f = 0; f < ListingSchema::FieldCount; ++f) {
            if (fields[f] && r < fields[f]->CellCount())
                *row.Cells(f) = fields[f]->RawCell(r);
        }
    }
    return out;
}
