// Google renames its short class names with its builds. The cards must read the
// same when every such name is new: by their structure and the readable names
// (fontHeadlineSmall, fontBodyMedium, google-symbols), the ARIA attributes and
// the place links. Also: the fields read that way only (hours, closure, the
// sponsored mark, the description, the plus code), the end of the list without
// its class, and a page the reader can't place.
#include "collect/FeedExtraction.h"
#include "collect/PollStatus.h"
#include "platform/ScriptResultJson.h"
#include "util/PlusCode.h"

#include "FeedFixtures.h"
#include "FeedResultText.h"
#include "TestPaths.h"

#include <QFile>
#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Turns a QString into std::string so that gtest prints the text itself in expectations and
// failure messages.
std::string Str(const QString &s) { return s.toStdString(); }

// The class attributes of markup, bare or inside the browser's JSON string.
const QRegularExpression kClassAttribute(QStringLiteral(R"re(class=(\\?")([^"\\]*)(\\?"))re"));

// A token is readable when it starts with "font" or "google-". The renaming keeps such tokens
// unchanged and refuses to create new ones like them, so a fresh name can never pose as a class
// the reader relies on.
bool IsReadableClass(const QString &token)
{
    return token.startsWith(QLatin1String("font")) || token.startsWith(QLatin1String("google-"));
}

// Every obfuscated class renamed, the same way everywhere, to a random token of the
// same length; the readable ones kept.
QString RenameClasses(const QString &text, quint32 seed)
{
    // Gathers every class token in the text, bare or JSON-escaped (the regex takes an optional
    // backslash before each quote). A new name then never equals an existing class, which would
    // merge two classes the markup keeps apart.
    QSet<QString> taken;
    for (auto it = kClassAttribute.globalMatch(text); it.hasNext();)
        for (const QString &token : it.next().captured(2).split(u' ', Qt::SkipEmptyParts))
            taken.insert(token);
    // A fixed seed makes each renaming repeat on every run, so a failure seen with seed 2 can be
    // reproduced.
    QRandomGenerator random(seed);
    // Maps each original token to its new name, so every occurrence of one class gets the same
    // replacement and elements that shared a class still share one.
    QHash<QString, QString> names;
    const auto rename = [&](const QString &token) {
        if (IsReadableClass(token))
            return token;
        // operator[] inserts an empty entry the first time a token is seen. An empty name
        // therefore means the token has not been named yet.
        QString &name = names[token];
        if (!name.isEmpty())
            return name;
        // Draws again until the name is non-empty, new to the text and not readable-looking. A
        // token of length 6 always gets a 6-character name, so only the spelling changes.
        while (name.isEmpty() || taken.contains(name) || IsReadableClass(name)) {
            // The literal holds 62 letters and digits plus its terminating null unit.
            static const char16_t units[] = u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
            name.clear();
            for (qsizetype i = 0; i < token.size(); ++i)
                name += QChar(units[random.bounded(int(std::size(units)) - 1)]);
            // A name that starts with a digit is cleared and drawn again. Tokens are never empty,
            // so name[0] exists.
            if (!name[0].isLetter())
                name.clear();
        }
        // Recording the new name means two different tokens cannot draw the same replacement.
        taken.insert(name);
        return name;
    };
    // The output is rebuilt piece by piece. Text between class values is copied unchanged, and
    // only each value (capture 2) is replaced.
    QString out;
    qsizetype last = 0;
    for (auto it = kClassAttribute.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        QString classes = m.captured(2);
        // Splitting on runs of non-blanks, instead of using split(), keeps the original blanks
        // between and around tokens.
        static const QRegularExpression token(QStringLiteral("[^ ]+"));
        QString renamed;
        qsizetype at = 0;
        for (auto t = token.globalMatch(classes); t.hasNext();) {
            const QRegularExpressionMatch tm = t.next();
            // Copies the blanks before this token unchanged, then appends its replacement.
            renamed += classes.mid(at, tm.capturedStart() - at) + rename(tm.captured());
            at = tm.capturedEnd();
        }
        // Keeps trailing blanks, such as the one in "fontBodyMedium ", so the class value keeps
        // its exact shape.
        renamed += classes.mid(at);
        // Copies everything from the end of the previous value up to the start of this one,
        // including the closing quote of the previous attribute and "class=" with its opening
        // quote.
        out += text.mid(last, m.capturedStart(2) - last) + renamed;
        // last points just past this value, so its closing quote is copied with the next piece.
        last = m.capturedEnd(2);
    }
    // Appends whatever follows the last class value.
    return out + text.mid(last);
}

// A result text to parse, with a name that labels failures.
struct TFixtureResult
{
    std::string name;
    QString text; // the script result
    // Set for fixtures whose name starts with "gena"; the structure test then skips comparing
    // their end-of-list flag.
    bool early = false;
};

// For each fixture, gives the result built from its HTML when it has a keyword, and its saved
// browser JSON when that file exists. One fixture can therefore give zero, one or two entries.
QList<TFixtureResult> FixtureResults()
{
    QList<TFixtureResult> out;
    for (const TFeedFixture &f : kFeedFixtures) {
        const QString base = QStringLiteral("feed/") + QString::fromUtf8(f.name);
        // Compares only the first four characters, so any name beginning with "gena" counts.
        const bool early = std::strncmp(f.name, "gena", 4) == 0;
        // The HTML is wrapped with the fixture's keyword by Result, the same way every other test
        // builds a script result from markup.
        if (f.keyword)
            out.append(
                {f.name, Result(QString::fromUtf8(f.keyword), ReadText(TestPaths::data(base + ".html"))), early});
        QFile json(TestPaths::data(base + QStringLiteral(".json")));
        if (json.exists())
            out.append({std::string(f.name) + ".json", ReadText(json.fileName()), early});
    }
    return out;
}

// Compares every schema field through ToRow, not a chosen few, so a field that drifts is caught
// even when no test names it. The failure message gives the listing index and the field's name.
void ExpectSameListings(const TFeedResult &got, const TFeedResult &want, const std::string &what)
{
    // ASSERT stops the function when the counts differ, so the indexing below never runs past the
    // shorter list.
    ASSERT_EQ(got.listings.size(), want.listings.size()) << what;
    for (qsizetype i = 0; i < got.listings.size(); ++i) {
        const TListingRow a = got.listings[i].ToRow();
        const TListingRow b = want.listings[i].ToRow();
        for (int f = 0; f < ListingSchema::FieldCount; ++f)
            EXPECT_EQ(Str(*a.Cells(f)), Str(*b.Cells(f)))
                << what << " #" << i << " " << Str(ListingSchema::Name(f).toString());
    }
}

TEST(FeedDrift, EveryFixtureReadsTheSameWithItsClassesRenamed)
{
    int renamedTokens = 0;
    for (const TFixtureResult &f : FixtureResults()) {
        const TFeedResult original = ParseFeedResult(f.text);
        // An empty original would make the comparisons below pass without testing anything.
        ASSERT_FALSE(original.listings.isEmpty()) << f.name;
        for (quint32 seed : {1u, 2u, 3u}) {
            const QString renamed = RenameClasses(f.text, seed);
            // If the renaming changed nothing, the comparison would prove nothing.
            ASSERT_NE(renamed, f.text) << f.name;
            // Counts renamings in which the known class "W4Efsd" no longer appears, showing that
            // classes the parser could use were actually replaced.
            renamedTokens += renamed.contains(QLatin1String("W4Efsd")) ? 0 : 1;
            const std::string what = f.name + " renamed with seed " + std::to_string(seed);
            const TFeedResult r = ParseFeedResult(renamed);
            ExpectSameListings(r, original, what);
            EXPECT_EQ(r.atEnd, original.atEnd) << what;
        }
    }
    // At least one renaming across all fixtures and seeds must have removed that class.
    EXPECT_GT(renamedTokens, 0);
}

// Reading by structure alone must give the same listings as the Auto reading on every saved
// fixture.
TEST(FeedDrift, StructureAloneReadsTodaysMarkupAsTheClassNamesDo)
{
    for (const TFixtureResult &f : FixtureResults()) {
        const TFeedResult byClass = ParseFeedResult(f.text, TCardReading::Auto);
        const TFeedResult byStructure = ParseFeedResult(f.text, TCardReading::Structure);
        ExpectSameListings(byStructure, byClass, f.name);
        // The early markup's end is a text of its own, not a block after the cards.
        if (!f.early)
            EXPECT_EQ(byStructure.atEnd, byClass.atEnd) << f.name;
    }
}

// One card of the later markup, its classes already renamed, with `rows` as its info
// rows and `top` above its name.
QString RenamedCard(const QString &name, const QString &rows, const QString &top = QString())
{
    // The card has the article role, the name in two aria-labels, and a place link whose data
    // carries the coordinates 48.8584, 2.2945. That link is the only source of the plus code that
    // every case below expects. A trailing sibling div follows the card.
    return QStringLiteral("<div><div role=\"article\" class=\"q1 w2\" aria-label=\"") + name
        + QStringLiteral("\"><a class=\"z9\" aria-label=\"") + name
        + QStringLiteral("\" href=\"https://www.google.com/maps/place/X/data=!4m7!3m6!1s0x1:0x2!8m2!3d48.8584!4d2.2945"
                         "!19sChIJx\"></a><div class=\"p3\">")
        + top
        + QStringLiteral(
               "</div><div class=\"m4 fontBodyMedium\"><div class=\"h5\"><div class=\"k6 fontHeadlineSmall\">")
        + name + QStringLiteral("</div></div>") + rows
        + QStringLiteral("</div><div class=\"r7\"><button class=\"b8\" data-value=\"Directions\">Directions</button>"
                         "</div></div></div><div class=\"s0\"></div>");
}

// One info row. Its class is a short renamed token that the reader cannot know.
QString Row(const QString &items) { return QStringLiteral("<div class=\"v1\">") + items + QStringLiteral("</div>"); }
// The first item of a row: text in two nested spans, with no separator.
QString Item(const QString &text) { return QStringLiteral("<span><span>") + text + QStringLiteral("</span></span>"); }
// A following item, behind an aria-hidden middle dot, as the rows write their separators.
QString Dot(const QString &text)
{
    return QStringLiteral("<span> <span aria-hidden=\"true\">·</span> <span>") + text
        + QStringLiteral("</span></span>");
}
// Text in an inline coloured span, the shape in which these cases give the open or closed state.
QString Coloured(const QString &text)
{
    return QStringLiteral("<span><span><span style=\"color: rgba(217,48,37,1.00);\">") + text
        + QStringLiteral("</span></span></span>");
}

// Fields read from one renamed card. Only the readable font classes, ARIA attributes and element
// nesting remain to guide the reader.
TEST(FeedDrift, CardFieldsByStructure)
{
    // The stars element. Its aria-label holds the rating and the count; the visible 4.2 is hidden
    // from assistive technology.
    const QString stars = QStringLiteral("<div class=\"g2\"><div class=\"a3\"><span class=\"t4 fontBodyMedium\">"
                                         "<span role=\"img\" aria-label=\"4.2 stars 31 Reviews\">"
                                         "<span aria-hidden=\"true\">4.2</span></span></span></div></div>");
    // The expected fields of each case. An empty string means the field must stay empty, and
    // sponsored is "1" when the card is marked.
    const struct
    {
        const char *what;
        QString rows, top;
        const char *category, *address, *phone, *hours, *status, *description, *sponsored;
    } cases[] = {
        {"category, address, description, hours and phone",
         stars + QStringLiteral("<div class=\"g3\">") + Row(Item("Bakery") + Dot("418 Linden Ave"))
             + Row(Item("Small-batch breads")) + Row(Coloured("Open") + Dot("(555) 014-2290"))
             + QStringLiteral("</div>"),
         {},
         "Bakery",
         "418 Linden Ave",
         "(555) 014-2290",
         "Open",
         "",
         "Small-batch breads",
         ""},
        {"no reviews: its row is not the category",
         QStringLiteral("<div class=\"g2\"><div class=\"a3\"><span class=\"t4\">No reviews</span></div></div>"
                        "<div class=\"g3\">")
             + Row(Item("Florist") + Dot("2 Elm St")) + Row(Coloured("Closed") + Dot("030 1234567"))
             + QStringLiteral("</div>"),
         {},
         "Florist",
         "2 Elm St",
         "030 1234567",
         "Closed",
         "",
         "",
         ""},
        {"a phone alone in its row, a number of five digits is none",
         stars + QStringLiteral("<div class=\"g3\">") + Row(Item("Locksmith") + Dot("10115"))
             + Row(Item("+49 30 9876543")) + QStringLiteral("</div>"),
         {},
         "Locksmith",
         "10115",
         "+49 30 9876543",
         "",
         "",
         "",
         ""},
        {"closed for good, in French, the sponsored label above the name",
         stars + QStringLiteral("<div class=\"g3\">") + Row(Item("Librairie") + Dot("3 rue Neuve"))
             + Row(Coloured("Fermé définitivement")) + QStringLiteral("</div>"),
         QStringLiteral("<span class=\"l1\">Sponsorisé</span>"), "Librairie", "3 rue Neuve", "", "",
         "closed-permanently", "", "1"},
        {"closed for a while, in Chinese, sponsored by its heading",
         stars + QStringLiteral("<div class=\"g3\">") + Row(Item("面馆") + Dot("王府井大街1号"))
             + Row(Coloured("暂时停业") + Dot("010 6512 3456")) + QStringLiteral("</div>"),
         QStringLiteral("<h1 class=\"x2\" aria-label=\"赞助商\">赞助商</h1>"), "面馆", "王府井大街1号", "010 6512 3456",
         "", "closed-temporarily", "", "1"},
    };
    // Each case builds one card named "Place", with the case's rows and the text above its name.
    for (const auto &c : cases) {
        const TFeedResult r
            = ParseFeedResult(Result(QStringLiteral("k"), RenamedCard(QStringLiteral("Place"), c.rows, c.top)));
        ASSERT_EQ(r.listings.size(), 1) << c.what;
        const TFeedListing &l = r.listings[0];
        EXPECT_EQ(Str(l.NAME), "Place") << c.what;
        EXPECT_EQ(Str(l.CLASS), c.category) << c.what;
        EXPECT_EQ(Str(l.ADDRESS), c.address) << c.what;
        EXPECT_EQ(Str(l.PHONE), c.phone) << c.what;
        EXPECT_EQ(Str(l.HOURS), c.hours) << c.what;
        EXPECT_EQ(Str(l.STATUS), c.status) << c.what;
        EXPECT_EQ(Str(l.DESCRIPTION), c.description) << c.what;
        EXPECT_EQ(Str(l.SPONSORED), c.sponsored) << c.what;
        // Every card shares the same place link, so the plus code is the same in all cases.
        EXPECT_EQ(Str(l.PLUSCODE), "8FW4V75V+9R") << c.what;
        // Cards read by structure must not be counted as bare listings; the page-layout check
        // further down depends on that count.
        EXPECT_FALSE(IsBareListing(l)) << c.what;
    }
}

// Closure texts in several languages give one of two status values. Daily closing hours give none,
// and so does empty text.
TEST(FeedDrift, ClosureInThePagesLanguages)
{
    const struct
    {
        const char *text, *status;
    } cases[] = {
        {"Permanently closed", "closed-permanently"},
        {"Temporarily closed", "closed-temporarily"},
        {"Dauerhaft geschlossen", "closed-permanently"},
        {"Vorübergehend geschlossen", "closed-temporarily"},
        {"Fermé définitivement", "closed-permanently"},
        {"Fermé temporairement", "closed-temporarily"},
        {"Cerrado permanentemente", "closed-permanently"},
        {"Cerrado temporalmente", "closed-temporarily"},
        {"Fechado permanentemente", "closed-permanently"},
        {"Fechado temporariamente", "closed-temporarily"},
        {"Chiuso definitivamente", "closed-permanently"},
        {"Chiuso temporaneamente", "closed-temporarily"},
        {"Permanent gesloten", "closed-permanently"},
        {"Tijdelijk gesloten", "closed-temporarily"},
        {"Tutup permanen", "closed-permanently"},
        {"Tutup sementara", "closed-temporarily"},
        {"永久停业", "closed-permanently"},
        {"暂时停业", "closed-temporarily"},
        {"閉業", "closed-permanently"},
        {"臨時休業", "closed-temporarily"},
        {"PERMANENTLY CLOSED", "closed-permanently"},
        // Closed for the night is not a closure.
        {"Closed · Opens 9 AM Tue", ""},
        {"Geschlossen · Öffnet um 08:00", ""},
        {"Open 24 hours", ""},
        {"", ""},
    };
    // Compares the status for each text as UTF-8, so the accented and CJK texts arrive intact.
    for (const auto &c : cases)
        EXPECT_EQ(Str(ClosureStatus(QString::fromUtf8(c.text))), c.status) << c.text;
}

// The end of the list is recognised by its shape: a short paragraph of plain text after the last
// card. Its class is not used.
TEST(FeedDrift, EndOfTheListWithoutItsClass)
{
    // A single renamed card with one row; only the text after it differs between cases.
    const QString card = RenamedCard(QStringLiteral("A"), Row(Item("Bakery") + Dot("1 Main St")));
    // The end paragraph as a p with the readable class "fontBodyMedium " (trailing blank included)
    // inside renamed divs.
    const auto paragraph = [](const QString &text) -> QString {
        return QStringLiteral(
                   "<div class=\"e1\"><div class=\"e2\"><p class=\"fontBodyMedium \"><span><span class=\"e3\">")
            + text + QStringLiteral("</span></span></p></div></div>");
    };
    // tail follows the card; atEnd is the expected flag.
    const struct
    {
        const char *what;
        QString tail;
        bool atEnd;
    } cases[] = {
        {"German", paragraph(QStringLiteral("Das Ende der Liste ist erreicht.")), true},
        {"Chinese", paragraph(QStringLiteral("没有其他结果了。")), true},
        {"English with a reference", paragraph(QStringLiteral("You&#39;ve reached the end of the list.")), true},
        {"a block that offers a button",
         QStringLiteral("<div class=\"e1\"><p class=\"fontBodyMedium\">Can&#39;t find what you&#39;re looking for?</p>"
                        "<button class=\"e4\">Add a missing place</button></div>"),
         false},
        {"a block that holds a link",
         QStringLiteral("<div class=\"e1\"><p class=\"fontBodyMedium\">More places <a href=\"/x\">here</a></p></div>"),
         false},
        {"the spinner of a list still loading", QStringLiteral("<div class=\"e1\"><div class=\"e5\"></div></div>"),
         false},
        {"a paragraph of another class", QStringLiteral("<div class=\"e1\"><p class=\"e6\">Done.</p></div>"), false},
        {"a long paragraph", paragraph(QString(130, u'x')), false},
        {"an empty paragraph", paragraph(QString()), false},
        {"nothing after the card", QString(), false},
    };
    // Each case is run twice: once with the article role, and once with cards found only through
    // their place links.
    for (const auto &c : cases) {
        EXPECT_EQ(ParseFeedResult(Result(QStringLiteral("k"), card + c.tail)).atEnd, c.atEnd) << c.what;
        // Cards without role="article" are cut at their place links.
        QString linked = card + c.tail;
        // Removes the attribute together with its trailing blank, so the rest of the tag stays
        // well formed.
        linked.replace(QStringLiteral("role=\"article\" "), QString());
        EXPECT_EQ(ParseFeedResult(Result(QStringLiteral("k"), linked)).atEnd, c.atEnd) << c.what << " (no role)";
    }
    // The end block stands after the last card, never inside one.
    EXPECT_FALSE(ParseFeedResult(Result(QStringLiteral("k"), paragraph(QStringLiteral("The end.")) + card)).atEnd);
}

// When most cards give only bare listings, the poll status must report that the page layout is
// unknown.
TEST(FeedDrift, APageTheReaderCantPlaceIsSaid)
{
    // Rows of bare text in divs: no span, no separator, no stars.
    QString markup;
    // Three cards whose rows are bare text in divs, with nothing the structural reader can use.
    for (const char *name : {"A", "B", "C"})
        markup += QStringLiteral("<div><div role=\"article\" aria-label=\"") + QLatin1String(name)
            + QStringLiteral("\"><a href=\"https://www.google.com/maps/place/X/data=!3d1.5!4d2.5!19sP\"></a>"
                             "<div class=\"n1\"><div class=\"n2\">Bakery - 1 Main St - 4.5 stars</div>"
                             "<div class=\"n2\">Open until 6 PM</div></div></div></div>");
    // One card the reader can place does not make the page readable.
    markup += RenamedCard(QStringLiteral("D"), Row(Item("Bakery") + Dot("2 Main St")));

    // Only the hooks this test needs are set. isStarting returning true lets every listing
    // through.
    TFeedResultHandler handler;
    handler.isStarting = [] { return true; };
    handler.addListing = [](const TFeedListing &) { return TIntakeOutcome::Added; };
    int cards = -1;
    int bare = -1;
    // Records the card count and the bare count that the handler reports after parsing. Both start
    // at -1 so a missing call shows.
    handler.resultParsed = [&](int c, int b, bool) {
        cards = c;
        bare = b;
    };
    handler.Handle(Result(QStringLiteral("k"), markup));
    // All four cards are counted, but only the renamed card D is read, so three are bare.
    EXPECT_EQ(cards, 4);
    EXPECT_EQ(bare, 3);

    // One poll with three bare listings among four cards must set the layout-unknown flag, and the
    // status text must open with its message.
    TPollStatus status;
    status.BeginPoll();
    // The bare count is passed in as the third argument.
    status.EndPoll(cards, false, bare);
    EXPECT_TRUE(status.LayoutUnknown());
    EXPECT_TRUE(status.Text(true, 4).startsWith(TPollStatus::LayoutUnknownText())) << Str(status.Text(true, 4));

    // A page read as usual says nothing of the kind.
    const TFeedResult fixture = ParseFeedResult(FixtureResults().first().text);
    int fixtureBare = 0;
    for (const TFeedListing &l : fixture.listings)
        fixtureBare += IsBareListing(l) ? 1 : 0;
    // The first fixture's listings are counted as bare the same way the handler counts them.
    status.EndPoll(int(fixture.listings.size()), false, fixtureBare);
    EXPECT_FALSE(status.LayoutUnknown());
    EXPECT_FALSE(status.Text(true, 4).contains(TPollStatus::LayoutUnknownText()));
}

// Encodes coordinates as full plus codes, reads them from text, and finds a full code at the start
// of an address.
TEST(PlusCode, EncodesAsThePublishedAlgorithm)
{
    const struct
    {
        // Latitude and longitude in degrees, with the expected ten-digit code.
        double lat, lng;
        const char *code;
    } cases[] = {
        {47.0000625, 8.0000625, "8FVC2222+22"},
        {20.3700625, 2.7821875, "7FG49QCJ+2V"},
        {47.365590, 8.524997, "8FVC9G8F+6X"},
        {-41.2730625, 174.7859375, "4VCPPQGP+Q9"},
        {40.7, -73.9, "87G8P422+22"},
        {90, 180, "C2X2X2X2+X2"}, // the pole in the last row; 180 is -180
        {-90, -180, "22222222+22"},
        {95, 540, "C2X2X2X2+X2"}, // clipped and wrapped
    };
    // Encodes each pair and compares the codes as UTF-8.
    for (const auto &c : cases)
        EXPECT_EQ(Str(PlusCode::Encode(c.lat, c.lng)), c.code) << c.lat << "," << c.lng;
    // FromText parses the two strings itself and then encodes them.
    EXPECT_EQ(Str(PlusCode::FromText(u"-33.8688197", u"151.2092955")), "4RRH46J5+FP");
    // The link's decimals, read exactly, fall in the same cell as the numbers they write.
    for (const auto &[lat, lng] : {std::pair {u"-0.0000001", u"-179.9999999"}, std::pair {u"40.7", u"-73.9"},
                                   std::pair {u"-41.2730625", u"174.7859375"}, std::pair {u"89.9999999", u"180"},
                                   std::pair {u"+12.5", u"-0.125"}, std::pair {u"0", u"-0"}})
        EXPECT_EQ(Str(PlusCode::FromText(lat, lng)),
                  Str(PlusCode::Encode(QStringView(lat).toDouble(), QStringView(lng).toDouble())))
            << Str(QString::fromUtf16(lat)) << "," << Str(QString::fromUtf16(lng));
    // An empty latitude gives no code rather than one for zero.
    EXPECT_EQ(Str(PlusCode::FromText(u"", u"151.2")), "");
    // Text that is not a number also gives no code.
    EXPECT_EQ(Str(PlusCode::FromText(u"north", u"151.2")), "");

    // Only a full code standing at the start counts; it comes back uppercased and may carry an
    // eleventh digit. Short codes and malformed codes give an empty string.
    const struct
    {
        const char *address, *code;
    } addresses[] = {
        {"87G8Q2JM+GC Brooklyn, New York", "87G8Q2JM+GC"},
        {"87g8q2jm+gcx", "87G8Q2JM+GCX"},
        {"59H5+9XG Springfield, Illinois", ""}, // a short code, near a town
        {"418 Linden Ave", ""},
        {"ZZ222222+22", ""}, // not the code's digits
        {"X9222222+22", ""}, // no such first latitude digit
        {"87G8Q2JM+G", ""},  // one digit after "+"
    };
    // The address is converted from UTF-8 before it is searched.
    for (const auto &a : addresses)
        EXPECT_EQ(Str(PlusCode::LeadingFullCode(QString::fromUtf8(a.address))), a.code) << a.address;
}

} // namespace
