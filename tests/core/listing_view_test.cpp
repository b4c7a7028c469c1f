// The grid's view of the listing table: search in any shown field ignoring letter case,
// ordering by a column (numbers as numbers, rows without a value last), rows taken in as
// they are appended; and the tab-separated text the grid copies.
#include <gtest/gtest.h>

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <random>

#include "export/Exporters.h"
#include "listings/ListingView.h"
#include "schema/ListingSchema.h"
#include "store/MemoryDataSet.h"

namespace {

const QStringList kShown = {"NO", "NAME", "ADDRESS", "RATING", "REVIEWS"};

void append(TQavMemoryDataSet &t, const QStringList &cells)
{
    t.Append();
    for (int f = 0; f < cells.size(); ++f)
        t.S(kShown[f], cells[f]);
}

std::vector<int> rowsOf(const TListingView &v)
{
    std::vector<int> out;
    for (int i = 0; i < v.Count(); ++i)
        out.push_back(v.TableRow(i));
    return out;
}

// The view worked out the plain way: every row tested, then a stable sort.
std::vector<int> naive(const TQavMemoryDataSet &t, const QString &search, int field, TListingView::TOrder order)
{
    const QString needle = search.trimmed().toCaseFolded();
    std::vector<int> rows;
    for (int r = 0; r < t.RecordCount(); ++r) {
        bool hit = needle.isEmpty();
        for (const QString &f : kShown)
            hit = hit || t.FindField(f)->RawCell(r).toCaseFolded().contains(needle);
        if (hit)
            rows.push_back(r);
    }
    if (order == TListingView::TOrder::Collection)
        return rows;
    const bool number = TListingView::IsNumberField(kShown[field]);
    const auto key = [&](int r) { return t.FindField(kShown[field])->RawCell(r).trimmed(); };
    std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
        const QString ka = key(a), kb = key(b);
        bool okA = false, okB = false;
        const double na = number ? ka.toDouble(&okA) : 0, nb = number ? kb.toDouble(&okB) : 0;
        const bool noneA = number ? !okA : ka.isEmpty(), noneB = number ? !okB : kb.isEmpty();
        if (noneA || noneB)
            return !noneA && noneB;
        if (number && na != nb)
            return order == TListingView::TOrder::Ascending ? na < nb : na > nb;
        const int c = ka.toCaseFolded().compare(kb.toCaseFolded());
        if (!number && c != 0)
            return order == TListingView::TOrder::Ascending ? c < 0 : c > 0;
        return false;
    });
    return rows;
}

} // namespace

TEST(ListingView, SearchesAnyShownFieldIgnoringCase)
{
    TQavMemoryDataSet t;
    t.SetFieldList(ListingSchema::FieldList());
    append(t, {"1", "Maple & Rye Bakery", "418 Linden Ave", "4.6", "212"});
    append(t, {"2", "Café Grün", "Hauptstraße 1", "4.4", ""});
    append(t, {"3", "Copperleaf Dental", "77 Harbor Rd", "", ""});
    TListingView v(kShown);
    const struct
    {
        const char *search;
        std::vector<int> rows;
    } cases[] = {
        {"", {0, 1, 2}}, {"maple", {0}},  {"GRÜN", {1}}, {"  harbor ", {2}},
        {"4.", {0, 1}},  {"212", {0}},    {"xyz", {}},   {"Ave4", {}}, // no match across fields
        {"STRASSE", {}}, {"straße", {1}},
    };
    for (const auto &c : cases) {
        v.SetSearch(QString::fromUtf8(c.search));
        v.Update(t);
        EXPECT_EQ(rowsOf(v), c.rows) << c.search;
    }
}

TEST(ListingView, OrdersNumbersAsNumbersAndEmptyLast)
{
    TQavMemoryDataSet t;
    t.SetFieldList(ListingSchema::FieldList());
    for (const QStringList &r : {QStringList {"1", "b", "", "4.5", "9"}, QStringList {"2", "A", "", "", "100"},
                                 QStringList {"10", "c", "", "5", ""}, QStringList {"11", "", "", "4.5", "20"}})
        append(t, r);
    TListingView v(kShown);
    using O = TListingView::TOrder;
    const struct
    {
        int field;
        O order;
        std::vector<int> rows;
    } cases[] = {
        {0, O::Descending, {3, 2, 1, 0}},                                   // 11, 10, 2, 1 (not "2" > "11")
        {4, O::Ascending, {0, 3, 1, 2}},                                    // 9, 20, 100, none
        {4, O::Descending, {1, 3, 0, 2}}, {3, O::Descending, {2, 0, 3, 1}}, // ties keep the table's order
        {1, O::Ascending, {1, 0, 2, 3}},                                    // letter case ignored, empty last
        {1, O::Collection, {0, 1, 2, 3}},
    };
    for (const auto &c : cases) {
        v.SetOrder(c.field, c.order);
        v.Update(t);
        EXPECT_EQ(rowsOf(v), c.rows) << c.field;
    }
}

TEST(ListingView, MatchesThePlainWayOnRandomSequences)
{
    const QStringList names = {"Maple", "maple bar", "Grün", "", "Bar 7", "Café"};
    const QStringList numbers = {"", "4.5", "4.50", "10", "2", "-1", "x"};
    const QStringList searches = {"", "a", "ap", "map", "MAPLE", "bar", "4", "4.5", "é", "zz"};
    for (unsigned seed : {1u, 2u, 3u}) {
        std::mt19937 rng(seed);
        const auto pick = [&rng](const QStringList &pool) {
            return pool[std::uniform_int_distribution<int>(0, int(pool.size()) - 1)(rng)];
        };
        TQavMemoryDataSet t;
        t.SetFieldList(ListingSchema::FieldList());
        TListingView v(kShown);
        QString search;
        int field = 0;
        auto order = TListingView::TOrder::Collection;
        for (int step = 0; step < 1200; ++step) {
            const int op = std::uniform_int_distribution<int>(0, 99)(rng);
            if (op < 70) {
                append(t,
                       {QString::number(t.RecordCount() + 1), pick(names), pick(names), pick(numbers), pick(numbers)});
            } else if (op < 82) {
                search = pick(searches);
                v.SetSearch(search);
            } else if (op < 92) {
                field = std::uniform_int_distribution<int>(0, int(kShown.size()) - 1)(rng);
                order = TListingView::TOrder(std::uniform_int_distribution<int>(0, 2)(rng));
                v.SetOrder(field, order);
            } else if (op < 95 && t.RecordCount() > 0) {
                // Rows deleted highest first, as the store does; told by number or as a change of all.
                QList<int> gone;
                for (int k = std::uniform_int_distribution<int>(1, 3)(rng); k > 0; --k)
                    gone << std::uniform_int_distribution<int>(0, t.RecordCount() - 1)(rng);
                std::sort(gone.begin(), gone.end(), std::greater<int>());
                gone.erase(std::unique(gone.begin(), gone.end()), gone.end());
                for (int r : gone)
                    t.Delete(r);
                if (op < 94)
                    v.RowsRemoved(gone);
                else
                    v.Invalidate();
            } else if (t.RecordCount() > 0) {
                const int r = std::uniform_int_distribution<int>(0, t.RecordCount() - 1)(rng);
                t.Go(r);
                t.S(u"NAME", pick(names));
                v.RowsChanged({r});
            }
            v.Update(t);
            ASSERT_EQ(rowsOf(v), naive(t, search, field, order)) << "seed " << seed << " step " << step;
        }
    }
}

// Searching away from the table: each keystroke makes a job; results come back late and in
// any order, and only the newest search's is shown, with rows appended meanwhile.
TEST(ListingView, SearchElsewhereShowsOnlyTheNewestResult)
{
    TQavMemoryDataSet t;
    t.SetFieldList(ListingSchema::FieldList());
    append(t, {"1", "Maple Bakery", "418 Linden Ave", "4.6", "212"});
    append(t, {"2", "Mango Bar", "9 Harbor Rd", "", ""});
    append(t, {"3", "maple dental", "2 Mill St", "3.9", "1204"});
    TListingView v(kShown);
    v.SetSearchElsewhere(true);
    v.Update(t);

    // "m", "ma", "map" typed before any job finished.
    std::vector<TListingView::TSearchJob> jobs;
    for (const char *typed : {"m", "ma", "map"}) {
        v.SetSearch(QString::fromUtf8(typed));
        v.Update(t);
        ASSERT_TRUE(v.SearchPending());
        EXPECT_EQ(rowsOf(v), (std::vector<int> {0, 1, 2})) << "the last result stays until the new one: " << typed;
        jobs.push_back(v.SearchJob());
    }
    // A poll appends while the jobs run: one row that will match, one that will not.
    append(t, {"4", "Mapleton Books", "1 Elm St", "", ""});
    append(t, {"5", "Harbor Tea", "3 Pier", "", ""});
    v.Update(t);
    EXPECT_EQ(rowsOf(v), (std::vector<int> {0, 1, 2, 3, 4}));

    EXPECT_TRUE(v.TakeSearchResult(jobs[2], TListingView::RunSearch(jobs[2])));
    EXPECT_FALSE(v.TakeSearchResult(jobs[0], TListingView::RunSearch(jobs[0])));
    EXPECT_FALSE(v.TakeSearchResult(jobs[1], TListingView::RunSearch(jobs[1])));
    v.Update(t);
    EXPECT_FALSE(v.SearchPending());
    EXPECT_EQ(rowsOf(v), (std::vector<int> {0, 2, 3}));

    // While the search is shown, a poll's matching rows show at once.
    append(t, {"6", "MAPLE Garage", "", "", ""});
    append(t, {"7", "Fig Bar", "", "", ""});
    v.Update(t);
    EXPECT_EQ(rowsOf(v), (std::vector<int> {0, 2, 3, 5}));

    // A job made before rows were deleted or changed is stale; the next one is right.
    v.SetSearch(QStringLiteral("maple"));
    v.Update(t);
    const TListingView::TSearchJob before = v.SearchJob();
    t.Delete(0);
    v.RowsRemoved({0});
    t.Go(0); // Mango Bar
    t.S(u"NAME", QStringLiteral("Harbor Maple"));
    v.RowsChanged({0});
    EXPECT_FALSE(v.TakeSearchResult(before, TListingView::RunSearch(before)));
    v.Update(t);
    const TListingView::TSearchJob after = v.SearchJob();
    EXPECT_TRUE(v.TakeSearchResult(after, TListingView::RunSearch(after)));
    v.Update(t);
    EXPECT_EQ(rowsOf(v), (std::vector<int> {0, 1, 2, 4})); // Harbor Maple, maple dental, Mapleton, MAPLE Garage

    // Clearing the search needs no job.
    v.SetSearch(QString());
    v.Update(t);
    EXPECT_FALSE(v.SearchPending());
    EXPECT_EQ(v.Count(), t.RecordCount());
}

// STATUS and SPONSORED are found and sorted by the words the grid shows for their codes;
// a hidden field is not searched, and showing it again brings its rows back.
TEST(ListingView, CodesReadAsShownAndHiddenFieldsAreNotSearched)
{
    const QStringList fields = {"NO", "NAME", "HOURS", "STATUS", "SPONSORED"};
    TQavMemoryDataSet t;
    t.SetFieldList(ListingSchema::FieldList());
    for (const QStringList &r : {QStringList {"1", "Maple Bakery", "Open · Closes 6 PM", "", ""},
                                 QStringList {"2", "Rye Café", "", "closed-permanently", "1"},
                                 QStringList {"3", "Harbor Books", "Closed · Opens 9 AM", "closed-temporarily", ""},
                                 QStringList {"4", "Closed Loop Cycles", "", "gone-fishing", ""}}) {
        t.Append();
        for (int f = 0; f < r.size(); ++f)
            t.S(fields[f], r[f]);
    }
    TListingView v(fields);
    const struct
    {
        const char *search;
        std::vector<int> hidden; // indexes of fields
        std::vector<int> rows;
    } cases[] = {
        {"永久停业", {}, {1}},     {"暂时停业", {}, {2}},
        {"停业", {}, {1, 2}},      {"closed-permanently", {}, {}}, // the code itself is not what is shown
        {"closed", {}, {2, 3}},                                    // the hours' text and a name
        {"gone-fishing", {}, {3}},                                 // a code without a word is shown as it came
        {"是", {}, {1}},           {"停业", {3}, {}},
        {"closed", {2}, {3}},      {"closed", {2, 3}, {3}},
        {"是", {3}, {1}},          {"是", {4}, {}},
        {"maple", {2, 3, 4}, {0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.search) + " hidden " + std::to_string(c.hidden.size()));
        for (int f = 0; f < fields.size(); ++f)
            v.SetHidden(f, std::find(c.hidden.begin(), c.hidden.end(), f) != c.hidden.end());
        v.SetSearch(QString::fromUtf8(c.search));
        v.Update(t);
        EXPECT_EQ(rowsOf(v), c.rows);
        for (int f = 0; f < fields.size(); ++f)
            EXPECT_EQ(v.IsHidden(f), std::find(c.hidden.begin(), c.hidden.end(), f) != c.hidden.end());
    }

    // Hiding a field takes it out of a search already shown, and showing it puts it back.
    for (int f = 0; f < fields.size(); ++f)
        v.SetHidden(f, false);
    v.SetSearch(QStringLiteral("停业"));
    v.Update(t);
    EXPECT_EQ(rowsOf(v), (std::vector<int> {1, 2}));
    v.SetHidden(3, true);
    v.Update(t);
    EXPECT_EQ(rowsOf(v), std::vector<int> {});
    v.SetHidden(3, false);
    v.Update(t);
    EXPECT_EQ(rowsOf(v), (std::vector<int> {1, 2}));

    // By the words shown: the unknown code's letters, 暂时 (U+6682), 永久 (U+6C38); no status last.
    v.SetSearch(QString());
    v.SetOrder(3, TListingView::TOrder::Ascending);
    v.Update(t);
    EXPECT_EQ(rowsOf(v), (std::vector<int> {3, 2, 1, 0}));
}

TEST(ListingTsv, HeaderAndRowsPasteAsRowsAndColumns)
{
    const QString tsv = Exporters::TsvText({{"序号", "名称", "电话"},
                                            {"1", "Tab\there", "+49 30 1"},
                                            {"2", "Say \"hi\"\nthere", "=1+1"},
                                            {"3", "=cmd|' /C calc'!A0", ""}},
                                           2);
    EXPECT_EQ(tsv.toStdString(),
              "序号\t名称\t电话\r\n"
              "1\t\"Tab\there\"\t+49 30 1\r\n"
              "2\t\"Say \"\"hi\"\"\nthere\"\t'=1+1\r\n"
              "3\t'=cmd|' /C calc'!A0\t\r\n");
}
