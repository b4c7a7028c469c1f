#pragma once
// The searches of a search list and the addresses that open them: every keyword
// with every place, or one search split over the map's view into N x N tiles.
#include <QList>
#include <QSize>
#include <QString>
#include <QUrl>
#include <optional>

struct TSearchItem
{
    QString Text;  // what is searched for; the listings' KEYWORD
    QString At;    // "@lat,lng,zoomz" of a tile, or empty
    int Added = 0; // listings this search added

    bool operator==(const TSearchItem &) const = default;
};

// Where the map looks: the "@lat,lng,zoomz" part of its address.
struct TMapView
{
    double Lat = 0, Lng = 0, Zoom = 0;
};

namespace SearchPlan {

// Google Maps' search addresses.
inline const QString DefaultBase = QStringLiteral("https://www.google.com/maps/search/");

// Lines of a text box: trimmed, blank ones and repeats left out, in order.
QStringList Lines(const QString &text);

// Every keyword with every place ("keyword place"), keyword by keyword; without
// places, the keywords alone.
QList<TSearchItem> FromKeywords(const QStringList &keywords, const QStringList &places);

// The map view named in an address ("…/@40.7,-73.9,14z…"), if it names one.
std::optional<TMapView> ViewOf(const QUrl &address);

// The view of `viewPx` pixels at `view` split into n x n tiles, row by row from the
// north-west; each tile's centre at the zoom that makes the tile fill the view.
QList<TSearchItem> Tiles(const QString &search, const TMapView &view, QSize viewPx, int n);

// base + the search percent-encoded (+ "/" + its tile's "@…" part).
QString Address(const QString &base, const TSearchItem &item);

// The "@lat,lng,zoomz" text of a view.
QString AtText(const TMapView &view);

} // namespace SearchPlan
