// Markup text as a person reads it: character references, no-break spaces,
// icon glyphs, and saved pages laid out differently from the live list.
#include "collect/HtmlText.h"

#include <QList>
#include <QString>
#include <gtest/gtest.h>

namespace {

std::string Str(const QString &s) { return s.toStdString(); }

TEST(HtmlText, CharacterReferencesDecodeAsHtmlDoes)
{
    struct Case
    {
        QString raw, text;
    };
    const Case cases[] = {
        {QStringLiteral("Smith &amp; Sons"), QStringLiteral("Smith & Sons")},
        {QStringLiteral("?a=1&amp;b=2&amp;c=3"), QStringLiteral("?a=1&b=2&c=3")},
        {QStringLiteral("&quot;Q&quot; &#39;s&#x27; &lt;b&gt;"), QStringLiteral("\"Q\" 's' <b>")},
        {QStringLiteral("caf&eacute; &Eacute;&egrave;"), QStringLiteral("café Éè")},
        {QStringLiteral("&#20013;&#x6587; &#X1F600;"), QString::fromUtf8("中文 \xF0\x9F\x98\x80")},
        {QStringLiteral("&NotNestedGreaterGreater;"), QString::fromUtf8("\xE2\xAA\xA2\xCC\xB8")}, // two code points
        {QStringLiteral("&Afr;"), QString::fromUtf8("\xF0\x9D\x94\x84")},                         // past the BMP
        // numbers that are no characters, and Windows-1252's 0x80..0x9F
        {QStringLiteral("&#0;&#xD800;&#x110000;&#99999999999999;"), QString(4, QChar(0xFFFD))},
        {QStringLiteral("&#x80;&#150;"), QString::fromUtf8("€–")},
        // legacy names without ";": decoded unless a letter, digit or "=" follows
        {QStringLiteral("AT&amp T &copy 2024"), QStringLiteral("AT& T © 2024")},
        {QStringLiteral("?x=1&copy=2&ampy"), QStringLiteral("?x=1&copy=2&ampy")},
        {QStringLiteral("&notin; &notit;"), QStringLiteral("∉ &notit;")},
        // not references: kept as written
        {QStringLiteral("R&D & more &; &#; &#x; &unknown; &"), QStringLiteral("R&D & more &; &#; &#x; &unknown; &")},
        {QStringLiteral("&amp;amp;"), QStringLiteral("&amp;")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Str(DecodeCharacterReferences(c.raw)), Str(c.text)) << Str(c.raw);
}

TEST(HtmlText, ReadableTextTurnsNoBreakSpacesIntoBlanksAndTrims)
{
    struct Case
    {
        QString raw, text;
    };
    const Case cases[] = {
        {QStringLiteral("Concepteur de sites&nbsp;Web"), QStringLiteral("Concepteur de sites Web")},
        {QStringLiteral("&nbsp; 12 Rue Nationale\u00A0"), QStringLiteral("12 Rue Nationale")},
        {QStringLiteral("\t Maple &amp; Rye \n"), QStringLiteral("Maple & Rye")},
        {QStringLiteral("&#32;&#10;"), QString()},
        {QStringLiteral("+33\u202F1 23"), QStringLiteral("+33\u202F1 23")}, // other spaces stay
    };
    for (const Case &c : cases)
        EXPECT_EQ(Str(ReadableText(c.raw)), Str(c.text)) << Str(c.raw);
}

TEST(HtmlText, IconGlyphs)
{
    EXPECT_TRUE(IsIconGlyphText(QStringLiteral("\uE934")));
    EXPECT_TRUE(IsIconGlyphText(QStringLiteral(" \uF54A \uE000\uF8FF ")));
    EXPECT_FALSE(IsIconGlyphText(QString()));
    EXPECT_FALSE(IsIconGlyphText(QStringLiteral("  ")));
    EXPECT_FALSE(IsIconGlyphText(QStringLiteral("\uE934 12 Main St")));
    EXPECT_FALSE(IsIconGlyphText(QStringLiteral("\uF900"))); // a CJK compatibility ideograph
}

struct TLayoutCase
{
    QString saved, live;
};

QList<TLayoutCase> LayoutCases()
{
    return {
        {QStringLiteral("<a\n    class=\"hfpxzc\"\n    aria-label=\"X\"\n>t</a\n>"),
         QStringLiteral("<a class=\"hfpxzc\" aria-label=\"X\">t</a>")},
        {QStringLiteral("<DIV Role = 'article' CLASS=Nv2PK data-x>"),
         QStringLiteral("<div role=\"article\" class=\"Nv2PK\" data-x>")},
        {QStringLiteral("<span title='say \"hi\"'  id=a >x</span>"),
         QStringLiteral("<span title=\"say &quot;hi&quot;\" id=\"a\">x</span>")},
        {QStringLiteral("</span>\n      <span jstcache=\"7\">"), QStringLiteral("</span> <span jstcache=\"7\">")},
        {QStringLiteral("<br />a\tb"), QStringLiteral("<br/>a b")},
        {QStringLiteral("<p>a \n\tb</p>"), QStringLiteral("<p>a b</p>")},
        {QStringLiteral("<i>x</I><b>y</b >"), QStringLiteral("<i>x</i><b>y</b>")},
        // comments and a "<" of the text are left alone
        {QStringLiteral("<!-- <A\nB> -->1 < 2\n"), QStringLiteral("<!-- <A\nB> -->1 < 2 ")},
        // an attribute name that begins with "=" would read as a value: dropped
        {QStringLiteral("<div role/=\"x\" id=\"a\">"), QStringLiteral("<div role id=\"a\">")},
        // an unclosed tag at the end
        {QStringLiteral("<a  href=\"x"), QStringLiteral("<a href=\"x\"")},
        // stray blanks between attributes and before ">", and a control unit
        // between attributes, which the card reading takes for a blank too
        {QStringLiteral("<span id=\"a\"  class=\"b\" >"), QStringLiteral("<span id=\"a\" class=\"b\">")},
        {QStringLiteral("<span id=\"a\"\u0001class=\"b\">"), QStringLiteral("<span id=\"a\" class=\"b\">")},
    };
}

TEST(HtmlText, SavedPagesAreLaidOutAsTheLiveListIs)
{
    for (const TLayoutCase &c : LayoutCases()) {
        QString out;
        ASSERT_TRUE(NormalizeMarkupLayout(c.saved, out)) << Str(c.saved);
        EXPECT_EQ(Str(out), Str(c.live)) << Str(c.saved);
        // The result is laid out as the live list already.
        QString again;
        EXPECT_FALSE(NormalizeMarkupLayout(out, again)) << Str(out) << " -> " << Str(again);
    }
    const QString live[] = {
        QStringLiteral("<div role=\"article\" class=\"Nv2PK tH5CWc \" aria-label=\"A &amp; B\"><a class=\"hfpxzc\" "
                       "href=\"x\"></a>  two  blanks</div>"),
        QStringLiteral("<br/><img src=\"a\"><input disabled>"),
        QString(),
    };
    for (const QString &markup : live) {
        QString out = QStringLiteral("untouched");
        EXPECT_FALSE(NormalizeMarkupLayout(markup, out)) << Str(markup);
        EXPECT_EQ(Str(out), "untouched");
    }
}

TEST(HtmlText, LayoutIsSettledWhereverTheFirstDifferenceStands)
{
    // Live markup (a comment, a "<" of the text, a valueless attribute, blanks)
    // before each saved piece, at every alignment of the eight-unit scans, and
    // live markup after it: only the piece changes.
    const QString before
        = QStringLiteral("<div role=\"article\" class=\"Nv2PK\"><!-- c --><span>1 &lt; 2 < 3</span><input disabled>  ");
    const QString after = QStringLiteral("<a class=\"hfpxzc\" href=\"x\">t</a></div>");
    for (const TLayoutCase &c : LayoutCases()) {
        if (!c.live.endsWith(u'>') && !c.live.endsWith(u' '))
            continue; // an unclosed tag takes in what follows
        for (int pad = 0; pad <= 17; ++pad) {
            const QString lead = before + QString(pad, u'x');
            QString out;
            ASSERT_TRUE(NormalizeMarkupLayout(QString(lead + c.saved + after), out)) << Str(c.saved);
            EXPECT_EQ(Str(out), Str(lead + c.live + after)) << Str(c.saved) << " pad " << pad;
        }
    }
}

} // namespace
