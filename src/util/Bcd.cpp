/*
 * Keeps a decimal number as a sign, a byte array of digit values 0 to 9 with the most significant
 * first, and a scale that counts how many of those digits are fractional. TryParse builds this
 * form from text, and Normalize makes it canonical, so operator== can compare the three fields
 * directly. operator+ pads both operands to the same integer length and scale and then works digit
 * by digit with the helper functions.
 */
#include "util/Bcd.h"

#include "util/Errors.h"
#include "util/TextUnits.h"

#include <algorithm>

namespace {
// Both magnitudes are aligned to the same scale first: same length, digit by digit.
int compareAligned(const QByteArray &a, const QByteArray &b)
{
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    return 0;
}

QByteArray addAligned(const QByteArray &a, const QByteArray &b)
{
    // One extra leading place holds the final carry. For example, [9,5] + [0,7] at scale 1 gives
    // [1,0,2], which is 10.2; Normalize drops the leading place when it is zero.
    QByteArray out(a.size() + 1, 0);
    int carry = 0;
    for (qsizetype i = a.size() - 1; i >= 0; --i) {
        const int d = a[i] + b[i] + carry;
        out[i + 1] = char(d % 10);
        carry = d / 10;
    }
    out[0] = char(carry);
    return out;
}

// a >= b required.
QByteArray subAligned(const QByteArray &a, const QByteArray &b)
{
    // The digits are worked from the right, and a borrow carries to the next place; for example,
    // [5] - [3] gives [2].
    QByteArray out(a.size(), 0);
    int borrow = 0;
    for (qsizetype i = a.size() - 1; i >= 0; --i) {
        int d = a[i] - b[i] - borrow;
        borrow = d < 0 ? 1 : 0;
        if (d < 0)
            d += 10;
        out[i] = char(d);
    }
    return out;
}
} // namespace

bool TBcd::TryParse(const QString &text, QChar decimalSeparator, TBcd *out)
{
    const QStringView number = TextUnits::Trim(text);
    qsizetype i = 0;
    const qsizetype n = number.size();
    TBcd r;
    // At most one sign is read, and only at the start.
    if (i < n && (number[i] == u'-' || number[i] == u'+')) {
        r.FNegative = number[i] == u'-';
        ++i;
    }
    bool seenPoint = false, seenDigit = false;
    for (; i < n; ++i) {
        const QChar c = number[i];
        if (c >= u'0' && c <= u'9') {
            r.FDigits.append(char(c.unicode() - u'0'));
            if (seenPoint)
                ++r.FScale;
            seenDigit = true;
        } else if (c == decimalSeparator && !seenPoint) {
            seenPoint = true;
        } else {
            // Any other character, including a second separator or a group separator, makes the
            // whole text invalid; "1,000" fails when '.' is the separator.
            return false;
        }
    }
    // Text made of only a sign or a separator, or empty after trimming, is refused.
    if (!seenDigit)
        return false;
    r.Normalize();
    if (out)
        *out = r;
    return true;
}

TBcd TBcd::FromString(const QString &text, QChar decimalSeparator)
{
    TBcd r;
    if (!TryParse(text, decimalSeparator, &r))
        throw ELarkspireError(QStringLiteral("'%1' is not a valid BCD value").arg(text));
    return r;
}

void TBcd::Normalize()
{
    // Trailing fractional zeros are removed first; for example, "-12.50" parses as digits
    // [1,2,5,0] at scale 2 and becomes [1,2,5] at scale 1, which prints as "-12.5".
    while (FScale > 0 && !FDigits.isEmpty() && FDigits.back() == 0) {
        FDigits.chop(1);
        --FScale;
    }
    qsizetype lead = 0;
    // Leading zeros of the integer part are removed, but fractional digits are never removed here.
    while (lead < FDigits.size() - FScale && FDigits[lead] == 0)
        ++lead;
    FDigits.remove(0, lead);
    // Every zero value becomes the same empty, unsigned form, so "-0.00" equals "0" and prints as
    // "0".
    if (std::all_of(FDigits.cbegin(), FDigits.cend(), [](char d) { return d == 0; })) {
        FDigits.clear();
        FScale = 0;
        FNegative = false;
    }
}

QString TBcd::ToString(QChar decimalSeparator) const
{
    if (IsZero())
        return QStringLiteral("0");
    QString s;
    if (FNegative)
        s += u'-';
    const qsizetype intDigits = FDigits.size() - FScale;
    // A number with no integer digits still prints a leading "0", as in "0.5".
    if (intDigits <= 0)
        s += u'0';
    for (qsizetype i = 0; i < intDigits; ++i)
        s += QChar(u'0' + FDigits[i]);
    if (FScale > 0) {
        s += decimalSeparator;
        for (qsizetype i = intDigits; i < 0; ++i)
            s += u'0';
        for (qsizetype i = std::max<qsizetype>(intDigits, 0); i < FDigits.size(); ++i)
            s += QChar(u'0' + FDigits[i]);
    }
    return s;
}

TBcd operator+(const TBcd &a, const TBcd &b)
{
    const int scale = std::max(a.FScale, b.FScale);
    // The longer integer part and the larger scale set the padded width. For example, 3.25 + 10.5
    // pads to [0,3,2,5] and [1,0,5,0].
    const qsizetype intLen = std::max(a.FDigits.size() - a.FScale, b.FDigits.size() - b.FScale);
    auto align = [&](const TBcd &x) {
        const qsizetype xInt = x.FDigits.size() - x.FScale;
        QByteArray d(intLen - xInt, 0);
        d += x.FDigits;
        d += QByteArray(scale - x.FScale, 0);
        return d;
    };
    const QByteArray da = align(a), db = align(b);
    TBcd r;
    r.FScale = scale;
    if (a.FNegative == b.FNegative) {
        r.FDigits = addAligned(da, db);
        r.FNegative = a.FNegative;
    } else if (compareAligned(da, db) >= 0) {
        r.FDigits = subAligned(da, db);
        r.FNegative = a.FNegative;
    } else {
        r.FDigits = subAligned(db, da);
        r.FNegative = b.FNegative;
    }
    r.Normalize();
    return r;
}

bool operator==(const TBcd &a, const TBcd &b)
{
    return a.FNegative == b.FNegative && a.FScale == b.FScale && a.FDigits == b.FDigits;
}
