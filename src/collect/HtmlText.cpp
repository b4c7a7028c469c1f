#include "collect/HtmlText.h"

#include "collect/FeedTextScan.h"
#include "html/StartTag.h"
#include "util/TextUnits.h"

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

QStringView ReadableView(QStringView raw, QString &buffer)
{
    if (FindUnit(raw, u'&') < 0 && FindUnit(raw, 0x00A0) < 0)
        return TextUnits::Trim(raw);
    buffer = ReadableText(raw);
    return buffer;
}

namespace {

bool IsHtmlSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f'; }
bool IsAsciiUpper(char16_t c) { return c >= u'A' && c <= u'Z'; }
bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || IsAsciiUpper(c); }

// What ends a tag name, and upper-case letters, by ASCII unit.
enum : unsigned char
{
    kEndsTagName = 1,
    kUpper = 2
};

constexpr auto kNameUnits = [] {
    struct
    {
        unsigned char of[128] = {};
    } t;
    for (char16_t c : {u' ', u'\t', u'\n', u'\r', u'\f', u'/', u'>'})
        t.of[c] = kEndsTagName;
    for (char16_t c = u'A'; c <= u'Z'; ++c)
        t.of[c] = kUpper;
    return t;
}();

// The end of a tag name from `p`; sets `irregular` when the name holds an
// upper-case letter.
inline qsizetype TagNameEnd(const char16_t *h, qsizetype p, qsizetype n, bool &irregular)
{
    unsigned char seen = 0;
    for (; p < n; ++p) {
        const char16_t c = h[p];
        if (c >= 128)
            continue;
        const unsigned char kind = kNameUnits.of[c];
        if (kind & kEndsTagName)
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

    // The end of a tag name from `p` that holds no upper-case letter, or -1.
    qsizetype LowerTagNameEnd(qsizetype p) const
    {
        bool irregular = false;
        const qsizetype end = TagNameEnd(h, p, n, irregular);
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

    // Goes over markup laid out as innerHTML writes it, reading tags as the
    // full walk does but writing nothing, and text only for its line breaks,
    // tabs and form feeds. Returns where the full walk has to take over (the
    // start of a text run or a tag it can't vouch for), or n.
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
            p = LowerTagNameEnd(p);
            return p >= 0 && p < n && h[p] == u'>' ? p + 1 : -1;
        }
        if (!IsAsciiLetter(h[p]))
            return lt + 1;
        p = LowerTagNameEnd(p);
        if (p < 0)
            return -1;
        bool irregular = false, closed = false;
        const qsizetype end = Attributes(p, irregular, closed);
        return irregular || !closed ? -1 : end; // the full walk settles an unclosed tag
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
        const qsizetype nameEnd = TagNameEnd(h, p, n, irregular);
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
        bool closed = false;
        const qsizetype end = Attributes(nameEnd, irregular, closed);
        if (irregular) {
            QString tag = QStringLiteral("<");
            AppendLower(tag, name);
            WriteAttributes(nameEnd, tag);
            Replace(lt, end, tag);
        }
        return end;
    }

    // Reads a start tag's attributes from `p` up to its end and sets
    // `irregular` when they are not laid out as innerHTML writes them.
    // Returns the tag's end.
    Q_ALWAYS_INLINE qsizetype Attributes(qsizetype p, bool &irregular, bool &closed) const
    {
        TTagEnd tagEnd;
        const qsizetype end = ReadAttributes(
            s, p, [&](const TAttribute &a) { irregular = irregular || a.upperInName; }, &tagEnd);
        closed = tagEnd.closed;
        // Blanks after the last attribute of an unclosed tag stay: nothing is written after them.
        irregular = irregular || !tagEnd.laidOut || (!closed && tagEnd.lead.contains(u'/'));
        return end;
    }

    // Writes the start tag's attributes from `p` to `out` as innerHTML does.
    void WriteAttributes(qsizetype p, QString &out) const
    {
        TTagEnd tagEnd;
        ReadAttributes(
            s, p,
            [&](const TAttribute &a) {
                if (a.name[0] == u'=') // would read as the previous attribute's value
                    return;
                out += u' ';
                AppendLower(out, a.name);
                if (!a.hasValue)
                    return;
                out += QStringView(u"=\"");
                for (QChar ch : a.value)
                    out += ch == u'"' ? QStringView(u"&quot;") : QStringView(&ch, 1);
                out += u'"';
            },
            &tagEnd);
        if (tagEnd.closed)
            out += tagEnd.selfClosing ? QStringView(u"/>") : QStringView(u">");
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

bool NormalizeMarkupLayout(QStringView markup, QString &out) { return TLayoutNormalizer(markup, out).Run(); }
