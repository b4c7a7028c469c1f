#pragma once
// What the map window's status line says after each poll: the cards the page's
// list held, what intake made of them, the listings held in all, and how
// collection stands. Worked out from the poll's result without any display.
#include <QString>
#include <QUrl>

// What intake made of one listing handed over.
enum class TIntakeOutcome
{
    Added,
    Repeat,   // the duplicate rule dropped it
    Filtered, // a filter dropped it (no phone, no website)
    Refused,  // not collecting
};

enum class TCollectState
{
    Collecting,
    Paused, // auto-collect off
    EndOfList,
    NoNewResults,    // the list has not grown for some polls
    EngineErrorPage, // the page failed to load
    UnusualTraffic,  // Google's "/sorry/" page
};

class TPollStatus
{
public:
    // Polls without a new card before the list counts as stalled.
    int StallPolls = 3;

    void BeginPoll();
    void Count(TIntakeOutcome outcome);
    // The poll's result has been handed over: `cards` read, `bareCards` of them with
    // nothing but a name (IsBareListing), the end block seen or not.
    void EndPoll(int cards, bool atEnd, int bareCards = 0);
    // The page finished loading (or failed to).
    void PageLoaded(const QUrl &url, bool ok);

    TCollectState State(bool autoCollect) const;
    // The status line: counts of the last poll, the total held, and the state; and,
    // while the page's cards can't be read, that the listings are incomplete.
    QString Text(bool autoCollect, int listTotal) const;
    // Whether most cards of the last poll gave a name and nothing else: the page is
    // laid out in a way the reader does not know.
    bool LayoutUnknown() const { return FCards > 0 && FBareCards * 2 > FCards; }
    static QString LayoutUnknownText();
    static QString StateText(TCollectState state, int quietPolls);

    int Cards() const { return FCards; }
    int Added() const { return FAdded; }
    int Repeats() const { return FRepeats; }
    int Filtered() const { return FFiltered; }
    int QuietPolls() const { return FQuiet; }
    bool AtEnd() const { return FAtEnd; }

private:
    QString Counts(bool autoCollect, int listTotal) const;

    int FCards = 0, FBareCards = 0, FAdded = 0, FRepeats = 0, FFiltered = 0;
    int FMostCards = 0; // the most cards this page's list has held
    int FQuiet = 0;     // polls since it last grew
    bool FAtEnd = false;
    bool FErrorPage = false;
    bool FUnusualTraffic = false;
};
