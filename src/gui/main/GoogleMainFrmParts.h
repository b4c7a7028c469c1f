#pragma once
// What the main window's source files share: its measures, the grid's columns, and the
// way its commands end on a failure.
#include <QString>
#include <QStringList>
#include <exception>
#include <iterator>

#include "schema/ListingSchema.h"

namespace MainWindowParts {

inline constexpr int PageSize = 20;
inline constexpr int ToolbarHeight = 38;
inline constexpr int TopBandHeight = 90;
inline constexpr int DrawerItemHeight = 41;
inline constexpr int DrawerSeparatorHeight = 4;

// Runs a user action; its failures end it quietly, as paging and the commands report none.
template<typename F>
void quietly(F &&action)
{
    try {
        action();
    } catch (const std::exception &) { }
}

// The nine of the paged grid, then what the card shows besides; from FirstOptionalColumn
// on, columns hidden until the user shows them from the header's menu.
inline constexpr TListingField GridFields[]
    = {TListingField::NO,      TListingField::NAME,   TListingField::PHONE,     TListingField::ADDRESS,
       TListingField::URL,     TListingField::EMAIL,  TListingField::CLASS,     TListingField::KEYWORD,
       TListingField::TIME,    TListingField::RATING, TListingField::REVIEWS,   TListingField::MAPURL,
       TListingField::HOURS,   TListingField::STATUS, TListingField::SPONSORED, TListingField::DESCRIPTION,
       TListingField::PLUSCODE};
inline constexpr int GridColumns = int(std::size(GridFields));
inline constexpr int UrlColumn = 4;
inline constexpr int MapUrlColumn = 11;
inline constexpr int FirstOptionalColumn = 12;
static_assert(GridFields[UrlColumn] == TListingField::URL && GridFields[MapUrlColumn] == TListingField::MAPURL);

inline QStringList GridFieldNames()
{
    QStringList names;
    for (TListingField f : GridFields)
        names << ListingSchema::Name(f).toString();
    return names;
}

// Vertical gradient: the colour at the bottom, white at the top.
inline QString gradientCss(const char *selector, const char *colour)
{
    return QStringLiteral("%1 { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #FFFFFF, stop:1 %2); }")
        .arg(QLatin1String(selector), QLatin1String(colour));
}

} // namespace MainWindowParts
