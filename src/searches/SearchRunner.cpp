/*
 * Drives a list of searches through the window one at a time, as a state machine over TRunState.
 * OpenCurrent emits Navigate and enters Opening. PageLoaded moves the run to Collecting once the
 * page shows the current search, and PollDone advances after the list ends or stalls. Advance and
 * WaitThenOpen arm the single-shot FPause timer, whose timeout calls OpenCurrent again. Every
 * state change goes through Kept, which hands Save only what moved since the previous call.
 */
#include "searches/SearchRunner.h"

#include <QCoreApplication>

#include <algorithm>

TSearchRunChange TSearchRunChange::Whole(const TSearchRun &Run)
{
    TSearchRunChange change;
    change.Current = Run.Current;
    change.State = Run.State;
    change.WholeList = true;
    change.Items = Run.Items;
    return change;
}

// Position and state always take the later values. A later whole list replaces everything and
// drops pending rows. Otherwise each later row is added to Rows, or written into Items in place
// when this change already carries the whole list; positions outside that list are skipped. For
// example, a whole list of 5 merged with rows {2, 7} updates Items[2] and ignores 7.
void TSearchRunChange::Merge(const TSearchRunChange &Later)
{
    Current = Later.Current;
    State = Later.State;
    if (Later.WholeList) {
        WholeList = true;
        Items = Later.Items;
        Rows.clear();
        return;
    }
    for (auto it = Later.Rows.cbegin(); it != Later.Rows.cend(); ++it) {
        if (!WholeList)
            Rows.insert(it.key(), it.value());
        else if (it.key() >= 0 && it.key() < Items.size())
            Items[it.key()] = it.value();
    }
}

TSearchRunner::TSearchRunner(QObject *parent)
    : QObject(parent)
{
    // Single-shot, so each pause opens one search; starting it again restarts the wait instead of
    // adding a second one.
    FPause.setSingleShot(true);
    connect(&FPause, &QTimer::timeout, this, &TSearchRunner::OpenCurrent);
}

bool TSearchRunner::IsActive() const { return FRun.State != TRunState::Idle && FRun.State != TRunState::Finished; }

QString TSearchRunner::Keyword() const
{
    // Current equals Count once the run has finished, so the range check gives an empty keyword
    // there.
    return FRun.Current >= 0 && FRun.Current < Count() ? FRun.Items[FRun.Current].Text : QString();
}

QString TSearchRunner::CurrentAddress() const
{
    return FRun.Current >= 0 && FRun.Current < Count() ? SearchPlan::Address(Base, FRun.Items[FRun.Current])
                                                       : QString();
}

// Matches on the path alone, whatever the host.
bool TSearchRunner::IsUnusualTrafficPage(const QUrl &url) { return url.path().startsWith(QLatin1String("/sorry/")); }

// Marks the whole list for the next save and drops pending row counts, because the new list
// replaces them. An empty list is saved at once and stays Idle; otherwise the save happens in
// OpenCurrent's SetState.
void TSearchRunner::Start(const QList<TSearchItem> &items)
{
    FPause.stop();
    FRun = TSearchRun {items, 0, TRunState::Idle};
    FListChanged = true;
    FCountsChanged.clear();
    if (items.isEmpty()) {
        Kept();
        return;
    }
    OpenCurrent();
}

void TSearchRunner::Restore(const TSearchRun &run)
{
    FPause.stop();
    FRun = run;
    // The list is the store's already.
    FListChanged = false;
    FCountsChanged.clear();
    // A run kept as Finished, with Current equal to Count, comes back on its last search; an empty
    // list gives 0.
    FRun.Current = std::clamp(FRun.Current, 0, std::max(0, Count() - 1));
    FPageIsCurrent = false;
    if (FRun.Items.isEmpty())
        FRun.State = TRunState::Idle;
    switch (FRun.State) {
    case TRunState::Opening:
    case TRunState::Collecting:
    // States that were in the middle of a search reopen the current address, since no page is
    // loaded yet.
    case TRunState::Waiting: OpenCurrent(); break;
    case TRunState::Blocked:
        // The page that blocked is gone with the program; the user goes on by hand.
        SetState(TRunState::Paused);
        break;
    // Idle, Paused and Finished are left as kept and only signalled, because the store already
    // holds them.
    default: Q_EMIT Changed(); break;
    }
}

void TSearchRunner::OpenCurrent()
{
    // Counters are reset before the page is requested, so polls of the previous search cannot
    // count toward this one.
    FPause.stop();
    FQuiet = 0;
    FMostCards = 0;
    FPageIsCurrent = false;
    SetState(TRunState::Opening);
    Q_EMIT Navigate(CurrentAddress());
}

void TSearchRunner::Pause()
{
    // A Blocked run can be paused; PageLoaded then keeps it Paused even on the unusual-traffic
    // page.
    if (!IsActive() || FRun.State == TRunState::Paused)
        return;
    FPause.stop();
    SetState(TRunState::Paused);
}

void TSearchRunner::Resume()
{
    if (FRun.State != TRunState::Paused && FRun.State != TRunState::Blocked)
        return;
    // If the loaded page still shows the current search, collecting continues on it with the stall
    // count reset; otherwise the address is opened again.
    if (FPageIsCurrent) {
        FQuiet = 0;
        SetState(TRunState::Collecting);
    } else {
        OpenCurrent();
    }
}

void TSearchRunner::Stop()
{
    FPause.stop();
    // Saves an empty, Idle run as a whole list, so the store drops the old one.
    FRun = TSearchRun();
    FPageIsCurrent = false;
    FListChanged = true;
    FCountsChanged.clear();
    Kept();
}

void TSearchRunner::PageLoaded(const QUrl &url, bool ok)
{
    if (!IsActive())
        return;
    if (IsUnusualTrafficPage(url)) {
        FPageIsCurrent = false;
        if (FRun.State != TRunState::Paused)
            SetState(TRunState::Blocked);
        return;
    }
    if (FRun.State == TRunState::Blocked) {
        // Solved: Google sends the page back to the search it interrupted.
        if (ok && url.path(QUrl::FullyDecoded) == QUrl(CurrentAddress()).path(QUrl::FullyDecoded)) {
            FPageIsCurrent = true;
            FQuiet = 0;
            FMostCards = 0;
            SetState(TRunState::Collecting);
        } else {
            OpenCurrent();
        }
        return;
    }
    // Loads that arrive while Waiting or Paused change nothing.
    if (FRun.State == TRunState::Opening || FRun.State == TRunState::Collecting) {
        if (!ok) {
            // The engine's error page (no network, say): the same search is tried again
            // later, so an outage does not run through the list.
            FPageIsCurrent = false;
            WaitThenOpen(RetryMs);
            return;
        }
        // Only the first successful load after Opening switches to Collecting; later loads keep
        // the counters.
        if (FRun.State == TRunState::Opening) {
            FPageIsCurrent = true;
            SetState(TRunState::Collecting);
        }
    }
}

// A poll with more cards than any before resets the stall count. A poll with no more cards adds to
// it, and after StallPolls such polls (at least 1) the run moves on. With StallPolls 3 and polls
// of 10, 20, 20, 20, 20 cards, the fifth poll advances.
void TSearchRunner::PollDone(int cards, bool atEnd)
{
    if (FRun.State != TRunState::Collecting)
        return;
    if (atEnd) {
        Advance();
        return;
    }
    if (cards > FMostCards) {
        FMostCards = cards;
        FQuiet = 0;
        Q_EMIT Changed();
        return;
    }
    if (++FQuiet >= std::max(1, Settings.StallPolls)) {
        Advance();
        return;
    }
    Q_EMIT Changed();
}

void TSearchRunner::ListingAdded()
{
    // Nothing is saved here: the count and its row travel with the next state change.
    if (FRun.State == TRunState::Collecting && FRun.Current < Count()) {
        ++FRun.Items[FRun.Current].Added;
        if (!FCountsChanged.contains(FRun.Current))
            FCountsChanged.append(FRun.Current);
    }
}

void TSearchRunner::Advance()
{
    FPageIsCurrent = false;
    // On the last search, Current is set to Count and the run finishes without a pause.
    if (FRun.Current + 1 >= Count()) {
        FRun.Current = Count();
        SetState(TRunState::Finished);
        return;
    }
    ++FRun.Current;
    WaitThenOpen(0);
}

void TSearchRunner::WaitThenOpen(int atLeastMs)
{
    // Bounds are repaired so negative or swapped settings still give a range. PauseMinMs 8000 with
    // PauseMaxMs 3000 gives 3000..3000, and a failed load with RetryMs 10000 waits 10000 ms.
    const int low = std::max(0, std::min(Settings.PauseMinMs, Settings.PauseMaxMs));
    const int high = std::max(low, Settings.PauseMaxMs);
    const int pause = std::uniform_int_distribution<int>(low, high)(FRandom);
    SetState(TRunState::Waiting);
    FPause.start(std::max(atLeastMs, pause));
}

void TSearchRunner::SetState(TRunState state)
{
    FRun.State = state;
    Kept();
}

void TSearchRunner::Kept()
{
    if (Save) {
        TSearchRunChange change;
        change.Current = FRun.Current;
        change.State = FRun.State;
        // Both markers are cleared even without Save, so a later Save never replays older changes.
        // Changed comes last, after the store has the change.
        change.WholeList = FListChanged;
        if (FListChanged)
            change.Items = FRun.Items; // shared, not copied
        else
            for (const int row : std::as_const(FCountsChanged))
                change.Rows.insert(row, FRun.Items.at(row));
        Save(change);
    }
    FListChanged = false;
    FCountsChanged.clear();
    Q_EMIT Changed();
}

QString TSearchRunner::StatusText() const
{
    auto tr = [](const char *text) { return QCoreApplication::translate("TSearchRunner", text); };
    if (FRun.State == TRunState::Idle || FRun.Items.isEmpty())
        return QString();
    // A finished run reports only the total; the others show their 1-based position, the total and
    // the keyword, plus a suffix for each waiting state.
    if (FRun.State == TRunState::Finished)
        return tr("批量搜索已完成（%1个）").arg(Count());
    QString text = tr("批量搜索 %1/%2「%3」").arg(FRun.Current + 1).arg(Count()).arg(Keyword());
    switch (FRun.State) {
    case TRunState::Waiting: return text + tr("，稍候打开");
    case TRunState::Opening: return text + tr("，正在打开");
    case TRunState::Paused: return text + tr("，已暂停");
    case TRunState::Blocked: return text + tr("，等待完成谷歌的验证");
    default: return text;
    }
}
