#pragma once
// The scans the feed extraction runs over a whole script result: undoing its
// two escapes and finding literals. They are the bulk of a parse, so each has
// vector forms, picked by what the processor offers.
#include <QString>
#include <QStringView>

enum class TScanLevel
{
    Plain,  // SSE2 on x86-64, else one unit at a time
    Avx2,
    Avx512, // AVX-512 BW and VBMI2
};

// "plain", "avx2" or "avx512".
const char *ScanLevelName(TScanLevel level);

// The fastest level this processor runs.
TScanLevel BestScanLevel();
// The level in use; starts at BestScanLevel().
TScanLevel ScanLevel();
// Chooses a level (capped at BestScanLevel()), so tests and benchmarks can
// run every form on one machine. Returns the level now in use.
TScanLevel SetScanLevel(TScanLevel level);

// The result text with "\u003C" turned into "<" and "\"" into "\"". The two
// escapes can't overlap, so one pass equals replacing the first everywhere,
// then the second.
QString UnescapeFeedResult(QStringView raw);

// First occurrence of `needle` in `hay` from `from` (an exact code-unit
// match), or -1.
qsizetype FindText(QStringView hay, QStringView needle, qsizetype from = 0);

// First `unit` in `hay` from `from`, or -1. Inline, since most of these
// searches (an attribute value's end, the next tag) end within a few units.
inline qsizetype FindUnit(QStringView hay, char16_t unit, qsizetype from = 0)
{
    const qsizetype n = hay.size();
    if (from < 0)
        from = 0;
    const char16_t *p = hay.utf16();
    const qsizetype nearEnd = n - from > 48 ? from + 48 : n;
    for (qsizetype i = from; i < nearEnd; ++i)
        if (p[i] == unit)
            return i;
    return nearEnd < n ? hay.indexOf(QChar(unit), nearEnd) : -1;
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
