#pragma once
// What a record table needs of an attached external dataset: its fields with
// names and types, its records, a cursor, and appending, editing and posting.
#include "store/MemoryDataSet.h"
#include "util/Errors.h"

#include <QDateTime>
#include <QString>
#include <QStringView>

class QIODevice;

// A dataset's own failures: closed dataset, missing field, refused value.
class EDataSetError : public ELarkspireError
{
public:
    using ELarkspireError::ELarkspireError;
};

enum class TDataSetState
{
    dsInactive,
    dsBrowse,
    dsEdit,
    dsInsert
};

// One field of the dataset's current record.
class TDataSetField
{
public:
    virtual ~TDataSetField() = default;

    virtual QString FieldName() const = 0;
    virtual TFieldType DataType() const = 0;
    virtual bool IsNull() const = 0;

    virtual QString AsString() const = 0;
    virtual void SetAsString(const QString &Value) = 0;
    virtual bool AsBoolean() const = 0;
    virtual void SetAsBoolean(bool Value) = 0;
    // Invalid for a NULL value.
    virtual QDateTime AsDateTime() const = 0;

    // The value's bytes written at the stream's position.
    virtual void SaveToStream(QIODevice *Stream) const = 0;
    // The stream's whole content, from its start, becomes the value.
    virtual void LoadFromStream(QIODevice *Stream) = 0;
};

class TDataSet
{
public:
    virtual ~TDataSet() = default;

    virtual bool Active() const = 0;
    void SetActive(bool Value)
    {
        if (Value != Active()) {
            if (Value)
                Open();
            else
                Close();
        }
    }
    virtual void Open() = 0;
    virtual void Close() = 0;

    virtual void First() = 0;
    virtual void Next() = 0;
    virtual bool Eof() const = 0;
    virtual int RecordCount() const = 0;

    virtual void Delete() = 0;
    virtual void Append() = 0;
    virtual void Edit() = 0;
    virtual void Post() = 0;
    virtual void Cancel() = 0;
    virtual TDataSetState State() const = 0;

    // Grouping many changes into one unit; datasets without transactions keep the defaults.
    virtual void StartTransaction() { }
    virtual void Commit() { }
    virtual void Rollback() { }

    virtual int FieldCount() const = 0;
    // Index outside 0..FieldCount-1 gives nullptr.
    virtual TDataSetField *Fields(int Index) const = 0;

    // Names compare ignoring letter case; nullptr when missing.
    TDataSetField *FindField(QStringView FieldName) const
    {
        for (int i = 0; i < FieldCount(); ++i) {
            TDataSetField *f = Fields(i);
            if (f && QStringView(f->FieldName()).compare(FieldName, Qt::CaseInsensitive) == 0)
                return f;
        }
        return nullptr;
    }
    TDataSetField *FieldByName(const QString &FieldName) const
    {
        if (TDataSetField *f = FindField(FieldName))
            return f;
        throw EDataSetError(QStringLiteral("Field '%1' not found").arg(FieldName));
    }
};
