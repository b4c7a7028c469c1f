#pragma once
// Which key the user's de-duplication rule compares a listing by.
#include <QStringView>

#include "listings/ListingOptions.h"

enum class TDuplicateKey
{
    Place,       // the place id
    NameAddress, // name and address together
    Url,         // the web address
};

// Place and Url trimmed. A listing without a place id falls back to name and address, and
// without a website the web-address rule has nothing to tell places apart by.
inline TDuplicateKey DuplicateKeyOf(const TListingOptions &Options, QStringView Place, QStringView Url)
{
    if (Options.ByPlace && !Place.isEmpty())
        return TDuplicateKey::Place;
    if (Options.ByPlace || Options.ByNameAddress || Url.isEmpty())
        return TDuplicateKey::NameAddress;
    return TDuplicateKey::Url;
}
