// A start tag's attributes as a browser reads them: quoting, values without
// quotes or without any value, what ends the tag, and whether the tag is laid
// out as innerHTML writes it.
#include "html/StartTag.h"

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <gtest/gtest.h>

namespace {

std::string Str(QStringView s) { return s.toString().toStdString(); }

struct TRead
{
    QStringList attributes; // name=value, or the bare name without a value
    QList<bool> upper;
    TTagEnd end;
    qsizetype after = 0;
};

// Reads the tag `markup` starts with, from the blank after its name.
TRead Read(const QString &markup, qsizetype from = -1)
{
    TRead r;
    if (from < 0)
        from = markup.indexOf(QRegularExpression(QStringLiteral("[^a-zA-Z<]")));
    r.after = ReadAttributes(
        markup, from,
        [&](const TAttribute &a) {
            r.attributes << (a.hasValue ? a.name.toString() + u'=' + a.value.toString() : a.name.toString());
            r.upper << a.upperInName;
        },
        &r.end);
    return r;
}

TEST(StartTag, AttributesAsABrowserReadsThem)
{
    struct Case
    {
        QString markup;
        QStringList attributes;
        qsizetype after; // index after the tag
    };
    const Case cases[] = {
        // as innerHTML writes them; references stay as written
        {QStringLiteral("<a class=\"x y\" href=\"/p?a=1&amp;b=2\" data-value=\"W\">t"),
         {QStringLiteral("class=x y"), QStringLiteral("href=/p?a=1&amp;b=2"), QStringLiteral("data-value=W")},
         52},
        // single quotes around double ones, blanks around "=", no quotes, no value
        {QStringLiteral("<div title='say \"hi\"' id = a data-x>"),
         {QStringLiteral("title=say \"hi\""), QStringLiteral("id=a"), QStringLiteral("data-x")},
         36},
        // an empty value is a value
        {QStringLiteral("<input value=\"\" disabled>"), {QStringLiteral("value="), QStringLiteral("disabled")}, 25},
        // ">" inside quotes ends nothing; a stray quote outside them is part of a name
        {QStringLiteral("<a title=\"1 > 0\" x\"y=\"z\">"),
         {QStringLiteral("title=1 > 0"), QStringLiteral("x\"y=z")},
         25},
        // a stray "/" is passed over; a name may begin with "="
        {QStringLiteral("<div role/=\"x\" id=\"a\">"),
         {QStringLiteral("role"), QStringLiteral("=\"x\""), QStringLiteral("id=a")},
         22},
        // line breaks and tabs, and a control unit, separate attributes
        {QStringLiteral("<a\n  class=\"c\"\thref=\"h\"\u0001id=\"i\"\n>"),
         {QStringLiteral("class=c"), QStringLiteral("href=h"), QStringLiteral("id=i")},
         32},
        // a value without quotes ends at a blank or ">"
        {QStringLiteral("<a href=/x?a=1>t"), {QStringLiteral("href=/x?a=1")}, 15},
    };
    for (const Case &c : cases) {
        const TRead r = Read(c.markup);
        EXPECT_EQ(r.attributes, c.attributes) << Str(c.markup);
        EXPECT_EQ(r.after, c.after) << Str(c.markup);
        EXPECT_TRUE(r.end.closed) << Str(c.markup);
        EXPECT_FALSE(r.end.selfClosing) << Str(c.markup);
    }
}

TEST(StartTag, WhatEndsTheTag)
{
    const TRead selfClosing = Read(QStringLiteral("<img src=\"a\"/>x"));
    EXPECT_TRUE(selfClosing.end.closed && selfClosing.end.selfClosing);
    EXPECT_EQ(selfClosing.after, 14);
    EXPECT_EQ(selfClosing.attributes, QStringList {QStringLiteral("src=a")});

    // The text ends inside the tag: all of it is the tag's, an open value too.
    for (const QString &open :
         {QStringLiteral("<a href=\"x"), QStringLiteral("<a b=\"1\" c"), QStringLiteral("<a b=\"1\" /")}) {
        const TRead r = Read(open);
        EXPECT_FALSE(r.end.closed) << Str(open);
        EXPECT_EQ(r.after, open.size()) << Str(open);
    }
    EXPECT_EQ(Read(QStringLiteral("<a href=\"x")).attributes, QStringList {QStringLiteral("href=x")});
    EXPECT_EQ(Read(QStringLiteral("<a b=\"1\" /")).end.lead, u" /");

    // Started inside a value, the reading goes on as HTML would from there.
    const QString markup = QStringLiteral("<a title=\"a b=c\" id=\"d\">");
    const TRead mid = Read(markup, markup.indexOf(u'b') - 1);
    EXPECT_EQ(mid.attributes, (QStringList {QStringLiteral("b=c\""), QStringLiteral("id=d")}));
    EXPECT_EQ(mid.after, markup.size());
}

TEST(StartTag, LayoutOfInnerHtml)
{
    const QString laidOut[] = {
        QStringLiteral("<div>"),
        QStringLiteral("<div class=\"a\" role=\"img\">"),
        QStringLiteral("<input disabled>"),
        QStringLiteral("<input type=\"checkbox\" checked>"),
        QStringLiteral("<br/>"),
        QStringLiteral("<CLASS CLASS=\"x\">"), // names are the reader's to look at
    };
    for (const QString &markup : laidOut)
        EXPECT_TRUE(Read(markup).end.laidOut) << Str(markup);
    const QString otherwise[] = {
        QStringLiteral("<div  class=\"a\">"),
        QStringLiteral("<div class=\"a\" >"),
        QStringLiteral("<div class='a'>"),
        QStringLiteral("<div class=a>"),
        QStringLiteral("<div class =\"a\">"),
        QStringLiteral("<div\nclass=\"a\">"),
        QStringLiteral("<div class=\"a\"/ id=\"b\">"),
        QStringLiteral("<div class=\"a\"id=\"b\">"),
        QStringLiteral("<div =\"a\">"),
        QStringLiteral("<br />"),
    };
    for (const QString &markup : otherwise)
        EXPECT_FALSE(Read(markup).end.laidOut) << Str(markup);

    const TRead cased = Read(QStringLiteral("<div CLASS=\"x\" Id=\"y\" data-a=\"Z\" dataB>"));
    EXPECT_EQ(cased.upper, (QList<bool> {true, true, false, true}));
}

} // namespace
