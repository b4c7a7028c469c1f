// Replays a saved map result through the feed extraction, so a change of
// Google's list markup can be examined without the browser.
//   larkspire-feed [FILE]                 FILE holds the browser's result text
//   larkspire-feed --html KEYWORD [FILE]  FILE holds bare list markup
//   larkspire-feed --check [...]          how many cards gave each field, instead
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
    PrintErr(QStringLiteral("usage: larkspire-feed [--check] [FILE]\n"
                            "       larkspire-feed [--check] --html KEYWORD [FILE]\n"));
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
    // The card's fields in the schema's order; the category's key is the intake
    // parameter's name, as this output has always called it.
    QString line = QStringLiteral("{");
    bool first = true;
    const auto field = [&](QStringView key, const QString &value) {
        if (!first)
            line += QStringLiteral(", ");
        first = false;
        line += JsonStringLiteral(key == u"CLASS" ? QStringView(u"ACLASS") : key) + QStringLiteral(": ")
            + JsonStringLiteral(value);
    };
#define LARKSPIRE_FEED_KEY_Card(F) field(ListingSchema::Name(TListingField::F), l.F);
#define LARKSPIRE_FEED_KEY_Intake(F)
#define LARKSPIRE_FEED_KEY(F, Kind, Source) LARKSPIRE_FEED_KEY_##Source(F)
    LARKSPIRE_LISTING_FIELDS(LARKSPIRE_FEED_KEY)
#undef LARKSPIRE_FEED_KEY
#undef LARKSPIRE_FEED_KEY_Intake
#undef LARKSPIRE_FEED_KEY_Card
    line += QStringLiteral("}\n");
    return line;
}

// How many of the cards gave each field: what a developer asks for when a page
// reads wrong. The fields the card never shows (the e-mail) and the search's
// keyword are left out.
QString FillRates(const TFeedResult &result)
{
    const qsizetype cards = result.listings.size();
    QString out = QStringLiteral("cards: %1\n").arg(cards);
    int bare = 0;
    for (const TFeedListing &l : result.listings)
        bare += IsBareListing(l) ? 1 : 0;
    for (int f = 0; f < ListingSchema::FieldCount; ++f) {
        const QStringView name = ListingSchema::Name(f);
        if (ListingSchema::Fields[f].Source != ListingSchema::TSource::Card || name == u"EMAIL" || name == u"KEYWORD")
            continue;
        qsizetype filled = 0;
        for (const TFeedListing &l : result.listings)
            filled += l.ToRow().Cells(f)->isEmpty() ? 0 : 1;
        const int percent = cards == 0 ? 0 : int((filled * 100 + cards / 2) / cards);
        out += QStringLiteral("%1 %2/%3 %4%\n")
                   .arg(name.toString().leftJustified(12), QString::number(filled).rightJustified(5))
                   .arg(cards)
                   .arg(percent, 3);
    }
    out += QStringLiteral("bare cards (a name and nothing else): %1\n").arg(bare);
    out += QStringLiteral("end of the list: %1\n").arg(result.atEnd ? QStringLiteral("yes") : QStringLiteral("no"));
    if (cards > 0 && bare * 2 > cards)
        out += QStringLiteral("layout: not recognised, the listings are incomplete\n");
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool check = !args.isEmpty() && args.first() == QStringLiteral("--check");
    if (check)
        args.removeFirst();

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
    if (check) {
        out = FillRates(result);
    } else {
        for (const TFeedListing &l : result.listings)
            out += ListingLine(l);
        out += result.atEnd ? QStringLiteral("{\"end\": true}\n") : QStringLiteral("{\"end\": false}\n");
    }
    const QByteArray bytes = out.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
