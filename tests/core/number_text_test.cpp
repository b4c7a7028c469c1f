// Numbers as pages in other languages write them: ratings, review counts, plain values.
#include <gtest/gtest.h>

#include <QString>

#include "util/NumberText.h"

// DecimalText returns the number with a point as separator, or empty text when it refuses the
// input. Surrounding spaces are trimmed and other scripts' digits become ASCII. Signs, trailing
// words, a separator without digits on both sides and superscript digits are refused.
TEST(NumberText, DecimalsWithEitherPoint)
{
    const struct
    {
        const char *in, *out;
    } cases[] = {
        {"4,6", "4.6"},
        {"4.6", "4.6"},
        {" 5 ", "5"},
        {"5,0", "5.0"},
        {"\xd9\xa4\xd9\xab\xd9\xa6", "4.6"}, // Arabic-Indic
        {"", ""},
        {"4,", ""},
        {",6", ""},
        {"4.6.1", ""},
        {"4,6 stars", ""},
        {"-4", ""},
        {"\xc2\xb2", ""}, // a superscript two is no digit
    };
    for (const auto &c : cases)
        EXPECT_EQ(NumberText::DecimalText(QString::fromUtf8(c.in)).toStdString(), c.out) << c.in;
}

// Grouping marks are dropped only when every group after the first has exactly three digits:
// comma, point, spaces of several widths or apostrophes. Enclosing parentheses, full-width ones
// too, are removed. A different mark after the groups reads as a decimal part, so 1.234,567 and
// 1,234.567 are refused.
TEST(NumberText, WholeCountsGroupedByThrees)
{
    const struct
    {
        const char *in, *out;
    } cases[] = {
        {"(1,234)", "1234"},
        {"(1.234)", "1234"},
        {"(1 234)", "1234"},
        {"(1\xc2\xa0"
         "234)",
         "1234"}, // no-break space
        {"(1\xe2\x80\xaf"
         "234)",
         "1234"}, // narrow no-break space
        {"1'234'567", "1234567"},
        {"1\xe2\x80\x99"
         "234",
         "1234"}, // Swiss apostrophe
        {"\xef\xbc\x88"
         "12\xef\xbc\x89",
         "12"}, // full-width parentheses
        {"212", "212"},
        {"(0)", "0"},
        {"", ""},
        {"()", ""},
        {"4.6", ""},
        {"12,34", ""},
        {"1234,567", ""},
        {"1,234,", ""},
        {"1,,234", ""},
        {"1.234,567", ""}, // a decimal comma after a grouping point: not a whole count
        {"1,234.567", ""},
        {"1 234.567", ""},
        {"1.234.567", "1234567"},
        {"(1.2K)", ""},
        {"(212", ""},
        {"-5", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(NumberText::WholeCountText(QString::fromUtf8(c.in)).toStdString(), c.out) << c.in;
}

// PlainValue reads a signed ASCII number with a point into the out argument and returns true. A
// comma, words, infinity, NaN, blanks and a second point all return false.
TEST(NumberText, PlainValues)
{
    double v = 0;
    EXPECT_TRUE(NumberText::PlainValue(u" -73.99 ", v));
    EXPECT_DOUBLE_EQ(v, -73.99);
    EXPECT_TRUE(NumberText::PlainValue(u"1234", v));
    EXPECT_DOUBLE_EQ(v, 1234);
    for (const char16_t *bad : {u"", u"  ", u"4,6", u"abc", u"inf", u"nan", u"1.2.3"})
        EXPECT_FALSE(NumberText::PlainValue(bad, v)) << QString::fromUtf16(bad).toStdString();
}
