#pragma once
// A plain copy of the listing table, taken on the UI thread so that long work (export,
// e-mail lookup) can run elsewhere while the table keeps changing.
#include <vector>

#include "schema/ListingSchema.h"

class TQavMemoryDataSet;

using TListingSnapshot = std::vector<TListingRow>;

// Reads every row by index, so the table's cursor is left where it was. A table without
// one of the listing fields gives empty cells for it. Null gives an empty snapshot.
TListingSnapshot TakeListingSnapshot(const TQavMemoryDataSet *Mds);
