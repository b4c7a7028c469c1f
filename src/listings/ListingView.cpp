#include "listings/ListingView.h"

#include <algorithm>
#include <cmath>
#include <numeric>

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
{ }

bool TListingView::IsNumberField(QStringView Name)
{
    for (QStringView n : {u"NO", u"RATING", u"REVIEWS", u"LAT", u"LNG"})
        if (Name == n)
            return true;
    return false;
}

void TListingView::SetSearch(const QString &Text)
{
    FSearch = Text;
    FNeedle = Folded(TextUnits::Trim(Text));
}

void TListingView::SetOrder(int Field, TOrder Order)
{
    if (Field < 0 || Field >= FFields.size())
        Order = TOrder::Collection;
    FOrderField = Order == TOrder::Collection ? -1 : Field;
    FOrder = Order;
    FOrderDirty = true;
}

void TListingView::Invalidate() { FInvalid = true; }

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
        FText.push_back(Folded(TextUnits::Trim(cell)));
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
    const bool searching = !FNeedle.isEmpty();
    const bool sorted = FOrder != TOrder::Collection;
    FRows.reserve(size_t(FKnown));
    for (int i = 0; i < FKnown; ++i) {
        const int row = sorted ? FOrdered[size_t(i)] : i;
        if (!searching || FMatch[size_t(row)])
            FRows.push_back(row);
    }
}

void TListingView::Update(const TQavMemoryDataSet &Table)
{
    const int n = Table.RecordCount();
    if (FInvalid || n < FKnown) {
        FFolded.clear();
        FMatch.clear();
        FSearched.clear();
        FOrderDirty = true;
        FInvalid = false;
    }
    FKnown = n;
    if (IsPlain()) {
        FRows.clear();
        return;
    }

    if (!FNeedle.isEmpty()) {
        // Typing on narrows what matched before; anything else looks at every row again.
        const size_t known = FFolded.size();
        if (FSearched != FNeedle) {
            const bool narrower = !FSearched.isEmpty() && FNeedle.contains(FSearched);
            for (size_t r = 0; r < known; ++r)
                if (!narrower || FMatch[r])
                    FMatch[r] = FFolded[r].contains(FNeedle);
            FSearched = FNeedle;
        }
        QList<const TMField *> fields;
        for (const QString &name : FFields)
            fields << Table.FindField(name);
        FFolded.reserve(size_t(n));
        for (int r = int(known); r < n; ++r) {
            QString text;
            text.reserve(256);
            for (const TMField *f : fields) {
                if (f && r < f->CellCount())
                    AppendFolded(text, f->RawCell(r));
                text += QChar(kFieldBreak);
            }
            FMatch.push_back(text.contains(FNeedle));
            FFolded.push_back(std::move(text));
        }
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
