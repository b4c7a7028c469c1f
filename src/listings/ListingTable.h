#pragma once
// The listing table: the record table that the grid, the exports and the e-mail lookup
// read, and the one place that writes it. Every change is announced once it is made, so
// the store on disk, the shared list's outbox, intake's duplicate index and the grid's
// view follow the table by its signals, on the table's thread, in the order they
// connected. The grid's view only takes note; the window repaints once the write has
// returned, so the store's transaction is always queued before the repaint.
#include <QList>
#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>

#include "listings/ListingOptions.h"
#include "listings/ListingSnapshot.h"
#include "schema/ListingSchema.h"

class TMField;
class TQavMemoryDataSet;

// Where appended rows come from.
enum class TListingOrigin
{
    Collected, // taken in from a result page by intake, under a de-duplication rule
    Shared,    // read from the team's shared list
    Kept,      // collected after a clearing and kept behind the restored list
};

// Why every row was replaced at once.
enum class TListingReset
{
    Loaded,   // read from the store at start
    Cleared,  // the list was emptied (AboutToClear came first)
    Restored, // the last cleared list came back
};

class TListingTable : public QObject
{
    Q_OBJECT
public:
    explicit TListingTable(QObject *parent = nullptr);
    ~TListingTable() override;
    TListingTable(const TListingTable &) = delete;
    TListingTable &operator=(const TListingTable &) = delete;

    // For reading only (a scan moves the cursor, which is no change); every write goes
    // through the calls below, which announce it.
    TQavMemoryDataSet &Records() const { return *FRecords; }
    int RecordCount() const;
    // The cell exactly as stored; empty outside the table.
    QString Cell(int Row, TListingField Field) const;
    TListingRow Row(int Row) const;
    TListingSnapshot Snapshot() const;

    // Appends one row with its cells as given (NO too). Rule is the de-duplication rule a
    // collected row was taken in under (the shared list keys it by that rule). Returns
    // the row's index.
    int Append(const TListingRow &Row, TListingOrigin Origin, const TListingOptions &Rule = {});
    void SetCell(int Row, TListingField Field, const QString &Value);
    // Empties one field in every row.
    void ClearField(TListingField Field);
    // Takes rows out by their indexes as they are now (repeats and indexes outside the
    // table ignored); the others keep their cells, NO included. Rows taken out.
    int RemoveRows(QList<int> Rows);
    // Puts rows taken out back where their numbers place them: each before the first row
    // with a higher NO (numbers grow as rows are taken in), else at the end.
    void InsertRows(const QList<TListingRow> &Rows);
    // Takes the rows from From on off the end.
    void Truncate(int From);
    // Empties the table; AboutToClear comes while the rows are still there.
    void Clear();
    // Replaces every row by Rows, each in the schema's order ("NO,NAME,...").
    void Replace(const QList<QStringList> &Rows, TListingReset Why);
    // Replaces every row by what Fill appends to the record table (a reader of a file that
    // would double its memory as a list of rows). All or nothing: when Fill returns false
    // the table is left empty. Announced as Loaded either way.
    bool Load(const std::function<bool(TQavMemoryDataSet &Records)> &Fill);

Q_SIGNALS:
    void RowsAppended(int First, int Count, TListingOrigin Origin, const TListingOptions &Rule);
    void CellChanged(int Row, TListingField Field);
    void FieldCleared(TListingField Field);
    // Table rows as they were before, highest first.
    void RowsRemoved(const QList<int> &Rows);
    // Rows were put in at these indexes (as they are now, lowest first).
    void RowsInserted(const QList<int> &Rows);
    // Rows from From on were taken off the end.
    void RowsTruncated(int From);
    void AboutToClear();
    void TableReset(TListingReset Why);

private:
    TMField *Field(TListingField F) const { return FFields[ListingSchema::Index(F)]; }
    void AppendCells(const TListingRow &Row);

    std::unique_ptr<TQavMemoryDataSet> FRecords;
    TMField *FFields[ListingSchema::FieldCount] = {};
};
