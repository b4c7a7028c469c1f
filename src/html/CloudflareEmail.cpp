/*
 * Undoes Cloudflare's e-mail hex: CloudflareProtectedHex picks the hex out of a protected link,
 * and DecodeCloudflareEmail turns hex from there or from an attribute into text.
 */
#include "html/CloudflareEmail.h"

#include "util/TextUnits.h"

#include <QByteArray>
#include <QStringDecoder>

QString DecodeCloudflareEmail(QStringView Hex)
{
    const QStringView hex = TextUnits::Trim(Hex);
    // Four digits is the least, one key byte and one text byte; six digits give a key and two text
    // bytes.
    if (hex.size() < 4 || hex.size() % 2 != 0)
        return QString();
    QByteArray bytes;
    bytes.reserve(hex.size() / 2);
    for (qsizetype i = 0; i < hex.size(); i += 2) {
        const int high = TextUnits::HexDigitValue(hex[i]), low = TextUnits::HexDigitValue(hex[i + 1]);
        if (high < 0 || low < 0)
            return QString();
        bytes.append(char(high * 16 + low));
    }
    const char key = bytes.at(0);
    QByteArray text(bytes.size() - 1, Qt::Uninitialized);
    for (qsizetype i = 1; i < bytes.size(); ++i)
        text[i - 1] = char(bytes.at(i) ^ key);
    QStringDecoder utf8(QStringConverter::Utf8);
    QString out = utf8.decode(text);
    // Bytes that are not UTF-8 give an empty result rather than replacement characters.
    if (utf8.hasError())
        return QString();
    return out;
}

QStringView CloudflareProtectedHex(QStringView Href)
{
    static constexpr QStringView path = u"/cdn-cgi/l/email-protection#";
    const QStringView href = TextUnits::Trim(Href);
    const qsizetype at = href.indexOf(path, 0, Qt::CaseInsensitive);
    if (at < 0)
        return QStringView();
    // Only the path itself, after nothing or after a scheme and host.
    const QStringView before = href.left(at);
    if (!before.isEmpty() && !before.contains(u"//"))
        return QStringView();
    return href.mid(at + path.size());
}
