#pragma once
// Intake of collected listings into the listing table: filters, de-duplication,
// numbering and time stamps.
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <functional>
#include <utility>

#include "collect/Callbacks.h"
#include "collect/PollStatus.h"
#include "listings/ListingOptions.h"
#include "listings/ListingSnapshot.h"
#include "listings/RowHashIndex.h"
#include "util/DateText.h"

class TMainModule;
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

class TListingIntake
{
public:
    explicit TListingIntake(TMainModule &Module);

    // Appends the listing unless a filter or the duplicate rule drops it, or the
    // module is not collecting. True when a row was appended.
    bool Add(const TListingOptions &Options, const QString &NAME, const QString &PHONE,
             const QString &ADDRESS, const QString &URL, const QString &EMAIL,
             const QString &ACLASS, const QString &KEYWORD);
    // The same with every field the card shows; the seven-text form leaves them empty.
    bool Add(const TListingOptions &Options, const TFeedListing &Listing);

    // What the last Add made of its listing.
    TIntakeOutcome LastOutcome() const { return FLastOutcome; }

    // Takes a row back as it was (its cells and time kept), numbered after the rows
    // held, unless it repeats one of them under the duplicate rule. Not mirrored to the
    // store; the caller tells it. True when the row was appended.
    bool Readd(const TListingOptions &Options, const TListingRow &Row);

    // Brings the duplicate index in step with the table if the table changed
    // behind intake's back. Add does this itself.
    void Sync();
    // Rows from From on were taken off the table's end (or none) and others appended
    // behind intake's back (a shared list's rows); the rows before From are unchanged.
    // Cheaper than a rebuild.
    void RowsReplaced(int From);
    // Forces a rebuild (cell changes are noticed on their own).
    void Invalidate() { FValid = false; }

    // The clock used for TIME; tests set their own.
    std::function<QDateTime()> Clock = [] { return QDateTime::currentDateTime(); };

    int RebuildCount() const { return FRebuilds; }
    // What the duplicate indexes hold on the heap.
    size_t IndexMemoryBytes() const { return FByNameAddress.MemoryBytes() + FByUrl.MemoryBytes() + FByPlace.MemoryBytes(); }

private:
    // What the index was built from; any difference means an outside change.
    struct TSnapshot
    {
        const void *table = nullptr;
        TMField *name = nullptr, *address = nullptr, *url = nullptr, *place = nullptr;
        int rows = -1;
        int nameCells = -1, addressCells = -1, urlCells = -1, placeCells = -1;
        quint64 nameChanges = 0, addressChanges = 0, urlChanges = 0, placeChanges = 0;
        bool quotes = false;
        bool operator==(const TSnapshot &) const = default;
    };

    // Appends and indexes one row numbered after the others (Row.NO is not read).
    void AppendRow(const TListingRow &Row);
    TSnapshot TakeSnapshot() const;
    void Rebuild();
    void IndexRow(int Row);
    bool IsDuplicate(const TListingOptions &Options, const QString &NAME, const QString &ADDRESS,
                     const QString &URL, const QString &PLACEID) const;

    TMainModule &FModule;
    TIntakeOutcome FLastOutcome = TIntakeOutcome::Refused;
    bool FValid = false;
    TSnapshot FSnapshot;
    // Every row by the hash of its trimmed keys, as the linear scan would read them;
    // the texts are the table's own.
    TRowHashIndex FByNameAddress;
    TRowHashIndex FByUrl;   // rows with a web address
    TRowHashIndex FByPlace; // rows with a place id
    size_t FSeed;
    int FRebuilds = 0;
    // The patterns of the locale last used; working them out costs more than the append.
    DateText::TDateTimeForm FTimeForm;
};
