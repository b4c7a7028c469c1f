#pragma once
// One listing as read on a result card, and the callbacks that hand listings from the
// map browser window to the main window.
#include <QString>
#include <functional>

#include "collect/PollStatus.h"
#include "schema/ListingSchema.h"

// The card's fields of the listing schema, in its order (NAME, PHONE, ADDRESS, URL,
// EMAIL, CLASS, KEYWORD, then what the card shows besides), empty where the card
// shows nothing: RATING with a "." decimal point, REVIEWS a whole number, PRICE as
// shown, MAPURL the place link (absolute), LAT and LNG from it, PLACEID its place id.
struct TFeedListing
{
#define LARKSPIRE_CARD_MEMBER_Card(Name) QString Name;
#define LARKSPIRE_CARD_MEMBER_Intake(Name)
#define LARKSPIRE_CARD_MEMBER(Name, Kind, Source) LARKSPIRE_CARD_MEMBER_##Source(Name)
    LARKSPIRE_LISTING_FIELDS(LARKSPIRE_CARD_MEMBER)
#undef LARKSPIRE_CARD_MEMBER
#undef LARKSPIRE_CARD_MEMBER_Intake
#undef LARKSPIRE_CARD_MEMBER_Card

    // The listing as a table row: the card's cells, the others empty.
    TListingRow ToRow() const &;
    TListingRow ToRow() &&;

    bool operator==(const TFeedListing &) const = default;
};

inline TListingRow TFeedListing::ToRow() const &
{
    TListingRow row;
#define LARKSPIRE_CARD_COPY_Card(Name) row.Name = Name;
#define LARKSPIRE_CARD_COPY_Intake(Name)
#define LARKSPIRE_CARD_COPY(Name, Kind, Source) LARKSPIRE_CARD_COPY_##Source(Name)
    LARKSPIRE_LISTING_FIELDS(LARKSPIRE_CARD_COPY)
#undef LARKSPIRE_CARD_COPY
#undef LARKSPIRE_CARD_COPY_Intake
#undef LARKSPIRE_CARD_COPY_Card
    return row;
}

inline TListingRow TFeedListing::ToRow() &&
{
    TListingRow row;
#define LARKSPIRE_CARD_MOVE_Card(Name) row.Name = std::move(Name);
#define LARKSPIRE_CARD_MOVE_Intake(Name)
#define LARKSPIRE_CARD_MOVE(Name, Kind, Source) LARKSPIRE_CARD_MOVE_##Source(Name)
    LARKSPIRE_LISTING_FIELDS(LARKSPIRE_CARD_MOVE)
#undef LARKSPIRE_CARD_MOVE
#undef LARKSPIRE_CARD_MOVE_Intake
#undef LARKSPIRE_CARD_MOVE_Card
    return row;
}

// Intake of one listing: NAME, PHONE, ADDRESS, URL, EMAIL, ACLASS, KEYWORD.
using TAddOneToMds
    = std::function<void(const QString &NAME, const QString &PHONE, const QString &ADDRESS, const QString &URL,
                         const QString &EMAIL, const QString &ACLASS, const QString &KEYWORD)>;
// Intake of one listing with every field the card shows; says what intake made of it.
using TAddListing = std::function<TIntakeOutcome(const TFeedListing &Listing)>;
// Writes the settings file.
using TSaveData = std::function<void()>;
