// Feed extraction: the collection script, the result text encoding, the
// cutting rules of the early list markup, the fields a person reads on later
// markup, and the handler's calls to the map window and the main window.
#include "collect/FeedExtraction.h"
#include "collect/HtmlText.h"
#include "collect/PlaceLink.h"
#include "platform/ScriptResultJson.h"

#include "FeedFixtures.h"
#include "FeedResultText.h"
#include "TestPaths.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <stdexcept>

namespace {

// One card of the early markup: the name link, three class texts, then the
// detail spans behind separator tags.
QString EarlyCard(const QString &name, const QStringList &hrefs, const QStringList &fields)
{
    // The name sits in the first link's aria-label, and the first href, if any, goes on that link.
    // The three empty or opening fontBodyMedium divs are what the cutting rules count. Each field
    // follows the separator "</span> <span jstcache="7" class="d">".
    QString s = QStringLiteral("<div role=\"article\" jstcache=\"3\"><a aria-label=\"") + name
        + QStringLiteral("\" jstcache=\"4\"");
    // Without hrefs, the name link has no href at all.
    if (!hrefs.isEmpty())
        s += QStringLiteral(" href=\"") + hrefs.first() + QStringLiteral("\"");
    s += QStringLiteral("></a><div class=\"fontBodyMedium\"></div><div class=\"fontBodyMedium\"></div>"
                        "<div class=\"fontBodyMedium\"><span jstcache=\"5\"><span></span>");
    // Every field is preceded by the same separator tag, so the reader can take the tag before the
    // second field as the pattern for all of them.
    for (const QString &f : fields)
        s += QStringLiteral("</span> <span jstcache=\"7\" class=\"d\">") + f;
    s += QStringLiteral("</span></div>");
    // Further hrefs become separate links after the fields; the second one overall is read as the
    // web address.
    for (qsizetype i = 1; i < hrefs.size(); ++i)
        s += QStringLiteral("<a jstcache=\"9\" href=\"") + hrefs.at(i) + QStringLiteral("\">x</a>");
    s += QStringLiteral("</div>");
    return s;
}

// A card of the markup without role="article", cut at its place link.
QString PlaceLinkCard()
{
    // A card of the later markup: a place link labelled "P" and one info row holding "Cafe".
    return QStringLiteral(
        "<div class=\"Nv2PK\"><a class=\"hfpxzc\" aria-label=\"P\" href=\"https://www.google.com/maps/place/P\"></a>"
        "<div class=\"W4Efsd\"><span>Cafe</span></div></div>");
}

// Converts to std::string so gtest prints text values on failure.
std::string Str(const QString &s) { return s.toStdString(); }

// ---- collection script ----

TEST(CollectScript, IsTheEightLinesJoinedWithLineBreaks)
{
    // The script marks the feed, scrolls it to the bottom and returns the search box value, then
    // '@', then the feed's inner HTML. That is why the keyword is read as the text before the
    // first '@'.
    const QString expected
        = QStringLiteral("var obj=document.querySelectorAll(\"div[role='feed']\");\n"
                         "Result=obj.length;\n"
                         "for(var i=0;i<obj.length;i++){\n"
                         "obj[i].style.backgroundColor = \"#D3FEC5\";\n"
                         "obj[i].scrollTop = obj[i].scrollHeight;\n"
                         "Result=document.getElementById(\"searchboxinput\").value + '@' + obj[i].innerHTML;\n"
                         "break;\n"
                         "}");
    // The line count is checked apart from the text, so a change in line breaks shows as a
    // separate failure.
    EXPECT_EQ(CollectScriptLines().size(), 8);
    EXPECT_EQ(Str(CollectScript()), Str(expected));
}

// ---- result text encoding ----

TEST(ScriptResultJson, EncodesLikeTheBrowser)
{
    // A value and the exact JSON text expected for it.
    struct Case
    {
        QString value;
        QString json;
    };
    const Case cases[] = {
        {QStringLiteral(""), QStringLiteral("\"\"")},
        {QStringLiteral("<div class=\"a\">x</div>"), QStringLiteral("\"\\u003Cdiv class=\\\"a\\\">x\\u003C/div>\"")},
        {QStringLiteral("a\\b"), QStringLiteral("\"a\\\\b\"")},
        {QStringLiteral("l1\nl2\r\t\b\f"), QStringLiteral("\"l1\\nl2\\r\\t\\b\\f\"")},
        {QString(QChar(0x01)) + QChar(0x1F), QStringLiteral("\"\\u0001\\u001F\"")},
        {QString(QChar(0x2028)) + QChar(0x2029), QStringLiteral("\"\\u2028\\u2029\"")},
        {QStringLiteral("咖啡 & Ünïcode 😀 >"), QStringLiteral("\"咖啡 & Ünïcode 😀 >\"")},
        {QString(QChar(0xD800)) + QStringLiteral("x"), QStringLiteral("\"\uFFFDx\"")},
    };
    for (const Case &c : cases) {
        const QString json = EncodeScriptResult(c.value);
        EXPECT_EQ(Str(json), Str(c.json)) << Str(c.value);
        // A real JSON reader gives the value back (the lone half aside).
        if (!c.value.contains(QChar(0xD800))) {
            const QJsonDocument doc
                = QJsonDocument::fromJson((QStringLiteral("[") + json + QStringLiteral("]")).toUtf8());
            ASSERT_TRUE(doc.isArray()) << Str(json);
            EXPECT_EQ(Str(doc.array().at(0).toString()), Str(c.value));
        }
    }
}

// Null, an invalid QVariant and nullptr all give the JSON literal null. Booleans, numbers and
// lists are written as JSON, with strings inside lists escaped in the same way.
TEST(ScriptResultJson, ValuesOtherThanStrings)
{
    EXPECT_EQ(Str(ScriptResultNull()), "null");
    EXPECT_EQ(Str(EncodeScriptValue(QVariant())), "null");
    EXPECT_EQ(Str(EncodeScriptValue(QVariant::fromValue(nullptr))), "null");
    EXPECT_EQ(Str(EncodeScriptValue(QStringLiteral("a<b"))), "\"a\\u003Cb\"");
    EXPECT_EQ(Str(EncodeScriptValue(true)), "true");
    EXPECT_EQ(Str(EncodeScriptValue(42)), "42");
    EXPECT_EQ(Str(EncodeScriptValue(QVariantList {1, QStringLiteral("<")})), "[1,\"\\u003C\"]");
}

// ---- the early markup, cut by its literals ----

TEST(FeedEarly, KeywordIsTheSearchTextAsTyped)
{
    // A search text as typed and the keyword expected from it.
    struct Case
    {
        QString search;
        QString keyword;
    };
    // The keyword is cut at the first '@', trailing blanks are trimmed, markup references are
    // decoded, and quotes and angle brackets survive the JSON round trip. An empty search gives an
    // empty keyword.
    const Case cases[] = {
        {QStringLiteral("pizza"), QStringLiteral("pizza")},
        {QStringLiteral("a@b.com shops"), QStringLiteral("a")}, // only the part before the "@"
        {QStringLiteral("\"best\" tacos"), QStringLiteral("\"best\" tacos")},
        {QStringLiteral("咖啡 <厦门>"), QStringLiteral("咖啡 <厦门>")},
        {QStringLiteral("AC\\DC\ttribute "), QStringLiteral("AC\\DC\ttribute")},
        {QStringLiteral("fish &amp; chips"), QStringLiteral("fish & chips")},
        {QString(), QString()},
    };
    // Every case parses one card, so the keyword must appear both on the result and on its single
    // listing.
    for (const Case &c : cases) {
        const TFeedResult r
            = ParseFeedResult(Result(c.search, EarlyCard(QStringLiteral("A"), {}, {QStringLiteral("L")})));
        EXPECT_EQ(Str(r.keyword), Str(c.keyword)) << Str(c.search);
        ASSERT_EQ(r.listings.size(), 1);
        EXPECT_EQ(Str(r.listings.at(0).KEYWORD), Str(c.keyword));
    }
}

// The null result (no feed found) gives no listings and does not count as the end of the list.
TEST(FeedEarly, NullResultHasNoListing)
{
    const TFeedResult r = ParseFeedResult(ScriptResultNull());
    EXPECT_TRUE(r.listings.isEmpty());
    EXPECT_FALSE(r.atEnd);
}

// Text before the first article belongs to no listing. Each role="article" starts one listing, in
// page order.
TEST(FeedEarly, EveryArticleIsOneListingInPageOrder)
{
    const QString markup = QStringLiteral("<div>head</div>")
        + EarlyCard(QStringLiteral("First"), {},
                    {QStringLiteral("Cafe"), QStringLiteral("1 Elm St"), QStringLiteral("555 0101")})
        + EarlyCard(QStringLiteral("Second"), {}, {QStringLiteral("Bar")})
        + EarlyCard(QStringLiteral("Third"), {}, {QStringLiteral("Inn"), QStringLiteral("555 0303")});
    const TFeedResult r = ParseFeedResult(Result(QStringLiteral("k"), markup));
    ASSERT_EQ(r.listings.size(), 3);
    EXPECT_EQ(Str(r.listings[0].NAME), "First");
    EXPECT_EQ(Str(r.listings[1].NAME), "Second");
    EXPECT_EQ(Str(r.listings[2].NAME), "Third");
    EXPECT_EQ(Str(r.listings[0].ADDRESS), "1 Elm St");
    EXPECT_EQ(Str(r.listings[0].PHONE), "555 0101");
    // The early markup carries no email, so the field always stays empty.
    for (const TFeedListing &l : r.listings)
        EXPECT_TRUE(l.EMAIL.isEmpty());
}

// The first href belongs to the name link and is not the web address. The second href, with its
// references decoded, is, and any third is ignored.
TEST(FeedEarly, WebAddressIsTheSecondLinkTarget)
{
    struct Case
    {
        QStringList hrefs;
        QString url;
    };
    // With zero or one link the URL stays empty. "&amp;" in the second link reads as "&".
    const Case cases[] = {
        {{}, QString()},
        {{QStringLiteral("https://maps.example/place/1")}, QString()},
        {{QStringLiteral("https://maps.example/place/1"), QStringLiteral("https://shop.example/?a=1&amp;b=2")},
         QStringLiteral("https://shop.example/?a=1&b=2")},
        {{QStringLiteral("p1"), QStringLiteral("second"), QStringLiteral("third")}, QStringLiteral("second")},
    };
    for (const Case &c : cases) {
        const TFeedResult r = ParseFeedResult(
            Result(QStringLiteral("k"), EarlyCard(QStringLiteral("N"), c.hrefs, {QStringLiteral("L")})));
        ASSERT_EQ(r.listings.size(), 1);
        EXPECT_EQ(Str(r.listings[0].URL), Str(c.url)) << c.hrefs.size() << " links";
    }
}

// A field missing from the card repeats the last one read, so one field fills all three slots.
// When address and phone come out equal, a text with three or more letters (ASCII letters or code
// units from 256 up) stays the address and the phone is cleared; otherwise the address is cleared.
TEST(FeedEarly, LetterRuleSplitsAddressFromPhone)
{
    // `fields` after the label; a lone field also stands in the label.
    struct Case
    {
        QStringList fields;
        QString aclass, address, phone;
    };
    // The first field, which always becomes the category.
    const QString L = QStringLiteral("Label");
    // "Tel 123" has 3 letters, so it is kept as the address. "No 12" has 2, so it becomes the
    // phone. "Éé ab 12" counts only a and b (2), so it is a phone. "北京路12号" counts 4, so it is an
    // address.
    const Case cases[] = {
        {{L, QStringLiteral("+1 555-123 4567")}, L, {}, QStringLiteral("+1 555-123 4567")},
        {{L, QStringLiteral("12 Main St")}, L, QStringLiteral("12 Main St"), {}},
        {{QStringLiteral("Tel 123")}, QStringLiteral("Tel 123"), QStringLiteral("Tel 123"), {}},
        {{QStringLiteral("No 12")}, QStringLiteral("No 12"), {}, QStringLiteral("No 12")},
        {{L, QStringLiteral("北京路12号")}, L, QStringLiteral("北京路12号"), {}},
        {{L, QStringLiteral("Éé ab 12")}, L, {}, QStringLiteral("Éé ab 12")}, // codes 128..255 don't count
        {{L, QStringLiteral("Éé abc")}, L, QStringLiteral("Éé abc"), {}},
        {{L, QStringLiteral("1 Elm St"), QStringLiteral("555")}, L, QStringLiteral("1 Elm St"), QStringLiteral("555")},
        {{L, QStringLiteral("Oak Rd"), QStringLiteral("Oak Rd")}, L, QStringLiteral("Oak Rd"), {}},
    };
    // Each case is one card named "N" with no links.
    for (const Case &c : cases) {
        const TFeedResult r
            = ParseFeedResult(Result(QStringLiteral("k"), EarlyCard(QStringLiteral("N"), {}, c.fields)));
        ASSERT_EQ(r.listings.size(), 1);
        const TFeedListing &l = r.listings[0];
        EXPECT_EQ(Str(l.CLASS), Str(c.aclass)) << Str(c.fields.join(u'|'));
        EXPECT_EQ(Str(l.ADDRESS), Str(c.address)) << Str(c.fields.join(u'|'));
        EXPECT_EQ(Str(l.PHONE), Str(c.phone)) << Str(c.fields.join(u'|'));
    }
}

// Every field read from the early markup is decoded from JSON and from markup references, has
// no-break spaces turned into blanks, and is trimmed.
TEST(FeedEarly, FieldsAreTheTextAPersonReads)
{
    // The result's JSON escapes and the markup's references are undone,
    // no-break spaces are blanks and the fields are trimmed.
    const QString markup = EarlyCard(
        QStringLiteral("AC\\DC\t&amp; &quot;Co&quot;&nbsp;"),
        {QStringLiteral("p"), QStringLiteral(" https://x.example/?a=1&amp;b=2 ")},
        {QStringLiteral("Caf&eacute;&nbsp;Bar"), QStringLiteral(" 1&nbsp;Elm St "), QStringLiteral("&#43;1 555")});
    // The name link gets the first href, "p"; the second href, padded with blanks, becomes the
    // URL.
    const TFeedResult r = ParseFeedResult(Result(QStringLiteral("k"), markup));
    ASSERT_EQ(r.listings.size(), 1);
    const TFeedListing &l = r.listings[0];
    // The trailing &nbsp; becomes a blank and is trimmed off, while the tab inside the name stays.
    EXPECT_EQ(Str(l.NAME), "AC\\DC\t& \"Co\"");
    EXPECT_EQ(Str(l.URL), "https://x.example/?a=1&b=2");
    EXPECT_EQ(Str(l.CLASS), "Café Bar");
    EXPECT_EQ(Str(l.ADDRESS), "1 Elm St");
    EXPECT_EQ(Str(l.PHONE), "+1 555");
}

// A text put after the cards, and whether it must mark the end of the list.
struct TEndCase
{
    QString tail;
    bool atEnd;
};

// The end text counts only when its span is closed by "</span></p>" or followed by an empty span,
// or when HlvSq stands as a whole class token. The same letters as text, inside an aria-label or
// inside a longer token do not count, and neither do mismatched closing tags.
QList<TEndCase> EndCases()
{
    return {
        {QString(), false},
        {QStringLiteral("<p><span>You've reached the end of the list.</span></p>"), true},
        {QStringLiteral("<span>没有其他结果了。</span><span></span>"), true},
        {QStringLiteral("<span><span class=\"HlvSq\">Anda telah mencapai akhir daftar.</span></span>"), true},
        {QStringLiteral("<span class=\"x HlvSq \">Fin</span>"), true},
        {QStringLiteral("<span>You've reached the end of the list.</p>"), false},
        {QStringLiteral("<span>没有其他结果了。</span></span>"), false},
        {QStringLiteral("<span>HlvSq</span>"), false},
        {QStringLiteral("<span aria-label=\"HlvSq\" class=\"HlvSqx\">x</span>"), false},
    };
}

// Each marker case is tried after a card and again on its own.
TEST(FeedEnd, MarkersOfTheEndOfTheList)
{
    const QString card = EarlyCard(QStringLiteral("A"), {}, {QStringLiteral("L")});
    for (const TEndCase &c : EndCases()) {
        EXPECT_EQ(ParseFeedResult(Result(QStringLiteral("k"), card + c.tail)).atEnd, c.atEnd) << Str(c.tail);
        // The marker is found with no listing at all, too.
        EXPECT_EQ(ParseFeedResult(Result(QStringLiteral("k"), c.tail)).atEnd, c.atEnd) << Str(c.tail);
    }
}

// The end flag must not depend on where the marker stands, on blanks before it, or on how far the
// reader has cut. Each list holds exactly two cards.
TEST(FeedEnd, MarkersAreFoundWhereverTheyStand)
{
    const QString a = EarlyCard(QStringLiteral("A"), {}, {QStringLiteral("L")});
    const QString b = EarlyCard(QStringLiteral("B"), {}, {QStringLiteral("M")});
    const QString c = PlaceLinkCard();
    // Looks like the class marker but is only text, so it must never end the list.
    const QString decoy = QStringLiteral("<span>HlvSq</span>");
    {
        for (const TEndCase &e : EndCases()) {
            // The tail is padded with 0 to 33 blanks, so the marker does not always start at the
            // same offset.
            for (int pad : {0, 1, 7, 15, 31, 33}) {
                const QString tail = QString(pad, u' ') + e.tail;
                // Before the first card, between cards, in the last card, after
                // a token that only looks like the end, and in a list of cards
                // without role="article".
                const QStringList lists
                    = {tail + a + b,         a + tail + b, a + b + tail,        decoy + a + tail + b,
                       a + decoy + b + tail, c + tail + c, c + c + decoy + tail};
                // Each arrangement is checked through ParseFeedResult and through a TFeedReader
                // asked before and after cutting.
                for (const QString &list : lists) {
                    const QString raw = Result(QStringLiteral("k"), list);
                    EXPECT_EQ(ParseFeedResult(raw).atEnd, e.atEnd) << Str(list);
                    // Asked before any listing is cut, and again after.
                    TFeedReader reader(raw);
                    EXPECT_EQ(reader.AtEnd(), e.atEnd) << Str(list);
                    TFeedListing l;
                    int listings = 0;
                    while (reader.Next(l))
                        ++listings;
                    // The marker text must not be read as a card or split one, so exactly the two
                    // cards come out.
                    EXPECT_EQ(listings, 2) << Str(list);
                    // Asked again after every listing is cut, the answer must not change.
                    EXPECT_EQ(reader.AtEnd(), e.atEnd) << Str(list);
                }
            }
        }
    }
}

// A plain copy-based rendering of the early cutting rules, kept as the
// reference for the view-based cutting on blocks that hold the early literals.
QList<TFeedListing> ReferenceEarly(const QString &raw)
{
    // Returns the text after the first occurrence of the delimiter, or the whole text when it is
    // absent.
    auto back = [](const QString &t, const QString &d) {
        const qsizetype i = t.indexOf(d);
        return i < 0 ? t : t.mid(i + d.size());
    };
    // Returns the text before the first occurrence of the delimiter, or the whole text when it is
    // absent.
    auto pri = [](const QString &t, const QString &d) {
        const qsizetype i = t.indexOf(d);
        return i < 0 ? t : t.left(i);
    };
    const QString art = QStringLiteral("role=\"article\"");
    const QString sep = QStringLiteral("</span> <span jstcache=\"");
    const QString href = QStringLiteral("href=\"");
    // Decodes the script result through a standard JSON reader, wrapping it in an array because a
    // bare string is not a valid top-level value.
    QString text
        = QJsonDocument::fromJson((QStringLiteral("[") + raw + QStringLiteral("]")).toUtf8()).array().at(0).toString();
    // The keyword is everything before the first '@'.
    const QString keyword = ReadableText(pri(text, QStringLiteral("@")));
    QList<TFeedListing> out;
    // Each pass moves past one role="article". Its block runs to the next one, or to the end of
    // the text for the last card.
    while (text.contains(art)) {
        text = back(text, art);
        const QString block = pri(text, art);
        TFeedListing l;
        l.KEYWORD = keyword;
        // The name is the aria-label value of the first link starting with "<a aria-label=\"", up
        // to the closing quote.
        l.NAME = ReadableText(pri(back(block, QStringLiteral("<a aria-label=\"")), QStringLiteral("\"")));
        const QString h = back(block, href);
        // h is the text after the first href. Only when it holds another href is that second value
        // the URL; one link gives an empty URL.
        l.URL = h.contains(href) ? ReadableText(pri(back(h, href), QStringLiteral("\""))) : QString();
        QString d = block;
        // Skips past three occurrences of "fontBodyMedium". When fewer occur, back leaves the text
        // unchanged at that step.
        for (int i = 0; i < 3; ++i)
            d = back(d, QStringLiteral("fontBodyMedium"));
        // Rebuilds the separator tag from the attributes of the second separator in the block.
        // With one separator, the second back finds nothing and the first one's attributes are
        // used.
        const QString tag = sep + pri(back(back(d, sep), sep), QStringLiteral(">")) + QStringLiteral(">");
        QString f[3];
        for (QString &x : f) {
            // A missing field repeats the one before it: when the tag is not found again, d stays
            // as it was and the same text is taken once more.
            d = back(d, tag);
            x = pri(d, QStringLiteral("<"));
        }
        l.CLASS = ReadableText(f[0]);
        l.ADDRESS = ReadableText(f[1]);
        l.PHONE = ReadableText(f[2]);
        // Example: "No 12" counts N and o, 2 letters, so the address is cleared; "Oak Rd" counts
        // 4, so the phone is cleared.
        if (l.ADDRESS == l.PHONE) {
            int n = 0;
            for (QChar c : l.PHONE)
                n += (c.unicode() >= 256 || (c.toLatin1() >= 'A' && c.toLatin1() <= 'Z')
                      || (c.toLatin1() >= 'a' && c.toLatin1() <= 'z'))
                    ? 1
                    : 0;
            (n < 3 ? l.ADDRESS : l.PHONE).clear();
        }
        // Listings are appended in block order, matching what the reader must produce.
        out.append(l);
    }
    return out;
}

// The parser's cutting must match the reference cutting field by field on saved pages and on
// awkward inputs.
TEST(FeedEarly, ViewCuttingMatchesTheCopyingRules)
{
    // A complete separator with its class, placed after a separator whose tag is never closed.
    const QString sepA = QStringLiteral("</span> <span jstcache=\"7\" class=\"d\">");
    // The handmade inputs mix separator values, unclosed tags, links in the next card and a
    // dangling article at the end.
    const QStringList lists = {
        ReadText(TestPaths::data(QStringLiteral("feed/gena_en.html"))),
        ReadText(TestPaths::data(QStringLiteral("feed/gena_zh.html"))),
        // Fewer than three class texts, separators of differing values, a
        // separator tag never closed, links only in the next card.
        QStringLiteral("<div role=\"article\"><a aria-label=\"X\">fontBodyMedium</span> <span jstcache=\"1\">a</span> "
                       "<span jstcache=\"2\">b")
            + QStringLiteral(
                "</span> <span jstcache=\"2\">c<div role=\"article\"><a aria-label=\"Y\" href=\"h1\" href=\"h2\">")
            + QStringLiteral("</span> <span jstcache=\"9 fontBodyMedium x") + sepA + QStringLiteral("only"),
        EarlyCard(QStringLiteral("Q\"uote"), {QStringLiteral("a"), QStringLiteral("b")},
                  {QStringLiteral("L"), QStringLiteral("x")})
            + EarlyCard(QStringLiteral("R"), {}, {QStringLiteral("Only")})
            + QStringLiteral("role=\"article\"<a aria-label=\"</span> <span jstcache=\""),
    };
    for (const QString &markup : lists) {
        // The second search text holds quotes and angle brackets, which the result encoding
        // escapes, so the keyword decoding is tested too.
        for (const QString &search : {QStringLiteral("k"), QStringLiteral("a \"b\" <c>")}) {
            const QString raw = Result(search, markup);
            const QList<TFeedListing> expected = ReferenceEarly(raw);
            const TFeedResult got = ParseFeedResult(raw);
            ASSERT_EQ(got.listings.size(), expected.size());
            // A non-empty reference ensures the field comparison below actually runs.
            ASSERT_FALSE(expected.isEmpty());
            for (qsizetype i = 0; i < expected.size(); ++i) {
                const TFeedListing &e = expected[i], &g = got.listings[i];
                EXPECT_EQ(Str(g.NAME), Str(e.NAME)) << i;
                EXPECT_EQ(Str(g.URL), Str(e.URL)) << i;
                EXPECT_EQ(Str(g.CLASS), Str(e.CLASS)) << i;
                EXPECT_EQ(Str(g.ADDRESS), Str(e.ADDRESS)) << i;
                EXPECT_EQ(Str(g.PHONE), Str(e.PHONE)) << i;
                EXPECT_EQ(Str(g.KEYWORD), Str(e.KEYWORD)) << i;
            }
        }
    }
}

// ---- later markup: what a person reads on the card ----

TEST(FeedLater, NameWithoutTheEarlyLinkComesFromTheCard)
{
    // Card markup and the name expected from it.
    struct Case
    {
        QString markup;
        QString name;
    };
    // The name comes from the card's own aria-label, then from its place link's label; the link is
    // known by its class or by a /maps/place/ href. With neither, the name is empty and no markup
    // leaks into it.
    const Case cases[] = {
        // the card's own label
        {QStringLiteral("<div role=\"article\" class=\"Nv2PK\" aria-label=\"Own &amp; Co\"><a class=\"hfpxzc\" "
                        "aria-label=\"Link\" href=\"/maps/place/x\"></a></div>"),
         QStringLiteral("Own & Co")},
        // else its place link's label
        {QStringLiteral("<div role=\"article\" class=\"Nv2PK\"><a class=\"hfpxzc\" aria-label=\"Link Name\" "
                        "href=\"https://www.google.com/maps/place/x\"></a></div>"),
         QStringLiteral("Link Name")},
        // a place link known by its address alone
        {QStringLiteral("<div role=\"article\"><a class=\"zz\" aria-label=\"By Href\" "
                        "href=\"https://www.google.com/maps/place/x\"></a></div>"),
         QStringLiteral("By Href")},
        // nothing to read: empty, not a piece of markup
        {QStringLiteral("<div role=\"article\" class=\"Nv2PK\"><span>x</span></div>"), QString()},
    };
    // Every case must still give exactly one listing, even when no name is found.
    for (const Case &c : cases) {
        const TFeedResult r = ParseFeedResult(Result(QStringLiteral("k"), c.markup));
        ASSERT_EQ(r.listings.size(), 1) << Str(c.markup);
        EXPECT_EQ(Str(r.listings[0].NAME), Str(c.name)) << Str(c.markup);
    }
}

// Without role="article", each card begins at its place link. The leading empty div gives no
// listing, and each website link stays with its own card.
TEST(FeedLater, CardsWithoutArticleRoleAreCutAtTheirPlaceLinks)
{
    // %1 fills the name, the place link and the website host; %2 fills the category.
    const QString card
        = QStringLiteral("<div class=\"Nv2PK THOPZb\"><a class=\"hfpxzc\" aria-label=\"%1\" "
                         "href=\"https://www.google.com/maps/place/%1\"></a>"
                         "<div class=\"W4Efsd\"><div class=\"W4Efsd\"><span><span>%2</span></span></div></div>"
                         "<a class=\"lcr4fd\" data-value=\"Website\" href=\"https://%1.example/\"></a></div><div "
                         "class=\"TFQHme \"></div>");
    const QString markup = QStringLiteral("<div></div>") + card.arg(QStringLiteral("one"), QStringLiteral("Cafe"))
        + card.arg(QStringLiteral("two"), QStringLiteral("Bar"))
        + card.arg(QStringLiteral("three"), QStringLiteral("Inn"));
    // Three cards must give three listings in order, each with its own name, category and website.
    const TFeedResult r = ParseFeedResult(Result(QStringLiteral("k"), markup));
    ASSERT_EQ(r.listings.size(), 3);
    const char *names[] = {"one", "two", "three"};
    const char *classes[] = {"Cafe", "Bar", "Inn"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Str(r.listings[i].NAME), names[i]);
        EXPECT_EQ(Str(r.listings[i].CLASS), classes[i]);
        EXPECT_EQ(Str(r.listings[i].URL), std::string("https://") + names[i] + ".example/");
    }
}

// Only a link carrying the data-value attribute, in any language, gives the web address. Booking
// links, ad redirects under /aclk, and links of the bm892c class are refused wherever they stand.
TEST(FeedLater, WebAddressOnlyFromTheWebsiteLink)
{
    struct Case
    {
        QString links;
        QString url;
    };
    // A booking link on a maps path; it must never become the website.
    const QString reserve = QStringLiteral(
        "<a class=\"A1zNzb\" target=\"_blank\" "
        "href=\"https://www.google.com/maps/reserve/v/dine/c/abc?source=pa&amp;hl=en\">Reserve a table</a>");
    // A third-party booking link with a token; it must not be read as the website either.
    const QString partner
        = QStringLiteral("<a class=\"A1zNzb\" target=\"_blank\" "
                         "href=\"https://book.partner.example/s/x?rwg_token=AJKv&amp;hl=en\">Book online</a>");
    // The website link with a localised data-value and an escaped aria-label.
    const QString website = QStringLiteral("<a class=\"lcr4fd S9kvJb \" aria-label=\"Visit N&#39;s website\" "
                                           "data-value=\"Situs Web\" href=\"https://shop.example/?a=1&amp;b=2\"></a>");
    const Case cases[] = {
        {QString(), QString()},
        {website, QStringLiteral("https://shop.example/?a=1&b=2")},
        // booking and ordering buttons are no website, before or after it
        {reserve + website + partner, QStringLiteral("https://shop.example/?a=1&b=2")},
        {reserve + partner, QString()},
        // ad redirects and ad links
        {QStringLiteral("<a class=\"lcr4fd\" data-value=\"Website\" href=\"/aclk?sa=L&amp;ai=x\"></a>"), QString()},
        {QStringLiteral("<a class=\"bm892c\" data-value=\"Website\" href=\"https://ads.example/\"></a>"), QString()},
        {QStringLiteral("<a class=\"bm892c\" href=\"/aclk?x\"></a>") + website,
         QStringLiteral("https://shop.example/?a=1&b=2")},
        // a button that is no link, a link without the buttons' mark
        {QStringLiteral("<button data-value=\"Directions\"></button><div data-href=\"https://x.example/\"></div>"),
         QString()},
        {QStringLiteral("<a class=\"lcr4fd\" href=\"https://shop.example/\"></a>"), QString()},
    };
    // Each case puts its links into a card after the place link, so the place link itself is never
    // taken as the website.
    for (const Case &c : cases) {
        const QString markup = QStringLiteral("<div role=\"article\" aria-label=\"N\"><a class=\"hfpxzc\" "
                                              "href=\"https://www.google.com/maps/place/N\"></a>")
            + c.links + QStringLiteral("</div>");
        const TFeedResult r = ParseFeedResult(Result(QStringLiteral("k"), markup));
        ASSERT_EQ(r.listings.size(), 1);
        EXPECT_EQ(Str(r.listings[0].URL), Str(c.url)) << Str(c.links);
    }
}

TEST(FeedLater, InfoRows)
{
    // The aria-hidden middle dot that separates items in a row.
    const QString dot = QStringLiteral("<span aria-hidden=\"true\">·</span>");
    // An accessibility icon after a separator. It carries an aria-label but no text, so it must
    // not be read as the address.
    const QString icon = QStringLiteral("<span> ") + dot
        + QStringLiteral(" <span class=\"google-symbols\" aria-label=\"Wheelchair\" role=\"img\"></span></span>");
    // A following item after the separator, optionally with a class. UsdlK marks the phone
    // element.
    auto item = [&](const QString &t, const QString &cls = QString()) -> QString {
        return QStringLiteral("<span> ") + dot + QStringLiteral(" <span")
            + (cls.isEmpty() ? QString() : QStringLiteral(" class=\"") + cls + QStringLiteral("\""))
            + QStringLiteral(">") + t + QStringLiteral("</span></span>");
    };
    // The stars row. It comes before the category row and must not be read as one.
    const QString rating = QStringLiteral(
        "<div class=\"W4Efsd\"><div class=\"AJB7ye\"><span class=\"e4rVHe fontBodyMedium\"><span role=\"img\" "
        "aria-label=\"4.6 stars\"><span aria-hidden=\"true\">4.6</span></span></span></div></div>");
    // A rating row with plain text instead of stars; it must not become the category.
    const QString noReviews = QStringLiteral("<div class=\"W4Efsd\"><div class=\"AJB7ye\"><span class=\"e4rVHe "
                                             "fontBodyMedium\">No reviews</span></div></div>");
    // Wraps content in one W4Efsd row; rows can nest.
    auto row = [](const QString &inner) -> QString {
        return QStringLiteral("<div class=\"W4Efsd\">") + inner + QStringLiteral("</div>");
    };
    // A row opening with the category label, followed by the given items.
    auto first = [&](const QString &label, const QString &rest) -> QString {
        return row(QStringLiteral("<span><span>") + label + QStringLiteral("</span></span>") + rest);
    };
    // An icon whose span holds a symbol glyph as text; the glyph must not be read as an address.
    auto glyphIcon = [&](const QString &glyph) -> QString {
        return QStringLiteral("<span> ") + dot
            + QStringLiteral(" <span class=\"google-symbols\" aria-label=\"Wheelchair\" role=\"img\" "
                             "data-tooltip=\"Wheelchair\"><span class=\"doJOZc\">")
            + glyph + QStringLiteral("</span></span></span>");
    };
    // Open hours with a separator inside the text; the reader must not take them for the phone.
    const QString hours = QStringLiteral("<span><span><span>Open</span><span> ⋅ Closes 6 PM</span></span></span>");

    struct Case
    {
        const char *what;
        QString rows;
        QString aclass, address, phone;
    };
    // The category comes from the first item of the category row, and the address from the next
    // readable item. The phone comes from the item after the hours, or from a UsdlK element even
    // when it holds letters. Service options, glyphs and icons give nothing.
    const Case cases[] = {
        {"all fields",
         rating
             + row(first(QStringLiteral("Bakery"), icon + item(QStringLiteral("418 Linden Ave")))
                   + row(hours + item(QStringLiteral("(555) 014-2290"), QStringLiteral("UsdlK")))),
         QStringLiteral("Bakery"), QStringLiteral("418 Linden Ave"), QStringLiteral("(555) 014-2290")},
        {"no reviews, only the icon", noReviews + row(first(QStringLiteral("Florist"), icon)),
         QStringLiteral("Florist"), QString(), QString()},
        {"description row, plain phone item",
         rating
             + row(first(QStringLiteral("Gym"), item(QStringLiteral("1 Way")))
                   + row(QStringLiteral("<span><span>Lead &amp; top rope</span></span>"))
                   + row(hours + item(QStringLiteral("030 1234567")))),
         QStringLiteral("Gym"), QStringLiteral("1 Way"), QStringLiteral("030 1234567")},
        {"plus code, hours without phone",
         row(first(QStringLiteral("Park"), item(QStringLiteral("59H5+9XG"))) + row(hours)), QStringLiteral("Park"),
         QStringLiteral("59H5+9XG"), QString()},
        {"service options are no phone",
         row(first(QStringLiteral("Pub"), QString())
             + row(QStringLiteral("<span>Dine-in</span>") + item(QStringLiteral("Takeout"))
                   + item(QStringLiteral("No-contact delivery")))),
         QStringLiteral("Pub"), QString(), QString()},
        {"visible separator",
         row(first(QStringLiteral("Inn"), QStringLiteral("<span> · <span>2 Mill St</span></span>"))),
         QStringLiteral("Inn"), QStringLiteral("2 Mill St"), QString()},
        {"phone element holding letters",
         row(first(QStringLiteral("Florist"), QString())
             + row(hours + item(QStringLiteral("1-800-FLOWERS"), QStringLiteral("UsdlK")))),
         QStringLiteral("Florist"), QString(), QStringLiteral("1-800-FLOWERS")},
        {"no rows", QStringLiteral("<div class=\"UaQhfb fontBodyMedium\"></div>"), QString(), QString(), QString()},
        {"icons holding their glyphs",
         row(first(QStringLiteral("Bakery"),
                   glyphIcon(QStringLiteral("\uE934")) + item(QStringLiteral("418 Linden Ave")))),
         QStringLiteral("Bakery"), QStringLiteral("418 Linden Ave"), QString()},
        {"a glyph in a plain item",
         row(first(QStringLiteral("Bar"), item(QStringLiteral("&#xF54A;")) + item(QStringLiteral("9 Pier Rd")))),
         QStringLiteral("Bar"), QStringLiteral("9 Pier Rd"), QString()},
        {"only the icon", row(first(QStringLiteral("Bakery"), glyphIcon(QStringLiteral("\uF54A")))),
         QStringLiteral("Bakery"), QString(), QString()},
        {"references and no-break spaces",
         row(first(QStringLiteral("Concepteur de sites&nbsp;Web"),
                   glyphIcon(QStringLiteral("\uE934")) + item(QStringLiteral("3&nbsp;Rue d&#39;Alsace"))))
             + row(hours + item(QStringLiteral("01&nbsp;23&nbsp;45&nbsp;67&nbsp;89"), QStringLiteral("UsdlK"))),
         QStringLiteral("Concepteur de sites Web"), QStringLiteral("3 Rue d'Alsace"), QStringLiteral("01 23 45 67 89")},
    };
    // Each case goes into one card after its place link, followed by the sibling div that follows
    // cards in the later markup.
    for (const Case &c : cases) {
        const QString markup = QStringLiteral("<div role=\"article\" aria-label=\"N\"><a class=\"hfpxzc\" "
                                              "href=\"https://www.google.com/maps/place/N\"></a>")
            + c.rows + QStringLiteral("</div><div class=\"TFQHme \"></div>");
        const TFeedResult r = ParseFeedResult(Result(QStringLiteral("k"), markup));
        ASSERT_EQ(r.listings.size(), 1) << c.what;
        EXPECT_EQ(Str(r.listings[0].CLASS), Str(c.aclass)) << c.what;
        EXPECT_EQ(Str(r.listings[0].ADDRESS), Str(c.address)) << c.what;
        EXPECT_EQ(Str(r.listings[0].PHONE), Str(c.phone)) << c.what;
    }
}

// ---- saved lists of every generation ----

QList<QJsonObject> ReadExpected(const QString &path)
{
    // Each non-empty line of the file is one JSON object. A line that fails to parse fails the
    // test.
    QList<QJsonObject> out;
    for (const QString &line : ReadText(path).split(u'\n', Qt::SkipEmptyParts)) {
        QJsonParseError err {};
        const QJsonDocument doc = QJsonDocument::fromJson(line.toUtf8(), &err);
        EXPECT_EQ(err.error, QJsonParseError::NoError) << Str(line);
        out.append(doc.object());
    }
    return out;
}

// The expected list holds one object per listing, then a final object whose "end" key gives the
// end flag.
void ExpectListings(const TFeedResult &r, const QList<QJsonObject> &expected, const std::string &what)
{
    ASSERT_FALSE(expected.isEmpty()) << what;
    // The last expected object describes the end, not a listing, hence one fewer listing.
    ASSERT_EQ(r.listings.size(), expected.size() - 1) << what;
    for (qsizetype i = 0; i < r.listings.size(); ++i) {
        const TFeedListing &l = r.listings[i];
        const QJsonObject &e = expected[i];
        const std::string at = what + " #" + std::to_string(i);
        // Every field the card gives, by the schema; the category's key is "ACLASS".
        const TListingRow row = l.ToRow();
        // Only fields whose schema source is the card are compared, and their number must equal
        // the object's key count. An extra or missing key in the expected file therefore fails
        // too.
        int cardFields = 0;
        for (int f = 0; f < ListingSchema::FieldCount; ++f) {
            if (ListingSchema::Fields[f].Source != ListingSchema::TSource::Card)
                continue;
            ++cardFields;
            const QString name = ListingSchema::Name(f).toString();
            // The expected files store the category under "ACLASS" instead of the schema name
            // "CLASS".
            const QString key = name == QStringLiteral("CLASS") ? QStringLiteral("ACLASS") : name;
            ASSERT_TRUE(e.contains(key)) << at << " lacks " << Str(key);
            EXPECT_EQ(Str(*row.Cells(f)), Str(e.value(key).toString())) << at << " " << Str(key);
        }
        EXPECT_EQ(e.size(), cardFields) << at;
    }
    EXPECT_EQ(r.atEnd, expected.last().value(u"end").toBool()) << what;
}

// The rating comes out with a decimal point and the review count as bare digits, whatever
// separators the page's language uses. The price keeps its own text with references decoded.
TEST(FeedLater, RatingReviewsAndPriceAsTheCardShowsThem)
{
    const QString dot = QStringLiteral("<span aria-hidden=\"true\">·</span>");
    // The stars element: its label, then what it shows (rating, count in parentheses).
    auto stars = [](const QString &label, const QString &shown, const QString &count) -> QString {
        // A null count leaves the count span out; an empty count would still add it.
        QString s
            = QStringLiteral("<span class=\"e4rVHe fontBodyMedium\"><span role=\"img\" class=\"ZkP5Je\" aria-label=\"")
            + label + QStringLiteral("\"><span class=\"MW4etd\" aria-hidden=\"true\">") + shown
            + QStringLiteral("</span><div class=\"QBUL8c \"></div>");
        // QString() is null, unlike an empty string, so only the cases that pass QString() have no
        // count span.
        if (!count.isNull())
            s += QStringLiteral("<span class=\"UY7F9\" aria-hidden=\"true\">") + count + QStringLiteral("</span>");
        return s + QStringLiteral("</span></span>");
    };
    // A rating row holding one empty span before the stars.
    auto ratingRow = [](const QString &inner) -> QString {
        return QStringLiteral("<div class=\"W4Efsd\"><div class=\"AJB7ye\"><span class=\"wZrhX\"></span> ") + inner
            + QStringLiteral("</div></div>");
    };
    // A price after a separator, labelled by its aria-label.
    auto price = [&](const QString &p) -> QString {
        return QStringLiteral("<span>") + dot + QStringLiteral("<span aria-label=\"Price: x\">") + p
            + QStringLiteral("</span></span>");
    };
    // A category row placed after every rating row. It checks that reading the rating leaves the
    // category and address in place.
    const QString categoryRow
        = QStringLiteral("<div class=\"W4Efsd\"><div class=\"W4Efsd\"><span><span>Bistro</span></span><span> ") + dot
        + QStringLiteral(" <span>5 Quai</span></span></div></div>");
    // "&nbsp;" is a markup reference, while narrow is the U+202F character itself.
    const QString nbsp = QStringLiteral("&nbsp;"), narrow = QString(QChar(0x202F));

    struct Case
    {
        const char *what;
        QString rows;
        const char *rating, *reviews, *price;
    };
    // "(1.2K)" is rounded, so the count comes from the label, 1,204 giving "1204". "4,6" gives
    // "4.6", and "1.234" or "1 234" gives "1234". A value of 45 is above five, so it is no rating.
    const Case cases[] = {
        {"English", ratingRow(stars("4.6 stars 212 Reviews", "4.6", "(212)")), "4.6", "212", ""},
        {"decimal comma, dotted thousands", ratingRow(stars("4,6 Sterne 1.234 Rezensionen", "4,6", "(1.234)")), "4.6",
         "1234", ""},
        {"comma thousands", ratingRow(stars("4.5 stars 2,318 Reviews", "4.5", "(2,318)")), "4.5", "2318", ""},
        {"no-break space thousands", ratingRow(stars("4,7 étoiles 1" + nbsp + "234 avis", "4,7", "(1" + nbsp + "234)")),
         "4.7", "1234", ""},
        {"narrow space thousands",
         ratingRow(stars("4,7 étoiles 1" + narrow + "234 avis", "4,7", "(1" + narrow + "234)")), "4.7", "1234", ""},
        {"blank thousands", ratingRow(stars("4,7 étoiles 1 234 avis", "4,7", "(1 234)")), "4.7", "1234", ""},
        {"shortened count: the label's", ratingRow(stars("4.4 stars 1,204 Reviews", "4.4", "(1.2K)")), "4.4", "1204",
         ""},
        {"label without a count", ratingRow(stars("4.5 stars", "4.5", QString())), "4.5", "", ""},
        {"only the label (early markup)",
         QStringLiteral("<div class=\"ZY2y6b fontBodyMedium\"><span class=\"ZkP5Je\" role=\"img\" aria-label=\"3.9 "
                        "stars 17 Reviews\"><span class=\"MW4etd\" aria-hidden=\"true\"></span></span></div>"),
         "3.9", "17", ""},
        {"Chinese label", ratingRow(stars("4.3 星级 88 条评价", "4.3", QString())), "4.3", "88", ""},
        {"no reviews",
         QStringLiteral("<div class=\"W4Efsd\"><div class=\"AJB7ye\"><span class=\"e4rVHe fontBodyMedium\">No "
                        "reviews</span></div></div>"),
         "", "", ""},
        {"price", ratingRow(stars("4.5 stars 2,318 Reviews", "4.5", "(2,318)") + price("$10–20")), "4.5", "2318",
         "$10–20"},
        {"price with references", ratingRow(stars("4.4 stars 5 Reviews", "4.4", "(5)") + price("&euro;&euro;")), "4.4",
         "5", "€€"},
        {"the next row is no price", ratingRow(stars("4.2 stars 40 Reviews", "4.2", "(40)")), "4.2", "40", ""},
        {"an icon image is no rating",
         QStringLiteral(
             "<div class=\"W4Efsd\"><span class=\"google-symbols\" role=\"img\" aria-label=\"24 hours\"></span></div>"),
         "", "", ""},
        {"a rating above five is not one", ratingRow(stars("45 stars", "45", QString())), "", "", ""},
    };
    // Every case shares the card frame and the category row.
    for (const Case &c : cases) {
        const QString markup = QStringLiteral("<div role=\"article\" aria-label=\"N\"><a class=\"hfpxzc\" "
                                              "href=\"https://www.google.com/maps/place/N\"></a>")
            + c.rows + categoryRow + QStringLiteral("</div><div class=\"TFQHme \"></div>");
        const TFeedResult r = ParseFeedResult(Result(QStringLiteral("k"), markup));
        ASSERT_EQ(r.listings.size(), 1) << c.what;
        EXPECT_EQ(Str(r.listings[0].RATING), c.rating) << c.what;
        EXPECT_EQ(Str(r.listings[0].REVIEWS), c.reviews) << c.what;
        EXPECT_EQ(Str(r.listings[0].PRICE), c.price) << c.what;
        EXPECT_EQ(Str(r.listings[0].CLASS), "Bistro") << c.what;
        EXPECT_EQ(Str(r.listings[0].ADDRESS), "5 Quai") << c.what;
    }
}

// A place link gives its map address with references decoded. Latitude and longitude come from an
// adjacent !3d/!4d pair within range, and the id from !19s, or else from the !1s feature id. Links
// outside Google's maps hosts, or not http(s), give nothing.
TEST(FeedLater, PlaceLinkGivesMapAddressCoordinatesAndId)
{
    struct Case
    {
        const char *what;
        // Written with &amp; as in the markup; the map address comes back decoded.
        QString href; // as the markup writes it
        // Expected values; an empty string means the field stays empty.
        const char *mapUrl, *lat, *lng, *placeId;
    };
    // A relative link gets the https host prepended. Percent-encoded entries are decoded before
    // they are read. Entries after a '#' are ignored. The scheme is matched without regard to
    // case, and a port on a country host is allowed.
    const Case cases[] = {
        {"full link",
         "https://www.google.com/maps/place/A+%26+B/"
         "data=!4m7!3m6!1s0x89c2:0x1a2b!8m2!3d40.7!4d-73.9!16s%2Fg%2F11abc!19sChIJxyz?authuser=0&amp;hl=en",
         "https://www.google.com/maps/place/A+%26+B/"
         "data=!4m7!3m6!1s0x89c2:0x1a2b!8m2!3d40.7!4d-73.9!16s%2Fg%2F11abc!19sChIJxyz?authuser=0&hl=en",
         "40.7", "-73.9", "ChIJxyz"},
        {"no !19s: the feature id",
         "https://www.google.de/maps/place/X/data=!4m5!3m4!1s0x47e:0xAB12!8m2!3d48.1!4d11.5?hl=de",
         "https://www.google.de/maps/place/X/data=!4m5!3m4!1s0x47e:0xAB12!8m2!3d48.1!4d11.5?hl=de", "48.1", "11.5",
         "0x47e:0xAB12"},
        {"encoded parts",
         "https://www.google.com/maps/place/X/data=%214m5%213m4%211s0x1%3A0x2%218m2%213d-33.86%214d151.2",
         "https://www.google.com/maps/place/X/data=%214m5%213m4%211s0x1%3A0x2%218m2%213d-33.86%214d151.2", "-33.86",
         "151.2", "0x1:0x2"},
        {"an encoded coordinate before its pair",
         "https://www.google.com/maps/place/X/data=!3d4%30.5!4d2.5!1s0x1%3a0x2",
         "https://www.google.com/maps/place/X/data=!3d4%30.5!4d2.5!1s0x1%3a0x2", "40.5", "2.5", "0x1:0x2"},
        {"relative link", "/maps/place/X/data=!3d1.5!4d2.5!19sAbC_-1",
         "https://www.google.com/maps/place/X/data=!3d1.5!4d2.5!19sAbC_-1", "1.5", "2.5", "AbC_-1"},
        {"latitude out of range", "https://www.google.com/maps/place/X/data=!3d95.1!4d2.5",
         "https://www.google.com/maps/place/X/data=!3d95.1!4d2.5", "", "", ""},
        {"coordinates not a pair", "https://www.google.com/maps/place/X/data=!3d1.5!5m1!4d2.5",
         "https://www.google.com/maps/place/X/data=!3d1.5!5m1!4d2.5", "", "", ""},
        {"no data part", "https://www.google.com/maps/place/X", "https://www.google.com/maps/place/X", "", "", ""},
        {"not the maps", "https://evil.example/x/data=!3d1!4d2", "", "", "", ""},
        {"a maps path on another host", "https://maps.example.net/maps/place/X/data=!3d1.5!4d2.5", "", "", "", ""},
        {"Google's name inside another host", "https://www.google.com.evil.test/maps/place/X/data=!3d1.5!4d2.5", "", "",
         "", ""},
        {"a host that only ends like Google's", "https://notgoogle.com/maps/place/X/data=!3d1.5!4d2.5", "", "", "", ""},
        {"a country's Google, with a port", "https://maps.google.co.uk:443/maps/place/X/data=!3d51.5!4d-0.12",
         "https://maps.google.co.uk:443/maps/place/X/data=!3d51.5!4d-0.12", "51.5", "-0.12", ""},
        {"not http", "javascript:alert(1)//maps/place/data=!3d1!4d2", "", "", "", ""},
        {"a host hidden behind user info", "https://www.google.com@evil.test/maps/place/X/data=!3d1!4d2", "", "", "",
         ""},
        {"no host", "https:///maps/place/X/data=!3d1!4d2", "", "", "", ""},
        {"the scheme in capitals", "HTTPS://www.google.com/maps/place/X/data=!3d1.5!4d2.5",
         "HTTPS://www.google.com/maps/place/X/data=!3d1.5!4d2.5", "1.5", "2.5", ""},
        {"a fragment before the query ends the entries",
         "https://www.google.com/maps/place/X/data=!3d1.5!4d2.5#a?b=!19sQ!1s0x1:0x2",
         "https://www.google.com/maps/place/X/data=!3d1.5!4d2.5#a?b=!19sQ!1s0x1:0x2", "1.5", "2.5", ""},
    };
    // ReadPlaceLink is tested on its own, outside any card.
    for (const Case &c : cases) {
        const TPlaceLink link = ReadPlaceLink(c.href);
        EXPECT_EQ(Str(link.MAPURL), c.mapUrl) << c.what;
        EXPECT_EQ(Str(link.LAT), c.lat) << c.what;
        EXPECT_EQ(Str(link.LNG), c.lng) << c.what;
        EXPECT_EQ(Str(link.PLACEID), c.placeId) << c.what;
    }
    // On a card: the place link, not the website or a booking link.
    const QString card
        = QStringLiteral("<div role=\"article\" aria-label=\"N\"><a class=\"hfpxzc\" "
                         "href=\"https://www.google.com/maps/place/N/data=!3d1.5!4d2.5!19sP1\"></a>"
                         "<a class=\"A1zNzb\" href=\"https://www.google.com/maps/reserve/v/x\">Book</a>"
                         "<a class=\"lcr4fd\" data-value=\"Website\" href=\"https://n.example/\">Website</a></div>");
    // Only the hfpxzc place link fills the map address and place id. The website link fills the
    // URL, and the booking link fills neither.
    const TFeedResult r = ParseFeedResult(Result(QStringLiteral("k"), card));
    ASSERT_EQ(r.listings.size(), 1);
    EXPECT_EQ(Str(r.listings[0].MAPURL), "https://www.google.com/maps/place/N/data=!3d1.5!4d2.5!19sP1");
    EXPECT_EQ(Str(r.listings[0].PLACEID), "P1");
    EXPECT_EQ(Str(r.listings[0].URL), "https://n.example/");
}

// Each fixture is read from its HTML when it has a keyword, and from its saved browser JSON when
// that file exists, and is checked against the same expected file.
TEST(FeedSaved, EveryGenerationGivesWhatAPersonReads)
{
    for (const TFeedFixture &f : kFeedFixtures) {
        const QString base = QStringLiteral("feed/") + QString::fromUtf8(f.name);
        const QList<QJsonObject> expected = ReadExpected(TestPaths::data(base + QStringLiteral(".expected.jsonl")));
        // A fixture without a keyword has no HTML to build a result from.
        if (f.keyword) {
            const QString markup = ReadText(TestPaths::data(base + QStringLiteral(".html")));
            ExpectListings(ParseFeedResult(Result(QString::fromUtf8(f.keyword), markup)), expected, f.name);
        }
        // Result texts saved as the browser hands them over, where there are any.
        QFile json(TestPaths::data(base + QStringLiteral(".json")));
        // A fixture must give at least one source: when the JSON is missing, it must have a
        // keyword.
        if (json.exists())
            ExpectListings(ParseFeedResult(ReadText(json.fileName())), expected, std::string(f.name) + ".json");
        else
            EXPECT_TRUE(f.keyword) << f.name;
    }
}

// Inserts one irregularity at a time into a tag of a saved early page. The listings and end flag
// must stay as expected for every position.
TEST(FeedSaved, StrayBlanksInsideTagsReadAsTheLiveList)
{
    // The early markup's detail fields are cut at a copy of the tag before
    // the first one, so a saved page must come out laid out as the live list
    // wherever one odd tag stands.
    for (const char *name : {"gena_en", "gena_zh"}) {
        // Looks up the fixture's keyword by name; the assertion stops the test if the fixture list
        // lacks it.
        const auto f = std::find_if(std::begin(kFeedFixtures), std::end(kFeedFixtures),
                                    [&](const TFeedFixture &x) { return std::strcmp(x.name, name) == 0; });
        ASSERT_NE(f, std::end(kFeedFixtures));
        const QString base = QStringLiteral("feed/") + QString::fromUtf8(name);
        const QString markup = ReadText(TestPaths::data(base + QStringLiteral(".html")));
        const QList<QJsonObject> expected = ReadExpected(TestPaths::data(base + QStringLiteral(".expected.jsonl")));
        const struct
        {
            QString from, to;
        } oddities[] = {
            {QStringLiteral("\" class=\""), QStringLiteral("\"  class=\"")},     // two blanks
            {QStringLiteral("\" class=\""), QStringLiteral("\"\u0001class=\"")}, // a control unit
            {QStringLiteral("\">"), QStringLiteral("\" >")},                     // a blank before ">"
        };
        // Each oddity is applied at every place its pattern occurs, one place per parse, never all
        // at once.
        for (const auto &odd : oddities) {
            int tags = 0;
            // The search restarts one unit after each match, so every occurrence is visited. tags
            // counts how many were tried.
            for (qsizetype at = markup.indexOf(odd.from); at >= 0; at = markup.indexOf(odd.from, at + 1), ++tags) {
                const QString saved = markup.left(at) + odd.to + markup.mid(at + odd.from.size());
                ExpectListings(ParseFeedResult(Result(QString::fromUtf8(f->keyword), saved)), expected,
                               std::string(name) + " with " + Str(odd.to) + " at " + std::to_string(at));
            }
            // More than ten positions per oddity, so a pattern that no longer occurs in the page
            // cannot pass quietly.
            EXPECT_GT(tags, 10) << name;
        }
    }
}

// ---- the handler ----

struct Recorder
{
    // Every hook call the handler makes, in order.
    QStringList log;
    // Returned by isStarting; tests switch it off to stop collection.
    bool starting = true;
    int throwOnAdd = -1; // index of the listing whose hand-over fails
    bool throwOnSave = false;
    // Counts calls to addOneToMds, including the one that throws.
    int adds = 0;

    // Attaches the hooks in TFeedResultHandler that log their calls. addListing is not set, so
    // listings go through addOneToMds here.
    void Connect(TFeedResultHandler &h)
    {
        h.isStarting = [this] {
            log << QStringLiteral("starting?");
            return starting;
        };
        h.setTimerEnabled = [this](bool on) { log << (on ? QStringLiteral("timer on") : QStringLiteral("timer off")); };
        h.setCaption = [this](const QString &c) { log << QStringLiteral("caption ") + c; };
        h.addOneToMds = [this](const QString &name, const QString &phone, const QString &address, const QString &url,
                               const QString &email, const QString &aclass, const QString &keyword) {
            // Compares before incrementing, so throwOnAdd 0 fails the first listing, before
            // anything is logged for it.
            if (adds++ == throwOnAdd)
                throw std::runtime_error("intake failed");
            // Logged as name, phone, address, url, email, category, keyword joined with '|', the
            // order add1 and add2 are written in.
            log << QStringList {QStringLiteral("add"), name, phone, address, url, email, aclass, keyword}.join(u'|');
        };
        // The save is logged before it throws, so a failed save still shows in the log.
        h.saveData = [this] {
            log << QStringLiteral("save");
            if (throwOnSave)
                throw std::runtime_error("disk full");
        };
    }
};

// Two early cards under the keyword "pizza". "Two" has only two fields, so "555 2" fills address
// and phone; with no letters it stays the phone and the address is cleared. Its second href is the
// URL.
QString TwoCards(const QString &tail = QString())
{
    return Result(QStringLiteral("pizza"),
                  EarlyCard(QStringLiteral("One"), {},
                            {QStringLiteral("Cafe"), QStringLiteral("1 Elm St"), QStringLiteral("555 1")})
                      + EarlyCard(QStringLiteral("Two"), {QStringLiteral("p"), QStringLiteral("https://two.example/")},
                                  {QStringLiteral("Bar"), QStringLiteral("555 2")})
                      + tail);
}

// The timer is switched off first. isStarting is asked before each listing. The timer comes back
// on, then the caption is set. Saving happens only when the list goes on; at the end the caption
// changes and nothing is saved.
TEST(FeedHandler, CallOrderOfAWholeResult)
{
    struct Case
    {
        const char *what;
        QString result;
        QStringList log;
    };
    // Empty email and URL fields leave adjacent '|' separators.
    const QString add1 = QStringLiteral("add|One|555 1|1 Elm St|||Cafe|pizza");
    const QString add2 = QStringLiteral("add|Two|555 2||https://two.example/||Bar|pizza");
    // A null result still switches the timer, sets the caption and saves, but asks isStarting
    // nothing.
    const Case cases[] = {
        {"null result",
         ScriptResultNull(),
         {QStringLiteral("timer off"), QStringLiteral("timer on"), QStringLiteral("caption 谷歌地图"),
          QStringLiteral("save")}},
        {"two cards, list goes on",
         TwoCards(),
         {QStringLiteral("timer off"), QStringLiteral("starting?"), add1, QStringLiteral("starting?"), add2,
          QStringLiteral("timer on"), QStringLiteral("caption 谷歌地图"), QStringLiteral("save")}},
        {"two cards, end of list",
         TwoCards(QStringLiteral("<p><span>You've reached the end of the list.</span></p>")),
         {QStringLiteral("timer off"), QStringLiteral("starting?"), add1, QStringLiteral("starting?"), add2,
          QStringLiteral("timer on"), QStringLiteral("caption 谷歌地图-本次已采集完成！")}},
        {"two cards, Chinese end of list",
         TwoCards(QStringLiteral("<span>没有其他结果了。</span><span></span>")),
         {QStringLiteral("timer off"), QStringLiteral("starting?"), add1, QStringLiteral("starting?"), add2,
          QStringLiteral("timer on"), QStringLiteral("caption 谷歌地图-本次已采集完成！")}},
    };
    // A fresh handler and recorder per case, so no log or count carries over.
    for (const Case &c : cases) {
        TFeedResultHandler h;
        Recorder rec;
        rec.Connect(h);
        h.Handle(c.result);
        EXPECT_EQ(Str(rec.log.join(u'\n')), Str(c.log.join(u'\n'))) << c.what;
    }
}

// Once isStarting answers false, the handler hands over nothing more, sets no caption and does not
// save, but still switches the timer back on.
TEST(FeedHandler, StopsWhenCollectionIsOff)
{
    struct Case
    {
        int startingFor;
        QStringList log;
    };
    const Case cases[] = {
        // off from the start: nothing handed over, no caption, no save
        {0, {QStringLiteral("timer off"), QStringLiteral("starting?"), QStringLiteral("timer on")}},
        // switched off by the first intake: the second listing stays
        {1,
         {QStringLiteral("timer off"), QStringLiteral("starting?"), QStringLiteral("add"), QStringLiteral("starting?"),
          QStringLiteral("timer on")}},
    };
    for (const Case &c : cases) {
        TFeedResultHandler h;
        Recorder rec;
        rec.Connect(h);
        // startingFor 0 keeps collection off from the start; 1 lets the first listing through.
        rec.starting = c.startingFor > 0;
        // Wraps the recorder's hook so that intake can switch collection off after startingFor
        // listings.
        auto add = h.addOneToMds;
        h.addOneToMds = [&](auto &&...a) {
            add(a...);
            // Replaces the detailed add entry with a bare "add", so the expected logs need not
            // spell out the listing.
            rec.log.last() = QStringLiteral("add");
            if (rec.adds >= c.startingFor)
                rec.starting = false;
        };
        // Both cases parse the same two cards.
        h.Handle(TwoCards());
        EXPECT_EQ(Str(rec.log.join(u'\n')), Str(c.log.join(u'\n'))) << c.startingFor;
    }
}

// When a hook throws, the exception reaches the caller, but the timer is switched back on first,
// exactly once.
TEST(FeedHandler, TimerComesBackOnWhenACallbackFails)
{
    {
        TFeedResultHandler h;
        Recorder rec;
        rec.Connect(h);
        rec.throwOnAdd = 0;
        // The first intake throws before logging, so no add entry and nothing after the timer
        // appear.
        EXPECT_THROW(h.Handle(TwoCards()), std::runtime_error);
        // the second listing is not handled, nothing after it either
        EXPECT_EQ(Str(rec.log.join(u'\n')), "timer off\nstarting?\ntimer on");
    }
    {
        TFeedResultHandler h;
        Recorder rec;
        rec.Connect(h);
        // The failing save is the last step, so the log shows the whole sequence and ends with
        // "save".
        rec.throwOnSave = true;
        EXPECT_THROW(h.Handle(ScriptResultNull()), std::runtime_error);
        EXPECT_EQ(Str(rec.log.join(u'\n')), "timer off\ntimer on\ncaption 谷歌地图\nsave"); // switched on once
    }
}

// With addListing set, each parsed listing is handed over whole, in parse order, and the
// field-by-field hook is never called.
TEST(FeedHandler, HandsOverTheSavedListAsParsed)
{
    const QString result = ReadText(TestPaths::data(QStringLiteral("feed/genc_en.json")));
    const TFeedResult parsed = ParseFeedResult(result);
    ASSERT_FALSE(parsed.listings.isEmpty());
    TFeedResultHandler h;
    QList<TFeedListing> got;
    QString caption;
    int saves = 0;
    h.isStarting = [] { return true; };
    int sevenTextCalls = 0;
    // Set only to prove it goes unused when addListing is present.
    h.addOneToMds = [&](auto &&...) { ++sevenTextCalls; };
    h.addListing = [&](const TFeedListing &l) {
        got.append(l);
        return TIntakeOutcome::Added;
    };
    h.setCaption = [&](const QString &c) { caption = c; };
    h.saveData = [&] { ++saves; };
    h.Handle(result);
    // The handed-over listings must equal those of a direct parse.
    EXPECT_TRUE(got == parsed.listings);
    EXPECT_EQ(sevenTextCalls, 0); // the whole listing goes through one entry
    EXPECT_EQ(Str(caption), "谷歌地图-本次已采集完成！");
    // This saved list reaches its end, so the end caption is set and nothing is saved.
    EXPECT_EQ(saves, 0);
}

// A handler whose hooks are not set hands nothing over: without isStarting, collection counts as
// off.
TEST(FeedHandler, UnsetHooksHandOverNothing)
{
    TFeedResultHandler h; // as created: collection not on
    int adds = 0;
    h.addOneToMds = [&](auto &&...) { ++adds; };
    h.Handle(TwoCards());
    EXPECT_EQ(adds, 0);
}

} // namespace
