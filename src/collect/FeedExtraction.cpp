#include "collect/FeedExtraction.h"

#include <QCoreApplication>

#include "collect/FeedCard.h"
#include "collect/FeedTags.h"
#include "collect/FeedTextScan.h"
#include "collect/HtmlText.h"

#include <algorithm>
#include <iterator>
#include <utility>

using namespace FeedTags;

QStringList CollectScriptLines()
{
    return {
        QStringLiteral("var obj=document.querySelectorAll(\"div[role='feed']\");"),
        QStringLiteral("Result=obj.length;"),
        QStringLiteral("for(var i=0;i<obj.length;i++){"),
        QStringLiteral("obj[i].style.backgroundColor = \"#D3FEC5\";"),
        QStringLiteral("obj[i].scrollTop = obj[i].scrollHeight;"),
        QStringLiteral("Result=document.getElementById(\"searchboxinput\").value + '@' + obj[i].innerHTML;"),
        QStringLiteral("break;"),
        QStringLiteral("}"),
    };
}

QString CollectScript() { return CollectScriptLines().join(u'\n'); }

// Shown as the map window's caption, so translated in that window's context.
QString FeedCaptionIdle() { return QCoreApplication::translate("TGoogleSubFrm", "谷歌地图"); }
QString FeedCaptionFinished() { return QCoreApplication::translate("TGoogleSubFrm", "谷歌地图-本次已采集完成！"); }

TFeedReader::TFeedReader(QStringView resultJson)
{
    FClean = DecodeJsonString(resultJson);
    FKeyword = ReadableText(Before(FClean, kAt));
    QString normalized;
    if (NormalizeMarkupLayout(FClean, normalized))
        FClean = std::move(normalized);
    const qsizetype firstArticle = FindText(FClean, kArticle);
    FByArticle = firstArticle >= 0;
    FPos = FByArticle ? firstArticle : 0;
    if (FByArticle)
        SearchEndMarkers(firstArticle);
}

// No end marker can overlap "role=\"article\"": none begins with a unit of
// it (">", "v", "H"), and the one "r" in them is followed by "e", not "o".
// So the block passes, which skip the literals, and the part before the first
// literal together cover every place where a marker could start.
int TFeedReader::AddOpenEndMarkers(TMultiFind &f, int markerOf[]) const
{
    int added = 0;
    if (FAtEnd)
        return 0;
    for (int marker = 0; marker < 3; ++marker) {
        if (FEndOpen[marker] && f.count < TMultiFind::kMax) {
            f.needle[f.count++] = kEndMarkers[marker];
            markerOf[added++] = marker;
        }
    }
    return added;
}

void TFeedReader::TakeEndMarkers(const TMultiFind &f, int firstNeedle, const int markerOf[], int count,
                                 qsizetype searchedTo)
{
    for (int k = 0; k < count && !FAtEnd; ++k) {
        const qsizetype at = f.pos[firstNeedle + k];
        if (at < 0)
            continue;
        const int marker = markerOf[k];
        if (marker != kEndOfListMarker) {
            FAtEnd = true;
        } else {
            // Looks at every later occurrence too: settled either way.
            FAtEnd = IsEndOfListElement(FClean, at);
            FEndOpen[marker] = false;
        }
    }
    FEndFrom = qMax(FEndFrom, searchedTo);
    if (FEndFrom >= FClean.size())
        std::fill(std::begin(FEndOpen), std::end(FEndOpen), false);
}

void TFeedReader::SearchEndMarkers(qsizetype to)
{
    TMultiFind f;
    int markerOf[3];
    const int count = AddOpenEndMarkers(f, markerOf);
    if (count == 0 || FEndFrom >= to)
        return;
    MultiFind(QStringView(FClean).left(to), FEndFrom, f);
    TakeEndMarkers(f, 0, markerOf, count, to);
}

bool TFeedReader::AtEnd()
{
    SearchEndMarkers(FClean.size());
    return FAtEnd;
}

bool TFeedReader::NextArticleBlock(QStringView &block)
{
    const QStringView clean = FClean;
    const qsizetype i = FindText(clean, kArticle, FPos);
    if (i < 0) {
        FPos = clean.size();
        return false;
    }
    const qsizetype start = i + kArticle.size();
    // The block's end, the early literals inside it and the end markers, in one pass.
    TMultiFind f;
    f.needle[0] = kArticle;
    f.needle[1] = kNameLink;
    f.needle[2] = kSeparator;
    f.count = 3;
    int markerOf[3];
    const int markers = AddOpenEndMarkers(f, markerOf);
    MultiFind(clean, start, f, 0);
    const qsizetype end = f.pos[0] < 0 ? clean.size() : f.pos[0];
    TakeEndMarkers(f, 3, markerOf, markers, end);
    block = clean.mid(start, end - start);
    FLiterals.links = f.pos[1] >= 0 && f.pos[1] + kNameLink.size() <= end;
    FLiterals.details = f.pos[2] >= 0 && f.pos[2] + kSeparator.size() <= end;
    FPos = end;
    return true;
}

bool TFeedReader::NextPlaceLinkBlock(QStringView &block)
{
    const QStringView clean = FClean;
    const qsizetype start = FindPlaceLink(clean, FPos);
    if (start < 0) {
        FPos = clean.size();
        return false;
    }
    TTagInfo link;
    ParseStartTag(clean, start, link);
    const qsizetype next = FindPlaceLink(clean, link.end);
    const qsizetype end = next < 0 ? clean.size() : next;
    block = clean.mid(start, end - start);
    FPos = end;
    return true;
}

bool TFeedReader::Next(TFeedListing &listing)
{
    QStringView block;
    TEarlyLiterals literals;
    if (FByArticle) {
        if (!NextArticleBlock(block))
            return false;
        literals = {FLiterals.links, FLiterals.details};
    } else {
        if (!NextPlaceLinkBlock(block))
            return false;
        literals = FindEarlyLiterals(block);
    }
    listing = CutListing(block, FByArticle, literals, FKeyword);
    return true;
}

TFeedResult ParseFeedResult(QStringView resultJson)
{
    TFeedReader reader(resultJson);
    TFeedResult result;
    result.keyword = reader.Keyword();
    TFeedListing listing;
    while (reader.Next(listing))
        result.listings.append(std::move(listing));
    result.atEnd = reader.AtEnd();
    return result;
}

void TFeedResultHandler::Handle(QStringView resultJson)
{
    bool timerOn = false;
    auto switchTimerOn = [&] {
        if (!timerOn && setTimerEnabled)
            setTimerEnabled(true);
        timerOn = true;
    };
    if (setTimerEnabled)
        setTimerEnabled(false);
    try {
        TFeedReader reader(resultJson);
        TFeedListing l;
        int cards = 0;
        while (reader.Next(l)) {
            if (!isStarting || !isStarting()) {
                switchTimerOn();
                return;
            }
            if (addListing)
                addListing(l);
            else if (addOneToMds)
                addOneToMds(l.NAME, l.PHONE, l.ADDRESS, l.URL, l.EMAIL, l.CLASS, l.KEYWORD);
            ++cards;
        }
        switchTimerOn();
        if (resultParsed)
            resultParsed(cards, reader.AtEnd());
        if (reader.AtEnd()) {
            if (setCaption)
                setCaption(FeedCaptionFinished());
            return;
        }
        if (setCaption)
            setCaption(FeedCaptionIdle());
        if (saveData)
            saveData();
    } catch (...) {
        switchTimerOn();
        throw;
    }
}
