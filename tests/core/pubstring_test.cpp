/*
 * Tests PubString's text helpers and TSysCharSet: trimming, cutting at delimiters, key=value
 * lookup, word counting and tokens, replacing, padding, hex conversion, time stamps and SQL join
 * rewriting. Most tests run a table of inputs and expected results in a loop and attach the input
 * to any failure. listOf and items convert between QStringList and TStringList so results can be
 * compared directly.
 */
#include "util/PubString.h"

#include <QDate>
#include <QTime>
#include <gtest/gtest.h>

// Readable failure output: the text as UTF-8.
void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// Builds expected Windows line breaks in the text and SQL cases.
const QString CRLF = QStringLiteral("\r\n");
// Comma and blank are the word separators for the count and token tests.
const TSysCharSet kCommaBlank {u',', u' '};

QStringList items(const TStringList &sl) { return sl.toQStringList(); }

// Adds the texts in order, so indexes match the QStringList.
TStringList listOf(const QStringList &texts)
{
    TStringList sl;
    for (const QString &t : texts)
        sl.Add(t);
    return sl;
}

} // namespace

// Only codes 0 to 255 can be members. Larger characters given at construction are left out rather
// than reduced to their low byte, so U+0161 does not match 'a' (0x61). Of adds each character of
// its string.
TEST(TSysCharSet, MembershipIsLimitedToCodesBelow256)
{
    TSysCharSet set {u'a', u'\xFF', u'\x4E2D'};
    EXPECT_TRUE(set.Contains(QChar(u'a')));
    EXPECT_TRUE(set.Contains(QChar(u'\xFF')));
    EXPECT_FALSE(set.Contains(QChar(u'\x4E2D')));
    // U+0161 has the low byte 0x61 ('a') but is not a member.
    EXPECT_FALSE(set.Contains(QChar(u'\x0161')));
    set.Exclude(QChar(u'a'));
    EXPECT_FALSE(set.Contains(QChar(u'a')));
    EXPECT_EQ(TSysCharSet::Of(u",; "), (TSysCharSet {u',', u';', u' '}));
}

// Only leading and trailing code units from 0 to 32 are stripped, control characters such as 0x01
// and 0x1F included. A blank inside the text stays, and a string made only of such units becomes
// empty.
TEST(PubString, TrimRemovesCodeUnitsUpTo32Only)
{
    const struct
    {
        QString in, out;
    } cases[] = {
        {QStringLiteral(" \t\r\na b\x01\x1F "), QStringLiteral("a b")},
        {QStringLiteral("\x01\x02 "), QString()},
        {QString(), QString()},
        // U+00A0 and U+3000 are Unicode blanks but above 32: they stay.
        {QStringLiteral("\u00A0x\u3000"), QStringLiteral("\u00A0x\u3000")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PubString::Trim(c.in), c.out) << c.in.toStdString();
}

// GetDeliPri returns the text before the first delimiter and GetDeliBack the text after it. The
// flag only matters when the delimiter is missing: true returns the whole text, false returns an
// empty string. Matching is case-sensitive ("name:" is not found in "Name: 5"). An empty
// delimiter, or one longer than the text, counts as missing.
TEST(PubString, CutAtFirstOccurrence)
{
    const struct
    {
        QString text, deli, priAll, priNone, backAll, backNone;
    } cases[] = {
        {"a=b=c", "=", "a", "a", "b=c", "b=c"},
        {"abc", "=", "abc", "", "abc", ""},
        {"=x", "=", "", "", "x", "x"},
        {"x=", "=", "x", "x", "", ""},
        {"Name: 5", "name:", "Name: 5", "", "Name: 5", ""},
        {"a[b]c[b]", "[b]", "a", "a", "c[b]", "c[b]"},
        {"abc", "", "abc", "", "abc", ""},
        {"", "=", "", "", "", ""},
        {"=", "=", "", "", "", ""},
        {"ab", "abc", "ab", "", "ab", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString() + " / " + c.deli.toStdString());
        EXPECT_EQ(PubString::GetDeliPri(c.text, c.deli, true), c.priAll);
        EXPECT_EQ(PubString::GetDeliPri(c.text, c.deli, false), c.priNone);
        EXPECT_EQ(PubString::GetDeliBack(c.text, c.deli, true), c.backAll);
        EXPECT_EQ(PubString::GetDeliBack(c.text, c.deli, false), c.backNone);
    }
}

// Each result is assigned back to the variable it was read from. Cutting after "<a>" and then
// before "</a>" leaves the text between the tags.
TEST(PubString, CutResultMayReplaceItsOwnArgument)
{
    QString s = QStringLiteral("<a>x</a>");
    s = PubString::GetDeliBack(s, QStringLiteral("<a>"), true);
    s = PubString::GetDeliPri(s, QStringLiteral("</a>"), true);
    EXPECT_EQ(s, QStringLiteral("x"));
}

// These cut at the last occurrence, and matching is case-sensitive. When the delimiter is missing,
// GetDeliPriEx and GetDeliBackEx return the whole text, while GetDeliBack2 returns an empty
// string. In "aaa" the last "aa" starts at index 1, so the prefix is "a" and the suffix is empty.
TEST(PubString, CutAtLastOccurrence)
{
    const struct
    {
        QString text, deli, priEx, backEx, back2;
    } cases[] = {
        {"a.b.c", ".", "a.b", "c", "c"}, {"abc", ".", "abc", "abc", ""},
        {"aaa", "aa", "a", "", ""},      {"a.", ".", "a", "", ""},
        {".a", ".", "", "a", "a"},       {"abc", "", "abc", "abc", ""},
        {"", ".", "", "", ""},           {"x<b>y<b>z", "<b>", "x<b>y", "z", "z"},
        {"A.b", "B", "A.b", "A.b", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString() + " / " + c.deli.toStdString());
        EXPECT_EQ(PubString::GetDeliPriEx(c.text, c.deli), c.priEx);
        EXPECT_EQ(PubString::GetDeliBackEx(c.text, c.deli), c.backEx);
        EXPECT_EQ(PubString::GetDeliBack2(c.text, c.deli), c.back2);
    }
}

// Returns the text before the index-th occurrence (counting from 1) of the character. An index of
// 0 or less, or one past the number of occurrences, returns the whole text. Matching is
// case-sensitive: in "A,a" the first 'a' is the third character, which gives "A,".
TEST(PubString, CutAtNthCharacter)
{
    const struct
    {
        QString text;
        char16_t deli;
        int index;
        QString out;
    } cases[] = {
        {"a,b,c", u',', 1, "a"},     {"a,b,c", u',', 2, "a,b"},    {"a,b,c", u',', 3, "a,b,c"},
        {"a,b,c", u',', 0, "a,b,c"}, {"a,b,c", u',', -1, "a,b,c"}, {",x", u',', 1, ""},
        {"", u',', 1, ""},           {"A,a", u'a', 1, "A,"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PubString::GetDeliPriEx2(c.text, QChar(c.deli), c.index), c.out)
            << c.text.toStdString() << " " << c.index;
}

// The name is compared with the text before an item's first '=' without regard to case, so "port"
// finds "Port=80" first and returns 80. Names are not trimmed ("host" does not match "host "). The
// value is everything after the first '=', so "a=1=2" gives "1=2". An empty name matches "=v". The
// first match wins even when its value is empty, so "b=3" is never returned.
TEST(PubString, GetOneItemValue)
{
    const struct
    {
        QString name, s;
        char16_t deli;
        QString out;
    } cases[] = {
        {"port", "host=a;Port=80;port=81", u';', "80"},
        {"x", "host=a;Port=80;port=81", u';', ""},
        {"host", "host =a", u';', ""},
        {"host ", "host =a", u';', "a"},
        {"a", ";;a=1=2;;", u';', "1=2"},
        {"b", "b;b=;b=3", u';', ""},
        {"", "=v;x=1", u';', "v"},
        {"k", "", u';', ""},
        {"k", "k=1 k=2", u' ', "1"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PubString::GetOneItemValue(c.name, c.s, QChar(c.deli)), c.out)
            << c.name.toStdString() << " in " << c.s.toStdString();
}

// Positions count from 1. Position 0, or one past the end, returns QChar(0).
TEST(PubString, GetOneChar)
{
    const QString t = QStringLiteral("a\u4E2Dz");
    EXPECT_EQ(PubString::GetOneChar(t, 1), QChar(u'a'));
    EXPECT_EQ(PubString::GetOneChar(t, 2), QChar(u'\x4E2D'));
    EXPECT_EQ(PubString::GetOneChar(t, 3), QChar(u'z'));
    EXPECT_EQ(PubString::GetOneChar(t, 0), QChar(0));
    EXPECT_EQ(PubString::GetOneChar(t, 4), QChar(0));
}

// Counts runs of non-separator characters, and a run of separators counts as one gap. Characters
// above 255 never separate words, so U+012C stays inside its word even though its low byte is a
// comma.
TEST(PubString, CountWords)
{
    const struct
    {
        QString s;
        int words;
    } cases[] = {
        {"a,,b c", 3},
        {"", 0},
        {", ,", 0},
        {"abc", 1},
        {" a ", 1},
        // Characters above 255 never separate words, even when their low byte would.
        {"a\u4E2Cb", 1},
        {"a\u012Cb", 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PubString::StrCountWords(c.s, kCommaBlank), c.words) << c.s.toStdString();
}

// Returns the index-th word, counting from 1. With trail set, the result runs from that word's
// start to the end of the string ("b c"). An index past the last word gives an empty string, and 0
// or a negative index gives the whole input. Leading separators are skipped.
TEST(PubString, GetToken)
{
    const struct
    {
        QString s;
        int index;
        bool trail;
        QString out;
    } cases[] = {
        {"a,,b c", 2, false, "b"},
        {"a,,b c", 2, true, "b c"},
        {"a,,b c", 3, false, "c"},
        {"a,,b c", 3, true, "c"},
        {"a,,b c", 4, false, ""},
        {"a,,b c", 4, true, ""},
        {"a,,b c", 0, false, "a,,b c"},
        {"a,,b c", -2, true, "a,,b c"},
        {",a,b", 1, false, "a"},
        {",a,b", 1, true, "a,b"},
        {",,", 1, false, ""},
        {"", 1, false, ""},
        {"x\u012Cy z", 1, false, "x\u012Cy"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PubString::StrGetToken(c.s, c.index, c.trail, kCommaBlank), c.out)
            << c.s.toStdString() << " #" << c.index << (c.trail ? " trail" : "");
}

// Replaces every non-overlapping match, scanning left to right, and does not rescan inserted text,
// so "a" to "aa" on "aaa" gives six letters. Returns whether anything changed. An empty token
// changes nothing. Case-insensitive matching does not treat ß as "ss": "GROSS" matches only
// "gross".
TEST(PubString, ReplaceString)
{
    const struct
    {
        QString s, token, newToken;
        bool caseSensitive;
        QString out;
        bool replaced;
    } cases[] = {
        {"aXbxc", "x", "-", false, "a-b-c", true},
        {"aXbxc", "x", "-", true, "aXb-c", true},
        {"aaa", "a", "aa", true, "aaaaaa", true},
        {"aaa", "A", "aa", false, "aaaaaa", true},
        {"abc", "", "x", true, "abc", false},
        {"abc", "d", "x", true, "abc", false},
        {"", "a", "x", false, "", false},
        {"aaaa", "aa", "b", true, "bb", true},
        {"abab", "AB", "", false, "", true},
        {"Stra\u00DFe gross", "GROSS", "klein", false, "Stra\u00DFe klein", true},
    };
    for (const auto &c : cases) {
        QString s = c.s;
        EXPECT_EQ(PubString::StrReplaceString(s, c.token, c.newToken, c.caseSensitive), c.replaced)
            << c.s.toStdString();
        EXPECT_EQ(s, c.out) << c.s.toStdString();
    }
}

// The token and replacement are s itself and s doubled; the expected "abab" is the result of using
// the arguments' values from before s was changed.
TEST(PubString, ReplaceStringWithAliasedArguments)
{
    QString s = QStringLiteral("ab");
    EXPECT_TRUE(PubString::StrReplaceString(s, s, s + s, true));
    EXPECT_EQ(s, QStringLiteral("abab"));
}

// StrPlace returns the new string and matches without regard to case: "B" and "b" are both
// replaced, as is "A" by "a".
TEST(PubString, StrPlace)
{
    const struct
    {
        QString s, oldT, newT, out;
    } cases[] = {
        {"a-B-b", "b", "x", "a-x-x"},
        {"abc", "", "x", "abc"},
        {"", "a", "x", ""},
        {"aA", "a", "aa", "aaaa"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PubString::StrPlace(c.s, c.oldT, c.newT), c.out) << c.s.toStdString();
}

// The index counts from 1, and count characters from there are replaced by sub. For "abcdef" with
// 2 and 3, "bcd" is replaced, giving "aXYef". An index of 1 or less inserts at the front, an index
// past the end appends, and a count past the end removes the rest.
TEST(PubString, SimpleReplace)
{
    const struct
    {
        QString s, sub;
        int index, count;
        QString out;
    } cases[] = {
        {"abcdef", "XY", 2, 3, "aXYef"}, {"abc", "X", 4, 0, "abcX"},  {"abc", "X", 1, 0, "Xabc"},
        {"abc", "X", 0, 0, "Xabc"},      {"abc", "X", -5, 1, "Xabc"}, {"abc", "X", 2, 100, "aX"},
        {"abc", "X", 9, 2, "abcX"},      {"", "X", 1, 1, "X"},
    };
    for (const auto &c : cases) {
        QString s = c.s;
        PubString::StrSimple_ReplaceString(s, c.sub, c.index, c.count);
        EXPECT_EQ(s, c.out) << c.s.toStdString() << " " << c.index << "," << c.count;
    }
}

TEST(PubString, LineBreakAndFullWidthClean)
{
    // Every CR and LF is removed and the ends are trimmed, so "  a", CRLF, "b ", CRLF becomes
    // "ab".
    EXPECT_EQ(PubString::StrTruncateCRLF("  a" + CRLF + "b " + CRLF), QStringLiteral("ab"));
    EXPECT_EQ(PubString::StrTruncateCRLF(" \r\n "), QString());
    EXPECT_EQ(PubString::StrTruncateCRLF("a\rb\nc"), QStringLiteral("abc"));
    // Full-width parentheses and comma become ASCII, and ASCII '?' is deleted, while the
    // full-width question mark U+FF1F is kept.
    EXPECT_EQ(PubString::StrTruncateCNChar(QStringLiteral("\uFF08\u7532\uFF0C\u4E59\uFF09?")),
              QStringLiteral("(\u7532,\u4E59)"));
    EXPECT_EQ(PubString::StrTruncateCNChar(QStringLiteral("??a?\uFF1F")), QStringLiteral("a\uFF1F"));

    // True only when the text ends with CR followed by LF. A CRLF in the middle, a lone CR or LF,
    // or "\n\r" gives false.
    const struct
    {
        QString s;
        bool crlf;
    } cases[] = {
        {"ab" + CRLF, true}, {"a" + CRLF + "b", false}, {CRLF, true}, {"\n", false}, {"\r", false},
        {"", false},         {"a\n\r", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PubString::StrIsContainingCRLF(c.s), c.crlf) << c.s.size();
}

// Copies of sub are added until the length reaches at least len, and a copy is never cut, so "ab"
// with len 3 adds two copies for five characters. Text already at len or longer, an empty sub, or
// a negative len leaves the text unchanged. The integer form pads the decimal text, so padding
// goes before the minus sign: -5 becomes "0-5".
TEST(PubString, FillToLength)
{
    const struct
    {
        QString text, sub;
        int len;
        QString left, right;
    } cases[] = {
        {"7", "0", 3, "007", "700"}, {"1234", "0", 3, "1234", "1234"}, {"7", "ab", 3, "abab7", "7abab"},
        {"", "x", 2, "xx", "xx"},    {"7", "", 3, "7", "7"},           {"7", "0", -1, "7", "7"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(PubString::FillChar(c.text, c.sub, c.len), c.left) << c.text.toStdString();
        EXPECT_EQ(PubString::FillCharRight(c.text, c.sub, c.len), c.right) << c.text.toStdString();
    }
    EXPECT_EQ(PubString::FillChar(5, QStringLiteral("0"), 2), QStringLiteral("05"));
    EXPECT_EQ(PubString::FillChar(-5, QStringLiteral("0"), 3), QStringLiteral("0-5"));
    EXPECT_EQ(PubString::FillChar(120, QStringLiteral("0"), 2), QStringLiteral("120"));
}

// The part after the first '-' is zero-padded to two characters, and longer parts stay as they
// are. Without a '-', the whole input is used for both sides, so "7" becomes "7-07" and "" becomes
// "-00", as with the cuts whose flag is true above.
TEST(PubString, FormAM_ID)
{
    const struct
    {
        QString in, out;
    } cases[] = {
        {"2024-3", "2024-03"}, {"2024-11", "2024-11"}, {"2024-123", "2024-123"}, {"7", "7-07"},
        {"", "-00"},           {"2024-", "2024-00"},   {"a-b-c", "a-b-c"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PubString::FormAM_ID(c.in), c.out) << c.in.toStdString();
}

// Each character gives two upper-case hex digits from its low byte only, so U+4E2D gives "2D".
TEST(PubString, Hexadecimal)
{
    const struct
    {
        QString text, hex;
    } toHex[] = {
        {"AB", "4142"},
        {QStringLiteral("a\u4E2D"), "612D"},
        {"", ""},
        {QStringLiteral("\x01\xFF"), "01FF"},
    };
    for (const auto &c : toHex)
        EXPECT_EQ(PubString::StrToHexStr(c.text), c.hex) << c.hex.toStdString();

    // Reads the hex digits in pairs, ignores an odd last digit and accepts either case. Each pair
    // becomes one character from 0 to 255, so "00ff" gives NUL and U+00FF.
    const struct
    {
        QString hex, text;
    } fromHex[] = {
        {"4142", "AB"}, {"41a", "A"}, {"6a6B", "jk"}, {"", ""}, {"7", ""}, {"00ff", QString(QChar(0)) + QChar(0xFF)},
    };
    for (const auto &c : fromHex)
        EXPECT_EQ(PubString::HexStrToStr(c.hex), c.text) << c.hex.toStdString();

    // A non-hex character anywhere, even after valid pairs, throws EConvertError. This includes a
    // blank and full-width digits.
    for (const QString &bad :
         {QStringLiteral("4g"), QStringLiteral("41 2"), QStringLiteral("4142zz"), QStringLiteral("\uFF14\uFF11")}) {
        EXPECT_THROW(PubString::HexStrToStr(bad), EConvertError) << bad.toStdString();
    }
    // The error is a project error with a message.
    try {
        // Catching ELarkspireError checks that the conversion error can be caught by that type and
        // carries a non-empty message.
        PubString::HexStrToStr(QStringLiteral("4g"));
        FAIL();
    } catch (const ELarkspireError &e) {
        EXPECT_FALSE(e.message().isEmpty());
    }
}

TEST(PubString, DateTimeStampIsFixedFormat)
{
    // The fixed layout is yyyy-MM-dd HH:mm:ss.zzz, with every field zero-padded, so 7 milliseconds
    // prints as 007.
    EXPECT_EQ(PubString::DateTimeToStamp(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9, 123))),
              QStringLiteral("2024-03-05 14:07:09.123"));
    EXPECT_EQ(PubString::DateTimeToStamp(QDateTime(QDate(1999, 12, 31), QTime(0, 0, 0, 7))),
              QStringLiteral("1999-12-31 00:00:00.007"));
}

TEST(PubString, CompositeAndCommandText)
{
    // Separators go only between items, so an empty list gives an empty string and two empty items
    // give just the separator.
    EXPECT_EQ(PubString::StrCompositeStrings(listOf({"a", "b", "c"}), QStringLiteral("; ")), QStringLiteral("a; b; c"));
    EXPECT_EQ(PubString::StrCompositeStrings(listOf({"a"}), QStringLiteral(",")), QStringLiteral("a"));
    EXPECT_EQ(PubString::StrCompositeStrings(TStringList(), QStringLiteral(",")), QString());
    EXPECT_EQ(PubString::StrCompositeStrings(listOf({"", ""}), QStringLiteral(",")), QStringLiteral(","));

    // Splits at commas and blanks and keeps the empty field between two commas. Empty text gives
    // no items at all.
    EXPECT_EQ(items(PubString::CommandTextToSl(QStringLiteral("a,b,,c"))), QStringList({"a", "b", "", "c"}));
    EXPECT_EQ(items(PubString::CommandTextToSl(QStringLiteral("a b"))), QStringList({"a", "b"}));
    EXPECT_EQ(PubString::CommandTextToSl(QString()).Count(), 0);
}

// Appends the delimiter and then the item. A target that is empty or only blanks is replaced by
// the item. Any other target is kept untrimmed, so " a " becomes " a ;x".
TEST(PubString, AddComma)
{
    const struct
    {
        QString to, item, deli, out;
    } cases[] = {
        {"", "x", ",", "x"},        {"a", "x", ",", "a,x"}, {"  ", "x", ",", "x"},
        {" a ", "x", ";", " a ;x"}, {"a", "", ",", "a,"},
    };
    for (const auto &c : cases) {
        QString s = c.to;
        PubString::AddComma(s, c.item, c.deli);
        EXPECT_EQ(s, c.out) << c.to.toStdString();
    }
    // Item and target are the same string, and the expected result uses the item's value from
    // before the append.
    QString self = QStringLiteral("a");
    PubString::AddComma(self, self, QStringLiteral(","));
    EXPECT_EQ(self, QStringLiteral("a,a"));
}

// A later item is dropped when its trimmed text equals that of an item already kept, and the first
// form is kept untrimmed. The comparison is case-sensitive, so "b" and "B" both stay. Text that is
// empty or only blanks counts as one value.
TEST(PubString, FilterRepKeepsFirstOfEachTrimmedValue)
{
    const struct
    {
        QStringList in, out;
    } cases[] = {
        {{" a", "b", "a", "b ", "B"}, {" a", "b", "B"}}, {{"a", " a"}, {"a"}}, {{}, {}}, {{"", " ", "\t"}, {""}},
        {{"x", "y", "x", "y", "x"}, {"x", "y"}},
    };
    for (const auto &c : cases) {
        TStringList sl = listOf(c.in);
        PubString::FilterRep(sl);
        EXPECT_EQ(items(sl), c.out) << c.in.join('|').toStdString();
    }

    // An attached object moves with its string: after "a " is removed, the third object sits at
    // index 1.
    QObject first, second, third;
    TStringList sl;
    sl.AddObject("a", &first);
    sl.AddObject("a ", &second);
    sl.AddObject("b", &third);
    PubString::FilterRep(sl);
    ASSERT_EQ(sl.Count(), 2);
    EXPECT_EQ(sl.Objects(0), &first);
    EXPECT_EQ(sl.Objects(1), &third);
}

// For each join, "<alias>.CORP_ID > '@' AND " is inserted right after " ON ". Outer blanks are
// trimmed and the blanks around ON shrink to one. The joins on SYS_TABLE, IT and T (which has no
// alias) are left unchanged, while the one on SYS_ITX is rewritten.
TEST(PubString, AddCorpSubSql)
{
    const struct
    {
        QString in, out;
    } single[] = {
        {"LEFT JOIN CUSTOMER C ON C.ID = A.CID", "LEFT JOIN CUSTOMER C ON C.CORP_ID > '@' AND C.ID = A.CID"},
        {"LEFT JOIN SYS_TABLE T ON T.ID = A.TID", "LEFT JOIN SYS_TABLE T ON T.ID = A.TID"},
        {"INNER JOIN ORDERS O ON O.ID = A.OID", "INNER JOIN ORDERS O ON O.CORP_ID > '@' AND O.ID = A.OID"},
        {"LEFT JOIN IT I ON I.ID = A.IID", "LEFT JOIN IT I ON I.ID = A.IID"},
        {"LEFT JOIN T ON T.ID = A.ID", "LEFT JOIN T ON T.ID = A.ID"},
        {"  LEFT JOIN   CUST  C   ON   C.ID = 1  ", "LEFT JOIN   CUST  C ON C.CORP_ID > '@' AND C.ID = 1"},
        {"LEFT JOIN SYS_ITX X ON X.ID = 1", "LEFT JOIN SYS_ITX X ON X.CORP_ID > '@' AND X.ID = 1"},
    };
    for (const auto &c : single) {
        TStringList sl = listOf({c.in});
        PubString::AddCorp_SubSQL(sl);
        EXPECT_EQ(sl[0], c.out) << c.in.toStdString();
    }

    // The first clause without " ON " (upper case) ends the pass.
    TStringList sl = listOf({"LEFT JOIN A X ON X.ID = 1", "LEFT JOIN B Y on Y.ID = 2", "LEFT JOIN C Z ON Z.ID = 3"});
    PubString::AddCorp_SubSQL(sl);
    EXPECT_EQ(items(sl),
              QStringList({"LEFT JOIN A X ON X.CORP_ID > '@' AND X.ID = 1", "LEFT JOIN B Y on Y.ID = 2",
                           "LEFT JOIN C Z ON Z.ID = 3"}));

    // The input is split at LF, and each rewritten line is followed by CRLF, the last one
    // included. Empty input gives an empty string.
    EXPECT_EQ(PubString::AddCorp_SubSQL_Ex("LEFT JOIN A X ON X.ID = 1\nLEFT JOIN SYS_HELP H ON H.ID = 2"),
              "LEFT JOIN A X ON X.CORP_ID > '@' AND X.ID = 1" + CRLF + "LEFT JOIN SYS_HELP H ON H.ID = 2" + CRLF);
    EXPECT_EQ(PubString::AddCorp_SubSQL_Ex(QString()), QString());
}
