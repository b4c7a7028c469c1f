/*
 * Builds the searches of a search list and the map addresses that open them. Lines cleans keyword
 * lists and FromKeywords crosses them with places. For a map view, ViewOf reads the view from an
 * address, and Tiles splits it into n x n tile centres, each written as "@lat,lng,zoomz" text by
 * AtText. Address joins a base, the encoded search and that text. The helpers convert between
 * latitude and Mercator y, so tiles are even in map pixels rather than in degrees.
 */
#include "searches/SearchPlan.h"

#include "util/TextUnits.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Web Mercator: the world is 256 * 2^zoom pixels wide at a zoom.
double WorldPx(double zoom) { return 256.0 * std::pow(2.0, zoom); }

// Turns latitude in degrees into Mercator y, in units where the whole map height is 2π: 0° gives
// 0, and ±85.0511° gives about ±π. LatOf is its inverse.
double MercatorY(double lat)
{
    const double r = lat * std::numbers::pi / 180.0;
    return std::log(std::tan(std::numbers::pi / 4 + r / 2));
}

double LatOf(double y) { return (2 * std::atan(std::exp(y)) - std::numbers::pi / 2) * 180.0 / std::numbers::pi; }

QString Number(double value, int decimals)
{
    // The value gets fixed decimals, then trailing zeros and a bare point are removed. For
    // example, 40.7 at 7 decimals is "40.7000000" and becomes "40.7", and 14 at 2 decimals becomes
    // "14". A tiny negative value rounds to "-0", which is returned as "0".
    QString text = QString::number(value, 'f', decimals);
    if (text.contains(u'.')) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

} // namespace

namespace SearchPlan {

QStringList Lines(const QString &text)
{
    QStringList out;
    QSet<QString> seen;
    // Runs of CR and LF split the lines, so CRLF endings and blank lines give no extra items.
    // Repeats are compared exactly, after trimming.
    for (const QString &line : text.split(QRegularExpression(QStringLiteral("[\r\n]+")))) {
        const QString item = TextUnits::Trim(line).toString();
        if (!item.isEmpty() && !seen.contains(item)) {
            seen.insert(item);
            out << item;
        }
    }
    return out;
}

QList<TSearchItem> FromKeywords(const QStringList &keywords, const QStringList &places)
{
    QList<TSearchItem> out;
    for (const QString &keyword : keywords) {
        if (places.isEmpty())
            out.append({keyword, QString(), 0});
        // Keywords {cafe, bar} with places {Rome, Milan} give cafe Rome, cafe Milan, bar Rome, bar
        // Milan. With no keywords the result is empty.
        for (const QString &place : places)
            out.append({keyword + u' ' + place, QString(), 0});
    }
    return out;
}

std::optional<TMapView> ViewOf(const QUrl &address)
{
    static const QRegularExpression at(
        QStringLiteral("/@(-?\\d+(?:\\.\\d+)?),(-?\\d+(?:\\.\\d+)?),(\\d+(?:\\.\\d+)?)z(?:[/?,]|$)"));
    const QRegularExpressionMatch m = at.match(address.path(QUrl::FullyDecoded));
    if (!m.hasMatch())
        return std::nullopt;
    TMapView view {m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble()};
    // The regex admits no negative zoom, and this check rejects a latitude past the map's edge.
    // For example, "/maps/@40.7,-73.9,14z/data" gives 40.7, -73.9, 14.
    if (std::abs(view.Lat) > 85.06 || std::abs(view.Lng) > 180 || view.Zoom < 0 || view.Zoom > 22)
        return std::nullopt;
    return view;
}

QList<TSearchItem> Tiles(const QString &search, const TMapView &view, QSize viewPx, int n)
{
    QList<TSearchItem> out;
    if (n < 1 || viewPx.isEmpty())
        return out;
    constexpr double kPi = std::numbers::pi;
    constexpr double kMaxLat = 85.0511; // the Mercator map's edge
    const double world = WorldPx(view.Zoom);
    // A view wider or taller than the world (zoom 0, a large window) is tiled over the world only.
    const double spanX = std::min(360.0, viewPx.width() / world * 360.0);      // degrees of longitude
    const double spanY = std::min(2 * kPi, viewPx.height() / world * 2 * kPi); // Mercator units
    // top keeps the tiled band inside the map: at most π, and at least -π + spanY, so the band's
    // bottom does not pass -π.
    double top = std::min(kPi, MercatorY(std::clamp(view.Lat, -kMaxLat, kMaxLat)) + spanY / 2);
    top = std::max(top, -kPi + spanY);
    const double west = view.Lng - spanX / 2;
    // The zoom at which a tile fills the view, whichever way the view is longer.
    const double zoomX = std::log2(viewPx.width() * 360.0 / (spanX / n) / 256.0);
    const double zoomY = std::log2(viewPx.height() * 2 * kPi / (spanY / n) / 256.0);
    const double zoom = std::clamp(std::max(zoomX, zoomY), 1.0, 22.0);
    for (int row = 0; row < n; ++row) {
        for (int col = 0; col < n; ++col) {
            TMapView tile;
            tile.Lat = std::clamp(LatOf(top - spanY * (row + 0.5) / n), -kMaxLat, kMaxLat);
            // fmod keeps the sign of its argument, hence the +360 below. A centre at 190° becomes
            // fmod(370, 360) - 180 = -170°.
            tile.Lng = std::fmod(west + spanX * (col + 0.5) / n + 180.0, 360.0);
            if (tile.Lng < 0)
                tile.Lng += 360.0;
            tile.Lng -= 180.0;
            tile.Zoom = zoom;
            out.append({search, AtText(tile), 0});
        }
    }
    return out;
}

QString AtText(const TMapView &view)
{
    // Lat and lng get up to 7 decimals and zoom up to 2. A view of 40.7, -73.9, 15 gives
    // "@40.7,-73.9,15z", which ViewOf reads back.
    return u'@' + Number(view.Lat, 7) + u',' + Number(view.Lng, 7) + u',' + Number(view.Zoom, 2) + u'z';
}

QString Address(const QString &base, const TSearchItem &item)
{
    QString address = base;
    if (!address.endsWith(u'/'))
        address += u'/';
    // Unreserved characters stay and others become %XX, so "cafe Rome" becomes "cafe%20Rome". The
    // tile's @ text is added as it is.
    address += QString::fromLatin1(QUrl::toPercentEncoding(item.Text));
    if (!item.At.isEmpty())
        address += u'/' + item.At;
    return address;
}

} // namespace SearchPlan
