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
    if (i < n && (number[i] == u'-' || number[i] == u'+')) {
        r.m_negative = number[i] == u'-';
        ++i;
    }
    bool seenPoint = false, seenDigit = false;
    for (; i < n; ++i) {
        const QChar c = number[i];
        if (c >= u'0' && c <= u'9') {
            r.m_digits.append(char(c.unicode() - u'0'));
            if (seenPoint)
                ++r.m_scale;
            seenDigit = true;
        } else if (c == decimalSeparator && !seenPoint) {
            seenPoint = true;
        } else {
            return false;
        }
    }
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
    while (m_scale > 0 && !m_digits.isEmpty() && m_digits.back() == 0) {
        m_digits.chop(1);
        --m_scale;
    }
    qsizetype lead = 0;
    while (lead < m_digits.size() - m_scale && m_digits[lead] == 0)
        ++lead;
    m_digits.remove(0, lead);
    if (std::all_of(m_digits.cbegin(), m_digits.cend(), [](char d) { return d == 0; })) {
        m_digits.clear();
        m_scale = 0;
        m_negative = false;
    }
}

QString TBcd::ToString(QChar decimalSeparator) const
{
    if (IsZero())
        return QStringLiteral("0");
    QString s;
    if (m_negative)
        s += u'-';
    const qsizetype intDigits = m_digits.size() - m_scale;
    if (intDigits <= 0)
        s += u'0';
    for (qsizetype i = 0; i < intDigits; ++i)
        s += QChar(u'0' + m_digits[i]);
    if (m_scale > 0) {
        s += decimalSeparator;
        for (qsizetype i = intDigits; i < 0; ++i)
            s += u'0';
        for (qsizetype i = std::max<qsizetype>(intDigits, 0); i < m_digits.size(); ++i)
            s += QChar(u'0' + m_digits[i]);
    }
    return s;
}

TBcd operator+(const TBcd &a, const TBcd &b)
{
    const int scale = std::max(a.m_scale, b.m_scale);
    const qsizetype intLen = std::max(a.m_digits.size() - a.m_scale, b.m_digits.size() - b.m_scale);
    auto align = [&](const TBcd &x) {
        const qsizetype xInt = x.m_digits.size() - x.m_scale;
        QByteArray d(intLen - xInt, 0);
        d += x.m_digits;
        d += QByteArray(scale - x.m_scale, 0);
        return d;
    };
    const QByteArray da = align(a), db = align(b);
    TBcd r;
    r.m_scale = scale;
    if (a.m_negative == b.m_negative) {
        r.m_digits = addAligned(da, db);
        r.m_negative = a.m_negative;
    } else if (compareAligned(da, db) >= 0) {
        r.m_digits = subAligned(da, db);
        r.m_negative = a.m_negative;
    } else {
        r.m_digits = subAligned(db, da);
        r.m_negative = b.m_negative;
    }
    r.Normalize();
    return r;
}

bool operator==(const TBcd &a, const TBcd &b)
{
    return a.m_negative == b.m_negative && a.m_scale == b.m_scale && a.m_digits == b.m_digits;
}
