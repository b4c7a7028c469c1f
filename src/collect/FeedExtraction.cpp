#include "collect/FeedExtraction.h"

#include <QCoreApplication>

#include "collect/FeedCard.h"
#include "collect/FeedTags.h"
#include "collect/FeedTextScan.h"
#include "collect/HtmlText.h"

#include <algorithm>
#include <climits>
#include <iterator>
#include <utility>

using namespace FeedTags;

namespace {

// The text of the element whose start tag ends at `pos`, raw; returns the index after
// its end tag. `control` is set when it holds a link or a button.
qsizetype ElementText(QStringView s, qsizetype pos, QString &text, bool &control)
{
    const qsizetype n = s.size();
    int depth = 0;
    while (pos < n) {
        const qsizetype lt = FindUnit(s, u'<', pos);
        if (lt < 0) {
            text += s.mid(pos);
            return n;
        }
        text += s.mid(pos, lt - pos);
        pos = lt;
        if (pos + 1 < n && s[pos + 1] == u'/') {
            const qsizetype gt = FindUnit(s, u'>', pos);
            pos = gt < 0 ? n : gt + 1;
            if (--depth < 0)
                return pos;
            continue;
        }
        TTagInfo tag;
        if (!ParseStartTag(s, pos, tag)) {
            text += s[pos];
            ++pos;
            continue;
        }
        pos = tag.end;
        control = control || Same(tag.name, u"a") || Same(tag.name, u"button");
        if (!tag.selfClosing && !IsVoidElement(tag.name))
            ++depth;
    }
    return n;
}

// Whether a block after the card whose start tag is at `cardTag` ends the list, in any
// language: a short text in a paragraph of the body text's readable class, and no link
// or button ("Can't find what you're looking for?" offers one; a card holds several).
bool EndBlockAfterCard(QStringView s, qsizetype cardTag)
{
    constexpr qsizetype kShortText = 120;
    constexpr int kNone = INT_MIN;
    // The block's paragraph is after the card, or there is no such block.
    if (cardTag < 0 || FindText(s, u"<p", cardTag) < 0)
        return false;
    TTagInfo tag;
    if (!ParseStartTag(s, cardTag, tag))
        return false;
    const qsizetype n = s.size();
    qsizetype pos = tag.end;
    int depth = tag.selfClosing || IsVoidElement(tag.name) ? 0 : 1; // relative to the card's parent
    int blockDepth = kNone;                                         // where the block being looked at began
    bool control = false;
    bool endText = false;
    while (pos < n) {
        const qsizetype lt = FindUnit(s, u'<', pos);
        if (lt < 0)
            break;
        pos = lt;
        if (pos + 3 < n && s[pos + 1] == u'!' && s[pos + 2] == u'-' && s[pos + 3] == u'-') {
            const qsizetype e = s.indexOf(u"-->", pos + 4);
            pos = e < 0 ? n : e + 3;
            continue;
        }
        if (pos + 1 < n && s[pos + 1] == u'/') {
            const qsizetype gt = FindUnit(s, u'>', pos);
            pos = gt < 0 ? n : gt + 1;
            --depth;
            if (blockDepth != kNone && depth <= blockDepth) {
                if (endText && !control)
                    return true;
                blockDepth = kNone;
            }
            continue;
        }
        if (!ParseStartTag(s, pos, tag)) {
            ++pos;
            continue;
        }
        pos = tag.end;
        const bool opens = !tag.selfClosing && !IsVoidElement(tag.name);
        if (blockDepth == kNone && depth <= 0) {
            blockDepth = depth; // a block beside the card, or beside what holds it
            control = endText = false;
        }
        if (blockDepth == kNone)
            continue; // still inside the card
        if (Same(tag.name, u"a") || Same(tag.name, u"button")) {
            control = true;
        } else if (opens && Same(tag.name, u"p") && HasClassToken(tag.classes, kBodyTextClass)) {
            QString raw;
            pos = ElementText(s, pos, raw, control);
            const QString text = ReadableText(raw);
            endText = endText || (!text.isEmpty() && text.size() <= kShortText);
            continue;
        }
        if (opens)
            ++depth;
        else if (depth == blockDepth)
            blockDepth = kNone; // a block of one empty element
    }
    return blockDepth != kNone && endText && !control;
}

} // namespace

bool IsBareListing(const TFeedListing &l)
{
    return !l.NAME.isEmpty() && l.CLASS.isEmpty() && l.ADDRESS.isEmpty() && l.PHONE.isEmpty() && l.URL.isEmpty()
        && l.RATING.isEmpty() && l.REVIEWS.isEmpty() && l.HOURS.isEmpty() && l.DESCRIPTION.isEmpty()
        && l.STATUS.isEmpty();
}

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

TFeedReader::TFeedReader(QStringView resultJson, TCardReading reading)
    : FReading(reading)
{
    // Read by structure alone, the end is the block after the last card, never a marker.
    if (reading == TCardReading::Structure)
        std::fill(std::begin(FEndOpen), std::end(FEndOpen), false);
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

qsizetype TFeedReader::LastCardStart() const
{
    qsizetype last = FLastCard;
    const QStringView clean = FClean;
    if (FByArticle) {
        for (qsizetype i = FindText(clean, kArticle, FPos); i >= 0; i = FindText(clean, kArticle, i + kArticle.size()))
            last = TagStartBefore(clean, i);
    } else {
        for (qsizetype i = FindPlaceLink(clean, FPos); i >= 0; i = FindPlaceLink(clean, i + 2))
            last = i;
    }
    return last;
}

bool TFeedReader::AtEnd()
{
    SearchEndMarkers(FClean.size());
    if (!FAtEnd && !FEndByStructureDone) {
        FEndByStructureDone = true;
        FAtEnd = EndBlockAfterCard(FClean, LastCardStart());
    }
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
    FLastCard = TagStartBefore(clean, i);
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
    FLastCard = start;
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
    listing = CutListing(block, FByArticle, literals, FKeyword, FReading);
    return true;
}

TFeedResult ParseFeedResult(QStringView resultJson, TCardReading reading)
{
    TFeedReader reader(resultJson, reading);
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
        int bare = 0;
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
            bare += IsBareListing(l) ? 1 : 0;
        }
        switchTimerOn();
        if (resultParsed)
            resultParsed(cards, bare, reader.AtEnd());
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
