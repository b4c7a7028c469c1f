#include "util/PlusCode.h"

#include <cmath>

namespace {

constexpr char16_t kAlphabet[] = u"23456789CFGHJMPQRVWX";
constexpr int kBase = 20;
constexpr int kPairs = 5;
// Whole units of 1/8000 degree: the size of a 10-digit code's cell (20^3 = 8000).
constexpr double kCellsPerDegree = 8000.0;
constexpr long long kLatCells = 180LL * 8000;
constexpr long long kLngCells = 360LL * 8000;

int DigitValue(QChar c)
{
    const char16_t u = c.toUpper().unicode();
    for (int i = 0; i < kBase; ++i)
        if (kAlphabet[i] == u)
            return i;
    return -1;
}

// Degrees to whole cells. Rounded to a millionth of a cell first, so a coordinate
// written in decimal (47.0000625) does not fall into the cell below by a binary error.
long long Cells(double degrees)
{
    return static_cast<long long>(std::floor(std::round(degrees * kCellsPerDegree * 1e6) / 1e6));
}

// Cells from the point's south-west corner: rows from 90° south, columns from 180° west.
QString EncodeCells(long long latCells, long long lngCells)
{
    long long lat = latCells + 90LL * 8000;
    if (lat < 0)
        lat = 0;
    else if (lat >= kLatCells)
        lat = kLatCells - 1; // the north pole is in the last row of cells
    long long lng = (lngCells + 180LL * 8000) % kLngCells;
    if (lng < 0)
        lng += kLngCells;

    QString code(kPairs * 2 + 1, u'0');
    // From the last pair to the first; "+" after the eighth digit.
    for (int pair = kPairs - 1; pair >= 0; --pair) {
        const int at = pair * 2 + (pair >= 4 ? 1 : 0);
        code[at] = QChar(kAlphabet[lat % kBase]);
        code[at + 1] = QChar(kAlphabet[lng % kBase]);
        lat /= kBase;
        lng /= kBase;
    }
    code[8] = u'+';
    return code;
}

// A plain decimal ("-73.9856", as the place link writes it) to whole cells, exactly and
// without a locale: false for anything else, or more digits than fit the arithmetic.
bool CellsOfText(QStringView text, long long &cells)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    const bool negative = i < n && text[i] == u'-';
    if (negative || (i < n && text[i] == u'+'))
        ++i;
    long long mantissa = 0;
    long long scale = 1; // 10 to the number of decimals
    int digits = 0;
    bool point = false;
    for (; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'.' && !point) {
            point = true;
        } else if (c >= u'0' && c <= u'9') {
            if (++digits > 14)
                return false;
            mantissa = mantissa * 10 + (c - u'0');
            if (point)
                scale *= 10;
        } else {
            return false;
        }
    }
    if (digits == 0)
        return false;
    // floor(value * 8000), also for negative values.
    const long long scaled = mantissa * 8000;
    long long whole = scaled / scale;
    if (negative) {
        whole = -whole;
        if (scaled % scale != 0)
            --whole;
    }
    cells = whole;
    return true;
}

} // namespace

namespace PlusCode {

QString Encode(double latitude, double longitude)
{
    if (!std::isfinite(latitude) || !std::isfinite(longitude))
        return QString();
    return EncodeCells(Cells(latitude), Cells(longitude));
}

QString FromText(QStringView latitude, QStringView longitude)
{
    long long lat = 0;
    long long lng = 0;
    if (CellsOfText(latitude, lat) && CellsOfText(longitude, lng))
        return EncodeCells(lat, lng);
    bool latOk = false;
    bool lngOk = false;
    const double latValue = latitude.trimmed().toDouble(&latOk);
    const double lngValue = longitude.trimmed().toDouble(&lngOk);
    if (!latOk || !lngOk)
        return QString();
    return Encode(latValue, lngValue);
}

QString LeadingFullCode(QStringView address)
{
    const QStringView a = address.trimmed();
    // Eight digits, "+", then at least two: the first pair's latitude digit is below 9
    // ("C" or less), its longitude digit below 18 ("V" or less).
    if (a.size() < 11 || a[8] != u'+')
        return QString();
    for (int i = 0; i < 8; ++i)
        if (DigitValue(a[i]) < 0)
            return QString();
    if (DigitValue(a[0]) > 8 || DigitValue(a[1]) > 17)
        return QString();
    qsizetype end = 9;
    while (end < a.size() && DigitValue(a[end]) >= 0)
        ++end;
    if (end - 9 < 2 || (end < a.size() && !a[end].isSpace() && a[end] != u','))
        return QString();
    return a.left(end).toString().toUpper();
}

} // namespace PlusCode
