#pragma once
// A start tag's attributes, read as HTML's tokenizer reads them but for the
// blanks between them: every unit up to U+0020, as TextUnits counts blanks.
// HTML names five of those; the other control units only turn up in a tag by
// mistake, and read as blanks they leave the next name as it was meant.
//
// The feed's card reading runs this on every tag of a result list, so it is
// inline and reads innerHTML's own layout straight on before anything else.
#include "util/TextUnits.h"
#include "util/UnitSearch.h"

#include <QStringView>

// What ends an attribute name (a blank, "/", ">", "="), and upper-case
// letters, by ASCII unit.
struct TAttributeNameUnits
{
    static constexpr unsigned char kEndsName = 1, kUpper = 2;
    unsigned char of[128] = {};
    constexpr TAttributeNameUnits()
    {
        for (char16_t c = 0; c <= u' '; ++c)
            of[c] = kEndsName;
        for (char16_t c : {u'/', u'>', u'='})
            of[c] = kEndsName;
        for (char16_t c = u'A'; c <= u'Z'; ++c)
            of[c] = kUpper;
    }
};
inline constexpr TAttributeNameUnits kAttributeNameUnits;

// The end of an attribute name from `p`; adds kUpper to `seen` when it holds an
// upper-case letter.
inline qsizetype AttributeNameEnd(const char16_t *h, qsizetype p, qsizetype n, unsigned char &seen)
{
    for (; p < n; ++p) {
        const char16_t c = h[p];
        if (c >= 128)
            continue;
        const unsigned char kind = kAttributeNameUnits.of[c];
        if (kind & TAttributeNameUnits::kEndsName)
            break;
        seen |= kind;
    }
    return p;
}

struct TAttribute
{
    QStringView name;  // as written; HTML lets it begin with "="
    QStringView value; // as written, references not decoded; null without a value
    bool hasValue = false;
    bool upperInName = false; // HTML reads the name in lower case
};

struct TTagEnd
{
    bool closed = false;      // by ">" or "/>"; else the tag runs to the text's end
    bool selfClosing = false; // by "/>"
    // Laid out as innerHTML writes a tag: one blank before each attribute,
    // any value in double quotes right after "=", and ">" or "/>" right after
    // the last one. Names are not looked at, but one that begins with "=" is
    // none innerHTML writes: after a blank it would read as the previous
    // attribute's value.
    bool laidOut = true;
    QStringView lead; // the units passed over after the last attribute
};

// Reads attributes from `pos` (inside a start tag, after its name) to the tag's
// ">" or "/>", calling onAttribute(const TAttribute &) for each; returns the
// index after the tag, or the text's end when it is not closed. A stray "/"
// is passed over like a blank, and a quote only matters right after "=", so a
// start in the middle of a tag, or of a value, reads on as HTML would from there.
template<typename F>
Q_ALWAYS_INLINE qsizetype ReadAttributes(QStringView s, qsizetype pos, F &&onAttribute, TTagEnd *tagEnd = nullptr)
{
    const qsizetype n = s.size();
    const char16_t *h = s.utf16();
    // [from, to) of `s`; its bounds are known, so without mid()'s checks.
    auto part = [h](qsizetype from, qsizetype to) { return QStringView(h + from, to - from); };
    // innerHTML writes every attribute as ` name="value"`: read straight on;
    // anything else, from where it starts, by the general reading below.
    while (pos < n && h[pos] == u' ') {
        unsigned char seen = 0;
        const qsizetype q = AttributeNameEnd(h, pos + 1, n, seen);
        if (q == pos + 1 || q + 1 >= n || h[q] != u'=' || h[q + 1] != u'"')
            break;
        const qsizetype close = FindUnit(s, u'"', q + 2);
        if (close < 0)
            break;
        TAttribute a;
        a.name = part(pos + 1, q);
        a.value = part(q + 2, close);
        a.hasValue = true;
        a.upperInName = seen & TAttributeNameUnits::kUpper;
        onAttribute(static_cast<const TAttribute &>(a));
        pos = close + 1;
    }
    if (pos < n && h[pos] == u'>') { // innerHTML's end, right after the last value or the name
        if (tagEnd) {
            tagEnd->closed = true;
            tagEnd->selfClosing = false;
            tagEnd->laidOut = true;
            tagEnd->lead = QStringView();
        }
        return pos + 1;
    }
    qsizetype leadFrom = pos;
    bool laidOut = true;
    while (pos < n) {
        const char16_t c = h[pos];
        if (c == u'>' || (c == u'/' && pos + 1 < n && h[pos + 1] == u'>')) {
            if (tagEnd) {
                tagEnd->closed = true;
                tagEnd->selfClosing = c == u'/';
                tagEnd->laidOut = laidOut && pos == leadFrom;
                tagEnd->lead = part(leadFrom, pos);
            }
            return c == u'>' ? pos + 1 : pos + 2;
        }
        if (TextUnits::IsBlank(c) || c == u'/') {
            ++pos;
            continue;
        }
        TAttribute a;
        const qsizetype nameFrom = pos; // the first unit is the name's, "=" too
        unsigned char seen = c < 128 ? kAttributeNameUnits.of[c] : 0;
        pos = AttributeNameEnd(h, pos + 1, n, seen);
        a.name = part(nameFrom, pos);
        a.upperInName = seen & TAttributeNameUnits::kUpper;
        laidOut = laidOut && nameFrom == leadFrom + 1 && h[leadFrom] == u' ' && c != u'=';
        qsizetype p = pos;
        while (p < n && TextUnits::IsBlank(h[p]))
            ++p;
        if (p < n && h[p] == u'=') {
            laidOut = laidOut && p == pos;
            ++p;
            while (p < n && TextUnits::IsBlank(h[p]))
                ++p;
            a.hasValue = true;
            if (p < n && (h[p] == u'"' || h[p] == u'\'')) {
                laidOut = laidOut && p == pos + 1 && h[p] == u'"';
                const qsizetype close = FindUnit(s, h[p], p + 1);
                const qsizetype stop = close < 0 ? n : close;
                a.value = part(p + 1, stop);
                pos = close < 0 ? n : close + 1;
            } else {
                laidOut = false;
                const qsizetype from = p;
                while (p < n && !TextUnits::IsBlank(h[p]) && h[p] != u'>')
                    ++p;
                a.value = part(from, p);
                pos = p;
            }
        }
        onAttribute(static_cast<const TAttribute &>(a));
        leadFrom = pos;
    }
    if (tagEnd) {
        tagEnd->closed = false;
        tagEnd->selfClosing = false;
        tagEnd->laidOut = laidOut;
        tagEnd->lead = part(leadFrom, n);
    }
    return n;
}
