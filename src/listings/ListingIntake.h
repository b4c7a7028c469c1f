#pragma once
// Intake of collected listings into the listing table: filters, de-duplication,
// numbering and time stamps.
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <functional>
#include <utility>

#include <QObject>

#include "collect/FeedListing.h"
#include "collect/PollStatus.h"
#include "listings/ListingOptions.h"
#include "listings/RowHashIndex.h"
#include "schema/ListingSchema.h"
#include "util/DateText.h"

class TDeletedListings;
class TListingTable;
class TMField;

// Phone entries separated by ";", blank entries dropped, the others kept as they are.
QString FormatPhoneList(const QString &Phone);

// A moment as the listing table's TIME shows it: the table's own date-time text
// (short date with a four-digit year, a blank, the long time without its zone;
// the date alone at exact midnight).
QString FormatListingTime(const QDateTime &Moment, const QLocale &Locale);

// The minimum rating and number of reviews of Options (an empty or unreadable minimum
// is no filter); a listing without the figure fails a minimum that is set.
bool PassesFigureFilters(const TListingOptions &Options, const QString &RATING, const QString &REVIEWS);

class TListingIntake : public QObject
{
    Q_OBJECT
public:
    // Follows Table's changes from now on; IsCollecting and Deleted are the module's. A
    // deleted listing is kept out as a repeat.
    TListingIntake(TListingTable &Table, const bool &IsCollecting, const TDeletedListings &Deleted);

    // Appends the listing unless a filter or the duplicate rule drops it, or the
    // module is not collecting; says which.
    TIntakeOutcome Add(const TListingOptions &Options, const QString &NAME, const QString &PHONE,
                       const QString &ADDRESS, const QString &URL, const QString &EMAIL, const QString &ACLASS,
                       const QString &KEYWORD);
    // The same with every field the card shows; the seven-text form leaves them empty.
    TIntakeOutcome Add(const TListingOptions &Options, const TFeedListing &Listing);

    // Takes a row back as it was (its cells and time kept), numbered after the rows
    // held, unless it repeats one of them under the duplicate rule. True when the row
    // was appended.
    bool Readd(const TListingOptions &Options, const TListingRow &Row);

    // The number the next row taken in gets: after every number the list has given, the
    // deleted rows' included, so no number stands for two listings.
    qint64 NextNumber();

    // Builds the duplicate index now if a change of the table left it to be rebuilt
    // (Add does this itself).
    void Sync();

    // The clock used for TIME (kept as an instant, see ListingTime); tests set their own.
    std::function<QDateTime()> Clock = [] { return QDateTime::currentDateTime(); };

    int RebuildCount() const { return FRebuilds; }
    // What the duplicate indexes hold on the heap.
    size_t IndexMemoryBytes() const
    {
        return FByNameAddress.MemoryBytes() + FByUrl.MemoryBytes() + FByPlace.MemoryBytes();
    }

private:
    // The table's changes as they come.
    void IndexAppended(int First, int Count);
    void KeyChanged(TListingField Field);
    void IndexTruncated(int From);
    void Invalidate() { FValid = false; }

    void Rebuild();
    void IndexRow(int Row);
    bool IsDuplicate(const TListingOptions &Options, const QString &NAME, const QString &ADDRESS, const QString &URL,
                     const QString &PLACEID) const;

    TListingTable &FTable;
    const bool &FIsCollecting;
    const TDeletedListings &FDeleted;
    // The key fields, the table's for its whole life.
    const TMField *FNo, *FName, *FAddress, *FUrl, *FPlace;
    bool FValid = false;
    int FIndexed = 0;    // rows [0, FIndexed) are in the index
    qint64 FHighest = 0; // the highest NO held since the list was last replaced
    // Every row by the hash of its trimmed keys, as the linear scan would read them;
    // the texts are the table's own.
    TRowHashIndex FByNameAddress;
    TRowHashIndex FByUrl;   // rows with a web address
    TRowHashIndex FByPlace; // rows with a place id
    size_t FSeed;
    int FRebuilds = 0;
};
