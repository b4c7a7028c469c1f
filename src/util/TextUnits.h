#pragma once
// The text primitives every layer shares: blanks and trimming, hexadecimal
// digits, quoting, simple upper-casing, and the byte-order marks of the text encodings.
#include <QByteArray>
#include <QByteArrayView>
#include <QChar>
#include <QString>
#include <QStringConverter>
#include <QStringView>

#include <optional>

namespace TextUnits {

// Code units up to U+0020 count as blank (not Unicode white space): blanks,
// tabs, line breaks and the other control characters.
constexpr bool IsBlank(QChar c) { return c.unicode() <= 32; }

// The value of a hexadecimal digit (either case), or -1 for any other code unit.
constexpr int HexDigitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// Text between two Quote characters, each Quote inside written twice.
QString Quoted(QStringView text, QChar quote);

// Without its leading and trailing blank code units; a view into the same text.
inline QStringView Trim(QStringView text)
{
    qsizetype b = 0, e = text.size();
    while (b < e && IsBlank(text[b]))
        ++b;
    while (e > b && IsBlank(text[e - 1]))
        --e;
    return text.mid(b, e - b);
}

// Whether `text` is `lower` with any ASCII letters in either case; `lower` is in
// lower case. Inline: markup reading compares every tag and link this way.
inline bool SameAsciiNoCase(QStringView text, QStringView lower)
{
    if (text.size() != lower.size())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char16_t c = text[i].unicode();
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c + 32);
        if (c != lower[i].unicode())
            return false;
    }
    return true;
}

// Upper-cased code unit by code unit (simple case mapping), so a position found
// in the copy is the same position in the original; a full mapping would turn
// U+00DF into "SS" and shift every later position.
QString UpperSimple(QStringView text);

// The marks a text may start with: EF BB BF (UTF-8), FF FE (UTF-16 little-endian)
// and FE FF (UTF-16 big-endian); Size is the mark's length in bytes.
struct TByteOrderMark
{
    QStringConverter::Encoding Encoding;
    qsizetype Size;
};
std::optional<TByteOrderMark> SniffByteOrderMark(QByteArrayView head);

// The mark a text written in Encoding starts with; empty for an encoding without one.
QByteArray ByteOrderMark(QStringConverter::Encoding encoding);

} // namespace TextUnits
