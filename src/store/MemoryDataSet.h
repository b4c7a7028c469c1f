#pragma once
// The record table: an in-memory table of text cells kept per column, with one
// cursor, typed cell access, comma texts, and plain or packaged files and streams.
#include "util/Errors.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QObject>
#include <QString>
#include <QStringConverter>
#include <QStringView>
#include <QTime>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <deque>
#include <vector>

class QBuffer;
class QIODevice;
class TDataSet;
class TStringList;

// Ordinals are part of the text form; keep the order.
enum TFieldType : quint8
{
    ftUnknown,
    ftString,
    ftSmallint,
    ftInteger,
    ftWord,
    ftBoolean,
    ftFloat,
    ftCurrency,
    ftBCD,
    ftDate,
    ftTime,
    ftDateTime,
    ftBytes,
    ftVarBytes,
    ftAutoInc,
    ftBlob,
    ftMemo,
    ftGraphic,
    ftFmtMemo,
    ftParadoxOle,
    ftDBaseOle,
    ftTypedBinary,
    ftCursor,
    ftFixedChar,
    ftWideString,
    ftLargeint,
    ftADT,
    ftArray,
    ftReference,
    ftDataSet,
    ftOraBlob,
    ftOraClob,
    ftVariant,
    ftInterface,
    ftIDispatch,
    ftGuid,
    ftTimeStamp,
    ftFMTBcd,
    ftFixedWideChar,
    ftWideMemo,
    ftOraTimeStamp,
    ftOraInterval,
    ftLongWord,
    ftShortint,
    ftByte,
    ftExtended,
    ftConnection,
    ftParams,
    ftStream,
    ftTimeStampOffset,
    ftObject,
    ftSingle
};
constexpr int FieldTypeCount = 52;

// "ftString" for ftString; an out-of-range value gives "".
QString FieldTypeName(TFieldType Type);
// The tag whose name equals Name ignoring ASCII letter case; none when no tag has it.
std::optional<TFieldType> FieldTypeFromName(QStringView Name);

namespace StoreText {
// Removes one layer of single quotes ('it''s' gives it's); texts that are not
// quoted that way come back unchanged.
QString Unquote(QStringView Text);
} // namespace StoreText

// Cell row outside the field's cells.
class EIndexOutBands : public ELarkspireError
{
public:
    EIndexOutBands()
        : ELarkspireError(QStringLiteral("下标值越界，请检查"))
    { }
};

// Blob operation on a field that is not ftBlob.
class ENotBlobError : public ELarkspireError
{
public:
    ENotBlobError()
        : ELarkspireError(QStringLiteral("非Bolob数据类型字段,不能进行该操作"))
    { }
};

// Typed setter (other than AsString/AsVariant) on an ftBlob field.
class EBlobError : public ELarkspireError
{
public:
    EBlobError()
        : ELarkspireError(QStringLiteral("Bolob数据类型字段,不能进行该操作"))
    { }
};

// The platform-level failures the store passes on: list index, argument range,
// text conversion, and file or stream reading/writing.
class EStoreListError : public ELarkspireError
{
public:
    using ELarkspireError::ELarkspireError;
};
class EStoreArgumentError : public ELarkspireError
{
public:
    using ELarkspireError::ELarkspireError;
};
class EStoreConvertError : public ELarkspireError
{
public:
    using ELarkspireError::ELarkspireError;
};
class EStoreReadError : public ELarkspireError
{
public:
    using ELarkspireError::ELarkspireError;
};
class EStoreFileError : public ELarkspireError
{
public:
    using ELarkspireError::ELarkspireError;
};

class TMFields;
class TQavMemoryDataSet;

// Component notifications (an owner telling its components one is going away).
enum TOperation
{
    opInsert,
    opRemove
};

// One column: its name, type, cells and own cursor.
class TMField
{
public:
    TMField();
    ~TMField();
    TMField(const TMField &) = delete;
    TMField &operator=(const TMField &) = delete;

    const QString &FieldName() const { return FFieldName; }
    void SetFieldName(const QString &Name);
    TFieldType DataType() const { return FDataType; }
    void SetDataType(TFieldType Type) { FDataType = Type; }
    int CurPos() const { return FCurPos; }
    void SetCurPos(int Pos) { FCurPos = Pos; }
    int FieldNo() const;
    TMFields *ParentFields() const { return FParent; }
    // Number of cells held by this field.
    int CellCount() const { return int(FCells.size()); }

    // Typed access at CurPos; reads trim and (with NeedSingleQuotes) unquote.
    QString AsString() const;
    void SetAsString(const QString &Value);
    int AsInteger() const;
    void SetAsInteger(int Value);
    double AsFloat() const;
    void SetAsFloat(double Value);
    // A fixed-point amount in ten-thousandths (12.5 is 125000).
    qint64 AsCurrency() const;
    void SetAsCurrency(qint64 Amount);
    QDateTime AsDateTime() const;
    void SetAsDateTime(const QDateTime &Value);
    QDate AsDate() const;
    void SetAsDate(const QDate &Value);
    QTime AsTime() const;
    void SetAsTime(const QTime &Value);
    bool AsBoolean() const;
    void SetAsBoolean(bool Value);
    QVariant AsVariant() const;
    void SetAsVariant(const QVariant &Value);
    bool IsNull() const;
    // The common read at Row; the cursor does not move.
    QString AsStringEx(int Row) const;
    // The cell at Row exactly as stored; Row must lie within the cells.
    QString RawCell(int Row) const;

    // All cells, each followed by CR LF; writing replaces the cells by the lines.
    QString Text() const;
    void SetText(const QString &Value);
    // Cells quoted with single quotes, as comma text; writing stores items as they are.
    QString CommaText() const;
    void SetCommaText(const QString &Value);
    // Cells as stored, as comma text.
    QString GetCommaTextEx() const;
    // First cell equal to Value ignoring letter case, or -1.
    int IndexOf(const QString &Value) const;
    // Drops every cell and releases blob buffers; CurPos stays.
    void Clear();

    bool BlobLoadFromFile(const QString &FileName);
    bool BlobLoadFromStream(QIODevice *Stream);
    bool BlobSaveToFile(const QString &FileName);
    bool BlobSaveToStream(QIODevice *Stream);

    // Holds Bytes for this field; the handle's decimal text names it in a cell.
    qint64 HoldBlobBuffer(const QByteArray &Bytes);
    // The buffer a handle cell names; EStoreConvertError when the text is not a
    // number, EStoreArgumentError when no held buffer has that handle.
    const QByteArray &HeldBlobBuffer(const QString &HandleText) const;
    int HeldBlobCount() const { return int(FBlobs.size()); }

private:
    friend class TMFields;
    friend class TQavMemoryDataSet;

    // A cell is a slice of one fixed-size character chunk (chunks never move, so
    // views stay valid while cells are added), or, for long texts, a block of
    // its own. Cells never share characters.
    static constexpr int kChunkBits = 15;
    static constexpr quint32 kChunkSize = 1u << kChunkBits;
    static constexpr quint32 kLongText = 2048;
    static constexpr quint32 kOwnBlock = 0x80000000u; // in Cell::length: offset indexes FBlocks
    struct Cell
    {
        quint32 offset = 0;
        quint32 length = 0;
    };

    QStringView cellView(int row) const
    {
        const Cell &c = FCells[size_t(row)];
        if (c.length & kOwnBlock)
            return QStringView(FBlocks[c.offset].get(), qsizetype(c.length & ~kOwnBlock));
        if (c.length == 0)
            return QStringView();
        return QStringView(FChunks[c.offset >> kChunkBits].get() + (c.offset & (kChunkSize - 1)), qsizetype(c.length));
    }
    // The common read without copying when no unquoting is needed; Scratch holds
    // the text otherwise.
    QStringView commonReadView(int row, QString &Scratch) const;
    Cell storeChars(QStringView value);
    void releaseChars(const Cell &cell);
    void resetStore();
    void setCell(int row, QStringView value);
    void appendCell(QStringView value);
    void insertEmptyCell(int row);
    void removeCell(int row);
    void clearCells();
    void compact();
    // The common read at a row: trimmed, and unquoted when the table asks for it.
    QString commonRead(int row) const;
    QStringView checkedCurrentRaw() const;
    void writeCurrent(QStringView value);
    void refuseBlob() const;
    void requireBlob() const;
    bool needSingleQuotes() const;
    bool blobToBase64() const;
    void setParent(TMFields *parent) { FParent = parent; }

    QString FFieldName;
    QString FLookupName; // trimmed, a-z upper-cased: what name lookups compare
    TFieldType FDataType = ftString;
    int FCurPos = 0;
    std::vector<std::unique_ptr<char16_t[]>> FChunks; // growing sizes, up to kChunkSize
    quint32 FChunkCapacity = 0;                       // size of the last chunk
    quint32 FChunkUsed = 0;                           // characters taken in the last chunk
    size_t FChunkChars = 0;                           // size of all chunks
    std::vector<std::unique_ptr<char16_t[]>> FBlocks;
    // Grows block by block: appending a row never moves the cells already held.
    std::deque<Cell> FCells;
    size_t FGarbage = 0; // characters in chunks that no cell uses any more
    std::unordered_map<qint64, QByteArray> FBlobs;
    TMFields *FParent = nullptr;
};

// The ordered fields of one table; owns them.
class TMFields
{
public:
    explicit TMFields(TQavMemoryDataSet *ParentMds = nullptr);
    ~TMFields();
    TMFields(const TMFields &) = delete;
    TMFields &operator=(const TMFields &) = delete;

    TMField *Add(const QString &FieldName, TFieldType DataType = ftString);
    void Clear();
    int Count() const { return int(FFields.size()); }
    TMField *FindField(QStringView FieldName) const;
    // Unknown name: ELarkspireError "不存在的字段名[name]".
    TMField *FieldByName(const QString &FieldName) const;
    // Index outside 0..Count-1: EStoreArgumentError.
    TMField *FieldByNumber(int FieldNo) const;
    // Out of range reads give nullptr.
    TMField *Items(int Index) const;
    TMField *operator[](int Index) const { return Items(Index); }
    // Takes Field; destroys the field that was at Index.
    void SetField(int Index, TMField *Field);
    int IndexOf(const TMField *Field) const;
    void Remove(TMField *Field);
    void Delete(const QString &FieldName);
    QString FieldList() const;
    void SetFieldList(const QString &Value);
    TQavMemoryDataSet *ParentMds() const { return FParentMds; }

private:
    std::vector<std::unique_ptr<TMField>> FFields;
    TQavMemoryDataSet *FParentMds = nullptr;
};

// The table. An owner (any QObject) destroys it with itself; Name is the objectName.
class TQavMemoryDataSet : public QObject
{
public:
    explicit TQavMemoryDataSet(QObject *AOwner = nullptr);
    ~TQavMemoryDataSet() override;

    QString Name() const { return objectName(); }
    void SetName(const QString &Value) { setObjectName(Value); }

    TMFields *Fields() const { return FFields.get(); }
    TMField *FindField(QStringView FieldName) const { return FFields->FindField(FieldName); }
    // Unknown name: ELarkspireError Name + "不存在的字段名[name]".
    TMField *FieldByName(const QString &FieldName) const;
    QString FieldList() const { return FFields->FieldList(); }
    void SetFieldList(const QString &Value) { FFields->SetFieldList(Value); }

    int RecordCount() const;
    bool IsEmpty() const { return RecordCount() <= 0; }

    bool Bof() const { return FBof; }
    bool Eof() const { return FEof; }
    int CurRecordPos() const;
    void SetCurRecordPos(int Pos) { Go(Pos); }
    void First();
    void Next();
    void Prior();
    void Last();
    void Go(int Pos);

    void Append();
    void Insert();
    void Insert(int Pos);
    void Delete();
    void Delete(int Pos);

    void S(QStringView FieldName, const QString &Value);
    QString V(QStringView FieldName) const;

    // Moves every field's cursor to Index and returns the fields.
    TMFields *Items(int Index);
    // The raw cell of a row as a text variant; the cursor does not move.
    QVariant Records(int Index, const QString &FieldName) const;

    void Clear();
    void ClearData();
    void CopyOneRecord(TQavMemoryDataSet *SourMds);

    // Settings.
    bool NeedProcessBlob() const { return FNeedProcessBlob; }
    void SetNeedProcessBlob(bool Value) { FNeedProcessBlob = Value; }
    bool BlobToBase64() const { return FBlobToBase64; }
    void SetBlobToBase64(bool Value) { FBlobToBase64 = Value; }
    bool NeedSQLScript() const { return FNeedSQLScript; }
    void SetNeedSQLScript(bool Value) { FNeedSQLScript = Value; }
    bool NeedSingleQuotes = false;
    TDataSet *DataSet() const { return FDataSet; }
    void SetDataSet(TDataSet *Value) { FDataSet = Value; }
    const QString &TableName() const { return FTableName; }
    void SetTableName(const QString &Value) { FTableName = Value; }
    const QString &AliasName() const { return FAliasName; }
    void SetAliasName(const QString &Value) { FAliasName = Value; }
    const QString &About() const { return FAbout; }
    void SetAbout(const QString &Value) { FAbout = Value; }
    const QString &Hint() const { return FHint; }
    void SetHint(const QString &Value) { FHint = Value; }
    const QString &DataString() const { return FDataString; }
    void SetDataString(const QString &Value) { FDataString = Value; }
    // An attached dataset going away detaches it.
    void Notification(TDataSet *AComponent, TOperation Operation);

    // Text forms.
    QString CommaText() const;
    void SetCommaText(const QString &Value);
    QString CommaTextEx() const;
    // Writing the CommaTextEx property: the same as SetCommaText.
    void AssignCommaTextEx(const QString &Value) { SetCommaText(Value); }
    // Rows of cell values; declares fields "0", "1", ... from the first row.
    void SetCommaTextEx(const QString &Value);

    // No encoding means UTF-8 (with its byte-order mark).
    void SaveToFile(const QString &FileName, std::optional<QStringConverter::Encoding> Encoding = std::nullopt);
    void LoadFromFile(const QString &FileName, std::optional<QStringConverter::Encoding> Encoding = std::nullopt);
    // Both work from the device's current position.
    void SaveToStream(QIODevice *Stream);
    void LoadFromStream(QIODevice *Stream);
    // The stream form as a QByteArray variant; writing a non-byte-array does nothing.
    QVariant Data();
    void SetData(const QVariant &Value);

    // The encoding of the last text block read (System before any read).
    QStringConverter::Encoding TextEncoding() const { return FTextEncoding; }
    QStringConverter::Encoding ScriptEncoding() const { return FScriptEncoding; }
    // The script list, made on first use and kept.
    TStringList *ScriptList();
    bool HasScriptList() const { return bool(FScriptList); }

    // Dataset bridge (defined in MemoryDataSetBridge.cpp).
    void OpenFields();
    void OpenData();
    void Open();
    void Post();
    void AddCurRow(QBuffer *MemoryStream);
    void CopyOneRecord(TDataSet *SourCds);
    void CopyToOneRecord(TDataSet *TargetCds);

    static QString GetFileMIMEType(const QString &FileName);
    static QString GetFileMIMEType_Base64Head(const QString &FileName);

private:
    friend class TMField;

    // Appends the line form to Text, calling LineDone after every line.
    void buildLineForm(std::u16string &Text, const std::function<void()> &LineDone);
    // Writes the line form as a text block; gives its byte count.
    qint64 writeTextBlock(QIODevice *device, QStringConverter::Encoding encoding);
    // A load gathers everything in a TLoad first and changes the table only when the
    // whole input has been read (commitLoad): a failed load leaves the table as it was.
    struct TLoad;
    // Reads the line form from lines handed out one by one (false: no more).
    void readLineForm(TLoad &load, const std::function<bool(QStringView &)> &NextLine);
    // Decodes a text block piece by piece (an empty piece ends it) and reads it.
    void readTextBlock(TLoad &load, const std::function<QByteArrayView()> &Source,
                       std::optional<QStringConverter::Encoding> Encoding);
    void writePackaged(QIODevice *device, QStringConverter::Encoding encoding);
    void readPackaged(TLoad &load, QIODevice *device);
    void readScriptBlock(TLoad &load, QIODevice *device);
    void readBlobRecords(TLoad &load, QIODevice *device);
    void commitLoad(TLoad &load);

    std::unique_ptr<TMFields> FFields;
    bool FBof = true;
    bool FEof = true;
    bool FNeedProcessBlob = true;
    bool FBlobToBase64 = true;
    bool FNeedSQLScript = false;
    TDataSet *FDataSet = nullptr;
    QString FTableName, FAliasName, FAbout, FHint, FDataString;
    std::unique_ptr<TStringList> FScriptList;
    QStringConverter::Encoding FTextEncoding = QStringConverter::System;
    QStringConverter::Encoding FScriptEncoding = QStringConverter::System;
};
