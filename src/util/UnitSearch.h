#pragma once
// The search for one code unit that the markup readers run on every tag and
// value: SSE2, which every x86-64 processor has, and one unit at a time elsewhere.
#include <QStringView>

#if defined(__SSE2__) && (defined(__GNUC__) || defined(__clang__))
#include <emmintrin.h>
#define LARKSPIRE_SCAN_SSE2 1
#endif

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
