#pragma once
// The user's filter and de-duplication choices, as the main window's controls hold them,
// the interface language chosen in the drawer, the shared list's server and the grid's
// optional columns shown.
#include <QString>
#include <QStringList>

// A list on a PostgreSQL server shared by a team; the password is never kept here.
struct TSharedListSettings
{
    QString Host;
    int Port = 5432;
    QString Database;
    QString User;
    QString ListName;

    // Empty host or list name: the listings stay in the local store only.
    bool IsSet() const { return !Host.isEmpty() && !ListName.isEmpty(); }
    bool operator==(const TSharedListSettings &) const = default;
};

struct TListingOptions
{
    bool NoPhone = false;      // drop listings without a telephone number
    bool NoWeb = false;        // drop listings without a web address
    bool ByNameAddress = true; // duplicates by name and address; otherwise by web address
    QString Language;          // the interface language chosen; empty: follow the system
    bool ByPlace = false;      // duplicates by place id (name and address without one); wins over ByNameAddress
    // Minimum rating and number of reviews as the user typed them ("4.5", "50");
    // empty: no such filter. A listing without the figure fails a set minimum.
    QString MinRating;
    QString MinReviews;
    TSharedListSettings Shared;
    bool SkipClosed = false;    // drop listings whose STATUS says closed (for good or for now)
    bool SkipSponsored = false; // drop the cards of ads (SPONSORED "1")
    // The grid's optional columns shown, by field name in the schema's order; the others are hidden.
    QStringList ShownColumns;

    bool operator==(const TListingOptions &) const = default;
};
