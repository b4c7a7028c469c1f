// Base64ToStream on arbitrary text: no crash or over-read, the decoder sees only
// alphabet characters, and decoding undoes encoding.
#include "util/PubSys.h"

#include <QBuffer>
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

bool inAlphabet(char16_t c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'+' || c == u'/';
}

QByteArray decode(const QString &text)
{
    QBuffer stream;
    stream.setData(QByteArray("stale bytes that must go"));
    stream.open(QIODevice::ReadWrite);
    stream.seek(7);
    PubSys::Base64ToStream(text, stream);
    check(stream.pos() == 0);
    check(stream.size() == stream.data().size());
    return stream.data();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const char *bytes = reinterpret_cast<const char *>(data + 1);
    const qsizetype n = qsizetype(size - 1);
    // The first byte picks how the rest becomes text.
    QString text;
    switch (data[0] % 3) {
    case 0: text = QString::fromUtf8(bytes, n); break;
    case 1: text = QString::fromLatin1(bytes, n); break;
    default:
        // Raw UTF-16, lone surrogates too; copied because the input is not aligned.
        text = QString(n / 2, Qt::Uninitialized);
        std::memcpy(text.data(), bytes, size_t(n / 2) * 2);
        break;
    }

    const QByteArray out = decode(text);

    QString filtered;
    for (const QChar c : text)
        if (inAlphabet(c.unicode()))
            filtered += c;
    // Six bits per alphabet character, whole bytes only.
    check(out.size() == filtered.size() * 6 / 8);
    // Everything outside the alphabet is skipped.
    check(decode(filtered) == out);
    // On unpadded groups of four the result agrees with Qt's own decoder.
    if (filtered.size() % 4 == 0)
        check(QByteArray::fromBase64(filtered.toLatin1()) == out);

    // Decoding undoes encoding, with or without line breaks.
    QBuffer encoded;
    encoded.setData(out);
    encoded.open(QIODevice::ReadOnly);
    encoded.seek(encoded.size());
    check(decode(PubSys::StreamToBase64(encoded)) == out);
    const QByteArray raw(bytes, n);
    check(decode(QString::fromLatin1(PubSys::EncodeBase64Lines(raw))) == raw);
    return 0;
}
