#pragma once
// What the grid shows of the listing table: the rows holding a search text in any of
// the shown fields (ignoring letter case, each field as the grid shows it), in the
// chosen order. Rows the table gains are taken in as they come; rows taken out or
// changed are told with RowsRemoved and RowsChanged, anything else that changes the
// table's rows with Invalidate.
//
// Each row's fields are kept folded, so a search never reads the table again. The rows
// can be looked at away from the table's thread: with SetSearchElsewhere, Update leaves a
// new search to a TSearchJob (RunSearch needs nothing but the job), and the view keeps
// showing the last search's rows until TakeSearchResult brings the new ones.
#include <QList>
#include <QString>
#include <QStringList>
#include <vector>

class TMField;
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

    // Everything a search needs, copied out of the view: the folded rows are shared with
    // it until the view changes them, so a job is cheap to make and safe to run anywhere.
    struct TSearchJob
    {
        quint64 Generation = 0;
        QString Needle;
        QList<QString> Folded;
        QString Narrows;           // the earlier needle, when Needle holds it
        std::vector<char> Matched; // the rows that held Narrows (when set)
    };

    // The fields searched and sorted, by name; fields of numbers sort as numbers.
    explicit TListingView(QStringList Fields);

    const QStringList &Fields() const { return FFields; }
    static bool IsNumberField(QStringView Name); // NO, RATING, REVIEWS, LAT, LNG

    // Take effect at the next Update.
    void SetSearch(const QString &Text);
    void SetOrder(int Field, TOrder Order); // Field indexes Fields()
    // A hidden field (its column not shown) is left out of the search.
    void SetHidden(int Field, bool Hidden);
    bool IsHidden(int Field) const { return Field >= 0 && Field < FFields.size() && FHidden[size_t(Field)]; }
    void RowsRemoved(const QList<int> &Rows); // table rows as they were before
    void RowsChanged(const QList<int> &Rows);
    void Invalidate();

    const QString &Search() const { return FSearch; }
    int OrderField() const { return FOrderField; }
    TOrder Order() const { return FOrder; }
    // No search shown and the table's order: view row i is table row i.
    bool IsPlain() const { return FSearched.isEmpty() && FOrder == TOrder::Collection; }

    void Update(const TQavMemoryDataSet &Table);

    // Searching elsewhere: after Update, a search typed but not yet shown waits for a job.
    void SetSearchElsewhere(bool On) { FElsewhere = On; }
    bool SearchPending() const { return FNeedle != FSearched; }
    TSearchJob SearchJob() const;
    static std::vector<char> RunSearch(const TSearchJob &Job);
    // False when the job is stale (the search or the rows changed since it was made).
    bool TakeSearchResult(const TSearchJob &Job, std::vector<char> Matched);

    // Valid after Update.
    int Count() const { return IsPlain() ? FKnown : int(FRows.size()); }
    int TableRow(int ViewRow) const { return IsPlain() ? ViewRow : FRows[size_t(ViewRow)]; }

private:
    // A field as the search reads it: its column of the table and its place in the schema.
    struct TSearchedField
    {
        const TMField *Field;
        int Schema;
    };
    void Changed();
    static QString FoldedRow(const QList<TSearchedField> &Fields, int Row);
    void TakeRow(const TQavMemoryDataSet &Table, int Row);
    bool Before(int A, int B) const; // A shows before B in the chosen order
    void Sort();
    void Collect();

    QStringList FFields;
    std::vector<int> FSchema;  // each field's place in the schema (-1: none)
    std::vector<char> FHidden; // each field's column is hidden
    QString FSearch;           // as typed
    QString FNeedle;           // folded, trimmed: what the rows are searched for
    QString FSearched;         // the needle FMatch was worked out for: what is shown
    int FOrderField = -1;
    TOrder FOrder = TOrder::Collection;
    bool FOrderDirty = false;
    bool FInvalid = true;
    bool FElsewhere = false;
    quint64 FGeneration = 0; // grows with every change a running job cannot know of
    QList<int> FChangedRows; // to fold again at the next Update

    int FKnown = 0;              // table rows taken in
    QList<QString> FFolded;      // each row's fields, folded, joined by U+0001
    std::vector<char> FMatch;    // row holds FSearched
    std::vector<double> FNumber; // sort keys of a number field (NaN: none)
    std::vector<QString> FText;  // sort keys of a text field
    std::vector<int> FOrdered;   // every row in the chosen order (not for the table's order)
    std::vector<int> FRows;      // the rows shown
};
