/*
 * Continues FindUnit's search eight units per SSE2 compare where available, then one unit at a
 * time.
 */
#include "util/UnitSearch.h"

qsizetype FindUnitFar(QStringView hay, char16_t unit, qsizetype from)
{
    const char16_t *h = hay.utf16();
    const qsizetype n = hay.size();
    qsizetype i = from < 0 ? 0 : from;
#if defined(LARKSPIRE_SCAN_SSE2)
    const __m128i v = _mm_set1_epi16(short(unit));
    for (; i + 8 <= n; i += 8) {
        const unsigned mask = unsigned(
            _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(h + i)), v)));
        if (mask)
            return i + __builtin_ctz(mask) / 2;
    }
#endif
    for (; i < n; ++i)
        if (h[i] == unit)
            return i;
    return -1;
}
