// Replays a saved map result through the feed extraction, so a change of
// Google's list markup can be examined without the browser.
//   larkspire-feed [FILE]                 FILE holds the browser's result text
//   larkspire-feed --html KEYWORD [FILE]  FILE holds bare list markup
// Without FILE the text is read from standard input.
#include "collect/FeedExtraction.h"
#include "platform/ScriptResultJson.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include <cstdio>
#include <iterator>

namespace {

void PrintErr(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
}

int Usage()
{
    PrintErr(QStringLiteral("usage: larkspire-feed [FILE]\n"
                            "       larkspire-feed --html KEYWORD [FILE]\n"));
    return 2;
}

bool ReadInput(const QString &path, QByteArray &data)
{
    QFile file;
    bool opened;
    if (path.isEmpty())
        opened = file.open(stdin, QIODevice::ReadOnly);
    else {
        file.setFileName(path);
        opened = file.open(QIODevice::ReadOnly);
    }
    if (!opened) {
        PrintErr(QStringLiteral("larkspire-feed: cannot read %1: %2\n")
                     .arg(path.isEmpty() ? QStringLiteral("standard input") : path, file.errorString()));
        return false;
    }
    data = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        PrintErr(QStringLiteral("larkspire-feed: cannot read %1: %2\n")
                     .arg(path.isEmpty() ? QStringLiteral("standard input") : path, file.errorString()));
        return false;
    }
    return true;
}

QString ListingLine(const TFeedListing &l)
{
    const QStringView keys[] = {u"NAME",   u"PHONE",   u"ADDRESS", u"URL",    u"EMAIL",
                                u"ACLASS", u"KEYWORD", u"RATING",  u"REVIEWS", u"PRICE",
                                u"MAPURL", u"LAT",     u"LNG",     u"PLACEID"};
    const QString *values[] = {&l.NAME,    &l.PHONE,   &l.ADDRESS, &l.URL,    &l.EMAIL,
                               &l.ACLASS,  &l.KEYWORD, &l.RATING,  &l.REVIEWS, &l.PRICE,
                               &l.MAPURL,  &l.LAT,     &l.LNG,     &l.PLACEID};
    static_assert(std::size(keys) == std::size(values));
    QString line = QStringLiteral("{");
    for (size_t i = 0; i < std::size(keys); ++i) {
        if (i)
            line += QStringLiteral(", ");
        line += JsonStringLiteral(keys[i]) + QStringLiteral(": ") + JsonStringLiteral(*values[i]);
    }
    line += QStringLiteral("}\n");
    return line;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);

    bool html = false;
    QString keyword;
    if (!args.isEmpty() && args.first() == QStringLiteral("--html")) {
        if (args.size() < 2)
            return Usage();
        html = true;
        keyword = args.at(1);
        args = args.mid(2);
    }
    if (args.size() > 1 || (!args.isEmpty() && args.first().startsWith(QStringLiteral("--"))))
        return Usage();
    const QString path = args.isEmpty() ? QString() : args.first();

    QByteArray data;
    if (!ReadInput(path, data))
        return 1;
    QString text = QString::fromUtf8(data);
    if (html)
        text = EncodeScriptResult(keyword + QStringLiteral("@") + text);

    const TFeedResult result = ParseFeedResult(text);
    QString out;
    for (const TFeedListing &l : result.listings)
        out += ListingLine(l);
    out += result.atEnd ? QStringLiteral("{\"end\": true}\n") : QStringLiteral("{\"end\": false}\n");
    const QByteArray bytes = out.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
