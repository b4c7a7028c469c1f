#pragma once
// The scans the feed extraction runs over a whole script result: decoding the
// JSON string the browser hands over and finding literals. They are the bulk
// of a parse, so they use SSE2, which every x86-64 processor has, and go one
// unit at a time elsewhere.
#include "util/UnitSearch.h"

#include <QString>
#include <QStringView>

// The text of the JSON string `raw`: every escape undone (\" \\ \/ \b \f \n
// \r \t and \uXXXX, surrogate pairs as their two units). When `raw` starts
// with a double quote, that quote is dropped and the text ends at the closing
// one; otherwise every unit is decoded and quotes are kept. An escape that is
// not one of JSON's is kept as written.
QString DecodeJsonString(QStringView raw);

// First occurrence of `needle` in `hay` from `from` (an exact code-unit
// match), or -1.
qsizetype FindText(QStringView hay, QStringView needle, qsizetype from = 0);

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
