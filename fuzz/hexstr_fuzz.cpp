// HexStrToStr on arbitrary text: it either converts every pair or raises a
// conversion error exactly when some pair is not two hexadecimal digits; a
// converted text written back with StrToHexStr gives the digits in upper case.
// Also: any text through StrToHexStr and back keeps the low byte of each unit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "util/PubString.h"

namespace {

bool isHex(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
}

QString asciiUpper(QStringView s)
{
    QString out = s.toString();
    for (QChar &c : out)
        if (c.unicode() >= u'a' && c.unicode() <= u'z')
            c = QChar(char16_t(c.unicode() - 32));
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    // First byte: read the rest as Latin-1 (hex digits are frequent) or as UTF-16.
    QString text;
    if (data[0] & 1) {
        text = QString::fromLatin1(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    } else {
        text.resize(qsizetype((size - 1) / 2));
        for (size_t i = 1; i + 1 < size; i += 2)
            text[qsizetype(i / 2)] = QChar(char16_t(data[i] | (data[i + 1] << 8)));
    }

    const qsizetype pairs = text.size() / 2;
    bool allHex = true;
    for (qsizetype i = 0; i < 2 * pairs; ++i)
        allHex = allHex && isHex(text[i]);

    try {
        const QString decoded = PubString::HexStrToStr(text);
        if (!allHex || decoded.size() != pairs)
            std::abort();
        for (QChar c : decoded)
            if (c.unicode() > 0xFF)
                std::abort();
        if (PubString::StrToHexStr(decoded) != asciiUpper(QStringView(text).left(2 * pairs)))
            std::abort();
    } catch (const EConvertError &) {
        if (allHex)
            std::abort();
    }

    const QString hex = PubString::StrToHexStr(text);
    if (hex.size() != 2 * text.size())
        std::abort();
    const QString back = PubString::HexStrToStr(hex);
    if (back.size() != text.size())
        std::abort();
    for (qsizetype i = 0; i < text.size(); ++i)
        if (back[i].unicode() != (text[i].unicode() & 0xFF))
            std::abort();
    return 0;
}
