#pragma once
// The user's filter and de-duplication choices, as the main window's controls hold them.

struct TListingOptions
{
    bool NoPhone = false;      // drop listings without a telephone number
    bool NoWeb = false;        // drop listings without a web address
    bool ByNameAddress = true; // duplicates by name and address; otherwise by web address

    bool operator==(const TListingOptions &) const = default;
};
