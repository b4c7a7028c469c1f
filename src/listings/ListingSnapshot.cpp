#include "listings/ListingSnapshot.h"

#include "listings/MainModule.h"
#include "store/MemoryDataSet.h"

#include <QStringList>

QString *TListingRow::Cells(int Field)
{
    QString *const cells[FieldCount] = {&NO, &NAME, &PHONE, &ADDRESS, &URL, &EMAIL, &CLASS, &KEYWORD, &TIME,
                                        &SOURCE, &RATING, &REVIEWS, &PRICE, &MAPURL, &LAT, &LNG, &PLACEID};
    return Field >= 0 && Field < FieldCount ? cells[Field] : nullptr;
}

TListingSnapshot TakeListingSnapshot(TQavMemoryDataSet *Mds)
{
    TListingSnapshot out;
    if (!Mds)
        return out;
    const int count = Mds->RecordCount();
    const QStringList names = TMainModule::ListingFields.split(u',');
    TMField *fields[TListingRow::FieldCount];
    for (int f = 0; f < TListingRow::FieldCount; ++f)
        fields[f] = Mds->FindField(names[f]);
    out.resize(static_cast<size_t>(std::max(count, 0)));
    for (int r = 0; r < count; ++r) {
        TListingRow &row = out[static_cast<size_t>(r)];
        for (int f = 0; f < TListingRow::FieldCount; ++f) {
            if (fields[f] && r < fields[f]->CellCount())
                *row.Cells(f) = fields[f]->RawCell(r);
        }
    }
    return out;
}
