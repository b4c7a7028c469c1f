#pragma once
// The feed's card reader: one card's block of the result list cut into the
// fields a person reads on it.
#include "collect/CardRows.h"
#include "collect/FeedListing.h"

#include <QString>
#include <QStringView>

// Whether a block holds the early markup's name link and detail separator.
struct TEarlyLiterals
{
    bool links = false;
    bool details = false;
};

TEarlyLiterals FindEarlyLiterals(QStringView block);

// The listing of the card `block` holds; `startsInCardTag` when the block
// starts inside the card's own start tag (after role="article").
TFeedListing CutListing(QStringView block, bool startsInCardTag, TEarlyLiterals literals, const QString &keyword,
                        TCardReading reading = TCardReading::Auto);
