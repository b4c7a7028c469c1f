#pragma once
// The user's filter and de-duplication choices, as the main window's controls hold them,
// and the interface language chosen in the drawer.
#include <QString>

struct TListingOptions
{
    bool NoPhone = false;      // drop listings without a telephone number
    bool NoWeb = false;        // drop listings without a web address
    bool ByNameAddress = true; // duplicates by name and address; otherwise by web address
    QString Language;          // the interface language chosen; empty: follow the system

    bool operator==(const TListingOptions &) const = default;
};
