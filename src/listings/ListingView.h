#pragma once
// What the grid shows of the listing table: the rows holding a search text in any of
// the shown fields (ignoring letter case), in the chosen order. Rows the table gains
// are taken in as they come; anything else that changes the table's rows is told
// with Invalidate.
#include <QString>
#include <QStringList>
#include <vector>

class TQavMemoryDataSet;

class TListingView
{
public:
    enum class TOrder
    {
        Collection, // the table's own order
        Ascending,
        Descending,
    };

    // The fields searched and sorted, by name; fields of numbers sort as numbers.
    explicit TListingView(QStringList Fields);

    const QStringList &Fields() const { return FFields; }
    static bool IsNumberField(QStringView Name); // NO, RATING, REVIEWS, LAT, LNG

    // Take effect at the next Update.
    void SetSearch(const QString &Text);
    void SetOrder(int Field, TOrder Order); // Field indexes Fields()
    void Invalidate();

    const QString &Search() const { return FSearch; }
    int OrderField() const { return FOrderField; }
    TOrder Order() const { return FOrder; }
    // No search and the table's order: view row i is table row i.
    bool IsPlain() const { return FNeedle.isEmpty() && FOrder == TOrder::Collection; }

    void Update(const TQavMemoryDataSet &Table);

    // Valid after Update.
    int Count() const { return IsPlain() ? FKnown : int(FRows.size()); }
    int TableRow(int ViewRow) const { return IsPlain() ? ViewRow : FRows[size_t(ViewRow)]; }

private:
    void Rebuild(const TQavMemoryDataSet &Table);
    void TakeRow(const TQavMemoryDataSet &Table, int Row);
    bool Before(int A, int B) const; // A shows before B in the chosen order
    void Sort();
    void Collect();

    QStringList FFields;
    QString FSearch;        // as typed
    QString FNeedle;        // folded, trimmed: what the rows are searched for
    QString FSearched;      // the needle FMatch was worked out for
    int FOrderField = -1;
    TOrder FOrder = TOrder::Collection;
    bool FOrderDirty = false;
    bool FInvalid = true;

    int FKnown = 0;               // table rows taken in
    std::vector<QString> FFolded; // each row's fields, folded, joined by U+0001; while searching
    std::vector<char> FMatch;     // row holds FSearched
    std::vector<double> FNumber;  // sort keys of a number field (NaN: none)
    std::vector<QString> FText;   // sort keys of a text field
    std::vector<int> FOrdered;    // every row in the chosen order (not for the table's order)
    std::vector<int> FRows;       // the rows shown
};
