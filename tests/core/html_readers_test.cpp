// The HTML module's readers that the e-mail lookup uses: a page cut into tokens as a
// browser's tokenizer cuts it, Cloudflare's protected addresses, JSON-LD blocks, and
// the strings an inline script holds and joins.
#include "html/CloudflareEmail.h"
#include "html/HtmlTokenizer.h"
#include "html/LinkedData.h"
#include "html/ScriptStrings.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

// Each token as "kind:name:text".
QStringList Tokens(const QString &html)
{
    QStringList out;
    THtmlTokenizer tokenizer(html);
    THtmlToken t;
    while (tokenizer.Next(t)) {
        switch (t.Kind) {
        case THtmlTokenKind::Text: out << QStringLiteral("text:") + t.Text.toString(); break;
        case THtmlTokenKind::StartTag:
            out << QStringLiteral("start:") + t.Name.toString() + (t.SelfClosing ? QStringLiteral("/") : QString());
            break;
        case THtmlTokenKind::EndTag: out << QStringLiteral("end:") + t.Name.toString(); break;
        case THtmlTokenKind::RawText:
            out << QStringLiteral("raw:") + t.Name.toString() + u':' + t.Text.toString();
            break;
        case THtmlTokenKind::Comment: out << QStringLiteral("comment:") + t.Text.toString(); break;
        }
    }
    return out;
}

QString Hex(const QByteArray &text, char key)
{
    QByteArray bytes(1, key);
    for (char c : text)
        bytes += char(c ^ key);
    return QString::fromLatin1(bytes.toHex());
}

} // namespace

TEST(HtmlTokenizer, CutsAPageAsABrowserDoes)
{
    const struct
    {
        const char *html;
        QStringList tokens;
    } cases[] = {
        {"<p class=\"a\">Hi <b>there</b></p>", {"start:p", "text:Hi ", "start:b", "text:there", "end:b", "end:p"}},
        // a "<" that starts no tag is text; a ">" inside quotes ends nothing
        {"a < b <a title=\"x > y\">c</a>", {"text:a < b ", "start:a", "text:c", "end:a"}},
        // script and style content is raw: tags and comments inside it are not markup
        {"<script>if (a<b) document.write('<p>x</p>');</script>after",
         {"start:script", "raw:script:if (a<b) document.write('<p>x</p>');", "end:script", "text:after"}},
        {"<STYLE>p{}</style ><b>", {"start:STYLE", "raw:STYLE:p{}", "end:style", "start:b"}},
        // "</scripts" does not end a script
        {"<script>a</scripts>b</script>", {"start:script", "raw:script:a</scripts>b", "end:script"}},
        {"x<!-- <a href=y> -->z<!---->w<!DOCTYPE html>",
         {"text:x", "comment: <a href=y> ", "text:z", "comment:", "text:w", "comment:DOCTYPE html"}},
        {"<br/><img src=a />", {"start:br/", "start:img/"}},
        // what never closes runs to the end
        {"<script>never closed", {"start:script", "raw:script:never closed"}},
        {"a<!-- open", {"text:a", "comment: open"}},
        {"<a href=\"unclosed", {"start:a"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Tokens(QString::fromUtf8(c.html)), c.tokens) << c.html;
}

TEST(HtmlTokenizer, InlineElementsPartNoWords)
{
    for (const char *name : {"a", "SPAN", "b", "strong", "em", "i", "small", "font", "sup"})
        EXPECT_TRUE(IsInlineElement(QString::fromLatin1(name))) << name;
    for (const char *name : {"div", "p", "br", "li", "td", "footer", "h1", "table"})
        EXPECT_FALSE(IsInlineElement(QString::fromLatin1(name))) << name;
}

TEST(CloudflareEmail, DecodesBothProtectedForms)
{
    EXPECT_EQ(DecodeCloudflareEmail(Hex("info@shop.com", 0x5a)), QStringLiteral("info@shop.com"));
    EXPECT_EQ(DecodeCloudflareEmail(Hex("post@bäckerei.de", char(0xa3))), QStringLiteral("post@bäckerei.de"));
    EXPECT_EQ(DecodeCloudflareEmail(Hex("sales@shop.com?subject=Hi", 0x11).toUpper()),
              QStringLiteral("sales@shop.com?subject=Hi"));
    // Not a protected text: odd length, not hex, the key alone, bytes that are no UTF-8.
    for (const char *hex : {"5a3", "zz11", "5a", "", "5aa5"})
        EXPECT_TRUE(DecodeCloudflareEmail(QString::fromLatin1(hex)).isEmpty()) << hex;

    const QString hex = Hex("a@b.com", 0x20);
    EXPECT_EQ(CloudflareProtectedHex(QString(QStringLiteral("/cdn-cgi/l/email-protection#") + hex)), hex);
    EXPECT_EQ(CloudflareProtectedHex(QString(QStringLiteral("https://www.shop.com/cdn-cgi/l/email-protection#") + hex)),
              hex);
    EXPECT_TRUE(CloudflareProtectedHex(QStringLiteral("/cdn-cgi/l/email-protection")).isEmpty());
    EXPECT_TRUE(CloudflareProtectedHex(QString(QStringLiteral("/blog/cdn-cgi/l/email-protection#") + hex)).isEmpty());
    EXPECT_TRUE(CloudflareProtectedHex(QStringLiteral("mailto:a@b.com")).isEmpty());
}

TEST(LinkedData, EveryValueWithItsProperty)
{
    const auto values = [](const char *json, bool *ok = nullptr) {
        QStringList out;
        for (const TLinkedDataValue &v : LinkedDataValues(QString::fromUtf8(json), ok))
            out << v.Property + u'=' + v.Value;
        return out;
    };
    // @graph, arrays, nested contact points, numbers: in the block's order
    EXPECT_EQ(values(R"({"@graph":[{"@type":"WebSite"},{"@type":"Dentist","email":"mailto:a@b.com",
        "sameAs":["https://fb.com/x","https://x.com/y"],"contactPoint":{"telephone":"+1 555","email":["c@b.com"]},
        "geo":{"latitude":51.5,"open":true}}]})"),
              (QStringList {"@type=WebSite", "@type=Dentist", "email=mailto:a@b.com", "sameAs=https://fb.com/x",
                            "sameAs=https://x.com/y", "telephone=+1 555", "email=c@b.com", "latitude=51.5"}));
    // a list of blocks
    EXPECT_EQ(values(R"([{"email":"a@b.com"},{"telephone":"1"}])"), (QStringList {"email=a@b.com", "telephone=1"}));
    // the usual slips: a comma before "}", a line break inside a string, an HTML comment around
    bool ok = false;
    EXPECT_EQ(values("<!--{\"name\":\"Caf\xC3\xA9\nBar\",\"email\":\"a@b.com\",}-->", &ok),
              (QStringList {QString::fromUtf8("name=Caf\xC3\xA9 Bar"), "email=a@b.com"}));
    EXPECT_TRUE(ok);
    // not JSON at all
    EXPECT_TRUE(values("{email: 'a@b.com'", &ok).isEmpty());
    EXPECT_FALSE(ok);
    // nesting deeper than any real block is cut off, not followed
    EXPECT_TRUE(
        values(QByteArray(QByteArray(500, '[') + "\"deep\"" + QByteArray(500, ']')).constData(), &ok).isEmpty());

    for (const char *type : {"application/ld+json", " Application/LD+JSON; charset=utf-8"})
        EXPECT_TRUE(IsLinkedDataType(QString::fromLatin1(type))) << type;
    for (const char *type : {"application/json", "text/javascript", ""})
        EXPECT_FALSE(IsLinkedDataType(QString::fromLatin1(type))) << type;
}

TEST(ScriptStrings, LiteralsAndWhatTheScriptJoins)
{
    const auto texts = [](const char *script) {
        QStringList out;
        for (const TScriptText &t : ScriptTexts(QString::fromUtf8(script)))
            out << (t.Assembled ? QStringLiteral("+") : QStringLiteral("=")) + t.Text;
        return out;
    };
    // escapes as JavaScript reads them
    EXPECT_EQ(texts(R"(x = "a\u0040b.com" + '\x41\'' + `t\n`;)"),
              (QStringList {"=a@b.com", "=A'", "=t\n", "+a@b.comA't\n"}));
    // variables, "+=", and what is written with them
    EXPECT_EQ(texts("var u = 'in' + 'fo'; var d = 'shop.com';\n"
                    "u += '@';\n document.write('<a href=\"mailto:' + u + d + '\">')"),
              (QStringList {"=in", "=fo", "+info", "=shop.com", "=@", "+info@", "=<a href=\"mailto:", "=\">",
                            "+<a href=\"mailto:info@shop.com\">"}));
    // character codes
    EXPECT_EQ(texts("var m = String.fromCharCode(105,110,102,111) + '@x.io';"), (QStringList {"=@x.io", "+info@x.io"}));
    // comments and regular expressions hide no strings and end none
    EXPECT_EQ(texts("// 'not this'\n/* \"nor this\" */ var r = /['\"]/g; s = 'yes'"), (QStringList {"=yes"}));
    // an unknown value ends the join; a call's result is not guessed
    EXPECT_EQ(texts("a = 'x' + f() + 'y';"), (QStringList {"=x", "=y"}));
    // JSON data
    EXPECT_EQ(texts(R"({"email":"a@b.com","n":[1,"c"]})"), (QStringList {"=email", "=a@b.com", "=n", "=c"}));

    // A script that doubles a string in every statement stays bounded.
    QString doubling = QStringLiteral("var s = 'abcdefgh';");
    for (int i = 0; i < 20000; ++i)
        doubling += QStringLiteral("s = s + s;");
    qsizetype total = 0;
    for (const TScriptText &t : ScriptTexts(doubling))
        total += t.Text.size();
    EXPECT_LE(total, 9 * doubling.size() + 65536 + 8192);

    for (const char *type : {"", "text/javascript", "module", "application/json", "application/vnd.nuxt+json"})
        EXPECT_TRUE(IsScriptOrJsonType(QString::fromLatin1(type))) << type;
    for (const char *type : {"text/template", "text/x-handlebars-template", "application/ld+json"})
        EXPECT_FALSE(IsScriptOrJsonType(QString::fromLatin1(type))) << type;
}
