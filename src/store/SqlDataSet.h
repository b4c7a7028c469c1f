#pragma once
// A dataset over one table of an SQLite database file, through Qt SQL on a
// connection of its own. Records are read into memory on Open; every Post and
// Delete goes to the database at once. Values are always bound as parameters.
//
// Column types come from the declared types (BOOLEAN, DATE, TIME, DATETIME,
// BLOB, INTEGER, REAL, ...). Stored forms: Booleans 0/1, dates "yyyy-MM-dd",
// times "HH:mm:ss.zzz", date-times "yyyy-MM-dd HH:mm:ss.zzz", blobs as bytes.
// Text forms follow the locale as the record table's typed accessors do;
// Booleans read "1"/"0", blobs read as one-line Base64.
#include "store/DataSet.h"
#include "store/SqlConnection.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <memory>
#include <utility>
#include <vector>

class TSqlDataSet : public TDataSet
{
public:
    // The file is opened when the dataset is opened; TableName must name an
    // existing table of it.
    TSqlDataSet(const QString &DatabaseFile, const QString &TableName);
    ~TSqlDataSet() override;
    TSqlDataSet(const TSqlDataSet &) = delete;
    TSqlDataSet &operator=(const TSqlDataSet &) = delete;

    const QString &DatabaseFile() const { return FFile; }
    const QString &TableName() const { return FTable; }

    bool Active() const override { return FActive; }
    void Open() override;
    void Close() override;

    void First() override;
    void Next() override;
    bool Eof() const override { return FEof; }
    int RecordCount() const override { return int(FRows.size()); }

    void Delete() override;
    void Append() override;
    void Edit() override;
    void Post() override;
    void Cancel() override;
    TDataSetState State() const override { return FState; }

    void StartTransaction() override;
    void Commit() override;
    void Rollback() override;

    int FieldCount() const override { return int(FFields.size()); }
    TDataSetField *Fields(int Index) const override;

    // Makes the table in the file (created when missing) with one column per
    // field, declared so that opening it gives the same field types back.
    static void CreateTable(const QString &DatabaseFile, const QString &TableName,
                            const QList<std::pair<QString, TFieldType>> &Columns);
    static QString DeclaredType(TFieldType Type);
    static TFieldType FieldTypeOf(const QString &DeclaredType);
    // "name" with inner double quotes doubled; names holding NUL are refused.
    static QString QuoteIdentifier(const QString &Name);

private:
    class Field;
    friend class Field;

    struct Row
    {
        qint64 rowid = 0;
        QList<QVariant> values;
    };

    QSqlDatabase database();
    void checkActive() const;
    void checkBrowseMode();
    void loadRows();
    const QVariant &value(int column) const;
    void setValue(int column, const QVariant &v);

    QString FFile;
    QString FTable;
    TSqlConnection FConnection;
    bool FActive = false;
    bool FEof = true;
    bool FInTransaction = false;
    TDataSetState FState = TDataSetState::dsInactive;
    std::vector<std::unique_ptr<Field>> FFields;
    QList<Row> FRows;
    int FPos = -1;
    QList<QVariant> FBuffer;     // the record being edited or inserted
    std::vector<bool> FAssigned; // columns written since Edit/Append
};
