#include "collect/FeedTextScan.h"

#include "util/TextUnits.h"

#include <cstdint>
#include <type_traits>

namespace {

// Writes the unit that the escape at s (s[0] is a backslash) stands for and
// moves past it; false, with nothing moved, when it is not one of JSON's.
inline bool DecodeEscape(const char16_t *&s, const char16_t *end, char16_t *&d)
{
    if (end - s < 2)
        return false;
    char16_t unit;
    switch (s[1]) {
    case u'"': unit = u'"'; break;
    case u'\\': unit = u'\\'; break;
    case u'/': unit = u'/'; break;
    case u'b': unit = u'\b'; break;
    case u'f': unit = u'\f'; break;
    case u'n': unit = u'\n'; break;
    case u'r': unit = u'\r'; break;
    case u't': unit = u'\t'; break;
    case u'u': {
        if (end - s < 6)
            return false;
        // The four digits checked together: "\u003C" stands for every "<" of the markup.
        const int h0 = TextUnits::HexDigitValue(s[2]), h1 = TextUnits::HexDigitValue(s[3]);
        const int h2 = TextUnits::HexDigitValue(s[4]), h3 = TextUnits::HexDigitValue(s[5]);
        if ((h0 | h1 | h2 | h3) < 0)
            return false;
        *d++ = char16_t(h0 << 12 | h1 << 8 | h2 << 4 | h3);
        s += 6;
        return true;
    }
    default: return false;
    }
    *d++ = unit;
    s += 2;
    return true;
}

// Whether a[0, m) and b[0, m) hold the same units. Compared here rather than by
// memcmp: a call inside the scan loops makes the compiler keep their vector
// constants on the stack, and most candidates differ in their second unit.
inline bool SameUnits(const char16_t *a, const char16_t *b, qsizetype m)
{
#if defined(LARKSPIRE_SCAN_SSE2)
    if (m >= 8) { // eight at a time, the last eight overlapping the block before
        auto same8 = [&](qsizetype k) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(a + k));
            const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i *>(b + k));
            return _mm_movemask_epi8(_mm_cmpeq_epi16(x, y)) == 0xFFFF;
        };
        for (qsizetype k = 0; k + 8 < m; k += 8)
            if (!same8(k))
                return false;
        return same8(m - 8);
    }
#endif
    for (qsizetype k = 0; k < m; ++k)
        if (a[k] != b[k])
            return false;
    return true;
}

#if defined(LARKSPIRE_SCAN_SSE2)
// MultiFind's bookkeeping: which needles are still looked for, and the check
// of a block's candidate starts.
struct TMultiPass
{
    TMultiFind &f;
    unsigned open = 0;
    unsigned stopBit = 0;
    qsizetype longest = 0;

    TMultiPass(TMultiFind &find, int stopAt)
        : f(find)
        , stopBit(stopAt >= 0 ? 1u << stopAt : 0)
    {
        for (int k = 0; k < f.count; ++k) {
            longest = f.needle[k].size() > longest ? f.needle[k].size() : longest;
            if (f.pos[k] < 0)
                open |= 1u << k;
        }
    }
    bool IsOpen(int k) const { return open & (1u << k); }
    char16_t Unit(int k, qsizetype at) const { return f.needle[k][at].unicode(); }
    qsizetype Size(int k) const { return f.needle[k].size(); }
    // Bit j of `candidates` stands for a start at h + i + j; each is compared in full.
    void Take(const char16_t *h, qsizetype i, uint32_t candidates, int k)
    {
        while (candidates) {
            const qsizetype at = i + __builtin_ctz(candidates);
            if (SameUnits(h + at, f.needle[k].utf16(), Size(k))) {
                f.pos[k] = at;
                open &= ~(1u << k);
                return;
            }
            candidates &= candidates - 1;
        }
    }
    // All found, or the stop needle found.
    bool Done() const { return !open || (stopBit && !(open & stopBit)); }
};

// h[i, i + 16) as bytes, saturated the way packus does it: a unit up to 0xFF
// stays itself, 0x100 to 0x7FFF becomes 0xFF and 0x8000 up becomes 0. Needle
// units are compared as their byte first, so one compare covers sixteen
// places; a unit that merely shares its byte with the needle's ("没" and "有"
// are both 0xFF) makes a candidate that the full comparison then drops.
inline __m128i UnitBytes16(const char16_t *h)
{
    return _mm_packus_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(h)),
                            _mm_loadu_si128(reinterpret_cast<const __m128i *>(h + 8)));
}

inline __m128i UnitByteOf(char16_t unit) { return _mm_set1_epi8(char(unit < 0x100 ? unit : unit < 0x8000 ? 0xFF : 0)); }

// Sixteen units at a time; returns where the plain scan has to go on, or -1
// when it settled everything. Candidates match a needle's first two units by
// their bytes; the places where no needle has one are passed over with a
// single test. A needle found drops out by taking another open needle's bytes,
// so the loop stays the same, without a branch per needle.
template<int N>
qsizetype MultiFindSse2(const char16_t *h, qsizetype n, qsizetype i, TMultiFind &f, int stopAt)
{
    TMultiPass pass(f, stopAt);
    __m128i first[N], second[N];
    auto setBytes = [&](int k, int from) {
        first[k] = UnitByteOf(pass.Unit(from, 0));
        second[k] = UnitByteOf(pass.Unit(from, 1));
    };
    // Closed needles look for an open one's pair: no candidate of their own.
    auto refresh = [&] {
        const int anyOpen = pass.open ? __builtin_ctz(pass.open) : 0;
        for (int k = 0; k < N; ++k)
            setBytes(k, pass.IsOpen(k) ? k : anyOpen);
    };
    refresh();
    for (; i + 15 <= n - pass.longest; i += 16) {
        const __m128i a = UnitBytes16(h + i);
        const __m128i a2 = UnitBytes16(h + i + 1);
        __m128i hit[N];
        __m128i any = _mm_setzero_si128();
#pragma GCC unroll 6
        for (int k = 0; k < N; ++k) {
            hit[k] = _mm_and_si128(_mm_cmpeq_epi8(a, first[k]), _mm_cmpeq_epi8(a2, second[k]));
            any = _mm_or_si128(any, hit[k]);
        }
        if (_mm_movemask_epi8(any) == 0)
            continue;
        const unsigned openBefore = pass.open;
        for (int k = 0; k < N; ++k) {
            int mask = pass.IsOpen(k) ? _mm_movemask_epi8(hit[k]) : 0;
            if (mask == 0)
                continue;
            // Closing tags start a lot of pairs: the last unit's byte thins them out first.
            const qsizetype m = pass.Size(k);
            mask &= _mm_movemask_epi8(_mm_cmpeq_epi8(UnitBytes16(h + i + m - 1), UnitByteOf(pass.Unit(k, m - 1))));
            if (mask)
                pass.Take(h, i, uint32_t(mask), k);
        }
        if (pass.Done())
            return -1;
        if (pass.open != openBefore)
            refresh();
    }
    return i;
}

// MultiFind's vector pass for the needle count at hand; returns where the
// plain scan has to go on, or -1 when the pass settled everything.
template<typename Pass>
qsizetype ByCount(int count, Pass &&pass)
{
    switch (count) {
    case 1: return pass(std::integral_constant<int, 1>());
    case 2: return pass(std::integral_constant<int, 2>());
    case 3: return pass(std::integral_constant<int, 3>());
    case 4: return pass(std::integral_constant<int, 4>());
    case 5: return pass(std::integral_constant<int, 5>());
    default: return pass(std::integral_constant<int, 6>());
    }
}

#endif

} // namespace

QString DecodeJsonString(QStringView raw)
{
    const char16_t *s = raw.utf16();
    const char16_t *const end = s + raw.size();
    const bool quoted = s < end && *s == u'"';
    if (quoted)
        ++s;
    // Decoding only shortens, so the output never runs ahead of the input.
    QString out(end - s, Qt::Uninitialized);
    char16_t *d = reinterpret_cast<char16_t *>(out.data());
    char16_t *const start = d;
#if defined(LARKSPIRE_SCAN_SSE2)
    const __m128i backslash = _mm_set1_epi16(short(u'\\'));
    const __m128i quote = _mm_set1_epi16(short(u'"'));
#endif
    while (s < end) {
#if defined(LARKSPIRE_SCAN_SSE2)
        // Runs without a backslash or a quote go eight units at a time.
        while (end - s >= 8) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(d), v);
            const unsigned special
                = unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(v, backslash), _mm_cmpeq_epi16(v, quote))));
            if (special == 0) {
                s += 8;
                d += 8;
                continue;
            }
            const int plain = __builtin_ctz(special) / 2;
            s += plain;
            d += plain;
            break;
        }
        if (s == end)
            break;
#endif
        const char16_t c = *s;
        if (c == u'\\') {
            if (!DecodeEscape(s, end, d))
                *d++ = *s++; // kept as written; what follows is plain text
        } else if (c == u'"' && quoted) {
            break; // the closing quote
        } else {
            *d++ = *s++;
        }
    }
    out.truncate(d - start);
    return out;
}

qsizetype FindText(QStringView hay, QStringView needle, qsizetype from)
{
    const qsizetype m = needle.size();
    const qsizetype n = hay.size();
    if (from < 0)
        from = 0;
    if (m == 0 || from > n - m)
        return -1;
    if (m == 1)
        return FindUnit(hay, needle.front().unicode(), from);
    const char16_t *h = hay.utf16();
    const char16_t *nd = needle.utf16();
    const char16_t first = nd[0], last = nd[m - 1];
    const qsizetype lastStart = n - m;
    qsizetype i = from;
#if defined(LARKSPIRE_SCAN_SSE2)
    // Sixteen places at a time by the bytes of the first and the last unit; the
    // last few places one at a time.
    const __m128i firstByte = UnitByteOf(first), lastByte = UnitByteOf(last);
    for (; i + 15 <= lastStart; i += 16) {
        unsigned mask = unsigned(_mm_movemask_epi8(_mm_and_si128(
            _mm_cmpeq_epi8(UnitBytes16(h + i), firstByte), _mm_cmpeq_epi8(UnitBytes16(h + i + m - 1), lastByte))));
        while (mask) {
            const qsizetype pos = i + __builtin_ctz(mask);
            if (SameUnits(h + pos, nd, m))
                return pos;
            mask &= mask - 1;
        }
    }
#endif
    for (; i <= lastStart; ++i)
        if (h[i] == first && h[i + m - 1] == last && SameUnits(h + i + 1, nd + 1, m - 2))
            return i;
    return -1;
}

void MultiFind(QStringView hay, qsizetype from, TMultiFind &f, int stopAt)
{
    qsizetype i = from < 0 ? 0 : from;
#if defined(LARKSPIRE_SCAN_SSE2)
    if (f.count > 0) {
        const char16_t *h = hay.utf16();
        const qsizetype n = hay.size();
        i = ByCount(f.count, [&](auto count) { return MultiFindSse2<decltype(count)::value>(h, n, i, f, stopAt); });
        if (i < 0)
            return;
    }
#endif
    // The rest (all of it without SSE2): the stop needle first, so the others
    // are looked for only up to it.
    qsizetype limit = hay.size();
    if (stopAt >= 0 && f.pos[stopAt] < 0) {
        f.pos[stopAt] = FindText(hay, f.needle[stopAt], i);
        if (f.pos[stopAt] >= 0)
            limit = f.pos[stopAt] + f.needle[stopAt].size();
    }
    for (int k = 0; k < f.count; ++k)
        if (f.pos[k] < 0)
            f.pos[k] = FindText(hay.left(limit), f.needle[k], i);
}
