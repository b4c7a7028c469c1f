#include "html/CharacterReferences.h"

#include "util/TextUnits.h"
#include "util/UnitSearch.h"

#include <algorithm>
#include <iterator>
#include <string_view>

namespace {

struct TEntity
{
    std::u16string_view name; // without "&"; ends with ";" except the legacy forms
    char16_t units[2];        // a second unit of 0 is none
};

constexpr TEntity kEntities[] = {
#include "html/HtmlEntities.inc"
};

constexpr qsizetype kLongestName = 32;

// The legacy forms are short ("middot"): a longer run of letters is only
// searched from its start up to this length.
constexpr qsizetype kLongestLegacyName = [] {
    qsizetype longest = 0;
    for (const TEntity &e : kEntities)
        if (e.name.back() != u';' && qsizetype(e.name.size()) > longest)
            longest = qsizetype(e.name.size());
    return longest;
}();

// Numeric references of 0x80 to 0x9F mean what Windows-1252 puts there.
constexpr char16_t kWindows1252[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

bool IsAsciiAlnum(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

const TEntity *FindEntity(std::u16string_view name)
{
    const auto it = std::lower_bound(std::begin(kEntities), std::end(kEntities), name,
                                     [](const TEntity &e, std::u16string_view n) { return e.name < n; });
    return it != std::end(kEntities) && it->name == name ? it : nullptr;
}

void AppendCodePoint(QString &out, char32_t cp)
{
    if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        cp = 0xFFFD;
    else if (cp >= 0x80 && cp <= 0x9F)
        cp = kWindows1252[cp - 0x80];
    if (cp > 0xFFFF) {
        out += QChar(char16_t(0xD800 + ((cp - 0x10000) >> 10)));
        out += QChar(char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    } else {
        out += QChar(char16_t(cp));
    }
}

// A reference at text[at] == '&': appends what it stands for and returns the
// index after it, or returns `at` when there is none.
qsizetype DecodeReference(QStringView text, qsizetype at, QString &out)
{
    const char16_t *s = text.utf16();
    const qsizetype n = text.size();
    qsizetype i = at + 1;
    if (i < n && s[i] == u'#') {
        ++i;
        const bool hex = i < n && (s[i] == u'x' || s[i] == u'X');
        if (hex)
            ++i;
        const qsizetype digitsFrom = i;
        char32_t value = 0;
        for (; i < n; ++i) {
            const char16_t c = s[i];
            int digit;
            if (c >= u'0' && c <= u'9')
                digit = c - u'0';
            else if (hex && c >= u'a' && c <= u'f')
                digit = c - u'a' + 10;
            else if (hex && c >= u'A' && c <= u'F')
                digit = c - u'A' + 10;
            else
                break;
            value = value * (hex ? 16 : 10) + char32_t(digit);
            if (value > 0x10FFFF)
                value = 0x110000; // stays out of range however many digits follow
        }
        if (i == digitsFrom)
            return at;
        if (i < n && s[i] == u';')
            ++i;
        AppendCodePoint(out, value);
        return i;
    }
    qsizetype end = i;
    while (end < n && end - i < kLongestName && IsAsciiAlnum(s[end]))
        ++end;
    if (end == i)
        return at;
    if (end < n && s[end] == u';') {
        // The page writes "&amp;" in nearly every link and many names: no table search for it.
        if (end - i == 3 && s[i] == u'a' && s[i + 1] == u'm' && s[i + 2] == u'p') {
            out += u'&';
            return end + 1;
        }
        if (const TEntity *e = FindEntity(std::u16string_view(s + i, size_t(end + 1 - i)))) {
            out += QChar(e->units[0]);
            if (e->units[1])
                out += QChar(e->units[1]);
            return end + 1;
        }
    }
    // The legacy forms: the longest name without ";" that the text starts with.
    for (qsizetype len = std::min(end - i, kLongestLegacyName); len >= 2; --len) {
        const TEntity *e = FindEntity(std::u16string_view(s + i, size_t(len)));
        if (!e)
            continue;
        const qsizetype after = i + len;
        if (after < n && (IsAsciiAlnum(s[after]) || s[after] == u'='))
            return at;
        out += QChar(e->units[0]);
        if (e->units[1])
            out += QChar(e->units[1]);
        return after;
    }
    return at;
}

} // namespace

QString DecodeCharacterReferences(QStringView raw)
{
    qsizetype amp = FindUnit(raw, u'&');
    if (amp < 0)
        return raw.toString();
    QString out;
    out.reserve(raw.size());
    qsizetype copied = 0;
    while (amp >= 0) {
        out += raw.mid(copied, amp - copied);
        const qsizetype next = DecodeReference(raw, amp, out);
        if (next == amp) {
            out += u'&';
            copied = amp + 1;
        } else {
            copied = next;
        }
        amp = FindUnit(raw, u'&', copied);
    }
    out += raw.mid(copied);
    return out;
}

QString ReadableText(QStringView raw)
{
    // Most fields hold neither: one copy of the trimmed text.
    if (FindUnit(raw, u'&') < 0 && FindUnit(raw, 0x00A0) < 0)
        return TextUnits::Trim(raw).toString();
    QString text = DecodeCharacterReferences(raw);
    text.replace(QChar(0x00A0), u' ');
    const QStringView trimmed = TextUnits::Trim(text);
    return trimmed.size() == text.size() ? text : trimmed.toString();
}
