#pragma once
// Callbacks handed from the main window to the map browser window, and the
// listing they carry.
#include <QString>
#include <functional>

// One listing as read on a result card. The seven texts of TAddOneToMds come
// first; the rest are what the card shows besides, empty where it shows nothing:
// RATING with a "." decimal point, REVIEWS a whole number, PRICE as shown,
// MAPURL the place link (absolute), LAT and LNG from it, PLACEID its place id.
struct TFeedListing
{
    QString NAME, PHONE, ADDRESS, URL, EMAIL, ACLASS, KEYWORD;
    QString RATING, REVIEWS, PRICE, MAPURL, LAT, LNG, PLACEID;

    bool operator==(const TFeedListing &) const = default;
};

// Intake of one listing: NAME, PHONE, ADDRESS, URL, EMAIL, ACLASS, KEYWORD.
using TAddOneToMds = std::function<void(const QString &NAME, const QString &PHONE,
                                        const QString &ADDRESS, const QString &URL,
                                        const QString &EMAIL, const QString &ACLASS,
                                        const QString &KEYWORD)>;
// Intake of one listing with every field the card shows.
using TAddListing = std::function<void(const TFeedListing &Listing)>;
// Writes the settings file.
using TSaveData = std::function<void()>;
