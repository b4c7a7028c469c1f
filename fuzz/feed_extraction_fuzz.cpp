// Arbitrary result texts through the feed extraction: the reader, the
// handler with every hook set, and bare markup wrapped the way the browser
// wraps it. Nothing may crash, hang or read outside the text, and every
// vector level of the text scans must give what the plain one gives.
#include "collect/FeedExtraction.h"
#include "collect/FeedTextScan.h"
#include "collect/ScriptResultJson.h"

#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The first byte picks how the rest is read.
    if (size == 0)
        return 0;
    const uint8_t mode = data[0];
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    QString text;
    if (mode & 1)
        text = QString::fromUtf8(bytes);
    else // raw code units, lone surrogates included
        text = QString(reinterpret_cast<const QChar *>(bytes.constData()), bytes.size() / 2);
    if (mode & 2)
        text = EncodeScriptResult(QStringLiteral("k@") + text);

    SetScanLevel(TScanLevel::Plain);
    const QString plainClean = UnescapeFeedResult(text);
    const TFeedResult plain = ParseFeedResult(text);
    for (TScanLevel level : {TScanLevel::Avx2, TScanLevel::Avx512}) {
        if (SetScanLevel(level) != level)
            continue;
        if (UnescapeFeedResult(text) != plainClean)
            __builtin_trap();
        const TFeedResult vector = ParseFeedResult(text);
        if (vector.listings != plain.listings || vector.atEnd != plain.atEnd || vector.keyword != plain.keyword)
            __builtin_trap();
    }
    SetScanLevel(BestScanLevel());
    const TFeedResult &result = plain;

    TFeedResultHandler handler;
    qsizetype handed = 0;
    bool timerOn = true;
    handler.isStarting = [&] { return (mode & 4) == 0 || handed == 0; };
    handler.setTimerEnabled = [&](bool on) { timerOn = on; };
    handler.setCaption = [](const QString &) {};
    handler.addOneToMds = [&](const QString &, const QString &, const QString &, const QString &, const QString &,
                              const QString &, const QString &) { ++handed; };
    handler.saveData = [] {};
    handler.Handle(text);
    if (!timerOn)
        __builtin_trap(); // the poll timer must always come back on
    if ((mode & 4) == 0 && handed != result.listings.size())
        __builtin_trap(); // the handler hands over what the reader finds
    return 0;
}
