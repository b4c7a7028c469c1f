/*
 * Implements the listing table over one in-memory record table, with the field pointers looked up
 * once in the constructor and kept in schema order. Every write method changes the records first
 * and only then emits one signal for the change, so listeners always read the new state. Reads
 * return an empty string for rows outside the table. Appends rely on the record table's Append
 * making the new row current in each field, while edits and inserts move each field's cursor to
 * the row before writing.
 */
#include "listings/ListingTable.h"

#include <algorithm>
#include <functional>

#include "store/MemoryDataSet.h"
#include "util/TextUnits.h"

TListingTable::TListingTable(QObject *parent)
    : QObject(parent)
    , FRecords(std::make_unique<TQavMemoryDataSet>())
{
    // FFields is filled in schema index order, which is the order Field() and Row() index it by.
    FRecords->SetFieldList(ListingSchema::FieldList());
    for (int f = 0; f < ListingSchema::FieldCount; ++f)
        FFields[f] = FRecords->FindField(ListingSchema::Name(f));
}

TListingTable::~TListingTable() = default;

int TListingTable::RecordCount() const { return FRecords->RecordCount(); }

QString TListingTable::Cell(int Row, TListingField F) const
{
    const TMField *f = Field(F);
    // Any row outside the field's cells, negative ones included, gives an empty string.
    return Row >= 0 && Row < f->CellCount() ? f->RawCell(Row) : QString();
}

TListingRow TListingTable::Row(int Row) const
{
    TListingRow row;
    for (int f = 0; f < ListingSchema::FieldCount; ++f)
        if (Row >= 0 && Row < FFields[f]->CellCount())
            *row.Cells(f) = FFields[f]->RawCell(Row);
    return row;
}

TListingSnapshot TListingTable::Snapshot() const { return TakeListingSnapshot(FRecords.get()); }

void TListingTable::AppendCells(const TListingRow &Row)
{
    FRecords->Append();
    // Append gave every field an empty cell, current in each field.
    for (int f = 0; f < ListingSchema::FieldCount; ++f)
        if (const QString &cell = *Row.Cells(f); !cell.isEmpty())
            FFields[f]->SetAsString(cell);
}

int TListingTable::Append(const TListingRow &Row, TListingOrigin Origin, const TListingOptions &Rule)
{
    AppendCells(Row);
    // Append adds at the end, so the new row is always the last index.
    const int row = RecordCount() - 1;
    Q_EMIT RowsAppended(row, 1, Origin, Rule);
    return row;
}

void TListingTable::SetCell(int Row, TListingField F, const QString &Value)
{
    if (Row < 0 || Row >= RecordCount())
        return;
    TMField *f = Field(F);
    // SetAsString writes at the field's cursor, so the cursor must be on Row first.
    f->SetCurPos(Row);
    f->SetAsString(Value);
    Q_EMIT CellChanged(Row, F);
}

void TListingTable::ClearField(TListingField F)
{
    TMField *f = Field(F);
    for (int row = 0; row < f->CellCount(); ++row) {
        f->SetCurPos(row);
        f->SetAsString(QString());
    }
    Q_EMIT FieldCleared(F);
}

int TListingTable::RemoveRows(QList<int> Rows)
{
    // Sorting highest first puts repeats side by side for unique, and lets the deletes run from
    // the end so earlier deletes never shift a row still to be deleted. Example: {2, 5, 2} becomes
    // {5, 2}; row 5 goes first and row 2 stays where it was.
    std::sort(Rows.begin(), Rows.end(), std::greater<int>());
    Rows.erase(std::unique(Rows.begin(), Rows.end()), Rows.end());
    Rows.erase(std::remove_if(Rows.begin(), Rows.end(), [this](int row) { return row < 0 || row >= RecordCount(); }),
               Rows.end());
    if (Rows.isEmpty())
        return 0;
    for (int row : std::as_const(Rows))
        FRecords->Delete(row);
    Q_EMIT RowsRemoved(Rows);
    return int(Rows.size());
}

void TListingTable::InsertRows(const QList<TListingRow> &Rows)
{
    if (Rows.isEmpty())
        return;
    TMField *no = Field(TListingField::NO);
    QList<int> at;
    for (const TListingRow &row : Rows) {
        // A NO that is not a number reads as 0 and so sorts before every numbered row.
        const qint64 number = TextUnits::Trim(row.NO).toLongLong();
        // The table is in number order; a halving search finds the place in a million rows.
        int lo = 0, hi = RecordCount();
        // Finds the first row whose NO is higher than the new one, so equal numbers go after the
        // rows already there. Example: NOs 1, 3, 3, 7 and a new 3: lo ends at 3, and the new row
        // goes in before 7.
        while (lo < hi) {
            const int mid = lo + (hi - lo) / 2;
            if (TextUnits::Trim(no->AsStringEx(mid)).toLongLong() <= number)
                lo = mid + 1;
            else
                hi = mid;
        }
        const int pos = lo;
        if (pos == RecordCount())
            FRecords->Append();
        else
            FRecords->Insert(pos);
        for (int f = 0; f < ListingSchema::FieldCount; ++f) {
            FFields[f]->SetCurPos(pos);
            FFields[f]->SetAsString(*row.Cells(f));
        }
        // Rows put in before keep their place relative to this one.
        for (int &earlier : at)
            if (earlier >= pos)
                ++earlier;
        at << pos;
    }
    std::sort(at.begin(), at.end());
    Q_EMIT RowsInserted(at);
}

void TListingTable::Truncate(int From)
{
    From = std::max(From, 0);
    if (From >= RecordCount())
        return;
    while (RecordCount() > From)
        FRecords->Delete(RecordCount() - 1);
    Q_EMIT RowsTruncated(From);
}

void TListingTable::Clear()
{
    // Sent before ClearData so listeners can still read the rows being emptied.
    Q_EMIT AboutToClear();
    FRecords->ClearData();
    Q_EMIT TableReset(TListingReset::Cleared);
}

void TListingTable::Replace(const QList<QStringList> &Rows, TListingReset Why)
{
    FRecords->ClearData();
    for (const QStringList &cells : Rows) {
        FRecords->Append();
        // Cells past the schema's field count are ignored; missing or empty cells stay empty.
        for (int f = 0; f < ListingSchema::FieldCount && f < cells.size(); ++f)
            if (!cells[f].isEmpty())
                FFields[f]->SetAsString(cells[f]);
    }
    Q_EMIT TableReset(Why);
}

bool TListingTable::Load(const std::function<bool(TQavMemoryDataSet &Records)> &Fill)
{
    FRecords->ClearData();
    const bool filled = Fill(*FRecords);
    // A partly filled table is emptied again, so Load is all or nothing; TableReset is emitted
    // either way.
    if (!filled)
        FRecords->ClearData();
    Q_EMIT TableReset(TListingReset::Loaded);
    return filled;
}
