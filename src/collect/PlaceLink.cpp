#include "collect/PlaceLink.h"

#include <QUrl>
#include <QVarLengthArray>

#include <cstring>
#include <utility>

#include "collect/FeedTextScan.h"
#include "collect/HtmlText.h"
#include "util/TextUnits.h"

namespace {

// ASCII case-insensitive, with a lower-case prefix.
bool StartsWith(QStringView s, QStringView lowerPrefix)
{
    return s.size() >= lowerPrefix.size() && TextUnits::SameAsciiNoCase(s.left(lowerPrefix.size()), lowerPrefix);
}

bool StartsWithExactly(QStringView s, QStringView prefix)
{
    return s.size() >= prefix.size()
        && std::memcmp(s.utf16(), prefix.utf16(), size_t(prefix.size()) * sizeof(char16_t)) == 0;
}

// "-12.5", "40", "+3.25": the plain decimal, or empty; checked by hand, a poll reads
// a thousand.
QString Coordinate(QStringView text, int limit)
{
    if (text.isEmpty() || text.size() > 32)
        return QString();
    qsizetype i = (text[0] == u'-' || text[0] == u'+') ? 1 : 0;
    bool digits = false, point = false;
    for (qsizetype k = i; k < text.size(); ++k) {
        const char16_t c = text[k].unicode();
        if (c >= u'0' && c <= u'9')
            digits = true;
        else if (c == u'.' && !point && digits)
            point = true;
        else
            return QString();
    }
    if (!digits || text.back() == u'.')
        return QString();
    // Within the limit: a whole part below it, or equal to it with only zeros after.
    int whole = 0;
    qsizetype k = i;
    for (; k < text.size() && text[k] != u'.'; ++k) {
        whole = whole * 10 + (text[k].unicode() - u'0');
        if (whole > limit)
            return QString();
    }
    if (whole == limit)
        for (++k; k < text.size(); ++k)
            if (text[k] != u'0')
                return QString();
    return (text[0] == u'+' ? text.mid(1) : text).toString();
}

bool IdChars(QStringView s)
{
    if (s.isEmpty() || s.size() > 200)
        return false;
    for (QChar c : s) {
        const char16_t u = c.unicode();
        if (!((u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || u == u'_'
              || u == u'-'))
            return false;
    }
    return true;
}

// "0x89c25a:0x1a2b": two hexadecimal numbers joined by ":".
bool FeatureId(QStringView s)
{
    const qsizetype colon = FindUnit(s, u':');
    if (colon < 0 || s.size() > 64)
        return false;
    for (QStringView half : {s.left(colon), s.mid(colon + 1)}) {
        if (half.size() < 3 || !StartsWith(half, u"0x"))
            return false;
        for (QChar c : half.mid(2))
            if (TextUnits::HexDigitValue(c) < 0)
                return false;
    }
    return true;
}

// One "!<field><type><value>" entry of the data part.
struct TEntry
{
    QStringView key; // field number and type letter, "3d"
    QStringView value;
};

// The entries read; the rest are passed over.
enum class TKey
{
    Other,
    Lat,       // "3d"
    Lng,       // "4d"
    PlaceId,   // "19s"
    FeatureId, // "1s"
};

// Checked by hand: a link holds a dozen entries and a poll reads a thousand links.
TKey KeyOf(QStringView key)
{
    const char16_t *k = key.utf16();
    if (key.size() == 2) {
        if (k[1] == u'd')
            return k[0] == u'3' ? TKey::Lat : k[0] == u'4' ? TKey::Lng : TKey::Other;
        return k[0] == u'1' && k[1] == u's' ? TKey::FeatureId : TKey::Other;
    }
    return key.size() == 3 && k[0] == u'1' && k[1] == u'9' && k[2] == u's' ? TKey::PlaceId : TKey::Other;
}

TEntry SplitEntry(QStringView token)
{
    qsizetype i = 0;
    while (i < token.size() && token[i].unicode() >= u'0' && token[i].unicode() <= u'9')
        ++i;
    if (i == 0 || i >= token.size())
        return {};
    return {token.left(i + 1), token.mid(i + 1)};
}

bool IsAsciiLetters(QStringView s)
{
    for (QChar c : s) {
        const char16_t u = c.unicode() | 0x20;
        if (u < u'a' || u > u'z')
            return false;
    }
    return true;
}

// Google's own hosts: "google.com", "www.google.de", "maps.google.co.uk", "www.google.com.au",
// with a port or not. A "/maps/" path on any other host is not a place of Google Maps.
bool IsGoogleHost(QStringView host)
{
    if (const qsizetype colon = FindUnit(host, u':'); colon >= 0)
        host = host.left(colon);
    if (host.endsWith(u'.'))
        host.chop(1);
    QVarLengthArray<QStringView, 8> labels;
    for (qsizetype from = 0; from <= host.size();) {
        qsizetype dot = FindUnit(host, u'.', from);
        if (dot < 0)
            dot = host.size();
        const QStringView label = host.mid(from, dot - from);
        if (label.isEmpty())
            return false;
        labels.append(label);
        from = dot + 1;
    }
    qsizetype google = -1;
    for (qsizetype i = 0; i < labels.size(); ++i)
        if (TextUnits::SameAsciiNoCase(labels[i], u"google"))
            google = i;
    const qsizetype after = labels.size() - 1 - google;
    if (google < 0 || after < 1 || after > 2)
        return false;
    for (qsizetype i = google + 1; i < labels.size(); ++i)
        if (labels[i].size() < 2 || labels[i].size() > 3 || !IsAsciiLetters(labels[i]))
            return false;
    return true;
}

} // namespace

TPlaceLink ReadPlaceLink(QStringView href)
{
    TPlaceLink link;
    QString url = DecodeCharacterReferences(href);
    if (const QStringView trimmed = TextUnits::Trim(url); trimmed.size() != url.size())
        url = trimmed.toString();
    if (StartsWithExactly(url, u"//"))
        url.prepend(u"https:");
    else if (StartsWithExactly(url, u"/"))
        url.prepend(u"https://www.google.com");
    // Read by hand rather than through a URL parser: a poll reads a thousand of these.
    const QStringView u = url; // read only: no detach check per unit
    qsizetype hostStart;
    if (StartsWith(u, u"https://"))
        hostStart = 8;
    else if (StartsWith(u, u"http://"))
        hostStart = 7;
    else
        return link;
    qsizetype pathStart = hostStart;
    while (pathStart < u.size() && u[pathStart] != u'/' && u[pathStart] != u'?' && u[pathStart] != u'#')
        ++pathStart;
    qsizetype pathEnd = FindUnit(u, u'?', pathStart);
    pathEnd = pathEnd < 0 ? u.size() : pathEnd;
    if (const qsizetype fragment = FindUnit(u.left(pathEnd), u'#', pathStart); fragment >= 0)
        pathEnd = fragment;
    const QStringView host = u.mid(hostStart, pathStart - hostStart);
    const QStringView rawPath = u.mid(pathStart, pathEnd - pathStart);
    if (host.isEmpty() || FindUnit(host, u'@') >= 0 || !StartsWithExactly(rawPath, u"/maps/") || !IsGoogleHost(host))
        return link;
    // Moved: the views of `url` read below stay valid, as the text itself stays where it is.
    link.MAPURL = std::move(url);

    // The entries may be percent-encoded ("%211s0x1%3A0x2"); the query is not part of them.
    // Only an encoded "!" needs the whole path decoded; a value is decoded where it is read.
    QString decoded;
    QStringView path = rawPath;
    const bool percent = FindUnit(rawPath, u'%') >= 0;
    if (percent && FindText(rawPath, u"%21") >= 0) {
        decoded = QUrl::fromPercentEncoding(rawPath.toUtf8());
        path = decoded;
    }
    const qsizetype data = FindText(path, u"/data=");
    if (data < 0)
        return link;
    const QStringView entries = path.mid(data + 6);
    const bool encoded = percent && FindUnit(entries, u'%') >= 0;
    QStringView featureId; // a view of the link, or of featureIdCopy when decoded
    QString featureIdCopy;
    TEntry previous;
    TKey previousKey = TKey::Other;
    QString value, previousValue; // decoded values ("0x1%3A0x2"), kept while an entry refers to them
    for (qsizetype from = 0; from < entries.size();) {
        qsizetype bang = FindUnit(entries, u'!', from);
        if (bang < 0)
            bang = entries.size();
        const QStringView token = entries.mid(from, bang - from);
        from = bang + 1;
        if (token.isEmpty())
            continue;
        TEntry e = SplitEntry(token);
        const TKey key = KeyOf(e.key);
        // Only the entries read below are worth decoding.
        if (encoded && key != TKey::Other && e.value.contains(u'%')) {
            value = QUrl::fromPercentEncoding(e.value.toUtf8());
            e.value = value;
        }
        if (key == TKey::Lng && previousKey == TKey::Lat && link.LAT.isEmpty()) {
            QString lat = Coordinate(previous.value, 90), lng = Coordinate(e.value, 180);
            if (!lat.isEmpty() && !lng.isEmpty()) {
                link.LAT = std::move(lat);
                link.LNG = std::move(lng);
            }
        } else if (key == TKey::PlaceId && link.PLACEID.isEmpty() && IdChars(e.value)) {
            link.PLACEID = e.value.toString();
        } else if (key == TKey::FeatureId && featureId.isEmpty() && FeatureId(e.value)) {
            featureId = e.value;
            if (encoded) { // the decoded value's buffer is reused
                featureIdCopy = e.value.toString();
                featureId = featureIdCopy;
            }
        }
        previous = e;
        previousKey = key;
        if (!value.isEmpty() && e.value.data() == value.constData()) {
            previousValue.swap(value);
            previous.value = previousValue;
        }
        value.clear();
    }
    if (link.PLACEID.isEmpty())
        link.PLACEID = featureId.toString();
    return link;
}
