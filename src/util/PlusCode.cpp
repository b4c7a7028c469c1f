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

} // namespace

namespace PlusCode {

QString Encode(double latitude, double longitude)
{
    if (!std::isfinite(latitude) || !std::isfinite(longitude))
        return QString();
    long long lat = Cells(latitude) + 90LL * 8000;
    if (lat < 0)
        lat = 0;
    else if (lat >= kLatCells)
        lat = kLatCells - 1; // the north pole is in the last row of cells
    long long lng = (Cells(longitude) + 180LL * 8000) % kLngCells;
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

QString FromText(QStringView latitude, QStringView longitude)
{
    bool latOk = false;
    bool lngOk = false;
    const double lat = latitude.trimmed().toDouble(&latOk);
    const double lng = longitude.trimmed().toDouble(&lngOk);
    if (!latOk || !lngOk)
        return QString();
    return Encode(lat, lng);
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
