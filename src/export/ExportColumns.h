#pragma once
#include <iterator>

#include "listings/ListingSnapshot.h"

namespace Exporters {

// Fields in the order of the workbook's and the CSV's columns: the nine of the grid, then
// what the card shows besides. The name gets its prefix separately.
inline constexpr QString TListingRow::*kColumnFields[]
    = {&TListingRow::NO,      &TListingRow::NAME,   &TListingRow::PHONE,     &TListingRow::ADDRESS,
       &TListingRow::URL,     &TListingRow::EMAIL,  &TListingRow::CLASS,     &TListingRow::KEYWORD,
       &TListingRow::TIME,    &TListingRow::RATING, &TListingRow::REVIEWS,   &TListingRow::PRICE,
       &TListingRow::MAPURL,  &TListingRow::LAT,    &TListingRow::LNG,       &TListingRow::PLACEID,
       &TListingRow::HOURS,   &TListingRow::STATUS, &TListingRow::SPONSORED, &TListingRow::DESCRIPTION,
       &TListingRow::PLUSCODE};
inline constexpr int kColumns = int(std::size(kColumnFields));
inline constexpr int kPhoneColumn = 2; // in RowCells

} // namespace Exporters
