// Listing intake: phone normalisation, time stamps, filters, duplicate rules,
// numbering, and the duplicate index against a plain linear scan.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QLocale>
#include <random>

#include "LocaleGuard.h"
#include "listings/ListingIntake.h"
#include "listings/ListingTime.h"
#include "listings/ListingModule.h"
#include "listings/ListingTable.h"
#include "store/MemoryDataSet.h"
#include "util/PubString.h"

namespace {

// Each Fixture's clock returns this moment, and linearAdd stamps the same one, so TIME cells match
// exactly. It has no milliseconds, so a round trip through text gives back the same value. In
// en_US the time 15:04:05 shows as "3:04:05 PM".
const QDateTime FixedMoment(QDate(2026, 12, 13), QTime(15, 4, 5));

// A test listing written as a brace list. The seven texts come first, in the order a listing is
// written in the cases. The card fields after them are optional and default to empty, so a case
// may give 7, 8 or 10 values.
struct Listing
{
    // Order matters for brace initialisation. The values go in as name, phone, address, url,
    // email, class, keyword.
    QString name, phone, address, url, email, aclass, keyword;
    // The 8th value is the place id, the 9th the rating and the 10th the review count. Status and
    // sponsored are only set by name, as ClosedAndAdFiltersSayFiltered does.
    QString placeid = {}, rating = {}, reviews = {}, status = {}, sponsored = {};

    // Builds the intake's input from the seven leading texts by position, then sets the five card
    // fields by name. Any card field not set here stays as TFeedListing leaves it.
    TFeedListing feed() const
    {
        TFeedListing l {name, phone, address, url, email, aclass, keyword};
        l.PLACEID = placeid;
        l.RATING = rating;
        l.REVIEWS = reviews;
        l.STATUS = status;
        l.SPONSORED = sponsored;
        return l;
    }
};

// A module that is collecting, with a fixed clock and locale.
struct Fixture
{
    // A fresh module per Fixture, so the table, numbering and duplicate index start empty in every
    // case.
    TListingModule module;
    Fixture()
    {
        // While this is false, Add appends nothing; NotCollectingAppendsNothing and the random
        // test switch it off.
        module.IsCollecting = true;
        // A fixed locale, so the shown form of TIME is the same on every machine.
        module.Locale = QLocale(QLocale::English, QLocale::UnitedStates);
        // Replaces the intake's clock, so every stored TIME is FixedMoment whatever the real time
        // is.
        module.Intake().Clock = [] { return FixedMoment; };
    }
    // True only for Added. Filtered, Repeat and a module that is not collecting all give false, so
    // cases that need to tell these apart call Intake().Add directly.
    bool add(const TListingOptions &o, const Listing &l)
    {
        return module.Intake().Add(o, l.feed()) == TIntakeOutcome::Added;
    }
    // Read only: changes go through the listing table, which announces them.
    TQavMemoryDataSet &table() { return module.ListingTable->Records(); }
    TListingTable &listings() { return *module.ListingTable; }
    // Reads the stored text of one cell by schema field name, with no trimming or parsing.
    QString cell(int row, const char *field) { return table().FieldByName(QString::fromLatin1(field))->RawCell(row); }
};

// The third option chooses the name-and-address rule. byUrl clears it, so duplicates are judged by
// web address.
TListingOptions byName(bool noPhone = false, bool noWeb = false) { return {noPhone, noWeb, true}; }
TListingOptions byUrl(bool noPhone = false, bool noWeb = false) { return {noPhone, noWeb, false}; }
TListingOptions byPlace() { return {false, false, false, QString(), true}; }
// A name-rule option set with minimum rating and review texts. The cases pass them as written,
// including "4,5", "1,000" and unreadable ones.
TListingOptions atLeast(const char *rating, const char *reviews)
{
    return {false, false, true, QString(), false, QString::fromUtf8(rating), QString::fromUtf8(reviews)};
}

} // namespace

// The phone list is split at ';', CR and LF, and entries that are blank after trimming are
// dropped. The rest are joined with one ';' and keep their own blanks. For example "1;\r\n;2\r\n"
// gives "1", "", "", "2", "" and then "1;2".
TEST(FormatPhoneList, JoinsNonBlankEntriesWithOneSemicolon)
{
    const struct
    {
        const char *in, *out;
    } cases[] = {
        {"", ""},  {"123", "123"},   {"1;;2", "1;2"},        {"1\r\n2", "1;2"},       {"1\n2\r3", "1;2;3"},
        {";", ""}, {" ; ;\t; ", ""}, {" 1 ; 2 ", " 1 ; 2 "}, {"1;\r\n;2\r\n", "1;2"}, {";1;", "1"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatPhoneList(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

// The expected text is the locale's short date, a blank, and its long time with the zone part
// removed. An exact midnight is written as the date alone.
TEST(FormatListingTime, ShortDateBlankLongTimeWithoutZone)
{
    const QDateTime midnight(QDate(2026, 12, 13), QTime(0, 0));
    // One millisecond past midnight is enough to bring the time back, so the date-only form is
    // kept for an exact midnight.
    const QDateTime oneMsAfter(QDate(2026, 12, 13), QTime(0, 0, 0, 1));
    const QDateTime early(QDate(2026, 3, 4), QTime(5, 6, 7));
    const struct
    {
        const char *locale;
        QDateTime moment;
        const char *expected;
    } cases[] = {
        {"en_US", FixedMoment, "12/13/2026 3:04:05 PM"},
        {"de_DE", FixedMoment, "13.12.2026 15:04:05"},
        {"zh_CN", FixedMoment, "2026/12/13 15:04:05"},
        {"de_DE", midnight, "13.12.2026"},
        {"de_DE", oneMsAfter, "13.12.2026 00:00:00"},
        // the zone sat in brackets or behind a comma
        {"ca_ES", early, "4/3/2026 5:06:07"},
        {"hr_HR", early, "04. 03. 2026. 05:06:07"},
        {"zh_HK", early, "4/3/2026 上午5:06:07"},
        {"be_BY", early, "4.03.2026 05:06:07"},
        // the zone came first
        {"zh_SG", early, "04/03/2026 上午5:06:07"},
    };
    // Each formatted text is also read back through a record table under that locale. This checks
    // that the zone-free form still parses.
    for (const auto &c : cases) {
        const QLocale locale(QString::fromLatin1(c.locale));
        const QString time = FormatListingTime(c.moment, locale);
        EXPECT_EQ(time, QString::fromUtf8(c.expected)) << c.locale;

        // the record table reads the text back with its own patterns
        const LocaleGuard scope(locale);
        TQavMemoryDataSet t;
        t.SetFieldList(QStringLiteral("TIME"));
        t.Append();
        t.S(u"TIME", time);
        const QDateTime back = t.FieldByName(QStringLiteral("TIME"))->AsDateTime();
        // The text holds whole seconds, so milliseconds are dropped before comparing. For example,
        // oneMsAfter (00:00:00.001) must read back as 00:00:00.000.
        EXPECT_EQ(back, QDateTime(c.moment.date(), c.moment.time().addMSecs(-c.moment.time().msec()))) << c.locale;
    }
}

// Every locale Qt knows: the date keeps all four digits of its year and no zone
// leaves empty brackets or a dangling comma behind.
TEST(FormatListingTime, EveryLocaleFourDigitYearAndNoEmptyZone)
{
    const QDateTime moment(QDate(2026, 3, 4), QTime(5, 6, 7));
    const QList<QLocale> locales
        = QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
    // Guards against a short or empty locale list, which would let the loop pass while checking
    // almost nothing.
    ASSERT_GT(locales.size(), 500);
    for (const QLocale &locale : locales) {
        const QString time = FormatListingTime(moment, locale);
        // The year is formatted in the locale's own digits, so locales with non-Latin numerals are
        // compared fairly.
        const QString year = locale.toString(moment.date(), QStringLiteral("yyyy"));
        EXPECT_TRUE(time.contains(year)) << qPrintable(locale.name() + u' ' + time);
        for (const char *empty : {"()", "[]"})
            EXPECT_FALSE(time.contains(QLatin1String(empty))) << qPrintable(locale.name() + u' ' + time);
        // A zone removed from the end must not leave a trailing comma or blank behind.
        EXPECT_FALSE(time.endsWith(u',') || time.endsWith(u' ')) << qPrintable(locale.name() + u' ' + time);
    }
}

// Intake stores every text field as passed, untrimmed. Only the phone list is normalised, NO
// counts from 1, TIME is stamped, and SOURCE stays empty.
TEST(ListingIntake, StoresFieldsAsPassedWithNumberPhoneListAndTime)
{
    Fixture f;
    ASSERT_TRUE(f.add(byName(), {" Cafe ", "1;;2", " Main St ", " http://a ", " e@x ", " Bar ", " kw "}));
    ASSERT_EQ(f.table().RecordCount(), 1);
    EXPECT_EQ(f.cell(0, "NO"), "1");
    EXPECT_EQ(f.cell(0, "NAME"), " Cafe ");
    EXPECT_EQ(f.cell(0, "PHONE"), "1;2");
    EXPECT_EQ(f.cell(0, "ADDRESS"), " Main St ");
    EXPECT_EQ(f.cell(0, "URL"), " http://a ");
    EXPECT_EQ(f.cell(0, "EMAIL"), " e@x ");
    EXPECT_EQ(f.cell(0, "CLASS"), " Bar ");
    EXPECT_EQ(f.cell(0, "KEYWORD"), " kw ");
    // Kept as an instant, whatever the locale; read in the locale's own form.
    EXPECT_EQ(ListingTime::Read(f.cell(0, "TIME")), FixedMoment);
    // The cell holds a locale-independent instant. ListingTime::Shown turns it into the locale's
    // display form on demand.
    EXPECT_TRUE(ListingTime::IsInstant(f.cell(0, "TIME"))) << f.cell(0, "TIME").toStdString();
    EXPECT_EQ(ListingTime::Shown(f.cell(0, "TIME"), QLocale(QLocale::English, QLocale::UnitedStates)),
              "12/13/2026 3:04:05 PM");
    EXPECT_EQ(f.cell(0, "SOURCE"), "");
}

// The cases pin down the duplicate rules. Names, addresses, URLs and place ids are compared
// trimmed, case-sensitive, and inner blanks count. A blank URL under the URL rule, or a blank
// place id under the place rule, falls back to name and address. A place id never matches a row
// without one.
TEST(ListingIntake, FiltersAndDuplicateRules)
{
    // Each case: listings already taken in (by name-address, no filters), then one
    // listing offered under the given options, and whether it is appended.
    const struct
    {
        const char *what;
        std::vector<Listing> before;
        TListingOptions options;
        Listing offered;
        bool appended;
    } cases[] = {
        {"empty table", {}, byName(), {"A", "", "X", "", "", "", ""}, true},
        {"same name and address", {{"A", "", "X", "", "", "", ""}}, byName(), {"A", "", "X", "u", "", "", ""}, false},
        {"trailing blank on the name",
         {{"A", "", "X", "", "", "", ""}},
         byName(),
         {"A ", "", "X", "", "", "", ""},
         false},
        {"blanks around the address",
         {{"A", "", "X", "", "", "", ""}},
         byName(),
         {"A", "", "\t X \n", "", "", "", ""},
         false},
        {"letter case differs", {{"A", "", "X", "", "", "", ""}}, byName(), {"a", "", "X", "", "", "", ""}, true},
        {"other address", {{"A", "", "X", "", "", "", ""}}, byName(), {"A", "", "Y", "", "", "", ""}, true},
        {"empty name and address twice",
         {{"", "", "", "", "", "", ""}},
         byName(),
         {"", "1", "", "u", "", "", ""},
         false},
        {"inner blanks count", {{"A B", "", "X", "", "", "", ""}}, byName(), {"A  B", "", "X", "", "", "", ""}, true},
        {"same url under the url rule",
         {{"A", "", "X", "u", "", "", ""}},
         byUrl(),
         {"B", "", "Y", " u ", "", "", ""},
         false},
        {"same name under the url rule",
         {{"A", "", "X", "u", "", "", ""}},
         byUrl(),
         {"A", "", "X", "v", "", "", ""},
         true},
        {"two places without a url under the url rule",
         {{"A", "", "X", " ", "", "", ""}},
         byUrl(),
         {"B", "", "Y", "", "", "", ""},
         true},
        {"same place without a url under the url rule",
         {{"A", "", "X", " ", "", "", ""}},
         byUrl(),
         {"A ", "", " X", "", "", "", ""},
         false},
        {"no url, same name and address as a place with one",
         {{"A", "", "X", "u", "", "", ""}},
         byUrl(),
         {"A", "", "X", "\t", "", "", ""},
         false},
        {"no url, same name at another address",
         {{"A", "", "X", "", "", "", ""}},
         byUrl(),
         {"A", "", "Y", "", "", "", ""},
         true},
        {"phone filter drops blank phone", {}, byName(true), {"A", " \t", "X", "", "", "", ""}, false},
        {"phone filter passes ';'", {}, byName(true), {"A", ";", "X", "", "", "", ""}, true},
        {"web filter drops blank url", {}, byName(false, true), {"A", "1", "X", "  ", "", "", ""}, false},
        {"web filter passes a url", {}, byName(false, true), {"A", "", "X", "u", "", "", ""}, true},
        {"same place id",
         {{"A", "", "X", "", "", "", "", "P1"}},
         byPlace(),
         {"B", "", "Y", "", "", "", "", " P1 "},
         false},
        {"other place id, same name and address",
         {{"A", "", "X", "", "", "", "", "P1"}},
         byPlace(),
         {"A", "", "X", "", "", "", "", "P2"},
         true},
        {"place id letter case differs",
         {{"A", "", "X", "", "", "", "", "P1"}},
         byPlace(),
         {"B", "", "Y", "", "", "", "", "p1"},
         true},
        {"no place id: same name and address",
         {{"A", "", "X", "", "", "", "", "P1"}},
         byPlace(),
         {"A ", "", "X", "u", "", "", "", ""},
         false},
        {"no place id: other address",
         {{"A", "", "X", "", "", "", "", "P1"}},
         byPlace(),
         {"A", "", "Y", "", "", "", "", ""},
         true},
        {"place id against a row without one",
         {{"A", "", "X", "", "", "", "", ""}},
         byPlace(),
         {"A", "", "X", "", "", "", "", "P1"},
         true},
        {"place ids ignored under the name rule",
         {{"A", "", "X", "", "", "", "", "P1"}},
         byName(),
         {"B", "", "Y", "", "", "", "", "P1"},
         true},
        {"rating at the minimum", {}, atLeast("4.5", ""), {"A", "", "X", "", "", "", "", "", "4.5", ""}, true},
        {"rating below the minimum", {}, atLeast("4,5", ""), {"A", "", "X", "", "", "", "", "", "4.4", ""}, false},
        {"no rating under a minimum", {}, atLeast("1", ""), {"A", "", "X", "", "", "", "", "", "", "900"}, false},
        {"reviews at the minimum", {}, atLeast("", "50"), {"A", "", "X", "", "", "", "", "", "", "50"}, true},
        {"reviews below the minimum", {}, atLeast("", "1,000"), {"A", "", "X", "", "", "", "", "", "5", "999"}, false},
        {"no reviews under a minimum", {}, atLeast("", "1"), {"A", "", "X", "", "", "", "", "", "5", ""}, false},
        {"both minimums met", {}, atLeast("4", "50"), {"A", "", "X", "", "", "", "", "", "4.0", "51"}, true},
        {"an unreadable minimum is none", {}, atLeast("abc", "x"), {"A", "", "X", "", "", "", ""}, true},
    };
    // Each case gets a fresh Fixture, so no rows or index state carry over between cases.
    for (const auto &c : cases) {
        Fixture f;
        for (const Listing &l : c.before)
            ASSERT_TRUE(f.add(byName(), l)) << c.what;
        const int rows = f.table().RecordCount();
        EXPECT_EQ(f.add(c.options, c.offered), c.appended) << c.what;
        // The row count must grow by exactly one on append, and stay the same otherwise.
        EXPECT_EQ(f.table().RecordCount(), rows + (c.appended ? 1 : 0)) << c.what;
    }
}

TEST(ListingIntake, CardFieldsAreStoredAfterSourceAndTheSevenTextFormLeavesThemEmpty)
{
    Fixture f;
    // The nineteen-value form lists the seven texts and then the twelve card fields in schema
    // order.
    TFeedListing l {"A",
                    "1",
                    "X",
                    "u",
                    "",
                    "c",
                    "k",
                    "4.6",
                    "212",
                    "€€",
                    "https://www.google.com/maps/place/A",
                    "40.7",
                    "-73.9",
                    "P1",
                    "Open · Closes 6 PM",
                    "closed-temporarily",
                    "1",
                    "Wood-fired bread",
                    "87G8Q2JM+GC"};
    ASSERT_EQ(f.module.Intake().Add(byName(), l), TIntakeOutcome::Added);
    // The seven-text overload of Add has no card fields, so row 1 must leave all of them empty.
    ASSERT_EQ(f.module.Intake().Add(byName(), "B", "1", "Y", "u", "", "c", "k"), TIntakeOutcome::Added);
    // The schema puts the ten base fields first and the twelve card fields after SOURCE. Readers
    // by position depend on this order.
    const QStringList fields = ListingSchema::FieldList().split(u',');
    ASSERT_EQ(fields.mid(0, 10).join(u','),
              QStringLiteral("NO,NAME,PHONE,ADDRESS,URL,EMAIL,CLASS,KEYWORD,TIME,SOURCE"));
    ASSERT_EQ(fields.mid(10).join(u','),
              QStringLiteral("RATING,REVIEWS,PRICE,MAPURL,LAT,LNG,PLACEID,HOURS,STATUS,"
                             "SPONSORED,DESCRIPTION,PLUSCODE"));
    const QStringList first = {"4.6",
                               "212",
                               "€€",
                               "https://www.google.com/maps/place/A",
                               "40.7",
                               "-73.9",
                               "P1",
                               "Open · Closes 6 PM",
                               "closed-temporarily",
                               "1",
                               "Wood-fired bread",
                               "87G8Q2JM+GC"};
    // Ties the expected list to the schema, so a new card field fails here instead of going
    // unchecked.
    ASSERT_EQ(fields.size() - 10, first.size());
    for (int i = 0; i < first.size(); ++i) {
        EXPECT_EQ(f.cell(0, fields[10 + i].toLatin1().constData()), first[i]) << fields[10 + i].toStdString();
        // Row 1 came from the seven-text form, so every card field must hold empty text.
        EXPECT_EQ(f.cell(1, fields[10 + i].toLatin1().constData()), "") << fields[10 + i].toStdString();
    }
}

// The closed and ad filters drop a listing before the duplicate rule looks at it, and
// say so; with the filters off the listing keeps its STATUS and SPONSORED.
TEST(ListingIntake, ClosedAndAdFiltersSayFiltered)
{
    // Builds name-rule options with the closed and ad filters set as given.
    const auto skipping = [](bool closed, bool sponsored) {
        TListingOptions o = byName();
        o.SkipClosed = closed;
        o.SkipSponsored = sponsored;
        return o;
    };
    const struct
    {
        const char *what;
        TListingOptions options;
        const char *status, *sponsored;
        bool heldAlready; // the same name and address was taken in before
        TIntakeOutcome outcome;
    } cases[] = {
        {"closed for good, filter off", skipping(false, false), "closed-permanently", "", false, TIntakeOutcome::Added},
        {"closed for good", skipping(true, false), "closed-permanently", "", false, TIntakeOutcome::Filtered},
        {"closed for now", skipping(true, false), "closed-temporarily", "", false, TIntakeOutcome::Filtered},
        {"a status this version does not know", skipping(true, false), "moved", "", false, TIntakeOutcome::Filtered},
        {"open", skipping(true, false), "", "", false, TIntakeOutcome::Added},
        {"blank status", skipping(true, false), " \t", "", false, TIntakeOutcome::Added},
        {"an ad, filter off", skipping(false, false), "", "1", false, TIntakeOutcome::Added},
        {"an ad", skipping(false, true), "", "1", false, TIntakeOutcome::Filtered},
        {"an ad with blanks", skipping(false, true), "", " 1 ", false, TIntakeOutcome::Filtered},
        {"no ad", skipping(false, true), "", "", false, TIntakeOutcome::Added},
        {"not a 1", skipping(false, true), "", "0", false, TIntakeOutcome::Added},
        {"closed ad, the ad filter only", skipping(false, true), "closed-permanently", "1", false,
         TIntakeOutcome::Filtered},
        {"closed ad, the closed filter only", skipping(true, false), "closed-temporarily", "1", false,
         TIntakeOutcome::Filtered},
        {"closed repeat", skipping(true, false), "closed-permanently", "", true, TIntakeOutcome::Filtered},
        {"ad repeat", skipping(false, true), "", "1", true, TIntakeOutcome::Filtered},
        {"open repeat under both filters", skipping(true, true), "", "", true, TIntakeOutcome::Repeat},
    };
    for (const auto &c : cases) {
        // Labels every failure in this iteration with the case description.
        SCOPED_TRACE(c.what);
        Fixture f;
        // Under heldAlready, the same name and address is taken in first with no filters, so the
        // offered listing would otherwise be a Repeat.
        if (c.heldAlready)
            ASSERT_TRUE(f.add(byName(), {"A", "", "X", "", "", "", ""}));
        const int rows = f.table().RecordCount();
        Listing offered {"A", "", "X", "", "", "", ""};
        offered.status = QString::fromUtf8(c.status);
        offered.sponsored = QString::fromUtf8(c.sponsored);
        EXPECT_EQ(f.module.Intake().Add(c.options, offered.feed()), c.outcome);
        const bool added = c.outcome == TIntakeOutcome::Added;
        ASSERT_EQ(f.table().RecordCount(), rows + (added ? 1 : 0));
        if (added) {
            // STATUS and SPONSORED are stored as passed. The blank-status case keeps its " \t".
            EXPECT_EQ(f.cell(rows, "STATUS"), offered.status);
            EXPECT_EQ(f.cell(rows, "SPONSORED"), offered.sponsored);
        }
    }
}

// A NUL (a raw one in a saved page) is no text a person reads: it is left out at intake,
// so the row, its duplicate keys and every follower never see it.
TEST(ListingIntake, NulIsLeftOutOfEveryField)
{
    Fixture f;
    const QChar nul(u'\0');
    TFeedListing l;
    // NULs sit at the start, middle and end of different fields. Each must vanish without closing
    // up or splitting the text around it.
    l.NAME = QStringLiteral("Caf") + nul + QStringLiteral("e");
    l.ADDRESS = QStringLiteral("1 Main") + nul + QStringLiteral(" St");
    l.PHONE = nul + QStringLiteral("555");
    l.DESCRIPTION = QStringLiteral("bread") + nul;
    l.KEYWORD = QStringLiteral("k");
    ASSERT_EQ(f.module.Intake().Add(byName(), l), TIntakeOutcome::Added);
    EXPECT_EQ(f.cell(0, "NAME"), QStringLiteral("Cafe"));
    EXPECT_EQ(f.cell(0, "ADDRESS"), QStringLiteral("1 Main St"));
    EXPECT_EQ(f.cell(0, "PHONE"), QStringLiteral("555"));
    EXPECT_EQ(f.cell(0, "DESCRIPTION"), QStringLiteral("bread"));
    // The same place without the NUL is the same listing.
    EXPECT_EQ(f.module.Intake().Add(byName(), {"Cafe", "555", "1 Main St", "", "", "", "k"}), TIntakeOutcome::Repeat);
    // And through the seven-text form.
    EXPECT_EQ(f.module.Intake().Add(byName(), QStringLiteral("B") + nul, QString(), QString(), QString(), QString(),
                                    QString(), QStringLiteral("k")),
              TIntakeOutcome::Added);
    EXPECT_EQ(f.cell(1, "NAME"), QStringLiteral("B"));
}

TEST(ListingIntake, PhoneOfOnlySemicolonIsStoredEmpty)
{
    Fixture f;
    // ";" is not blank, so it passes the phone filter. After FormatPhoneList drops its two empty
    // entries, the stored phone is "".
    ASSERT_TRUE(f.add(byName(true), {"A", ";", "X", "", "", "", ""}));
    EXPECT_EQ(f.cell(0, "PHONE"), "");
}

TEST(ListingIntake, NotCollectingAppendsNothing)
{
    Fixture f;
    // Switched off after construction. Add still returns, but no row is appended.
    f.module.IsCollecting = false;
    EXPECT_FALSE(f.add(byName(), {"A", "1", "X", "u", "", "", ""}));
    EXPECT_EQ(f.table().RecordCount(), 0);
}

TEST(ListingIntake, NumberingRestartsAndDuplicatesComeBackAfterClearing)
{
    Fixture f;
    for (const char *name : {"A", "B", "C"})
        ASSERT_TRUE(f.add(byName(), {name, "", "X", "", "", "", ""}));
    // Numbers follow the order of intake: A, B, C get 1, 2, 3.
    EXPECT_EQ(f.cell(2, "NO"), "3");
    EXPECT_FALSE(f.add(byName(), {"B", "", "X", "", "", "", ""}));

    // Clearing through the listing table resets both the numbering and the duplicate keys. The
    // next B is new again and gets NO "1".
    f.listings().Clear();
    ASSERT_TRUE(f.add(byName(), {"B", "", "X", "", "", "", ""}));
    EXPECT_EQ(f.table().RecordCount(), 1);
    EXPECT_EQ(f.cell(0, "NO"), "1");
}

TEST(ListingIntake, IndexFollowsTableWithoutRebuildingOnIntake)
{
    Fixture f;
    // 500 distinct names and URLs all go in under the name rule.
    for (int i = 0; i < 500; ++i)
        ASSERT_TRUE(f.add(byName(), {QString::number(i), "", "X", QString::number(i), "", "", ""}));
    // One rebuild covers all 500 appends, so each intake updates the index instead of building it
    // again.
    EXPECT_EQ(f.module.Intake().RebuildCount(), 1);
    // A row removed by someone else is noticed: its listing is new again.
    f.listings().RemoveRows({7});
    EXPECT_TRUE(f.add(byName(), {"7", "", "X", "7", "", "", ""}));
    // The removal costs exactly one rebuild, after which listing "7" is accepted again.
    EXPECT_EQ(f.module.Intake().RebuildCount(), 2);
}

// A shared list moves its pending rows behind others' rows: the tail is taken off and
// other rows appended. The index follows without a rebuild; the rows taken off are no
// longer duplicates, the new ones are, under every rule.
TEST(ListingIntake, ReplacedTailIsFollowedWithoutRebuilding)
{
    Fixture f;
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(
            f.add(byName(), {"Old " + QString::number(i), "", "X", "https://old" + QString::number(i), "", "", ""}));
    const int rebuilds = f.module.Intake().RebuildCount();
    // Rows 3.. are replaced by two others and row 4 again.
    f.listings().Truncate(3);
    for (const char *name : {"New A", "New B", "Old 4"}) {
        TListingRow row;
        row.NAME = QString::fromUtf8(name);
        row.ADDRESS = QStringLiteral("X");
        row.URL = QStringLiteral("https://") + QString::fromUtf8(name).remove(u' ').toLower();
        f.listings().Append(row, TListingOrigin::Shared);
    }
    // Truncating and appending shared rows must not trigger a rebuild.
    EXPECT_EQ(f.module.Intake().RebuildCount(), rebuilds);
    EXPECT_FALSE(f.add(byName(), {"New A", "", "X", "", "", "", ""}));
    EXPECT_FALSE(f.add(byName(), {"Old 4", "", "X", "", "", "", ""}));
    // "Old 1" was kept by the truncation, so it is still a duplicate.
    EXPECT_FALSE(f.add(byName(), {"Old 1", "", "X", "", "", "", ""}));
    EXPECT_FALSE(f.add(byUrl(), {"Q", "", "", "https://newb", "", "", ""}));
    EXPECT_TRUE(f.add(byUrl(), {"Q", "", "", "https://old5", "", "", ""}));
    EXPECT_TRUE(f.add(byName(), {"Old 3", "", "X", "", "", "", ""}));
}

TEST(ListingIntake, InPlaceKeyEditsInAMiddleRowAreNoticed)
{
    Fixture f;
    ASSERT_TRUE(f.add(byName(), {"A", "", "X", "", "", "", ""}));
    ASSERT_TRUE(f.add(byName(), {"B", "", "X", "", "", "", ""}));
    ASSERT_TRUE(f.add(byName(), {"C", "", "X", "", "", "", ""}));
    // A middle row rewritten by someone else.
    f.listings().SetCell(1, TListingField::NAME, QStringLiteral("Z"));
    EXPECT_FALSE(f.add(byName(), {"Z", "", "X", "", "", "", ""}));
    EXPECT_TRUE(f.add(byName(), {"B", "", "X", "", "", "", ""}));
    // Same for the web address under the other rule.
    f.listings().SetCell(0, TListingField::URL, QStringLiteral("https://a.example/"));
    // Row 0's URL was empty when it was added. After the edit, the URL rule must match the new
    // value.
    EXPECT_FALSE(f.add(byUrl(), {"Q", "", "", "https://a.example/", "", "", ""}));
}

// ---------------------------------------------------------------------------
// Differential test: the same random operations on two tables, one fed through
// the intake under test, the other through the plain scan below.

namespace {

// Intake as a straight scan of the table, row by row, with the table's own reads. Highest
// is the highest number given since the table was last cleared: numbers are never reused.
void linearAdd(TQavMemoryDataSet &t, bool collecting, const TListingOptions &o, const Listing &l, const QDateTime &now,
               qint64 &highest)
{
    // The same filter order as the intake: phone, then web, then rating and reviews, then the
    // duplicate scan.
    if (o.NoPhone && PubString::Trim(l.phone).isEmpty())
        return;
    if (o.NoWeb && PubString::Trim(l.url).isEmpty())
        return;
    if (!PassesFigureFilters(o, l.rating, l.reviews))
        return;
    // The place rule only applies when the offered place id is not blank after trimming. Otherwise
    // the next line falls back.
    const bool byPlace = o.ByPlace && !PubString::Trim(l.placeid).isEmpty();
    // Name and address decide under the name rule, under the place rule with no id, and under the
    // URL rule when the offered URL is blank.
    const bool byNameAddress = o.ByPlace || o.ByNameAddress || PubString::Trim(l.url).isEmpty();
    t.First();
    while (!t.Eof()) {
        if (byPlace) {
            // Under the place rule only place ids are compared. A row without one matches only an
            // offered id that is also blank after trimming, and a blank offered id never reaches
            // here.
            if (PubString::Trim(t.V(u"PLACEID")) == PubString::Trim(l.placeid))
                return;
        } else if (byNameAddress) {
            if (PubString::Trim(t.V(u"ADDRESS")) == PubString::Trim(l.address)
                && PubString::Trim(t.V(u"NAME")) == PubString::Trim(l.name))
                return;
        } else if (PubString::Trim(t.V(u"URL")) == PubString::Trim(l.url)) {
            return;
        }
        t.Next();
    }
    // Collecting is checked after the duplicate scan. Either way nothing is appended, so the order
    // does not change the table.
    if (!collecting)
        return;
    // The highest number in the table is combined with the running highest, so deleted rows'
    // numbers are never handed out again. A blank NO, as on a shared row, reads as 0.
    for (t.First(); !t.Eof(); t.Next())
        highest = std::max(highest, PubString::Trim(t.V(u"NO")).toLongLong());
    t.Append();
    // Pre-increment: a highest of 3 gives this row NO "4" and leaves highest at 4.
    t.S(u"NO", QString::number(++highest));
    t.S(u"NAME", l.name);
    // Only the phone list is normalised. The other texts are stored as passed, matching
    // StoresFieldsAsPassedWithNumberPhoneListAndTime.
    t.S(u"PHONE", FormatPhoneList(l.phone));
    t.S(u"ADDRESS", l.address);
    t.S(u"URL", l.url);
    t.S(u"EMAIL", l.email);
    t.S(u"CLASS", l.aclass);
    t.S(u"KEYWORD", l.keyword);
    // The intake must write TIME exactly as ListingTime::Stamp does for the same moment, since the
    // dumps compare raw cells.
    t.S(u"TIME", ListingTime::Stamp(now));
    // These three are the only card fields the random listings set, so the other card fields stay
    // empty in both tables.
    t.S(u"RATING", l.rating);
    t.S(u"REVIEWS", l.reviews);
    t.S(u"PLACEID", l.placeid);
}

// The reference side of ClearField(EMAIL): every row's EMAIL set to empty, walking the cursor from
// the first row.
void clearEmails(TQavMemoryDataSet &t)
{
    t.First();
    while (!t.Eof()) {
        t.S(u"EMAIL", QString());
        t.Next();
    }
}

// Every raw cell of every row, fields separated by '|' and rows by a newline. Equal dumps mean
// equal tables, NO and TIME included.
QString dump(TQavMemoryDataSet &t)
{
    QString out;
    for (int r = 0; r < t.RecordCount(); ++r) {
        for (int c = 0; c < t.Fields()->Count(); ++c)
            out += t.Fields()->Items(c)->RawCell(r) + u'|';
        out += u'\n';
    }
    return out;
}

} // namespace

// Random intake, rule changes, clears, deletions, in-place edits and shared appends are applied to
// the module and to a plain table fed by linearAdd. Both tables must stay identical throughout.
TEST(ListingIntake, MatchesLinearScanOnRandomSequences)
{
    // Small pools so that duplicates, blanks and case variants meet often.
    const QStringList names = {"A", "A ", " A", "a", "B", "", "\tB", "C"};
    const QStringList addresses = {"X", "X ", "x", "", "Y", " Y\r\n"};
    const QStringList urls = {"u1", " u1", "U1", "", " ", "u2", "http://z"};
    const QStringList phones = {"", " ", ";", "1", "1;;2", " 3 "};
    const QStringList emails = {"", "a@b", " c@d "};
    const QStringList places = {"", " ", "P1", " P1", "p1", "P2"};
    const QStringList ratings = {"", "3.9", "4.5", "5.0"};
    const QStringList reviews = {"", "0", "12", "1200"};
    const QStringList minRatings = {"", "4", "4,5"};
    const QStringList minReviews = {"", "10", "1 000"};

    // Fixed seeds make any failure repeatable; the message reports the seed and step.
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u}) {
        std::mt19937 rng(seed);
        const auto pick = [&rng](const QStringList &pool) {
            return pool[std::uniform_int_distribution<int>(0, int(pool.size()) - 1)(rng)];
        };
        Fixture f;
        TQavMemoryDataSet referenceTable;
        referenceTable.SetFieldList(ListingSchema::FieldList());
        TQavMemoryDataSet *const reference = &referenceTable;
        TListingOptions options;
        bool collecting = true;
        int appended = 0;
        // Mirrors the intake's highest number given. It is reset only when both tables are
        // cleared.
        qint64 highest = 0;
        for (int step = 0; step < 6000; ++step) {
            // Rough shares: 80% intake, 4% rule change, 1% minimums, 2% and 3% filter toggles, 2%
            // clear, 3% e-mail clear, 2% row removal, 1% collecting toggle, 1% cell edit, the rest
            // shared appends. On an empty table, a removal falls through to the collecting toggle
            // and a cell edit to a shared append.
            const int op = std::uniform_int_distribution<int>(0, 99)(rng);
            if (op < 80) {
                const Listing l {pick(names), pick(phones), pick(addresses), pick(urls),    pick(emails),
                                 "k",         "w",          pick(places),    pick(ratings), pick(reviews)};
                // The collecting flag is copied into the module before each intake, so both sides
                // see the same state.
                f.module.IsCollecting = collecting;
                appended += f.add(options, l) ? 1 : 0;
                // Called even when the intake refused, since linearAdd applies the same filters
                // and duplicate checks itself.
                linearAdd(*reference, collecting, options, l, FixedMoment, highest);
            } else if (op < 84) {
                // name and address, then web address, then place, then name and address again
                if (options.ByPlace)
                    options = {options.NoPhone,   options.NoWeb,     true, QString(), false,
                               options.MinRating, options.MinReviews};
                else if (!options.ByNameAddress)
                    options.ByPlace = true;
                else
                    options.ByNameAddress = false;
            } else if (op < 85) {
                // Minimums include "4,5" and "1 000". The intake and linearAdd both use
                // PassesFigureFilters, so this checks consistency rather than how the numbers are
                // read.
                options.MinRating = pick(minRatings);
                options.MinReviews = pick(minReviews);
            } else if (op < 87) {
                options.NoPhone = !options.NoPhone;
            } else if (op < 90) {
                options.NoWeb = !options.NoWeb;
            } else if (op < 92) {
                f.listings().Clear();
                reference->ClearData();
                // Numbers restart at 1 after a clear, as
                // NumberingRestartsAndDuplicatesComeBackAfterClearing shows.
                highest = 0;
            } else if (op < 95) {
                f.listings().ClearField(TListingField::EMAIL);
                clearEmails(*reference);
            } else if (op < 97 && f.table().RecordCount() > 0) {
                // A row taken out by someone else (the user's Delete).
                const int row = std::uniform_int_distribution<int>(0, f.table().RecordCount() - 1)(rng);
                f.listings().RemoveRows({row});
                // The same row index is removed on both sides, so the rows stay aligned.
                reference->Delete(row);
            } else if (op < 98) {
                collecting = !collecting;
            } else if (op < 99 && f.table().RecordCount() > 0) {
                // A key cell of some row rewritten in place by someone else.
                const int row = std::uniform_int_distribution<int>(0, f.table().RecordCount() - 1)(rng);
                const int which = std::uniform_int_distribution<int>(0, 3)(rng);
                const TListingField fields[]
                    = {TListingField::NAME, TListingField::ADDRESS, TListingField::URL, TListingField::PLACEID};
                const QStringList *const pools[] = {&names, &addresses, &urls, &places};
                const QString value = pick(*pools[which]);
                f.listings().SetCell(row, fields[which], value);
                // Go moves the reference cursor to the edited row, and S writes to the cursor's
                // row.
                reference->Go(row);
                reference->S(ListingSchema::Name(fields[which]), value);
            } else {
                // A row added by someone else (a shared list's row).
                const Listing l {pick(names), "", pick(addresses), pick(urls), "", "", "", pick(places)};
                TListingRow row;
                row.NAME = l.name;
                row.ADDRESS = l.address;
                row.URL = l.url;
                row.PLACEID = l.placeid;
                f.listings().Append(row, TListingOrigin::Shared);
                reference->Append();
                reference->S(u"NAME", l.name);
                reference->S(u"ADDRESS", l.address);
                reference->S(u"URL", l.url);
                reference->S(u"PLACEID", l.placeid);
            }
            // Row counts are compared every step. Full dumps are compared every 250 steps and at
            // the end, to keep the run short.
            ASSERT_EQ(f.table().RecordCount(), reference->RecordCount()) << "seed " << seed << " step " << step;
            if (step % 250 == 0) {
                ASSERT_EQ(dump(f.table()), dump(*reference)) << "seed " << seed << " step " << step;
            }
        }
        EXPECT_EQ(dump(f.table()), dump(*reference)) << "seed " << seed;
        // Many rows went through intake (the table itself may just have been cleared).
        EXPECT_GT(appended, 200) << "seed " << seed;
    }
}
