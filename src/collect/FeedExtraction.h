#pragma once
// Reading the map page's result list: the collection script run in the page,
// and the handler of its result, which cuts the list markup into listings and
// hands them to the main window.
#include "collect/CardRows.h"
#include "collect/FeedListing.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>

struct TMultiFind;

// The eight lines of the script the map window runs in the page every poll.
QStringList CollectScriptLines();
// Those lines joined with "\n".
QString CollectScript();

// Captions the map window shows after a result has been parsed.
QString FeedCaptionIdle();     // "谷歌地图"
QString FeedCaptionFinished(); // "谷歌地图-本次已采集完成！"

struct TFeedResult
{
    QString keyword;
    QList<TFeedListing> listings; // page order
    bool atEnd = false;           // the page shows the end of the result list
};

// A card of which nothing but the name and its place link could be read: on most of a
// poll's cards, the page is laid out in a way the reader does not know.
bool IsBareListing(const TFeedListing &listing);

// Walks one script result listing by listing, in page order. Cutting is done
// on views of the cleaned text, so a whole result costs time linear in its length.
class TFeedReader
{
public:
    explicit TFeedReader(QStringView resultJson, TCardReading reading = TCardReading::Auto);

    const QString &Keyword() const { return FKeyword; }
    // Cuts the next listing into `listing`; false when there is none left.
    bool Next(TFeedListing &listing);
    // Whether the page shows the end of the result list: a marker of the end anywhere in
    // the text, or, read by structure, a short paragraph of text after the last card.
    bool AtEnd();

private:
    bool NextArticleBlock(QStringView &block);
    bool NextPlaceLinkBlock(QStringView &block);
    int AddOpenEndMarkers(TMultiFind &f, int markerOf[]) const;
    void TakeEndMarkers(const TMultiFind &f, int firstNeedle, const int markerOf[], int count, qsizetype searchedTo);
    void SearchEndMarkers(qsizetype to);
    qsizetype LastCardStart() const;

    QString FKeyword;
    QString FClean;
    TCardReading FReading = TCardReading::Auto;
    qsizetype FPos = 0;
    qsizetype FLastCard = -1; // start tag of the last card cut
    bool FByArticle = true;
    struct
    {
        bool links = false, details = false;
    } FLiterals; // early literals found in the last article block
    // The end-of-list markers are looked for in the passes that cut the
    // article blocks; [0, FEndFrom) has been searched.
    bool FAtEnd = false;
    bool FEndByStructureDone = false;
    bool FEndOpen[3] = {true, true, true}; // markers still looked for
    qsizetype FEndFrom = 0;
};

// Everything one result holds, without any side effect.
TFeedResult ParseFeedResult(QStringView resultJson, TCardReading reading = TCardReading::Auto);

// The map window's handling of a script result. The window only connects the
// hooks to its browser, poll timer, caption and the main window's callbacks.
class TFeedResultHandler
{
public:
    std::function<bool()> isStarting;          // the window's FIsStarting; unset counts as false
    std::function<void(bool)> setTimerEnabled; // the poll timer
    std::function<void(const QString &)> setCaption;
    TAddOneToMds addOneToMds;
    TAddListing addListing; // when set, takes every listing in place of addOneToMds
    TSaveData saveData;
    // After a result's listings were handed over: how many cards it held, how many of
    // them were bare (IsBareListing), and whether the list has reached its end.
    std::function<void(int cards, int bareCards, bool atEnd)> resultParsed;

    // Timer off while parsing and on again on every way out; an error raised
    // by a callback leaves the remaining listings unhandled and propagates.
    void Handle(QStringView resultJson);
};
