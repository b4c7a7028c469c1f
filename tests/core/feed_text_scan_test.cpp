// The whole-text scans of the feed extraction, at every vector level the
// processor has, against Qt's own replace and indexOf: escapes and matches
// at every offset around the vector blocks' edges, and random texts.
#include "collect/FeedTextScan.h"

#include "ScanLevels.h"

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <random>

namespace {

QString ReferenceUnescape(QString s)
{
    s.replace(QStringLiteral("\\u003C"), QStringLiteral("<"));
    s.replace(QStringLiteral("\\\""), QStringLiteral("\""));
    return s;
}

std::string Str(const QString &s) { return s.toStdString(); }

// Texts built from pieces that make and break the two escapes.
QString RandomEscapeText(std::mt19937 &rng)
{
    static const QStringList pieces = {
        QStringLiteral("\\u003C"), QStringLiteral("\\\""), QStringLiteral("\\"), QStringLiteral("\\u003"),
        QStringLiteral("u003C"), QStringLiteral("\""), QStringLiteral("<"), QStringLiteral("a"),
        QStringLiteral("xyz"), QStringLiteral("没有"), QStringLiteral("\\\\\""), QStringLiteral("\\u003c"),
        QString(40, u'b'),
    };
    QString s;
    const int count = int(rng() % 60);
    for (int i = 0; i < count; ++i)
        s += pieces.at(qsizetype(rng() % pieces.size()));
    return s;
}

TEST(FeedTextScan, UnescapeEqualsReplacingBothEscapes)
{
    const QStringList escapes = {QStringLiteral("\\u003C"), QStringLiteral("\\\""), QStringLiteral("\\u003C\\u003C"),
                                 QStringLiteral("\\\\\""), QStringLiteral("\\u003"), QStringLiteral("\\")};
    ForEachScanLevel([&] {
        // Each escape at every offset around two 32-unit blocks, the text
        // ending at every distance after it.
        for (const QString &escape : escapes) {
            for (int before = 0; before <= 70; ++before) {
                for (int after = 0; after <= 40; after += (after < 8 ? 1 : 5)) {
                    const QString raw = QString(before, u'a') + escape + QString(after, u'z');
                    ASSERT_EQ(Str(UnescapeFeedResult(raw)), Str(ReferenceUnescape(raw))) << Str(raw);
                }
            }
        }
        std::mt19937 rng(20261213);
        for (int i = 0; i < 3000; ++i) {
            const QString raw = RandomEscapeText(rng);
            ASSERT_EQ(Str(UnescapeFeedResult(raw)), Str(ReferenceUnescape(raw))) << Str(raw);
        }
    });
}

QString RandomHay(std::mt19937 &rng, int maxLength)
{
    static const char16_t alphabet[] = u"ab<\"/ 没";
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
    ForEachScanLevel([] {
        std::mt19937 rng(7);
        for (int i = 0; i < 20000; ++i) {
            const QString hay = RandomHay(rng, 300);
            const QString needle = RandomNeedle(rng, hay, 1);
            const qsizetype from = qsizetype(rng() % (hay.size() + 3));
            ASSERT_EQ(FindText(hay, needle, from), QStringView(hay).indexOf(needle, from)) << Str(hay) << " / " << Str(needle) << " from " << from;
        }
        // A match in the last units, just past the last full vector block.
        for (int n = 2; n <= 80; ++n) {
            const QString hay = QString(n - 2, u'a') + QStringLiteral("<b");
            ASSERT_EQ(FindText(hay, QStringLiteral("<b")), n - 2);
            ASSERT_EQ(FindText(hay, QStringLiteral("a<b")), n > 2 ? n - 3 : -1);
        }
    });
}

TEST(FeedTextScan, MultiFindGivesEachNeedlesFirstOccurrenceWithinTheStop)
{
    ForEachScanLevel([] {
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
                    || (first >= 0 && first <= stop && first + needles.at(k).size() <= stop + needles.at(stopAt).size());
                if (settled)
                    ASSERT_EQ(f.pos[k], first) << Str(hay) << " needle " << k << " " << Str(needles.join(u"|")) << " stop " << stopAt << " from " << from;
                else // past the stop: the first occurrence or nothing
                    ASSERT_TRUE(f.pos[k] == -1 || f.pos[k] == first) << Str(hay) << " needle " << k;
            }
        }
    });
}

} // namespace
