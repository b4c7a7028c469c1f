// The whole-text scans of the feed extraction: decoding the browser's JSON
// string against Qt's own JSON reader, and the literal finds against
// QStringView::indexOf, at every offset around the eight-unit blocks.
#include "collect/FeedTextScan.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <random>

namespace {

std::string Str(const QString &s) { return s.toStdString(); }

// What Qt's JSON reader makes of a JSON string literal.
QString ReferenceDecode(const QString &literal)
{
    QJsonParseError error;
    const QJsonDocument doc
        = QJsonDocument::fromJson((QStringLiteral("[") + literal + QStringLiteral("]")).toUtf8(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << Str(literal);
    return doc.array().at(0).toString();
}

TEST(FeedTextScan, DecodesEveryJsonEscape)
{
    const QStringList escapes = {QStringLiteral("\\u003C"), QStringLiteral("\\\""),
                                 QStringLiteral("\\\\"),    QStringLiteral("\\/"),
                                 QStringLiteral("\\b"),     QStringLiteral("\\f"),
                                 QStringLiteral("\\n"),     QStringLiteral("\\r"),
                                 QStringLiteral("\\t"),     QStringLiteral("\\u00e9\\u00C9"),
                                 QStringLiteral("\\u2028"), QStringLiteral("\\ud83d\\ude00"),
                                 QStringLiteral("\\u0000"), QStringLiteral("没")};
    // Each escape at every offset around two eight-unit blocks, the string
    // ending at every distance after it.
    for (const QString &escape : escapes) {
        for (int before = 0; before <= 20; ++before) {
            for (int after = 0; after <= 18; ++after) {
                const QString literal = QStringLiteral("\"") + QString(before, u'a') + escape + QString(after, u'z')
                    + QStringLiteral("\"");
                ASSERT_EQ(Str(DecodeJsonString(literal)), Str(ReferenceDecode(literal))) << Str(literal);
            }
        }
    }
    // Random strings of escapes and plain units.
    const QStringList pieces = escapes
        + QStringList {QStringLiteral("<"), QStringLiteral("x"), QString(11, u'b'), QStringLiteral("\\\\\\\"")};
    std::mt19937 rng(20261213);
    for (int i = 0; i < 3000; ++i) {
        QString literal = QStringLiteral("\"");
        for (int k = int(rng() % 40); k > 0; --k)
            literal += pieces.at(qsizetype(rng() % pieces.size()));
        literal += u'"';
        ASSERT_EQ(Str(DecodeJsonString(literal)), Str(ReferenceDecode(literal))) << Str(literal);
    }
}

TEST(FeedTextScan, DecodingKeepsWhatIsNoJsonEscape)
{
    struct Case
    {
        QString raw, text;
    };
    const Case cases[] = {
        // malformed escapes stay as written, at the end of the text too
        {QStringLiteral("\"a\\qb\""), QStringLiteral("a\\qb")},
        {QStringLiteral("\"a\\u12G4\""), QStringLiteral("a\\u12G4")},
        {QStringLiteral("\"a\\u003"), QStringLiteral("a\\u003")},
        {QStringLiteral("\"a\\"), QStringLiteral("a\\")},
        {QStringLiteral("\"a\\u00"), QStringLiteral("a\\u00")},
        // the string ends at its closing quote; an unclosed one at the text's end
        {QStringLiteral("\"ab\" tail"), QStringLiteral("ab")},
        {QStringLiteral("\"abcdefghijklmnop"), QStringLiteral("abcdefghijklmnop")},
        // text that is no string: escapes undone, quotes kept
        {QStringLiteral("null"), QStringLiteral("null")},
        {QStringLiteral("k@\\u003Cdiv a=\\\"b\\\">\" x"), QStringLiteral("k@<div a=\"b\">\" x")},
        {QString(), QString()},
        {QStringLiteral("\""), QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Str(DecodeJsonString(c.raw)), Str(c.text)) << Str(c.raw);
}

QString RandomHay(std::mt19937 &rng, int maxLength)
{
    static const char16_t alphabet[] = u"ab<\"/ 没\uE934\u0100";
    const int n = int(rng() % (maxLength + 1));
    QString s(n, Qt::Uninitialized);
    for (int i = 0; i < n; ++i)
        s[i] = QChar(alphabet[rng() % (std::size(alphabet) - 1)]);
    return s;
}

// A needle that occurs in `hay` (when it is long enough) or a random one.
QString RandomNeedle(std::mt19937 &rng, const QString &hay, int minLength)
{
    const int length = minLength + int(rng() % 12);
    if (hay.size() >= length && rng() % 3 != 0)
        return hay.mid(qsizetype(rng() % (hay.size() - length + 1)), length);
    QString needle = RandomHay(rng, length);
    while (needle.size() < minLength)
        needle += u'a';
    return needle;
}

TEST(FeedTextScan, FindTextFindsTheFirstOccurrence)
{
    {
        std::mt19937 rng(7);
        for (int i = 0; i < 20000; ++i) {
            const QString hay = RandomHay(rng, 300);
            const QString needle = RandomNeedle(rng, hay, 1);
            const qsizetype from = qsizetype(rng() % (hay.size() + 3));
            ASSERT_EQ(FindText(hay, needle, from), QStringView(hay).indexOf(needle, from))
                << Str(hay) << " / " << Str(needle) << " from " << from;
        }
        // A match in the last units, just past the last full vector block.
        for (int n = 2; n <= 80; ++n) {
            const QString hay = QString(n - 2, u'a') + QStringLiteral("<b");
            ASSERT_EQ(FindText(hay, QStringLiteral("<b")), n - 2);
            ASSERT_EQ(FindText(hay, QStringLiteral("a<b")), n > 2 ? n - 3 : -1);
        }
    }
}

TEST(FeedTextScan, MultiFindGivesEachNeedlesFirstOccurrenceWithinTheStop)
{
    {
        std::mt19937 rng(11);
        for (int i = 0; i < 20000; ++i) {
            const QString hay = RandomHay(rng, 400);
            TMultiFind f;
            f.count = 1 + int(rng() % TMultiFind::kMax);
            QStringList needles;
            for (int k = 0; k < f.count; ++k)
                needles.append(RandomNeedle(rng, hay, 2));
            for (int k = 0; k < f.count; ++k)
                f.needle[k] = needles.at(k);
            const int stopAt = rng() % 2 ? int(rng() % f.count) : -1;
            const qsizetype from = qsizetype(rng() % (hay.size() + 3));
            MultiFind(hay, from, f, stopAt);

            const qsizetype stop = stopAt >= 0 ? QStringView(hay).indexOf(needles.at(stopAt), from) : -1;
            for (int k = 0; k < f.count; ++k) {
                const qsizetype first = QStringView(hay).indexOf(needles.at(k), from);
                const bool settled = stop < 0 || k == stopAt
                    || (first >= 0 && first <= stop
                        && first + needles.at(k).size() <= stop + needles.at(stopAt).size());
                if (settled)
                    ASSERT_EQ(f.pos[k], first) << Str(hay) << " needle " << k << " " << Str(needles.join(u"|"))
                                               << " stop " << stopAt << " from " << from;
                else // past the stop: the first occurrence or nothing
                    ASSERT_TRUE(f.pos[k] == -1 || f.pos[k] == first) << Str(hay) << " needle " << k;
            }
        }
    }
}

} // namespace
