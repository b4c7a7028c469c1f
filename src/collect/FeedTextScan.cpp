#include "collect/FeedTextScan.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <type_traits>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define LARKSPIRE_SCAN_X86 1
#include <immintrin.h>
#define LARKSPIRE_AVX2 __attribute__((target("avx2,bmi,popcnt")))
#define LARKSPIRE_AVX512 __attribute__((target("avx512f,avx512bw,avx512vbmi2,bmi,popcnt")))
#endif

namespace {

TScanLevel DetectLevel()
{
#if defined(LARKSPIRE_SCAN_X86)
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi2"))
        return TScanLevel::Avx512;
    if (__builtin_cpu_supports("avx2"))
        return TScanLevel::Avx2;
#endif
    return TScanLevel::Plain;
}

std::atomic<TScanLevel> &CurrentLevel()
{
    static std::atomic<TScanLevel> level{BestScanLevel()};
    return level;
}

// ---- Unescaping ----

// One unit (or one escape) of the plain loop.
inline void UnescapeStep(const char16_t *&s, const char16_t *end, char16_t *&d)
{
    if (s[0] == u'\\') {
        const qsizetype left = end - s;
        if (left >= 2 && s[1] == u'"') {
            *d++ = u'"';
            s += 2;
            return;
        }
        if (left >= 6 && s[1] == u'u' && s[2] == u'0' && s[3] == u'0' && s[4] == u'3' && s[5] == u'C') {
            *d++ = u'<';
            s += 6;
            return;
        }
    }
    *d++ = *s++;
}

#if defined(LARKSPIRE_SCAN_X86)
// Shuffles that squeeze the kept units of eight to the front, one per keep mask.
struct TSqueezeTable
{
    alignas(16) uint8_t shuffle[256][16];
};

constexpr TSqueezeTable MakeSqueezeTable()
{
    TSqueezeTable t{};
    for (int keep = 0; keep < 256; ++keep) {
        int out = 0;
        for (int unit = 0; unit < 8; ++unit) {
            if (keep >> unit & 1) {
                t.shuffle[keep][2 * out] = uint8_t(2 * unit);
                t.shuffle[keep][2 * out + 1] = uint8_t(2 * unit + 1);
                ++out;
            }
        }
        for (; out < 8; ++out)
            t.shuffle[keep][2 * out] = t.shuffle[keep][2 * out + 1] = 0x80;
    }
    return t;
}

constexpr TSqueezeTable kSqueeze = MakeSqueezeTable();

// One bit per unit of a compare result.
LARKSPIRE_AVX2 inline uint32_t UnitBits(__m256i cmp)
{
    return uint32_t(_mm_movemask_epi8(_mm_packs_epi16(_mm256_castsi256_si128(cmp), _mm256_extracti128_si256(cmp, 1))));
}

LARKSPIRE_AVX2 inline __m256i Load256(const char16_t *p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p)); }

LARKSPIRE_AVX2 inline void SqueezeEight(__m128i units, uint32_t keep, char16_t *&d)
{
    const __m128i shuffle = _mm_load_si128(reinterpret_cast<const __m128i *>(kSqueeze.shuffle[keep]));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(d), _mm_shuffle_epi8(units, shuffle));
    d += __builtin_popcount(keep);
}

// Sixteen units at a time, the way of the AVX-512 form below, with the
// squeeze done eight units at a time by table shuffles.
LARKSPIRE_AVX2 void UnescapeAvx2(const char16_t *&s, const char16_t *end, char16_t *&d)
{
    const __m256i backslash = _mm256_set1_epi16(short(u'\\'));
    const __m256i quote = _mm256_set1_epi16(short(u'"'));
    const __m256i letterU = _mm256_set1_epi16(short(u'u'));
    const __m256i zero = _mm256_set1_epi16(short(u'0'));
    const __m256i three = _mm256_set1_epi16(short(u'3'));
    const __m256i letterC = _mm256_set1_epi16(short(u'C'));
    const __m256i less = _mm256_set1_epi16(short(u'<'));
    uint32_t lastLess = 0; // starts of "\u003C" in the block before
    while (end - s >= 16 + 5) {
        const __m256i v = Load256(s);
        const __m256i slash = _mm256_cmpeq_epi16(v, backslash);
        if (_mm256_testz_si256(slash, slash) && (lastLess >> 11) == 0) {
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(d), v);
            s += 16;
            d += 16;
            lastLess = 0;
            continue;
        }
        const __m256i v1 = Load256(s + 1);
        const uint32_t escQuote = UnitBits(_mm256_and_si256(slash, _mm256_cmpeq_epi16(v1, quote)));
        __m256i lessStart = _mm256_and_si256(slash, _mm256_cmpeq_epi16(v1, letterU));
        if (!_mm256_testz_si256(lessStart, lessStart)) {
            lessStart = _mm256_and_si256(lessStart, _mm256_cmpeq_epi16(Load256(s + 2), zero));
            lessStart = _mm256_and_si256(lessStart, _mm256_cmpeq_epi16(Load256(s + 3), zero));
            lessStart = _mm256_and_si256(lessStart, _mm256_cmpeq_epi16(Load256(s + 4), three));
            lessStart = _mm256_and_si256(lessStart, _mm256_cmpeq_epi16(Load256(s + 5), letterC));
        }
        const uint32_t escLess = UnitBits(lessStart);
        // Bit k of `window` stands for position k - 5, as in the AVX-512 form.
        const uint32_t window = (escLess << 5) | (lastLess >> 11);
        const uint32_t tail = window | window >> 1 | window >> 2 | window >> 3 | window >> 4;
        const uint32_t keep = ~(escQuote | tail) & 0xFFFF;
        const __m256i replaced = _mm256_blendv_epi8(v, less, lessStart);
        SqueezeEight(_mm256_castsi256_si128(replaced), keep & 0xFF, d);
        SqueezeEight(_mm256_extracti128_si256(replaced, 1), keep >> 8, d);
        s += 16;
        lastLess = escLess;
    }
    const uint32_t carry = lastLess >> 11;
    const uint32_t spill = carry | carry >> 1 | carry >> 2 | carry >> 3 | carry >> 4;
    s += __builtin_ctz(~spill);
}

LARKSPIRE_AVX512 inline __m512i Load512(const char16_t *p) { return _mm512_loadu_si512(reinterpret_cast<const void *>(p)); }

// Thirty-two units at a time without a branch per escape: each escape is
// found from the units at its own position and the five after it, the
// "\u003C" backslashes become "<", and the units to drop are squeezed out.
LARKSPIRE_AVX512 void UnescapeAvx512(const char16_t *&s, const char16_t *end, char16_t *&d)
{
    const __m512i backslash = _mm512_set1_epi16(short(u'\\'));
    const __m512i quote = _mm512_set1_epi16(short(u'"'));
    const __m512i letterU = _mm512_set1_epi16(short(u'u'));
    const __m512i zero = _mm512_set1_epi16(short(u'0'));
    const __m512i three = _mm512_set1_epi16(short(u'3'));
    const __m512i letterC = _mm512_set1_epi16(short(u'C'));
    const __m512i less = _mm512_set1_epi16(short(u'<'));
    uint32_t lastLess = 0; // starts of "\u003C" in the block before
    while (end - s >= 32 + 5) {
        const __m512i v = Load512(s);
        const __mmask32 slash = _mm512_cmpeq_epi16_mask(v, backslash);
        if (slash == 0 && (lastLess >> 27) == 0) {
            _mm512_storeu_si512(reinterpret_cast<void *>(d), v);
            s += 32;
            d += 32;
            lastLess = 0;
            continue;
        }
        const __m512i v1 = Load512(s + 1);
        const __mmask32 escQuote = _mm512_mask_cmpeq_epi16_mask(slash, v1, quote);
        __mmask32 escLess = _mm512_mask_cmpeq_epi16_mask(slash, v1, letterU);
        if (escLess) {
            escLess = _mm512_mask_cmpeq_epi16_mask(escLess, Load512(s + 2), zero);
            escLess = _mm512_mask_cmpeq_epi16_mask(escLess, Load512(s + 3), zero);
            escLess = _mm512_mask_cmpeq_epi16_mask(escLess, Load512(s + 4), three);
            escLess = _mm512_mask_cmpeq_epi16_mask(escLess, Load512(s + 5), letterC);
        }
        // Bit k of `window` stands for position k - 5: the five units after
        // each "\u003C" start, this block's and the last block's, are dropped.
        const uint64_t window = (uint64_t(uint32_t(escLess)) << 5) | (lastLess >> 27);
        const uint32_t tail = uint32_t(window | window >> 1 | window >> 2 | window >> 3 | window >> 4);
        const __mmask32 keep = __mmask32(~(uint32_t(escQuote) | tail));
        const __m512i replaced = _mm512_mask_mov_epi16(v, escLess, less);
        _mm512_storeu_si512(reinterpret_cast<void *>(d), _mm512_maskz_compress_epi16(keep, replaced));
        d += __builtin_popcount(uint32_t(keep));
        s += 32;
        lastLess = uint32_t(escLess);
    }
    // Units of the last escapes that reach past the last block.
    const uint32_t carry = lastLess >> 27;
    const uint32_t spill = carry | carry >> 1 | carry >> 2 | carry >> 3 | carry >> 4;
    s += __builtin_ctz(~spill);
}
#endif

// ---- Finding ----

#if defined(LARKSPIRE_SCAN_X86)
// Candidates are positions whose first two and last units match.
LARKSPIRE_AVX2 qsizetype FindAvx2(const char16_t *h, qsizetype &i, qsizetype lastStart, const char16_t *nd, qsizetype m)
{
    const size_t middle = size_t(m - 2) * sizeof(char16_t);
    const __m256i vFirst = _mm256_set1_epi16(short(nd[0]));
    const __m256i vSecond = _mm256_set1_epi16(short(nd[1]));
    const __m256i vLast = _mm256_set1_epi16(short(nd[m - 1]));
    for (; i + 15 <= lastStart; i += 16) {
        __m256i hit = _mm256_and_si256(_mm256_cmpeq_epi16(Load256(h + i), vFirst), _mm256_cmpeq_epi16(Load256(h + i + 1), vSecond));
        if (_mm256_testz_si256(hit, hit))
            continue;
        hit = _mm256_and_si256(hit, _mm256_cmpeq_epi16(Load256(h + i + m - 1), vLast));
        uint32_t mask = UnitBits(hit);
        while (mask) {
            const qsizetype pos = i + __builtin_ctz(mask);
            if (std::memcmp(h + pos + 1, nd + 1, middle) == 0)
                return pos;
            mask &= mask - 1;
        }
    }
    return -1;
}

LARKSPIRE_AVX512 qsizetype FindAvx512(const char16_t *h, qsizetype &i, qsizetype lastStart, const char16_t *nd, qsizetype m)
{
    const size_t middle = size_t(m - 2) * sizeof(char16_t);
    const __m512i vFirst = _mm512_set1_epi16(short(nd[0]));
    const __m512i vSecond = _mm512_set1_epi16(short(nd[1]));
    const __m512i vLast = _mm512_set1_epi16(short(nd[m - 1]));
    for (; i + 31 <= lastStart; i += 32) {
        __mmask32 hit = _mm512_cmpeq_epi16_mask(_mm512_loadu_si512(reinterpret_cast<const void *>(h + i)), vFirst);
        hit = _mm512_mask_cmpeq_epi16_mask(hit, _mm512_loadu_si512(reinterpret_cast<const void *>(h + i + 1)), vSecond);
        if (!hit)
            continue;
        hit = _mm512_mask_cmpeq_epi16_mask(hit, _mm512_loadu_si512(reinterpret_cast<const void *>(h + i + m - 1)), vLast);
        uint32_t mask = uint32_t(hit);
        while (mask) {
            const qsizetype pos = i + __builtin_ctz(mask);
            if (std::memcmp(h + pos + 1, nd + 1, middle) == 0)
                return pos;
            mask &= mask - 1;
        }
    }
    return -1;
}

// What the vector forms of MultiFind share: which needles are still looked
// for, and the check of a block's candidate starts (plain code, so each form
// inlines it).
struct TMultiPass
{
    TMultiFind &f;
    unsigned open = 0;
    unsigned stopBit = 0;
    qsizetype longest = 0;

    TMultiPass(TMultiFind &find, int stopAt)
        : f(find), stopBit(stopAt >= 0 ? 1u << stopAt : 0)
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
    // Bit j of `candidates` stands for a start at h + i + j.
    void Take(const char16_t *h, qsizetype i, uint32_t candidates, int k)
    {
        const size_t bytes = size_t(Size(k)) * sizeof(char16_t);
        while (candidates) {
            const qsizetype at = i + __builtin_ctz(candidates);
            if (std::memcmp(h + at, f.needle[k].utf16(), bytes) == 0) {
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

// Each form returns where the plain scan has to go on, or -1 when it settled
// everything. Candidates match a needle's first two units, then its last.

// The baseline form, eight units at a time.
template<int N>
qsizetype MultiFindSse2(const char16_t *h, qsizetype n, qsizetype i, TMultiFind &f, int stopAt)
{
    TMultiPass pass(f, stopAt);
    __m128i first[N], second[N];
    for (int k = 0; k < N; ++k) {
        first[k] = _mm_set1_epi16(short(pass.Unit(k, 0)));
        second[k] = _mm_set1_epi16(short(pass.Unit(k, 1)));
    }
    for (; i + 7 <= n - pass.longest; i += 8) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(h + i));
        const __m128i a2 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(h + i + 1));
        for (int k = 0; k < N; ++k) {
            if (!pass.IsOpen(k))
                continue;
            __m128i hit = _mm_and_si128(_mm_cmpeq_epi16(a, first[k]), _mm_cmpeq_epi16(a2, second[k]));
            if (_mm_movemask_epi8(hit) == 0)
                continue;
            const qsizetype m = pass.Size(k);
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(h + i + m - 1));
            hit = _mm_and_si128(hit, _mm_cmpeq_epi16(b, _mm_set1_epi16(short(pass.Unit(k, m - 1)))));
            pass.Take(h, i, uint32_t(_mm_movemask_epi8(_mm_packs_epi16(hit, _mm_setzero_si128()))), k);
        }
        if (pass.Done())
            return -1;
    }
    return i;
}

template<int N>
LARKSPIRE_AVX2 qsizetype MultiFindAvx2(const char16_t *h, qsizetype n, qsizetype i, TMultiFind &f, int stopAt)
{
    TMultiPass pass(f, stopAt);
    __m256i first[N], second[N];
    for (int k = 0; k < N; ++k) {
        first[k] = _mm256_set1_epi16(short(pass.Unit(k, 0)));
        second[k] = _mm256_set1_epi16(short(pass.Unit(k, 1)));
    }
    for (; i + 15 <= n - pass.longest; i += 16) {
        const __m256i a = Load256(h + i);
        const __m256i a2 = Load256(h + i + 1);
        for (int k = 0; k < N; ++k) {
            if (!pass.IsOpen(k))
                continue;
            __m256i hit = _mm256_and_si256(_mm256_cmpeq_epi16(a, first[k]), _mm256_cmpeq_epi16(a2, second[k]));
            if (_mm256_testz_si256(hit, hit))
                continue;
            const qsizetype m = pass.Size(k);
            hit = _mm256_and_si256(hit, _mm256_cmpeq_epi16(Load256(h + i + m - 1), _mm256_set1_epi16(short(pass.Unit(k, m - 1)))));
            pass.Take(h, i, UnitBits(hit), k);
        }
        if (pass.Done())
            return -1;
    }
    return i;
}

template<int N>
LARKSPIRE_AVX512 qsizetype MultiFindAvx512(const char16_t *h, qsizetype n, qsizetype i, TMultiFind &f, int stopAt)
{
    TMultiPass pass(f, stopAt);
    __m512i first[N], second[N];
    for (int k = 0; k < N; ++k) {
        first[k] = _mm512_set1_epi16(short(pass.Unit(k, 0)));
        second[k] = _mm512_set1_epi16(short(pass.Unit(k, 1)));
    }
    for (; i + 31 <= n - pass.longest; i += 32) {
        const __m512i a = Load512(h + i);
        const __m512i a2 = Load512(h + i + 1);
        for (int k = 0; k < N; ++k) {
            if (!pass.IsOpen(k))
                continue;
            __mmask32 hit = _mm512_mask_cmpeq_epi16_mask(_mm512_cmpeq_epi16_mask(a, first[k]), a2, second[k]);
            if (!hit)
                continue;
            const qsizetype m = pass.Size(k);
            hit = _mm512_mask_cmpeq_epi16_mask(hit, Load512(h + i + m - 1), _mm512_set1_epi16(short(pass.Unit(k, m - 1))));
            pass.Take(h, i, uint32_t(hit), k);
        }
        if (pass.Done())
            return -1;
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

const char *ScanLevelName(TScanLevel level)
{
    switch (level) {
    case TScanLevel::Plain: return "plain";
    case TScanLevel::Avx2: return "avx2";
    case TScanLevel::Avx512: return "avx512";
    }
    return "?";
}

TScanLevel BestScanLevel()
{
    static const TScanLevel best = DetectLevel();
    return best;
}

TScanLevel ScanLevel() { return CurrentLevel().load(std::memory_order_relaxed); }

TScanLevel SetScanLevel(TScanLevel level)
{
    if (int(level) > int(BestScanLevel()))
        level = BestScanLevel();
    CurrentLevel().store(level, std::memory_order_relaxed);
    return level;
}

QString UnescapeFeedResult(QStringView raw)
{
    QString out(raw.size(), Qt::Uninitialized);
    char16_t *d = reinterpret_cast<char16_t *>(out.data());
    char16_t *const start = d;
    const char16_t *s = raw.utf16();
    const char16_t *const end = s + raw.size();
#if defined(LARKSPIRE_SCAN_X86)
    switch (ScanLevel()) {
    case TScanLevel::Avx512: UnescapeAvx512(s, end, d); break;
    case TScanLevel::Avx2: UnescapeAvx2(s, end, d); break;
    case TScanLevel::Plain: break;
    }
#endif
    while (s < end)
        UnescapeStep(s, end, d);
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
    const size_t middle = size_t(m - 2) * sizeof(char16_t);
    const qsizetype lastStart = n - m;
    qsizetype i = from;
#if defined(LARKSPIRE_SCAN_X86)
    const TScanLevel level = ScanLevel();
    if (level == TScanLevel::Avx512) {
        const qsizetype found = FindAvx512(h, i, lastStart, nd, m);
        if (found >= 0)
            return found;
    } else if (level == TScanLevel::Avx2) {
        const qsizetype found = FindAvx2(h, i, lastStart, nd, m);
        if (found >= 0)
            return found;
    }
#endif
#if defined(LARKSPIRE_SCAN_X86)
    const __m128i vFirst = _mm_set1_epi16(short(first));
    const __m128i vLast = _mm_set1_epi16(short(last));
    for (; i + 7 <= lastStart; i += 8) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(h + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(h + i + m - 1));
        unsigned mask = unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi16(a, vFirst), _mm_cmpeq_epi16(b, vLast))));
        while (mask) {
            const int bit = __builtin_ctz(mask);
            const qsizetype pos = i + bit / 2;
            if (std::memcmp(h + pos + 1, nd + 1, middle) == 0)
                return pos;
            mask &= ~(3u << bit);
        }
    }
#endif
    for (; i <= lastStart; ++i)
        if (h[i] == first && h[i + m - 1] == last && std::memcmp(h + i + 1, nd + 1, middle) == 0)
            return i;
    return -1;
}

void MultiFind(QStringView hay, qsizetype from, TMultiFind &f, int stopAt)
{
    qsizetype i = from < 0 ? 0 : from;
#if defined(LARKSPIRE_SCAN_X86)
    const TScanLevel level = ScanLevel();
    if (f.count > 0) {
        const char16_t *h = hay.utf16();
        const qsizetype n = hay.size();
        i = ByCount(f.count, [&](auto count) {
            constexpr int N = decltype(count)::value;
            switch (level) {
            case TScanLevel::Avx512: return MultiFindAvx512<N>(h, n, i, f, stopAt);
            case TScanLevel::Avx2: return MultiFindAvx2<N>(h, n, i, f, stopAt);
            case TScanLevel::Plain: break;
            }
            return MultiFindSse2<N>(h, n, i, f, stopAt);
        });
        if (i < 0)
            return;
    }
#endif
    // The rest (all of it on processors other than x86-64): the stop needle
    // first, so the others are looked for only up to it.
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
