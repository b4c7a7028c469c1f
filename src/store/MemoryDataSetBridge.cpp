// Copying rows between a record table and an attached external dataset.
#include "store/DataSet.h"
#include "store/MemoryDataSet.h"
#include "util/StringList.h"

#include <QBuffer>

namespace {

const QString NoDataSetMessage = QStringLiteral("数据集不能为空");

TDataSet *requireDataSet(TDataSet *ds)
{
    if (!ds)
        throw ELarkspireError(NoDataSetMessage);
    return ds;
}

void activate(TDataSet *ds)
{
    if (!ds->Active())
        ds->Open();
}

// Opens the buffer on first use, then empties it and rewinds it. Without this, a blob would carry
// the previous row's bytes.
void emptyScratch(QBuffer &scratch)
{
    if (!scratch.isOpen())
        scratch.open(QIODevice::ReadWrite);
    scratch.buffer().clear();
    scratch.seek(0);
}

// One cell of the current row from a dataset field, by the table field's type.
void fillCell(TMField *f, const TDataSetField *source, QBuffer &scratch)
{
    switch (f->DataType()) {
    case ftBoolean: f->SetAsBoolean(source->AsBoolean()); break;
    // A NULL date stays an empty cell rather than turning into a made-up day.
    case ftDate:
        if (!source->IsNull())
            f->SetAsDate(source->AsDateTime().date());
        break;
    case ftTime:
        if (!source->IsNull())
            f->SetAsTime(source->AsDateTime().time());
        break;
    case ftDateTime:
        if (!source->IsNull())
            f->SetAsDateTime(source->AsDateTime());
        break;
    case ftBlob:
        emptyScratch(scratch);
        source->SaveToStream(&scratch);
        // When the source writes nothing, the cell is left as it was.
        if (scratch.size() > 0)
            f->BlobLoadFromStream(&scratch);
        break;
    default: f->SetAsString(source->AsString()); break;
    }
}

// One dataset field of the record being appended, from the table's current row.
void postCell(TMField *f, TDataSetField *target, bool needProcessBlob, QBuffer &scratch)
{
    switch (f->DataType()) {
    case ftBoolean: target->SetAsBoolean(f->AsBoolean()); break;
    case ftBlob:
        // A blob goes to the target only when its cell is non-empty and blob processing is on;
        // otherwise the target field is not set.
        if (!f->AsString().isEmpty() && needProcessBlob) {
            emptyScratch(scratch);
            f->BlobSaveToStream(&scratch);
            target->LoadFromStream(&scratch);
        }
        break;
    default: // dates and times go as text too
        target->SetAsString(f->AsString());
        break;
    }
}

} // namespace

// Clear drops the existing fields and rows. The table fields are then declared in the dataset's
// field order, with its names and types.
void TQavMemoryDataSet::OpenFields()
{
    TDataSet *ds = requireDataSet(FDataSet);
    activate(ds);
    Clear();
    for (int i = 0; i < ds->FieldCount(); ++i) {
        const TDataSetField *df = ds->Fields(i);
        FFields->Add(df->FieldName(), df->DataType());
    }
}

// Keeps the current fields and matches each one to a dataset field by name. It appends one row per
// dataset record, starting from the first record.
void TQavMemoryDataSet::OpenData()
{
    TDataSet *ds = requireDataSet(FDataSet);
    activate(ds);
    QBuffer scratch;
    ds->First();
    while (!ds->Eof()) {
        Append();
        for (int i = 0; i < FFields->Count(); ++i) {
            TMField *f = FFields->Items(i);
            fillCell(f, ds->FieldByName(f->FieldName()), scratch);
        }
        ds->Next();
    }
    if (NeedSQLScript())
        ScriptList()->Clear(); // the generated script is empty
}

// Positional ds->Fields(i) matches FFields->Items(i) only because OpenFields has just declared the
// fields in the dataset's order.
void TQavMemoryDataSet::Open()
{
    TDataSet *ds = requireDataSet(FDataSet);
    OpenFields();
    QBuffer scratch;
    ds->First();
    while (!ds->Eof()) {
        Append();
        for (int i = 0; i < FFields->Count(); ++i)
            fillCell(FFields->Items(i), ds->Fields(i), scratch);
        ds->Next();
    }
    if (NeedSQLScript())
        ScriptList()->Clear();
}

// An empty table returns early, leaving the dataset untouched. Otherwise every dataset record is
// deleted and the rows are re-added inside one transaction. Close then Open re-reads the dataset
// first.
void TQavMemoryDataSet::Post()
{
    TDataSet *ds = requireDataSet(FDataSet);
    activate(ds);
    const int rows = RecordCount();
    if (rows <= 0)
        return;
    ds->Close();
    ds->Open();
    // Every field must have its namesake before any record is deleted, so a
    // mismatch cannot leave the dataset emptied.
    std::vector<TDataSetField *> targets;
    targets.reserve(size_t(FFields->Count()));
    for (int i = 0; i < FFields->Count(); ++i)
        targets.push_back(ds->FieldByName(FFields->Items(i)->FieldName()));

    QBuffer scratch;
    ds->StartTransaction();
    try {
        ds->First();
        while (!ds->Eof())
            ds->Delete();
        for (int row = 0; row < rows; ++row) {
            // Items moves every field's cursor to this row, so postCell reads the right cells.
            Items(row);
            ds->Append();
            for (int i = 0; i < FFields->Count(); ++i)
                postCell(FFields->Items(i), targets[size_t(i)], FNeedProcessBlob, scratch);
            ds->Post();
        }
        ds->Commit();
    } catch (...) {
        // The original failure is what the caller needs to see.
        try {
            // Cancel and Rollback errors are swallowed, so the rethrow reports the first failure.
            ds->Cancel();
            ds->Rollback();
        } catch (...) { }
        throw;
    }
}

// Appends one row from the dataset's current record without moving the dataset or opening it. A
// MemoryStream the caller passes in is reused as the blob scratch.
void TQavMemoryDataSet::AddCurRow(QBuffer *MemoryStream)
{
    TDataSet *ds = requireDataSet(FDataSet);
    QBuffer local;
    QBuffer &scratch = MemoryStream ? *MemoryStream : local;
    Append();
    for (int i = 0; i < FFields->Count(); ++i) {
        TMField *f = FFields->Items(i);
        fillCell(f, ds->FieldByName(f->FieldName()), scratch);
    }
}

// Fields the source lacks are skipped. Every value is copied as text, whatever its type.
void TQavMemoryDataSet::CopyOneRecord(TDataSet *SourCds)
{
    TDataSet *ds = requireDataSet(SourCds);
    Append();
    for (int i = 0; i < FFields->Count(); ++i) {
        TMField *f = FFields->Items(i);
        if (const TDataSetField *source = ds->FindField(f->FieldName()))
            f->SetAsString(source->AsString());
    }
}

// Writes the table's current row into the dataset's current record, entering edit mode unless it
// is already editing or inserting. It does not post the record.
void TQavMemoryDataSet::CopyToOneRecord(TDataSet *TargetCds)
{
    TDataSet *ds = requireDataSet(TargetCds);
    if (ds->State() != TDataSetState::dsEdit && ds->State() != TDataSetState::dsInsert)
        ds->Edit();
    for (int i = 0; i < FFields->Count(); ++i) {
        TMField *f = FFields->Items(i);
        if (TDataSetField *target = ds->FindField(f->FieldName()))
            target->SetAsString(f->AsString());
    }
}
