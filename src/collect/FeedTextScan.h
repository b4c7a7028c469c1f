#pragma once
// The scans the feed extraction runs over a whole script result: decoding the
// JSON string the browser hands over and finding literals. They are the bulk
// of a parse, so they use SSE2, which every x86-64 processor has, and go one
// unit at a time elsewhere.
#include <QString>
#include <QStringView>

#if defined(__SSE2__) && (defined(__GNUC__) || defined(__clang__))
#include <emmintrin.h>
#define LARKSPIRE_SCAN_SSE2 1
#endif

// The text of the JSON string `raw`: every escape undone (\" \\ \/ \b \f \n
// \r \t and \uXXXX, surrogate pairs as their two units). When `raw` starts
// with a double quote, that quote is dropped and the text ends at the closing
// one; otherwise every unit is decoded and quotes are kept. An escape that is
// not one of JSON's is kept as written.
QString DecodeJsonString(QStringView raw);

// First occurrence of `needle` in `hay` from `from` (an exact code-unit
// match), or -1.
qsizetype FindText(QStringView hay, QStringView needle, qsizetype from = 0);

// FindUnit past its first sixteen units.
qsizetype FindUnitFar(QStringView hay, char16_t unit, qsizetype from);

// First `unit` in `hay` from `from`, or -1. Inline, since most of these
// searches (an attribute value's end, the next tag) end within sixteen units:
// two blocks of eight, then the rest out of line.
inline qsizetype FindUnit(QStringView hay, char16_t unit, qsizetype from = 0)
{
    const qsizetype n = hay.size();
    if (from < 0)
        from = 0;
    const char16_t *p = hay.utf16();
#if defined(LARKSPIRE_SCAN_SSE2)
    if (n - from >= 16) {
        const __m128i v = _mm_set1_epi16(short(unit));
        const __m128i *at = reinterpret_cast<const __m128i *>(p + from);
        if (const int mask = _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_loadu_si128(at), v)))
            return from + __builtin_ctz(unsigned(mask)) / 2;
        if (const int mask = _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_loadu_si128(at + 1), v)))
            return from + 8 + __builtin_ctz(unsigned(mask)) / 2;
        return FindUnitFar(hay, unit, from + 16);
    }
#endif
    for (qsizetype i = from; i < n; ++i)
        if (p[i] == unit)
            return i;
    return -1;
}

// Up to six needles, each two units or longer, looked for in one pass:
// pos[k] gets each one's first occurrence from `from`, or -1. When needle
// `stopAt` is found the pass ends there; another needle is then reported
// when it starts and ends within the text up to that occurrence's end, and
// may be reported or not when it reaches further.
struct TMultiFind
{
    static constexpr int kMax = 6;
    QStringView needle[kMax];
    int count = 0;
    qsizetype pos[kMax] = {-1, -1, -1, -1, -1, -1};
};

void MultiFind(QStringView hay, qsizetype from, TMultiFind &f, int stopAt = -1);
