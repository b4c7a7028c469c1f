/*
 * Splits a comma text into items, one per call. Items are separated by a comma or by blanks. A
 * double-quoted item may hold commas and blanks, and writes a quote inside it as two quotes. Reset
 * sets the read position and the pending flag, and Next moves them along.
 */
#include "util/CommaReader.h"

#include "util/TextUnits.h"

void TCommaReader::Reset(QStringView text)
{
    const qsizetype nul = text.indexOf(QChar(0));
    FText = nul >= 0 ? text.left(nul) : text;
    FP = 0;
    FPendingEmpty = false;
    SkipBlanks();
}

void TCommaReader::SkipBlanks()
{
    // the text holds no code unit 0 here, so every blank is 1..32
    while (FP < FText.size() && TextUnits::IsBlank(FText[FP]))
        ++FP;
}

bool TCommaReader::Next(QStringView &item)
{
    if (FPendingEmpty) {
        FPendingEmpty = false;
        item = QStringView();
        return true;
    }
    const qsizetype n = FText.size();
    if (FP >= n)
        return false;
    if (FText[FP] == u'"') {
        ++FP;
        const qsizetype start = FP;
        bool doubled = false;
        qsizetype end = n; // no closing quote: the rest of the text
        while (FP < n) {
            const qsizetype q = FText.indexOf(u'"', FP);
            if (q < 0) {
                FP = n;
                break;
            }
            // Two quotes in a row stand for one quote inside the item, so the scan steps past both
            // and keeps looking for the closing quote.
            if (q + 1 < n && FText[q + 1] == u'"') {
                doubled = true;
                FP = q + 2;
                continue;
            }
            end = q;
            FP = q + 1;
            break;
        }
        const QStringView raw = FText.mid(start, end - start);
        if (doubled) {
            // every quote inside is one of a doubled pair: keep one of each
            FScratch.resize(0);
            qsizetype from = 0;
            while (true) {
                const qsizetype q = raw.indexOf(u'"', from);
                if (q < 0) {
                    FScratch += raw.mid(from);
                    break;
                }
                // Keeps the text up to and including the first quote of the pair, then skips the
                // second: raw a""b gives a" and then b, so the item is a"b.
                FScratch += raw.mid(from, q + 1 - from);
                from = q + 2;
            }
            item = FScratch;
        } else {
            item = raw;
        }
    } else {
        const qsizetype start = FP;
        while (FP < n && FText[FP] != u',' && !TextUnits::IsBlank(FText[FP]))
            ++FP;
        item = FText.mid(start, FP - start);
    }
    SkipBlanks();
    if (FP < n && FText[FP] == u',') {
        // Only a comma that is the text's very last unit leaves an empty item for the next call,
        // so "a," reads "a" and then an empty item.
        if (FP == n - 1)
            FPendingEmpty = true;
        ++FP;
        SkipBlanks();
    }
    return true;
}
