// Arbitrary result texts through the feed extraction: the reader, the
// handler with every hook set, and bare markup wrapped the way the browser
// wraps it, read by class names and by structure alone. Nothing may crash,
// hang or read outside the text; fields come out trimmed, the two readings
// cut the same cards, and a saved page's layout is settled in one go.
#include "collect/FeedExtraction.h"
#include "collect/FeedTextScan.h"
#include "collect/HtmlText.h"
#include "platform/ScriptResultJson.h"
#include "util/NumberText.h"
#include "util/PlusCode.h"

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

    // Mode bit 16 reads the cards by structure alone, as after Google renames its classes.
    const TCardReading reading = (mode & 16) ? TCardReading::Structure : TCardReading::Auto;
    const TFeedResult result = ParseFeedResult(text, reading);
    const TFeedResult other
        = ParseFeedResult(text, reading == TCardReading::Auto ? TCardReading::Structure : TCardReading::Auto);
    if (other.listings.size() != result.listings.size())
        __builtin_trap(); // the readings differ in the fields, never in the cards
    for (const TFeedListing &l : result.listings) {
        // Fields are what a person reads: trimmed, no no-break space.
        for (const QString *field : {&l.NAME, &l.PHONE, &l.ADDRESS, &l.URL, &l.CLASS, &l.KEYWORD, &l.RATING, &l.REVIEWS,
                                     &l.PRICE, &l.MAPURL, &l.LAT, &l.LNG, &l.PLACEID, &l.HOURS, &l.DESCRIPTION}) {
            if (!field->isEmpty() && (field->front().unicode() <= 32 || field->back().unicode() <= 32))
                __builtin_trap();
            if (field->contains(QChar(0x00A0)))
                __builtin_trap();
        }
        // The figures are plain numbers; the map link an absolute http(s) address.
        double value = 0;
        for (const QString *number : {&l.RATING, &l.REVIEWS, &l.LAT, &l.LNG})
            if (!number->isEmpty() && !NumberText::PlainValue(*number, value))
                __builtin_trap();
        if (!l.RATING.isEmpty() && (NumberText::PlainValue(l.RATING, value), value < 0 || value > 5))
            __builtin_trap();
        if (!l.MAPURL.isEmpty() && !l.MAPURL.startsWith(u"https://", Qt::CaseInsensitive)
            && !l.MAPURL.startsWith(u"http://", Qt::CaseInsensitive))
            __builtin_trap();
        if (l.LAT.isEmpty() != l.LNG.isEmpty())
            __builtin_trap();
        // Marks have their few values; the plus code is a full one of the address or the point.
        if (!l.STATUS.isEmpty() && l.STATUS != u"closed-permanently" && l.STATUS != u"closed-temporarily")
            __builtin_trap();
        if (!l.SPONSORED.isEmpty() && l.SPONSORED != u"1")
            __builtin_trap();
        if (l.PLUSCODE != PlusCode::LeadingFullCode(l.ADDRESS) && l.PLUSCODE != PlusCode::FromText(l.LAT, l.LNG))
            __builtin_trap();
    }
    // Decoding a JSON string never grows it.
    if (DecodeJsonString(text).size() > text.size())
        __builtin_trap();
    // Laying the markup out again changes nothing the second time.
    QString laidOut, again;
    if (NormalizeMarkupLayout(text, laidOut) && NormalizeMarkupLayout(laidOut, again))
        __builtin_trap();

    TFeedResultHandler handler;
    qsizetype handed = 0;
    bool timerOn = true;
    handler.isStarting = [&] { return (mode & 4) == 0 || handed == 0; };
    handler.setTimerEnabled = [&](bool on) { timerOn = on; };
    handler.setCaption = [](const QString &) {};
    handler.addOneToMds = [&](const QString &, const QString &, const QString &, const QString &, const QString &,
                              const QString &, const QString &) { ++handed; };
    // Mode bit 8 hands the whole listing over, as the main window takes it.
    if (mode & 8)
        handler.addListing = [&](const TFeedListing &) {
            ++handed;
            return TIntakeOutcome::Added;
        };
    handler.saveData = [] {};
    handler.Handle(text);
    if (!timerOn)
        __builtin_trap(); // the poll timer must always come back on
    if ((mode & 4) == 0 && handed != result.listings.size())
        __builtin_trap(); // the handler hands over what the reader finds
    return 0;
}
