#include "listings/ListingSnapshot.h"

#include "store/MemoryDataSet.h"

TListingSnapshot TakeListingSnapshot(TQavMemoryDataSet *Mds)
{
    TListingSnapshot out;
    if (!Mds)
        return out;
    const int count = Mds->RecordCount();
    TMField *fields[10] = {Mds->FindField(u"NO"), Mds->FindField(u"NAME"), Mds->FindField(u"PHONE"),
                           Mds->FindField(u"ADDRESS"), Mds->FindField(u"URL"), Mds->FindField(u"EMAIL"),
                           Mds->FindField(u"CLASS"), Mds->FindField(u"KEYWORD"), Mds->FindField(u"TIME"),
                           Mds->FindField(u"SOURCE")};
    out.resize(static_cast<size_t>(std::max(count, 0)));
    for (int r = 0; r < count; ++r) {
        TListingRow &row = out[static_cast<size_t>(r)];
        QString *cells[10] = {&row.NO, &row.NAME, &row.PHONE, &row.ADDRESS, &row.URL,
                              &row.EMAIL, &row.CLASS, &row.KEYWORD, &row.TIME, &row.SOURCE};
        for (int f = 0; f < 10; ++f) {
            if (fields[f] && r < fields[f]->CellCount())
                *cells[f] = fields[f]->RawCell(r);
        }
    }
    return out;
}
