#pragma once
// Runs a search list in the map window, one search after another: opens the
// search's address, lets the normal poll cycle collect, and moves on when the list
// has reached its end or has not grown for a number of polls, after a pause drawn
// at random. Google's "unusual traffic" page pauses the run until the page leaves
// it. The window only passes its page events and poll results in and opens the
// addresses handed out.
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <random>

#include "searches/SearchPlan.h"

enum class TRunState
{
    Idle,    // no list, or it was stopped
    Opening, // the current search's address is loading
    Collecting,
    Waiting, // the pause before the next search
    Paused,  // by the user
    Blocked, // on Google's "unusual traffic" page, waiting for the user to solve it
    Finished,
};

struct TRunSettings
{
    int StallPolls = 3;    // polls without a new card before moving on
    int PauseMinMs = 3000; // pause between searches, drawn between the bounds
    int PauseMaxMs = 8000;

    bool operator==(const TRunSettings &) const = default;
};

// What a run is, as it is kept between runs of the program.
struct TSearchRun
{
    QList<TSearchItem> Items;
    int Current = 0;
    TRunState State = TRunState::Idle;
};

// What a change of the run gives its store to write: the position and the state, and
// either the whole list (a new list, or none once stopped) or only the searches whose
// counts moved since the change before.
struct TSearchRunChange
{
    int Current = 0;
    TRunState State = TRunState::Idle;
    bool WholeList = false;
    QList<TSearchItem> Items;    // with WholeList: every search
    QMap<int, TSearchItem> Rows; // without: the searches that changed, by position

    // The whole run, as a store that starts afresh writes it.
    static TSearchRunChange Whole(const TSearchRun &Run);
    // Takes a later change in, so that both are written as one.
    void Merge(const TSearchRunChange &Later);
};

class TSearchRunner : public QObject
{
    Q_OBJECT
public:
    explicit TSearchRunner(QObject *parent = nullptr);

    // The address the searches go to ("https://www.google.com/maps/search/").
    QString Base = SearchPlan::DefaultBase;
    TRunSettings Settings;
    // At least this long before a search whose page failed to load is opened again.
    int RetryMs = 10000;
    // Called whenever the run's list, position or state changed, with what changed
    // since the last call, to keep it.
    std::function<void(const TSearchRunChange &)> Save;

    // Starts a new list at its first search.
    void Start(const QList<TSearchItem> &items);
    // Takes up a kept run: a running one opens its current search again, a paused
    // or blocked one waits for Resume.
    void Restore(const TSearchRun &run);
    void Pause();
    void Resume();
    void Stop();

    TRunState State() const { return FRun.State; }
    bool IsActive() const; // a list is under way (paused or blocked included)
    bool IsCollecting() const { return FRun.State == TRunState::Collecting; }
    const TSearchRun &Run() const { return FRun; }
    int Current() const { return FRun.Current; }
    int Count() const { return int(FRun.Items.size()); }
    // The current search's text: the KEYWORD of what is collected meanwhile.
    QString Keyword() const;
    QString CurrentAddress() const;
    int QuietPolls() const { return FQuiet; }
    // "批量搜索 i/n「text」" and what the run waits for; empty without a list.
    QString StatusText() const;

    // Events of the window.
    void PageLoaded(const QUrl &url, bool ok);
    // A poll of the current page: the cards its list holds, and whether it ended.
    void PollDone(int cards, bool atEnd);
    // A listing of the current search was taken in.
    void ListingAdded();

    static bool IsUnusualTrafficPage(const QUrl &url);

Q_SIGNALS:
    // The window opens this address.
    void Navigate(const QString &address);
    void Changed();

private:
    void OpenCurrent();
    void Advance();
    void WaitThenOpen(int atLeastMs);
    void SetState(TRunState state);
    void Kept();

    TSearchRun FRun;
    QTimer FPause;
    std::mt19937 FRandom {std::random_device {}()};
    int FQuiet = 0;              // polls since the list last grew
    int FMostCards = 0;          // the most cards the current list has shown
    bool FPageIsCurrent = false; // the page shows the current search
    // What the next Save carries besides the position and state.
    bool FListChanged = false;
    QList<int> FCountsChanged;
};
