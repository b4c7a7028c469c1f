/*
 * Holds the out-of-line text primitives: quoting, upper-casing one unit at a time, and reading and
 * writing byte-order marks. None of them keeps state.
 */
#include "util/TextUnits.h"

#include <QSysInfo>

namespace TextUnits {

// Quoted(u"a\"b", u'"') gives "\"a\"\"b\"".
QString Quoted(QStringView text, QChar quote)
{
    QString out;
    out.reserve(text.size() + 2);
    out += quote;
    for (const QChar c : text) {
        if (c == quote)
            out += quote;
        out += c;
    }
    out += quote;
    return out;
}

QString UpperSimple(QStringView text)
{
    // QChar::toUpper maps one unit to one unit, so the length and every position stay the same.
    QString out(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        out[i] = text[i].toUpper();
    return out;
}

std::optional<TByteOrderMark> SniffByteOrderMark(QByteArrayView head)
{
    // Only these three marks are checked, so a UTF-32LE text, which starts FF FE 00 00, is
    // reported as UTF-16LE.
    if (head.startsWith("\xEF\xBB\xBF"))
        return TByteOrderMark {QStringConverter::Utf8, 3};
    if (head.startsWith("\xFF\xFE"))
        return TByteOrderMark {QStringConverter::Utf16LE, 2};
    if (head.startsWith("\xFE\xFF"))
        return TByteOrderMark {QStringConverter::Utf16BE, 2};
    return std::nullopt;
}

QByteArray ByteOrderMark(QStringConverter::Encoding encoding)
{
    // Utf16 and Utf32 carry no byte order of their own, so the host's order is used: FF FE for
    // Utf16 on a little-endian host.
    const bool little = QSysInfo::ByteOrder == QSysInfo::LittleEndian;
    switch (encoding) {
    case QStringConverter::Utf8: return QByteArray("\xEF\xBB\xBF", 3);
    case QStringConverter::Utf16: return ByteOrderMark(little ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
    case QStringConverter::Utf16LE: return QByteArray("\xFF\xFE", 2);
    case QStringConverter::Utf16BE: return QByteArray("\xFE\xFF", 2);
    case QStringConverter::Utf32: return ByteOrderMark(little ? QStringConverter::Utf32LE : QStringConverter::Utf32BE);
    // The explicit length keeps the zero bytes, which a plain C string would end at.
    case QStringConverter::Utf32LE: return QByteArray("\xFF\xFE\0\0", 4);
    case QStringConverter::Utf32BE: return QByteArray("\0\0\xFE\xFF", 4);
    default: return QByteArray();
    }
}

} // namespace TextUnits
