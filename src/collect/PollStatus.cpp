/*
 * Keeps the counts behind the map window's status line and turns them into its text. Each poll is
 * bracketed by BeginPoll, one Count per listing handed to intake, and EndPoll, while PageLoaded
 * resets the page-wide growth tracking. State ranks the flags into one collection state, and Text
 * joins the last poll's counts, the total and that state's wording.
 */
#include "collect/PollStatus.h"

#include <QCoreApplication>

// Only intake's tallies are cleared; card counts and growth tracking carry over until EndPoll or
// PageLoaded.
void TPollStatus::BeginPoll() { FAdded = FRepeats = FFiltered = 0; }

void TPollStatus::Count(TIntakeOutcome outcome)
{
    switch (outcome) {
    case TIntakeOutcome::Added: ++FAdded; break;
    case TIntakeOutcome::Repeat: ++FRepeats; break;
    case TIntakeOutcome::Filtered: ++FFiltered; break;
    // Refused listings are not tallied, so the three counts can sum to less than the listings
    // handed over.
    case TIntakeOutcome::Refused: break;
    }
}

void TPollStatus::EndPoll(int cards, bool atEnd, int bareCards)
{
    FCards = cards;
    FBareCards = bareCards;
    FAtEnd = atEnd;
    // Growth is measured against the most cards seen, so a shrinking list counts as quiet too:
    // polls reading 10, 10, 8, 10 cards leave FQuiet at 3, a stall with StallPolls 3.
    if (cards > FMostCards) {
        FMostCards = cards;
        FQuiet = 0;
    } else {
        ++FQuiet;
    }
}

void TPollStatus::PageLoaded(const QUrl &url, bool ok)
{
    FErrorPage = !ok;
    // The verification page is told by its path alone, whatever the load result.
    FUnusualTraffic = url.path().startsWith(QLatin1String("/sorry/"));
    FMostCards = 0;
    FQuiet = 0;
    FAtEnd = false;
}

// Checked in a fixed order: a blocked or failed page outranks a pause, and the list's end outranks
// a stall.
TCollectState TPollStatus::State(bool autoCollect) const
{
    if (FUnusualTraffic)
        return TCollectState::UnusualTraffic;
    if (FErrorPage)
        return TCollectState::EngineErrorPage;
    if (!autoCollect)
        return TCollectState::Paused;
    if (FAtEnd)
        return TCollectState::EndOfList;
    if (FQuiet >= StallPolls)
        return TCollectState::NoNewResults;
    return TCollectState::Collecting;
}

// quietPolls fills the count only in the NoNewResults wording.
QString TPollStatus::StateText(TCollectState state, int quietPolls)
{
    switch (state) {
    case TCollectState::Collecting: return QCoreApplication::translate("TPollStatus", "正在采集");
    case TCollectState::Paused: return QCoreApplication::translate("TPollStatus", "已暂停（自动采集未勾选）");
    case TCollectState::EndOfList: return QCoreApplication::translate("TPollStatus", "已到列表末尾");
    case TCollectState::NoNewResults:
        return QCoreApplication::translate("TPollStatus", "已连续%1次没有新结果").arg(quietPolls);
    case TCollectState::EngineErrorPage:
        return QCoreApplication::translate("TPollStatus", "网页打不开（浏览器的错误页）");
    case TCollectState::UnusualTraffic:
        return QCoreApplication::translate("TPollStatus", "谷歌提示“异常流量”，请在窗口中完成验证");
    }
    return QString();
}

QString TPollStatus::LayoutUnknownText()
{
    return QCoreApplication::translate("TPollStatus", "页面布局无法识别，采集到的数据不完整");
}

QString TPollStatus::Text(bool autoCollect, int listTotal) const
{
    // Said first, so the narrow status line can't cut it off.
    if (LayoutUnknown())
        return LayoutUnknownText() + QStringLiteral(" · ") + Counts(autoCollect, listTotal);
    return Counts(autoCollect, listTotal);
}

QString TPollStatus::Counts(bool autoCollect, int listTotal) const
{
    return QCoreApplication::translate("TPollStatus", "本次读取%1条，新增%2，重复%3，过滤%4；共%5条 · %6")
        .arg(FCards)
        .arg(FAdded)
        .arg(FRepeats)
        .arg(FFiltered)
        .arg(listTotal)
        .arg(StateText(State(autoCollect), StallPolls)); // a count that stops there keeps the line still
}
