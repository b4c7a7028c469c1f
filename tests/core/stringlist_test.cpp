/*
 * Checks the string list's two text forms against tables of expected values. In line text a CR, an
 * LF or a CRLF each end a line, and writing puts a CRLF after every item. In comma text, items
 * holding a quote, a comma, a tab, a line break, code unit 1 or a space are quoted, with quotes
 * inside doubled. Each table runs through both the instance method and the static helper, so the
 * two must agree, and each reader starts from a list holding a stale item to prove that reading
 * replaces it. A round-trip test feeds the writer's output back to the reader, and the last test
 * covers adding, inserting and deleting items and the object pointer kept beside each one.
 */
#include "util/StringList.h"

#include <gtest/gtest.h>

// Readable failure output: the text as UTF-8.
void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// Builds a QString from a UTF-16 literal so the tables can hold characters outside Latin-1, such
// as the ideographic space.
QString q(const char16_t *s) { return QString::fromUtf16(s); }

// Adds each text in order, so the writer tests see items stored one by one through Add.
TStringList listOf(const QStringList &texts)
{
    TStringList sl;
    for (const QString &t : texts)
        sl.Add(t);
    return sl;
}

// Renders a text for failure messages with each code unit below 32 written as its number in angle
// brackets, so that CR, LF, tab and 0 stay visible; for example "a\r\n" prints as a<13><10>.
std::string show(const QString &s)
{
    QString out;
    for (QChar c : s)
        out += c.unicode() < 32 ? QStringLiteral("<%1>").arg(c.unicode()) : QString(c);
    return out.toStdString();
}

} // namespace

TEST(TStringList, LineTextReading)
{
    // A break at the very end adds no empty last line. "\n\r" counts as two breaks, and "\r\r\n"
    // is a CR followed by a CRLF, so each gives one empty line between the letters. Spaces and
    // tabs inside a line are kept.
    const struct
    {
        QString text;
        QStringList lines;
    } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\rb\nc", {"a", "b", "c"}},
        {"a\n", {"a"}},
        {"a\r", {"a"}},
        {"\r\n", {""}},
        {"\n\n", {"", ""}},
        {"a\n\rb", {"a", "", "b"}},
        {"a\r\r\nb", {"a", "", "b"}},
        {"a\r\n\r\n", {"a", ""}},
        {" a \tb ", {" a \tb "}},
    };
    for (const auto &c : cases) {
        TStringList sl;
        // The stale item must be gone after SetText, including the empty-text case, which expects
        // no lines at all.
        sl.Add("stale");
        sl.SetText(c.text);
        EXPECT_EQ(sl.toQStringList(), c.lines) << show(c.text);
        EXPECT_EQ(TStringList::ParseLines(c.text), c.lines) << show(c.text);
    }
}

TEST(TStringList, LineTextWritingEndsEveryItem)
{
    // Because every item ends with CRLF, an empty list gives an empty text while a list of one
    // empty item gives a bare CRLF, so the two stay apart when read back.
    const struct
    {
        QStringList lines;
        QString text;
    } cases[] = {
        {{}, ""},
        {{""}, "\r\n"},
        {{"a", "b"}, "a\r\nb\r\n"},
        {{"a", "", "c"}, "a\r\n\r\nc\r\n"},
    };
    for (const auto &c : cases) {
        const TStringList sl = listOf(c.lines);
        EXPECT_EQ(sl.Text(), c.text) << c.lines.join('|').toStdString();
        TStringList back;
        // Reading the written text must restore the list exactly, which works because a trailing
        // break adds no empty line.
        back.SetText(sl.Text());
        EXPECT_EQ(back.toQStringList(), c.lines);
    }
}

TEST(TStringList, CommaTextWriting)
{
    // Items are joined by commas with no spaces. An empty item is quoted only when it is the sole
    // item; among others it is written as nothing between commas, so {"", ""} gives a single
    // comma.
    const struct
    {
        QStringList items;
        QString text;
    } cases[] = {
        {{}, ""},
        {{""}, "\"\""},
        {{"", ""}, ","},
        {{"a b", "", "x"}, "\"a b\",,x"},
        {{"a", "b"}, "a,b"},
        {{"a,b"}, "\"a,b\""},
        {{"say \"hi\""}, "\"say \"\"hi\"\"\""},
        {{"\""}, "\"\"\"\""},
        {{"tab\there"}, "\"tab\there\""},
        {{"cr\rlf\n"}, "\"cr\rlf\n\""},
        {{QString(QChar(1))}, QString("\"") + QChar(1) + "\""},
        {{" "}, "\" \""},
        {{"a", ""}, "a,"},
        {{"", "a"}, ",a"},
        // Nothing above 32 but the quote and the comma makes an item quoted.
        {{q(u"\u3000\u4E2D\u00A0"), QString(QChar(0x7F)), "!'#;="},
         q(u"\u3000\u4E2D\u00A0") + "," + QChar(0x7F) + ",!'#;="},
        // Code unit 0 is not among those that are quoted.
        {{QString("a") + QChar(0) + "b"}, QString("a") + QChar(0) + "b"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(listOf(c.items).CommaText(), c.text) << c.items.join('|').toStdString();
        EXPECT_EQ(TStringList::CommaTextOf(c.items), c.text);
    }
}

TEST(TStringList, CommaTextReading)
{
    // Unquoted items end at a comma or at whitespace, so "a b" yields two items. Whitespace before
    // a comma does not start an extra item ("a ,b" gives two). A comma at the very end adds an
    // empty item, but one followed only by whitespace does not. Inside quotes a doubled quote is
    // one quote, an unclosed quote runs to the end, and text right after a closing quote starts a
    // new item. A quote inside an unquoted item is kept as text.
    const struct
    {
        QString text;
        QStringList items;
    } cases[] = {
        {"a b,,x", {"a", "b", "", "x"}},
        {"a,", {"a", ""}},
        {"\"a b\",,x", {"a b", "", "x"}},
        {"", {}},
        {" \t\r\n", {}},
        {"\"\"", {""}},
        {",", {"", ""}},
        {",a", {"", "a"}},
        {"a,,", {"a", "", ""}},
        {"  a", {"a"}},
        {"a ,b", {"a", "b"}},
        {"a, ,b", {"a", "", "b"}},
        {"a,  ", {"a"}},
        {"a\tb\nc", {"a", "b", "c"}},
        {"\"a\"\"b\"", {"a\"b"}},
        {"\"a,b\",c", {"a,b", "c"}},
        {"\"abc", {"abc"}},
        {"\"ab\"\"", {"ab\""}},
        {"\"a\"b", {"a", "b"}},
        {"\"a\" b", {"a", "b"}},
        {"\"a\" , b", {"a", "b"}},
        {"a\"b,c", {"a\"b", "c"}},
        {"\"\"\"\"", {"\""}},
        {"\"a,\"\"\",", {"a,\"", ""}},
        {" , , ", {"", ""}},
        {"x\"y z\"", {"x\"y", "z\""}},
        {q(u"a\u3000b,\u4E2D"), {q(u"a\u3000b"), q(u"\u4E2D")}},
        // Code unit 0 ends the text, inside a quoted item too.
        {QString("a,") + QChar(0) + "b", {"a", ""}},
        {QString(QChar(0)) + "a", {}},
        {QString("\"a") + QChar(0) + "b\"", {"a"}},
        {QString("a") + QChar(0x7F) + "b", {QString("a") + QChar(0x7F) + "b"}},
    };
    for (const auto &c : cases) {
        TStringList sl;
        sl.Add("stale");
        // Reading comma text must also drop the stale item.
        sl.SetCommaText(c.text);
        EXPECT_EQ(sl.toQStringList(), c.items) << show(c.text);
        EXPECT_EQ(TStringList::ParseCommaText(c.text), c.items) << show(c.text);
    }
}

TEST(TStringList, CommaTextRoundTrip)
{
    // Each list stresses the writer's quoting: empty items at either end, quotes and commas,
    // leading or trailing whitespace and line breaks, wide characters, and an item that begins
    // with an unpaired quote. Every list must come back unchanged.
    const QList<QStringList> lists = {
        {},
        {""},
        {"", ""},
        {"", "", ""},
        {"a"},
        {"a", ""},
        {"", "a"},
        {"a b", "", "x"},
        {"\"", "\"\"", ","},
        {" lead", "trail ", "\tmid\r\n"},
        {q(u"\u4E2D\u6587"), q(u"\uFF0C"), q(u"\u3000")},
        {"\"unterminated"},
    };
    for (const QStringList &items : lists) {
        const QString text = TStringList::CommaTextOf(items);
        EXPECT_EQ(TStringList::ParseCommaText(text), items) << show(text);
    }
}

TEST(TStringList, ItemsAndObjects)
{
    QObject one, two;
    TStringList sl;
    EXPECT_TRUE(sl.IsEmpty());
    // Add and AddObject return the index of the new item.
    EXPECT_EQ(sl.Add("a"), 0);
    EXPECT_EQ(sl.AddObject("b", &one), 1);
    // Inserting at 0 moves the earlier items and their objects down by one; the object passed here
    // stays with "z".
    sl.Insert(0, "z", &two);
    ASSERT_EQ(sl.Count(), 3);
    EXPECT_EQ(sl.toQStringList(), QStringList({"z", "a", "b"}));
    EXPECT_EQ(sl.Objects(0), &two);
    // An item added without an object reports null.
    EXPECT_EQ(sl.Objects(1), nullptr);
    EXPECT_EQ(sl.Objects(2), &one);
    EXPECT_EQ(sl.IndexOf("b"), 2);
    // IndexOf compares case by case, so "B" is not found.
    EXPECT_EQ(sl.IndexOf("B"), -1);
    sl.SetString(1, "A");
    EXPECT_EQ(sl[1], QStringLiteral("A"));
    // Deleting index 0 moves "b" to index 1, and its object moves with it.
    sl.Delete(0);
    EXPECT_EQ(sl.toQStringList(), QStringList({"A", "b"}));
    EXPECT_EQ(sl.Objects(1), &one);
    // Reading a text form replaces items and their objects.
    sl.SetCommaText(QStringLiteral("x"));
    ASSERT_EQ(sl.Count(), 1);
    EXPECT_EQ(sl.Objects(0), nullptr);
    sl.Clear();
    EXPECT_EQ(sl.Count(), 0);
}
