#include "collect/HtmlText.h"

#include "collect/FeedTextScan.h"
#include "util/TextUnits.h"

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
#include "collect/HtmlEntities.inc"
};

constexpr qsizetype kLongestName = 32;

// Numeric references of 0x80 to 0x9F mean what Windows-1252 puts there.
constexpr char16_t kWindows1252[32] = {
    0x20AC,
    0x0081,
    0x201A,
    0x0192,
    0x201E,
    0x2026,
    0x2020,
    0x2021,
    0x02C6,
    0x2030,
    0x0160,
    0x2039,
    0x0152,
    0x008D,
    0x017D,
    0x008F,
    0x0090,
    0x2018,
    0x2019,
    0x201C,
    0x201D,
    0x2022,
    0x2013,
    0x2014,
    0x02DC,
    0x2122,
    0x0161,
    0x203A,
    0x0153,
    0x009D,
    0x017E,
    0x0178,
};

bool IsAsciiAlnum(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'); }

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
    for (qsizetype len = end - i; len >= 2; --len) {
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

bool IsIconGlyphText(QStringView text)
{
    bool glyph = false;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0xE000 && u <= 0xF8FF)
            glyph = true;
        else if (!TextUnits::IsBlank(c))
            return false;
    }
    return glyph;
}

namespace {

bool IsHtmlSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f'; }
bool IsAsciiUpper(char16_t c) { return c >= u'A' && c <= u'Z'; }
bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || IsAsciiUpper(c); }

// What ends a tag or attribute name, and upper-case letters, by ASCII unit.
enum : unsigned char
{
    kEndsTagName = 1,
    kEndsAttributeName = 2,
    kUpper = 4
};

constexpr auto kNameUnits = [] {
    struct
    {
        unsigned char of[128] = {};
    } t;
    for (char16_t c : {u' ', u'\t', u'\n', u'\r', u'\f', u'/', u'>'})
        t.of[c] = kEndsTagName | kEndsAttributeName;
    t.of[u'='] = kEndsAttributeName;
    for (char16_t c = u'A'; c <= u'Z'; ++c)
        t.of[c] = kUpper;
    return t;
}();

// The end of a name from `p`: the first unit with `endsName`; sets
// `irregular` when the name holds an upper-case letter.
inline qsizetype NameEnd(const char16_t *h, qsizetype p, qsizetype n, unsigned char endsName, bool &irregular)
{
    unsigned char seen = 0;
    for (; p < n; ++p) {
        const char16_t c = h[p];
        if (c >= 128)
            continue;
        const unsigned char kind = kNameUnits.of[c];
        if (kind & endsName)
            break;
        seen |= kind;
    }
    irregular = irregular || (seen & kUpper);
    return p;
}

void AppendLower(QString &out, QStringView name)
{
    for (QChar c : name)
        out += IsAsciiUpper(c.unicode()) ? QChar(char16_t(c.unicode() + 32)) : c;
}

class TLayoutNormalizer
{
public:
    TLayoutNormalizer(QStringView markup, QString &out)
        : s(markup)
        , h(markup.utf16())
        , n(markup.size())
        , FOut(out)
    { }

    bool Run()
    {
        qsizetype pos = QuickWalk();
        while (pos < n) {
            const qsizetype lt = FindUnit(s, u'<', pos);
            const qsizetype textEnd = lt < 0 ? n : lt;
            Text(pos, textEnd);
            if (lt < 0)
                break;
            pos = Tag(lt);
        }
        if (!FChanged)
            return false;
        FOut += s.mid(FCopied);
        return true;
    }

private:
    // The next '<' or unit up to U+000D (where the line breaks, tabs and form
    // feeds are) from `from`, or n.
    qsizetype NextTagOrControl(qsizetype from) const
    {
        qsizetype i = from;
#if defined(LARKSPIRE_SCAN_SSE2)
        const __m128i lt = _mm_set1_epi16(short(u'<'));
        const __m128i controlTop = _mm_set1_epi16(0x000D);
        for (; i + 8 <= n; i += 8) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(h + i));
            // v <= 0x000D, unsigned: saturating subtraction leaves zero.
            const __m128i control = _mm_cmpeq_epi16(_mm_subs_epu16(v, controlTop), _mm_setzero_si128());
            if (const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(v, lt), control)))
                return i + __builtin_ctz(unsigned(mask)) / 2;
        }
#endif
        for (; i < n; ++i)
            if (h[i] == u'<' || h[i] <= 0x000D)
                return i;
        return n;
    }

    // The end of a name from `p` that holds no upper-case letter, or -1.
    qsizetype LowerNameEnd(qsizetype p, unsigned char endsName) const
    {
        bool irregular = false;
        const qsizetype end = NameEnd(h, p, n, endsName, irregular);
        return irregular ? -1 : end;
    }

    // The index after the comment or declaration whose "!" is at h[p], or -1 when
    // it isn't closed.
    qsizetype DeclarationEnd(qsizetype p) const
    {
        if (s.mid(p, 3) == u"!--") {
            const qsizetype e = s.indexOf(u"-->", p + 3);
            return e < 0 ? -1 : e + 3;
        }
        const qsizetype e = FindUnit(s, u'>', p);
        return e < 0 ? -1 : e + 1;
    }

    // Goes over markup laid out as innerHTML writes it, the way the full walk
    // would, with fewer checks: one blank before each attribute, a value in
    // double quotes right after "=", no line break, tab or form feed in text.
    // Returns where the full walk has to take over (the start of a text run or
    // a tag it can't vouch for), or n.
    qsizetype QuickWalk() const
    {
        qsizetype pos = 0; // start of the current text run
        qsizetype i = 0;
        while (true) {
            if (i >= n || h[i] != u'<') // most tags follow the one before directly
                i = NextTagOrControl(i);
            if (i >= n)
                return n;
            if (h[i] != u'<') {
                if (IsHtmlSpace(h[i]))
                    return pos;
                ++i; // another control unit: text like any other
                continue;
            }
            const qsizetype end = QuickTag(i);
            if (end < 0)
                return i;
            pos = i = end;
        }
    }

    // The index after the tag at h[lt] == '<' when the quick walk vouches for
    // it (lt + 1 for a "<" of the text), or -1.
    qsizetype QuickTag(qsizetype lt) const
    {
        qsizetype p = lt + 1;
        if (p >= n)
            return -1;
        if (h[p] == u'!') // a comment or declaration: the full walk ends an unclosed one
            return DeclarationEnd(p);
        if (h[p] == u'/') {
            if (++p >= n || !IsAsciiLetter(h[p]))
                return -1;
            p = LowerNameEnd(p, kEndsTagName);
            return p >= 0 && p < n && h[p] == u'>' ? p + 1 : -1;
        }
        if (!IsAsciiLetter(h[p]))
            return lt + 1;
        p = LowerNameEnd(p, kEndsTagName);
        while (p >= 0 && p < n) {
            if (h[p] == u'>')
                return p + 1;
            if (h[p] != u' ' || p + 1 >= n || h[p + 1] == u'=')
                return -1;
            p = LowerNameEnd(p + 1, kEndsAttributeName);
            if (p < 0 || p + 1 >= n || h[p] != u'=')
                continue; // no value: the loop looks at what ends the name
            if (h[p + 1] != u'"')
                return -1;
            const qsizetype close = FindUnit(s, u'"', p + 2);
            p = close < 0 ? -1 : close + 1;
        }
        return -1;
    }

    // Source [from, to) is written as `with`.
    void Replace(qsizetype from, qsizetype to, QStringView with)
    {
        if (!FChanged) {
            FOut.clear();
            FOut.reserve(n);
            FChanged = true;
        }
        FOut += s.mid(FCopied, from - FCopied);
        FOut += with;
        FCopied = to;
    }

    void Text(qsizetype from, qsizetype to)
    {
        for (qsizetype i = from; i < to; ++i) {
            if (h[i] > u' ' || !IsHtmlSpace(h[i]))
                continue;
            qsizetype end = i;
            bool irregular = false;
            while (end < to && IsHtmlSpace(h[end])) {
                irregular = irregular || h[end] != u' ';
                ++end;
            }
            if (irregular)
                Replace(i, end, u" ");
            i = end;
        }
    }

    // The markup item at h[lt] == '<'; returns the index after it.
    qsizetype Tag(qsizetype lt)
    {
        qsizetype p = lt + 1;
        if (p < n && h[p] == u'!') {
            const qsizetype e = DeclarationEnd(p);
            return e < 0 ? n : e;
        }
        const bool endTag = p < n && h[p] == u'/';
        if (endTag)
            ++p;
        if (p >= n || !IsAsciiLetter(h[p]))
            return lt + 1; // a "<" of the text
        bool irregular = false;
        const qsizetype nameEnd = NameEnd(h, p, n, kEndsTagName, irregular);
        const QStringView name = s.mid(p, nameEnd - p);
        if (endTag) {
            const qsizetype gt = FindUnit(s, u'>', nameEnd);
            const qsizetype end = gt < 0 ? n : gt + 1;
            if (irregular || gt != nameEnd) {
                QString tag = QStringLiteral("</");
                AppendLower(tag, name);
                tag += u'>';
                Replace(lt, end, tag);
            }
            return end;
        }
        const qsizetype end = Attributes(nameEnd, irregular, nullptr);
        if (irregular) {
            QString tag = QStringLiteral("<");
            AppendLower(tag, name);
            Attributes(nameEnd, irregular, &tag);
            Replace(lt, end, tag);
        }
        return end;
    }

    // Reads a start tag's attributes from `p` up to its end, and writes them
    // to `canonical`, when given, as innerHTML does. Returns the tag's end.
    qsizetype Attributes(qsizetype p, bool &irregular, QString *canonical) const
    {
        while (p < n) {
            const qsizetype spaceFrom = p;
            while (p < n && IsHtmlSpace(h[p]))
                ++p;
            if (p >= n)
                break;
            const char16_t c = h[p];
            if (c == u'>' || (c == u'/' && p + 1 < n && h[p + 1] == u'>')) {
                irregular = irregular || p != spaceFrom;
                if (canonical)
                    *canonical += c == u'>' ? QStringView(u">") : QStringView(u"/>");
                return c == u'>' ? p + 1 : p + 2;
            }
            if (c == u'/') { // a stray slash between attributes
                irregular = true;
                ++p;
                continue;
            }
            irregular = irregular || p != spaceFrom + 1 || h[spaceFrom] != u' ';
            const qsizetype nameFrom = p;
            irregular = irregular || IsAsciiUpper(h[p]);
            // A name may start with "=", as HTML allows; written after a
            // blank it would read as the previous attribute's value, so such
            // an attribute is dropped.
            const bool kept = h[p] != u'=';
            irregular = irregular || !kept;
            p = NameEnd(h, p + 1, n, kEndsAttributeName, irregular);
            QString *const out = kept ? canonical : nullptr;
            if (out) {
                *out += u' ';
                AppendLower(*out, s.mid(nameFrom, p - nameFrom));
            }
            qsizetype q = p;
            while (q < n && IsHtmlSpace(h[q]))
                ++q;
            if (q >= n || h[q] != u'=')
                continue;
            irregular = irregular || q != p;
            ++q;
            const qsizetype valueSpace = q;
            while (q < n && IsHtmlSpace(h[q]))
                ++q;
            irregular = irregular || q != valueSpace;
            QStringView value;
            if (q < n && (h[q] == u'"' || h[q] == u'\'')) {
                const qsizetype close = FindUnit(s, h[q], q + 1);
                const qsizetype stop = close < 0 ? n : close;
                irregular = irregular || h[q] != u'"';
                value = s.mid(q + 1, stop - q - 1);
                p = close < 0 ? n : close + 1;
            } else {
                const qsizetype from = q;
                while (q < n && !IsHtmlSpace(h[q]) && h[q] != u'>')
                    ++q;
                irregular = true;
                value = s.mid(from, q - from);
                p = q;
            }
            if (out) {
                *out += QStringView(u"=\"");
                for (QChar ch : value)
                    *out += ch == u'"' ? QStringView(u"&quot;") : QStringView(&ch, 1);
                *out += u'"';
            }
        }
        return n; // not closed
    }

    // Named as in the scanning helpers (NameEnd's h and n), so the loops read alike.
    // NOLINTBEGIN(readability-identifier-naming)
    QStringView s;
    const char16_t *h;
    qsizetype n;
    // NOLINTEND(readability-identifier-naming)
    QString &FOut;
    qsizetype FCopied = 0;
    bool FChanged = false;
};

} // namespace

bool NormalizeMarkupLayout(QStringView markup, QString &out)
{
    return TLayoutNormalizer(markup, out).Run();
}
