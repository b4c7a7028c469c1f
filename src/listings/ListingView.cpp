#include "listings/ListingView.h"

#include "schema/ListingSchema.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "listings/ShownText.h"
#include "store/MemoryDataSet.h"
#include "util/NumberText.h"
#include "util/TextUnits.h"

namespace {
// Between fields of a row's folded text, so a search never runs from one field into the next.
constexpr char16_t kFieldBreak = 0x0001;

// Appends `text` with letter case folded; the common ASCII letters without a table look-up.
void AppendFolded(QString &out, QStringView text)
{
    const qsizetype at = out.size();
    out.resize(at + text.size());
    char16_t *p = reinterpret_cast<char16_t *>(out.data()) + at;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80)
            *p++ = (u >= u'A' && u <= u'Z') ? char16_t(u + 32) : u;
        else
            *p++ = c.isSurrogate() ? u : char16_t(QChar::toCaseFolded(char32_t(u)));
    }
}

QString Folded(QStringView text)
{
    QString out;
    AppendFolded(out, text);
    return out;
}
} // namespace

TListingView::TListingView(QStringList Fields)
    : FFields(std::move(Fields))
    , FHidden(size_t(FFields.size()), 0)
{
    for (const QString &name : std::as_const(FFields))
        FSchema.push_back(ListingSchema::IndexOf(name));
}

bool TListingView::IsNumberField(QStringView Name) { return ListingSchema::IsNumber(Name); }

void TListingView::SetSearch(const QString &Text)
{
    FSearch = Text;
    const QString needle = Folded(TextUnits::Trim(Text));
    if (needle != FNeedle)
        ++FGeneration;
    FNeedle = needle;
}

void TListingView::SetOrder(int Field, TOrder Order)
{
    if (Field < 0 || Field >= FFields.size())
        Order = TOrder::Collection;
    FOrderField = Order == TOrder::Collection ? -1 : Field;
    FOrder = Order;
    FOrderDirty = true;
}

void TListingView::SetHidden(int Field, bool Hidden)
{
    if (Field < 0 || Field >= FFields.size() || bool(FHidden[size_t(Field)]) == Hidden)
        return;
    FHidden[size_t(Field)] = Hidden;
    // Every row's folded text changes; the shown search is worked out again on it.
    Invalidate();
}

void TListingView::Changed()
{
    ++FGeneration;
    FOrderDirty = true;
}

void TListingView::RowsRemoved(const QList<int> &Rows)
{
    Changed();
    if (!FChangedRows.isEmpty()) { // their numbers no longer hold: rare enough to read all again
        FInvalid = true;
        return;
    }
    std::vector<char> gone(size_t(FFolded.size()), 0);
    for (int r : Rows)
        if (r >= 0 && r < FFolded.size())
            gone[size_t(r)] = 1;
    // One pass keeps the rest in order; removing one by one would move the tail each time.
    qsizetype kept = 0;
    for (qsizetype r = 0; r < FFolded.size(); ++r) {
        if (gone[size_t(r)])
            continue;
        if (kept != r) {
            FFolded[kept] = std::move(FFolded[r]);
            FMatch[size_t(kept)] = FMatch[size_t(r)];
        }
        ++kept;
    }
    FFolded.resize(kept);
    FMatch.resize(size_t(kept));
    FKnown = int(kept);
}

void TListingView::RowsChanged(const QList<int> &Rows)
{
    Changed();
    FChangedRows += Rows;
}

void TListingView::Invalidate()
{
    Changed();
    FInvalid = true;
}

bool TListingView::Before(int A, int B) const
{
    // Rows without a value go last either way; equal values keep the table's order.
    if (!FNumber.empty()) {
        const double a = FNumber[size_t(A)], b = FNumber[size_t(B)];
        const bool aNone = std::isnan(a), bNone = std::isnan(b);
        if (aNone != bNone)
            return bNone;
        if (!aNone && a != b)
            return FOrder == TOrder::Ascending ? a < b : a > b;
        return A < B;
    }
    const QString &a = FText[size_t(A)], &b = FText[size_t(B)];
    if (a.isEmpty() != b.isEmpty())
        return b.isEmpty();
    const int c = a.compare(b);
    if (c != 0)
        return FOrder == TOrder::Ascending ? c < 0 : c > 0;
    return A < B;
}

void TListingView::TakeRow(const TQavMemoryDataSet &Table, int Row)
{
    if (FOrder == TOrder::Collection)
        return;
    const TMField *f = Table.FindField(FFields[FOrderField]);
    const QString cell = f && Row < f->CellCount() ? f->RawCell(Row) : QString();
    if (IsNumberField(FFields[FOrderField])) {
        double v = 0;
        FNumber.push_back(NumberText::PlainValue(cell, v) ? v : std::nan(""));
    } else {
        // Sorted as the column reads, not by the codes behind it; times by the instant kept,
        // which sorts as time runs.
        const int schema = FSchema[size_t(FOrderField)];
        const bool shown = ShownText::Rewrites(schema) && schema != ListingSchema::Index(TListingField::TIME);
        FText.push_back(Folded(TextUnits::Trim(shown ? ShownText::Of(schema, cell) : cell)));
    }
}

void TListingView::Sort()
{
    FOrdered.resize(size_t(FKnown));
    std::iota(FOrdered.begin(), FOrdered.end(), 0);
    std::sort(FOrdered.begin(), FOrdered.end(), [this](int a, int b) { return Before(a, b); });
}

void TListingView::Collect()
{
    FRows.clear();
    const bool searching = !FSearched.isEmpty();
    const bool sorted = FOrder != TOrder::Collection;
    FRows.reserve(size_t(FKnown));
    for (int i = 0; i < FKnown; ++i) {
        const int row = sorted ? FOrdered[size_t(i)] : i;
        if (!searching || FMatch[size_t(row)])
            FRows.push_back(row);
    }
}

QString TListingView::FoldedRow(const QList<TSearchedField> &Fields, int Row)
{
    QString text;
    text.reserve(256);
    for (const TSearchedField &f : Fields) {
        if (f.Field && Row < f.Field->CellCount()) {
            if (ShownText::Rewrites(f.Schema))
                AppendFolded(text, ShownText::Of(f.Schema, f.Field->RawCell(Row)));
            else
                AppendFolded(text, f.Field->RawCell(Row));
        }
        text += QChar(kFieldBreak);
    }
    return text;
}

TListingView::TSearchJob TListingView::SearchJob() const
{
    TSearchJob job;
    job.Generation = FGeneration;
    job.Needle = FNeedle;
    job.Folded = FFolded;
    // Typing on narrows what matched before; anything else looks at every row again.
    if (!FSearched.isEmpty() && FNeedle.contains(FSearched)) {
        job.Narrows = FSearched;
        job.Matched = FMatch;
    }
    return job;
}

std::vector<char> TListingView::RunSearch(const TSearchJob &Job)
{
    const qsizetype n = Job.Folded.size();
    const bool narrower = !Job.Narrows.isEmpty() && Job.Matched.size() >= size_t(n);
    std::vector<char> matched(size_t(n), 0);
    for (qsizetype r = 0; r < n; ++r)
        if (!narrower || Job.Matched[size_t(r)])
            matched[size_t(r)] = Job.Folded[r].contains(Job.Needle);
    return matched;
}

bool TListingView::TakeSearchResult(const TSearchJob &Job, std::vector<char> Matched)
{
    if (Job.Generation != FGeneration || Matched.size() > size_t(FFolded.size()))
        return false;
    // Rows appended while the job ran are looked at here: a poll's worth at most.
    for (qsizetype r = qsizetype(Matched.size()); r < FFolded.size(); ++r)
        Matched.push_back(FFolded[r].contains(Job.Needle));
    FMatch = std::move(Matched);
    FSearched = Job.Needle;
    return true;
}

void TListingView::Update(const TQavMemoryDataSet &Table)
{
    const int n = Table.RecordCount();
    if (FInvalid || n < FFolded.size()) {
        FFolded.clear();
        FMatch.clear();
        FChangedRows.clear();
        FOrderDirty = true;
        FInvalid = false;
    }
    // Only rows told as changed and rows appended are folded; the shown search is kept on them.
    QList<TSearchedField> fields;
    for (qsizetype f = 0; f < FFields.size(); ++f)
        if (!FHidden[size_t(f)])
            fields << TSearchedField {Table.FindField(FFields[f]), FSchema[size_t(f)]};
    for (int r : std::as_const(FChangedRows))
        if (r >= 0 && r < FFolded.size()) {
            FFolded[r] = FoldedRow(fields, r);
            FMatch[size_t(r)] = !FSearched.isEmpty() && FFolded[r].contains(FSearched);
        }
    FChangedRows.clear();
    // No reserve(n) here: this runs after every appended row, and an exact reserve would
    // copy the whole list each time; push_back grows geometrically.
    for (int r = int(FFolded.size()); r < n; ++r) {
        FFolded.push_back(FoldedRow(fields, r));
        FMatch.push_back(!FSearched.isEmpty() && FFolded.back().contains(FSearched));
    }
    FKnown = n;

    if (FNeedle.isEmpty())
        FSearched.clear();
    else if (FNeedle != FSearched && !FElsewhere) {
        const TSearchJob job = SearchJob();
        TakeSearchResult(job, RunSearch(job));
    }

    if (IsPlain()) {
        FRows.clear();
        return;
    }
    if (FOrder != TOrder::Collection) {
        if (FOrderDirty) {
            FNumber.clear();
            FText.clear();
            for (int r = 0; r < n; ++r)
                TakeRow(Table, r);
            Sort();
            FOrderDirty = false;
        } else {
            for (int r = int(FOrdered.size()); r < n; ++r) {
                TakeRow(Table, r);
                FOrdered.insert(std::upper_bound(FOrdered.begin(), FOrdered.end(), r,
                                                 [this](int a, int b) { return Before(a, b); }),
                                r);
            }
        }
    }
    Collect();
}
