#pragma once
// The link of a result card to its place on the map: the address itself and what
// its data part carries, the coordinates ("!3d<lat>!4d<lng>") and the place's ids
// ("!19s<id>", or the feature id "!1s0x…:0x…").
#include <QString>
#include <QStringView>

struct TPlaceLink
{
    QString MAPURL;   // absolute http(s) address, character references decoded
    QString LAT, LNG; // plain decimals; empty unless both are there and in range
    QString PLACEID;  // the "!19s" id, else the "!1s" feature id; empty when neither
    bool operator==(const TPlaceLink &) const = default;
};

// `href` as the markup writes it (references such as "&amp;" not yet decoded).
// A relative link is taken against https://www.google.com; anything that is not
// an http(s) link to the maps gives an empty result.
TPlaceLink ReadPlaceLink(QStringView href);
