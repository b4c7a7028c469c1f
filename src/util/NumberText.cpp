#include "util/NumberText.h"

#include <QChar>

#include <cmath>

#include "util/TextUnits.h"

namespace NumberText {

namespace {
// The ASCII digit of any decimal digit (Arabic-Indic, full width, ...), or 0.
char16_t AsciiDigit(QChar c)
{
    if (c.unicode() <= u'9') // a poll reads a thousand of these: ASCII without a table lookup
        return c.unicode() >= u'0' ? c.unicode() : 0;
    if (c.category() != QChar::Number_DecimalDigit)
        return 0;
    return char16_t(u'0' + c.digitValue());
}

bool IsGroupSeparator(QChar c)
{
    switch (c.unicode()) {
    case u',':
    case u'.':
    case u' ':
    case u'\'':
    case 0x00A0: // no-break space
    case 0x066C: // Arabic thousands separator
    case 0x2009: // thin space
    case 0x202F: // narrow no-break space
    case 0x2019: // right single quotation mark (Swiss grouping)
        return true;
    default: return false;
    }
}

QStringView WithoutParentheses(QStringView t)
{
    t = TextUnits::Trim(t);
    if (t.size() >= 2) {
        const char16_t open = t.front().unicode(), close = t.back().unicode();
        if ((open == u'(' && close == u')') || (open == 0xFF08 && close == 0xFF09))
            t = TextUnits::Trim(t.mid(1, t.size() - 2));
    }
    return t;
}
} // namespace

QString DecimalText(QStringView text)
{
    const QStringView t = TextUnits::Trim(text);
    // Written in place: the output is never longer than the text.
    QString out(t.size(), Qt::Uninitialized);
    char16_t *const begin = reinterpret_cast<char16_t *>(out.data());
    char16_t *d = begin;
    bool point = false;
    qsizetype digitsAfterPoint = 0;
    for (QChar c : t) {
        if (const char16_t digit = AsciiDigit(c)) {
            *d++ = digit;
            if (point)
                ++digitsAfterPoint;
        } else if ((c == u'.' || c == u',' || c == QChar(0x066B)) && !point && d != begin) {
            point = true;
            *d++ = u'.';
        } else {
            return QString();
        }
    }
    if (d == begin || (point && digitsAfterPoint == 0))
        return QString();
    out.truncate(d - begin);
    return out;
}

QString WholeCountText(QStringView text)
{
    const QStringView t = WithoutParentheses(text);
    QString out(t.size(), Qt::Uninitialized);
    char16_t *const begin = reinterpret_cast<char16_t *>(out.data());
    char16_t *d = begin;
    qsizetype group = 0;   // digits since the last separator
    bool grouped = false;  // a separator has been seen
    bool afterSep = false; // the last unit was a separator
    QChar separator;       // the first one: one number groups its digits one way
    for (QChar c : t) {
        if (const char16_t digit = AsciiDigit(c)) {
            *d++ = digit;
            ++group;
            afterSep = false;
        } else if (IsGroupSeparator(c) && group > 0 && !afterSep) {
            // Every group after the first has exactly three digits; the first one at most three.
            // "1.234,567" mixes a decimal point into the groups: no count.
            if ((grouped && (group != 3 || c != separator)) || (!grouped && group > 3))
                return QString();
            separator = c;
            grouped = true;
            afterSep = true;
            group = 0;
        } else {
            return QString();
        }
    }
    if (d == begin || afterSep || (grouped && group != 3))
        return QString();
    out.truncate(d - begin);
    return out;
}

bool PlainValue(QStringView text, double &value)
{
    const QStringView t = TextUnits::Trim(text);
    if (t.isEmpty())
        return false;
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

} // namespace NumberText
