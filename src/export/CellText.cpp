/*
 * Turns a prefix plus a cell text into NUL-terminated UTF-8 fit for XML, reusing the object's
 * buffers between calls. Of first tries a hand-written encoder that measures display width in the
 * same pass. It falls back to Slow when the text is overlong or holds controls or U+FFFE/U+FFFF,
 * and to QStringEncoder when a surrogate is unpaired. The returned pointer may be invalidated by
 * the next call.
 */
#include "export/CellText.h"

#include <QString>

namespace Exporters {

int DisplayWidth(QStringView s)
{
    int w = 0;
    for (QChar c : s) {
        if (c.isLowSurrogate())
            continue;
        // Every UTF-16 unit from U+1100 upward counts two, and a surrogate pair counts only
        // through its high half: 'a' gives 1, '中' gives 2, and an emoji gives 2.
        w += c.unicode() >= 0x1100 ? 2 : 1;
    }
    return w;
}

const char *TCellText::Of(QStringView prefix, QStringView text, int *width)
{
    // The length is counted in UTF-16 units; a text longer than a cell can hold goes straight to
    // Slow, which truncates it.
    if (prefix.size() + text.size() > kExcelMaxCellChars)
        return Measured(Slow(prefix, text), text, width);
    // Three bytes per UTF-16 unit covers the worst case, since a pair's two units produce four
    // bytes out of six allowed; the extra one is for the NUL.
    const qsizetype need = 3 * (prefix.size() + text.size()) + 1;
    if (FBuf.size() < need)
        FBuf.resize(need);
    char *p = FBuf.data();
    int w = 0;
    TPass pass = Encode(prefix, p, w);
    // The prefix's width is discarded, since the reported width excludes it; p keeps advancing, so
    // the text is written right after the prefix.
    w = 0;
    if (pass == TPass::Done)
        pass = Encode(text, p, w);
    // Whatever the fast pass wrote is abandoned; both fallbacks rewrite from the start, and the
    // width is then measured separately on text alone.
    if (pass == TPass::Unsafe)
        return Measured(Slow(prefix, text), text, width);
    if (pass == TPass::LoneSurrogate)
        return Measured(Encoded(prefix, text), text, width);
    *p = 0;
    if (width)
        *width = w;
    return FBuf.constData();
}

TCellText::TPass TCellText::Encode(QStringView s, char *&p, int &width)
{
    const char16_t *u = s.utf16();
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = u[i];
        if (c < 0x80) {
            if (c < 32)
                return TPass::Unsafe;
            *p++ = char(c);
            ++width;
        } else if (c < 0x800) {
            *p++ = char(0xC0 | (c >> 6));
            *p++ = char(0x80 | (c & 0x3F));
            ++width;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            if (c >= 0xDC00 || i + 1 == n || u[i + 1] < 0xDC00 || u[i + 1] > 0xDFFF)
                return TPass::LoneSurrogate;
            // Combines the pair, for example D83D DE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            const char32_t cp = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(u[++i]) - 0xDC00);
            *p++ = char(0xF0 | (cp >> 18));
            *p++ = char(0x80 | ((cp >> 12) & 0x3F));
            *p++ = char(0x80 | ((cp >> 6) & 0x3F));
            *p++ = char(0x80 | (cp & 0x3F));
            width += 2;
        } else {
            // U+FFFE and U+FFFF cannot appear in XML, so they go to the careful path; every other
            // BMP unit is encoded in three bytes.
            if (c >= 0xFFFE)
                return TPass::Unsafe;
            *p++ = char(0xE0 | (c >> 12));
            *p++ = char(0x80 | ((c >> 6) & 0x3F));
            *p++ = char(0x80 | (c & 0x3F));
            width += c >= 0x1100 ? 2 : 1;
        }
    }
    return TPass::Done;
}

const char *TCellText::Measured(const char *utf8, QStringView text, int *width)
{
    if (width)
        *width = DisplayWidth(text);
    return utf8;
}

const char *TCellText::Encoded(QStringView prefix, QStringView text)
{
    const qsizetype need = FEnc.requiredSpace(prefix.size() + text.size()) + 1;
    if (FBuf.size() < need)
        FBuf.resize(need);
    char *end = FEnc.appendToBuffer(FBuf.data(), prefix);
    end = FEnc.appendToBuffer(end, text);
    *end = 0;
    return FBuf.constData();
}

const char *TCellText::Slow(QStringView prefix, QStringView text)
{
    QString t = prefix.toString() + text.toString();
    if (t.size() > kExcelMaxCellChars)
        t.truncate(kExcelMaxCellChars);
    // Cutting at 32767 units can split a pair; dropping the stray high half keeps the UTF-8 well
    // formed.
    if (!t.isEmpty() && t.back().isHighSurrogate())
        t.chop(1);
    // CR LF is replaced before lone CR, so a pair becomes one line break, not two.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    for (QChar &c : t) {
        const ushort u = c.unicode();
        // Tab and LF survive; every other control character and the two non-characters become
        // blanks.
        if ((u < 32 && u != 9 && u != 10) || u == 0xFFFE || u == 0xFFFF)
            c = QLatin1Char(' ');
    }
    FSlow = t.toUtf8();
    return FSlow.constData();
}

} // namespace Exporters
