#include "store/SqlDataSet.h"

#include "store/MemoryDataSet.h"
#include "util/DateText.h"
#include "util/PubSys.h"
#include "util/TextUnits.h"

#include <QBuffer>
#include <QIODevice>
#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// These are the stored forms: storedDateText writes them and parseDateTime tries them first, so a
// value saved here reads back as the same date and time.
const QString DateFormat = QStringLiteral("yyyy-MM-dd");
const QString TimeFormat = QStringLiteral("HH:mm:ss.zzz");
const QString DateTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz");

// ftTimeStamp is handled as a full date-time everywhere, because storedDateText and localeDateText
// send it down their default branch.
bool isDateType(TFieldType t) { return t == ftDate || t == ftTime || t == ftDateTime || t == ftTimeStamp; }

// Stored ISO forms first, then the locale's forms.
QDateTime parseDateTime(const QString &raw)
{
    // Blank or empty text gives an invalid QDateTime, which callers take as "no date".
    const QString s = TextUnits::Trim(raw).toString();
    if (s.isEmpty())
        return {};
    // The order matters: fuller patterns come first, so text with milliseconds or a "T" separator
    // is read exactly before the shorter forms are tried.
    for (const QString &f :
         {DateTimeFormat, QStringLiteral("yyyy-MM-dd HH:mm:ss"), QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"),
          QStringLiteral("yyyy-MM-ddTHH:mm:ss"), QStringLiteral("yyyy-MM-dd HH:mm")}) {
        QDateTime dt = QDateTime::fromString(s, f);
        if (dt.isValid())
            return dt;
    }
    // A date with no time becomes midnight of that day.
    if (const QDate d = QDate::fromString(s, DateFormat); d.isValid())
        return QDateTime(d, QTime(0, 0));
    for (const QString &f : {TimeFormat, QStringLiteral("HH:mm:ss"), QStringLiteral("HH:mm")})
        if (const QTime t = QTime::fromString(s, f); t.isValid())
            return QDateTime(QDate(1899, 12, 30), t); // a time alone sits on day zero
    // The locale forms from TDateTimeForm are tried only after the ISO forms fail: date and time
    // joined by one space, then the date alone, then the time alone.
    const DateText::TDateTimeForm form {QLocale()};
    const QLocale &locale = form.Locale();
    if (QDateTime dt = locale.toDateTime(s, form.DatePattern() + u' ' + form.TimePattern()); dt.isValid())
        return dt;
    if (const QDate d = locale.toDate(s, form.DatePattern()); d.isValid())
        return QDateTime(d, QTime(0, 0));
    if (const QTime t = locale.toTime(s, form.TimePattern()); t.isValid())
        return QDateTime(QDate(1899, 12, 30), t);
    // An invalid result tells SetAsString to refuse the input, and tells AsString to show the
    // stored text unchanged.
    return {};
}

// Picks the stored form by type: ftDate keeps only the date, ftTime keeps only the time, and every
// other date type keeps both, with milliseconds.
QString storedDateText(TFieldType type, const QDateTime &dt)
{
    switch (type) {
    case ftDate: return dt.date().toString(DateFormat);
    case ftTime: return dt.time().toString(TimeFormat);
    default: return dt.toString(DateTimeFormat);
    }
}

// Gives the display form. The locale branch of parseDateTime uses the same patterns, so text shown
// by AsString can be passed back to SetAsString.
QString localeDateText(TFieldType type, const QDateTime &dt)
{
    const DateText::TDateTimeForm form {QLocale()};
    switch (type) {
    case ftDate: return form.Locale().toString(dt.date(), form.DatePattern());
    case ftTime: return form.Locale().toString(dt.time(), form.TimePattern());
    default: return form.Format(dt);
    }
}

// All of these types are declared INTEGER by DeclaredType, and SetAsString reads them as a 64-bit
// integer.
bool isIntegerType(TFieldType t)
{
    switch (t) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint:
    case ftLongWord:
    case ftShortint:
    case ftByte: return true;
    default: return false;
    }
}

bool isFloatType(TFieldType t) { return t == ftFloat || t == ftCurrency || t == ftExtended || t == ftSingle; }

// Always throws. For example, text "abc" for field "Qty" of kind "integer" gives "'abc' is not a
// valid integer value for field 'Qty'".
[[noreturn]] void refuse(const QString &text, const QString &field, const char *what)
{
    throw EDataSetError(
        QStringLiteral("'%1' is not a valid %2 value for field '%3'").arg(text, QLatin1String(what), field));
}

} // namespace

// ---- Fields ------------------------------------------------------------------

class TSqlDataSet::Field : public TDataSetField
{
public:
    // A Field holds only its owner and its column index, and column must be the field's position
    // in FFields and in each row's values. It keeps no value of its own, so the same object serves
    // every record as the cursor moves.
    Field(TSqlDataSet *owner, int column, QString name, TFieldType type)
        : FOwner(owner)
        , FColumn(column)
        , FName(std::move(name))
        , FType(type)
    { }

    QString FieldName() const override { return FName; }
    TFieldType DataType() const override { return FType; }
    // A column holding empty text is not null here; only a null QVariant is.
    bool IsNull() const override { return raw().isNull(); }

    QString AsString() const override
    {
        const QVariant &v = raw();
        if (v.isNull())
            return QString();
        // Any stored form that AsBoolean accepts comes out as "1" or "0".
        if (FType == ftBoolean)
            return AsBoolean() ? QStringLiteral("1") : QStringLiteral("0");
        if (isDateType(FType)) {
            const QDateTime dt = AsDateTime();
            // Stored text that no pattern can read is shown as it is, not as an empty string.
            return dt.isValid() ? localeDateText(FType, dt) : v.toString();
        }
        // Blobs become one-line Base64, which SetAsString decodes again with PubSys::DecodeBase64.
        if (FType == ftBlob)
            return QString::fromLatin1(v.toByteArray().toBase64());
        if (isFloatType(FType) && v.canConvert<double>()) {
            QLocale locale;
            locale.setNumberOptions(QLocale::OmitGroupSeparator);
            return locale.toString(v.toDouble(), 'g', 15);
        }
        // Bytes in a column that is not a blob are taken as UTF-8 text.
        if (v.metaType() == QMetaType::fromType<QByteArray>())
            return QString::fromUtf8(v.toByteArray());
        return v.toString();
    }

    void SetAsString(const QString &Value) override
    {
        // The trimmed copy is used for typed values only; text types keep Value exactly as given,
        // with its spaces. ftUnknown is also stored as given.
        const QString s = TextUnits::Trim(Value).toString();
        if (FType == ftString || FType == ftWideString || FType == ftMemo || FType == ftWideMemo || FType == ftFixedChar
            || FType == ftFixedWideChar || FType == ftUnknown) {
            set(Value);
            return;
        }
        // For every non-text type, empty or blank input stores NULL and is not refused.
        if (s.isEmpty()) {
            set(QVariant());
            return;
        }
        if (FType == ftBoolean) {
            // Accepts "1", "0", "true" or "false", the words in any case, and stores the integer 1
            // or 0 that DeclaredType's BOOLEAN column keeps.
            if (s == u"1" || s.compare(u"true", Qt::CaseInsensitive) == 0)
                set(1);
            else if (s == u"0" || s.compare(u"false", Qt::CaseInsensitive) == 0)
                set(0);
            else
                refuse(Value, FName, "Boolean");
        } else if (isDateType(FType)) {
            // Input is read in either ISO or locale form and always saved in the stored form. For
            // ftDate, for example, any time part given is dropped by storedDateText.
            const QDateTime dt = parseDateTime(s);
            if (!dt.isValid())
                refuse(Value, FName, "date and time");
            set(storedDateText(FType, dt));
        } else if (FType == ftBlob) {
            set(PubSys::DecodeBase64(s.toUtf8()));
        } else if (isIntegerType(FType)) {
            // QString::toLongLong reads only plain C-locale digits with an optional sign, so
            // "1,000" or "12.0" is refused.
            bool ok = false;
            const qlonglong n = s.toLongLong(&ok);
            if (!ok)
                refuse(Value, FName, "integer");
            set(n);
        } else if (isFloatType(FType)) {
            bool ok = false;
            // The locale's decimal form is tried first, then the C form, so "2.5" can still be
            // read when the locale's own form does not accept it.
            double d = QLocale().toDouble(s, &ok);
            if (!ok)
                d = s.toDouble(&ok);
            if (!ok)
                refuse(Value, FName, "number");
            set(d);
        } else {
            set(Value);
        }
    }

    // Text is read with the same words SetAsString accepts, so "TRUE" gives true and "yes" gives
    // false; any other value is true when its integer conversion is not zero.
    bool AsBoolean() const override
    {
        const QVariant &v = raw();
        if (v.isNull())
            return false;
        if (v.metaType() == QMetaType::fromType<QString>()) {
            const QString s = TextUnits::Trim(v.toString()).toString();
            return s == u"1" || s.compare(u"true", Qt::CaseInsensitive) == 0;
        }
        return v.toLongLong() != 0;
    }

    // Numeric and Boolean columns get 1 or 0 directly. Other types get the text "1" or "0" through
    // SetAsString, so its parsing and refusal rules apply.
    void SetAsBoolean(bool Value) override
    {
        if (FType == ftBoolean || isIntegerType(FType) || isFloatType(FType))
            set(Value ? 1 : 0);
        else
            SetAsString(Value ? QStringLiteral("1") : QStringLiteral("0"));
    }

    // The stored value is parsed again on each call, so the forms parseDateTime accepts decide
    // what counts as a valid date.
    QDateTime AsDateTime() const override
    {
        const QVariant &v = raw();
        if (v.isNull())
            return {};
        return parseDateTime(v.toString());
    }

    // Blob bytes are written unchanged and anything else as UTF-8 text; a null value writes
    // nothing and leaves the stream as it was.
    void SaveToStream(QIODevice *Stream) const override
    {
        const QVariant &v = raw();
        if (!Stream || v.isNull())
            return;
        const QByteArray bytes
            = v.metaType() == QMetaType::fromType<QByteArray>() ? v.toByteArray() : v.toString().toUtf8();
        Stream->write(bytes);
    }

    // Reads the whole device from its start. Byte-type columns store the raw bytes, with empty
    // input giving NULL; other types go through SetAsString. Like every setter, it throws unless
    // the dataset is in edit or insert mode.
    void LoadFromStream(QIODevice *Stream) override
    {
        if (!Stream || !Stream->seek(0))
            throw EDataSetError(QStringLiteral("Cannot read the stream for field '%1'").arg(FName));
        const QByteArray bytes = Stream->readAll();
        if (FType == ftBlob || FType == ftBytes || FType == ftVarBytes || FType == ftGraphic)
            set(bytes.isEmpty() ? QVariant() : QVariant(bytes));
        else
            SetAsString(QString::fromUtf8(bytes));
    }

private:
    // The reference points into the owner's buffer or cached row, so it must not be kept past the
    // next edit, post, navigation or reload.
    const QVariant &raw() const { return FOwner->value(FColumn); }
    void set(const QVariant &v) { FOwner->setValue(FColumn, v); }

    TSqlDataSet *FOwner;
    int FColumn;
    QString FName;
    TFieldType FType;
};

// ---- Types and names -----------------------------------------------------------

QString TSqlDataSet::DeclaredType(TFieldType Type)
{
    // Each declared name is chosen so that FieldTypeOf maps it back to the same family, though not
    // always the same type: every integer type comes back as ftInteger, float types as ftFloat,
    // ftTimeStamp as ftDateTime, and every other type as ftString.
    if (Type == ftBoolean)
        return QStringLiteral("BOOLEAN");
    if (Type == ftDate)
        return QStringLiteral("DATE");
    if (Type == ftTime)
        return QStringLiteral("TIME");
    if (Type == ftDateTime || Type == ftTimeStamp)
        return QStringLiteral("DATETIME");
    if (Type == ftBlob)
        return QStringLiteral("BLOB");
    if (isIntegerType(Type))
        return QStringLiteral("INTEGER");
    if (isFloatType(Type))
        return QStringLiteral("REAL");
    return QStringLiteral("TEXT");
}

TFieldType TSqlDataSet::FieldTypeOf(const QString &DeclaredType)
{
    // The checks run in order, so the longer prefixes must come first: "DATETIME" and "TIMESTAMP"
    // would otherwise match DATE and TIME, and "timestamp(3)" gives ftDateTime. The later tests
    // look for substrings anywhere, and an empty declaration gives ftString.
    const QString t = DeclaredType.trimmed().toUpper();
    if (t.startsWith(u"BOOL"))
        return ftBoolean;
    if (t.startsWith(u"DATETIME") || t.startsWith(u"TIMESTAMP"))
        return ftDateTime;
    if (t.startsWith(u"DATE"))
        return ftDate;
    if (t.startsWith(u"TIME"))
        return ftTime;
    if (t.contains(u"BLOB"))
        return ftBlob;
    if (t.contains(u"INT"))
        return ftInteger;
    if (t.contains(u"REAL") || t.contains(u"FLOA") || t.contains(u"DOUB"))
        return ftFloat;
    if (t.contains(u"CLOB") || t.contains(u"MEMO"))
        return ftMemo;
    return ftString;
}

// For example, a"b becomes "a""b". Empty names and names holding NUL throw, so every name that
// reaches SQL text is either refused or quoted.
QString TSqlDataSet::QuoteIdentifier(const QString &Name)
{
    if (Name.isEmpty() || Name.contains(QChar(0)))
        throw EDataSetError(QStringLiteral("Invalid name '%1'").arg(Name));
    QString quoted = Name;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

// ---- Connection --------------------------------------------------------------------

TSqlDataSet::TSqlDataSet(const QString &DatabaseFile, const QString &TableName)
    : FFile(DatabaseFile)
    , FTable(TableName)
    , FConnection(QStringLiteral("larkspire-sqldataset"))
{ }

TSqlDataSet::~TSqlDataSet()
{
    // The fields point back into this object, so they are dropped first. Closing rolls back a
    // transaction still open, so work that was never committed is not kept.
    FFields.clear();
    FConnection.Close(FInTransaction);
}

QSqlDatabase TSqlDataSet::database()
{
    // The connection is added and given the file name only the first time it is needed; after that
    // it is reopened on demand, and a failure to open throws with the driver's message.
    if (!FConnection.IsAdded())
        FConnection.Add(QStringLiteral("QSQLITE")).setDatabaseName(FFile);
    QSqlDatabase db = FConnection.Database();
    if (!db.isOpen() && !db.open())
        throw EDataSetError(QStringLiteral("Cannot open database '%1': %2").arg(FFile, db.lastError().text()));
    return db;
}

namespace {
// Every statement goes through here: it is prepared, its values are bound by position in list
// order, and any failure becomes EDataSetError. The returned query is forward-only, so callers
// read its rows once with next().
QSqlQuery run(const QSqlDatabase &db, const QString &sql, const QList<QVariant> &params = {})
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw EDataSetError(q.lastError().text());
    for (const QVariant &p : params)
        q.addBindValue(p);
    if (!q.exec())
        throw EDataSetError(q.lastError().text());
    return q;
}
} // namespace

void TSqlDataSet::CreateTable(const QString &DatabaseFile, const QString &TableName,
                              const QList<std::pair<QString, TFieldType>> &Columns)
{
    // An empty column list is refused before any SQL is built.
    if (Columns.isEmpty())
        throw EDataSetError(QStringLiteral("A table needs at least one column"));
    QStringList defs;
    for (const auto &[name, type] : Columns)
        defs.append(QuoteIdentifier(name) + u' ' + DeclaredType(type));
    const QString sql
        = QStringLiteral("CREATE TABLE %1 (%2)").arg(QuoteIdentifier(TableName), defs.join(QStringLiteral(", ")));
    // A short-lived connection of its own lets this work without any dataset being open. Its
    // failure text is kept and thrown only after the block has destroyed the QSqlDatabase handle
    // and Close has run, because TSqlConnection cannot remove a connection that is still in use.
    TSqlConnection connection(QStringLiteral("larkspire-sqldataset-create"));
    QString failure;
    {
        QSqlDatabase db = connection.Add(QStringLiteral("QSQLITE"));
        db.setDatabaseName(DatabaseFile);
        if (!db.open()) {
            failure = db.lastError().text();
        } else {
            try {
                // The query returned by run is a temporary, so it is gone before the block ends.
                run(db, sql);
            } catch (const EDataSetError &e) {
                failure = e.message();
            }
        }
    }
    connection.Close();
    if (!failure.isEmpty())
        throw EDataSetError(failure);
}

// ---- Opening and the cursor ---------------------------------------------------------

void TSqlDataSet::Open()
{
    // Calling Open again while active does nothing and does not reload.
    if (FActive)
        return;
    QSqlDatabase db = database();
    QSqlQuery exists
        = run(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?"), {FTable});
    if (!exists.next())
        throw EDataSetError(QStringLiteral("Table '%1' not found in '%2'").arg(FTable, FFile));

    FFields.clear();
    // Each row of table_info gives a column's name at index 1 and its declared type at index 2,
    // and the fields are made in the table's column order.
    QSqlQuery info = run(db, QStringLiteral("PRAGMA table_info(%1)").arg(QuoteIdentifier(FTable)));
    while (info.next()) {
        const QString name = info.value(1).toString();
        const TFieldType type = FieldTypeOf(info.value(2).toString());
        FFields.push_back(std::make_unique<Field>(this, int(FFields.size()), name, type));
    }
    // Rows are read before the dataset is marked active, so if loadRows throws, the dataset stays
    // closed.
    loadRows();
    FActive = true;
    FState = TDataSetState::dsBrowse;
    FPos = FRows.isEmpty() ? -1 : 0;
    FEof = FRows.isEmpty();
}

// Selecting rowid first puts column i at value i + 1. Rows come in rowid order, and each Row keeps
// its rowid so that Post and Delete can address it.
void TSqlDataSet::loadRows()
{
    QStringList cols;
    for (const auto &f : FFields)
        cols.append(QuoteIdentifier(f->FieldName()));
    QSqlQuery q = run(database(),
                      QStringLiteral("SELECT rowid, %1 FROM %2 ORDER BY rowid")
                          .arg(cols.join(QStringLiteral(", ")), QuoteIdentifier(FTable)));
    FRows.clear();
    while (q.next()) {
        Row row;
        row.rowid = q.value(0).toLongLong();
        row.values.reserve(qsizetype(FFields.size()));
        for (int i = 0; i < int(FFields.size()); ++i)
            row.values.append(q.value(i + 1));
        FRows.append(std::move(row));
    }
}

// Drops the cache and any pending edit without posting it. The connection and any open transaction
// are left alone, and the fields stay until the next Open.
void TSqlDataSet::Close()
{
    FActive = false;
    FState = TDataSetState::dsInactive;
    FRows.clear();
    FBuffer.clear();
    FPos = -1;
    FEof = true;
}

void TSqlDataSet::checkActive() const
{
    if (!FActive)
        throw EDataSetError(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

// Moving the cursor or appending first posts a pending edit or insert. If that Post throws, the
// move does not happen.
void TSqlDataSet::checkBrowseMode()
{
    checkActive();
    if (FState == TDataSetState::dsEdit || FState == TDataSetState::dsInsert)
        Post();
}

void TSqlDataSet::First()
{
    checkBrowseMode();
    FPos = FRows.isEmpty() ? -1 : 0;
    FEof = FRows.isEmpty();
}

// At the last row, Next sets Eof and leaves FPos on that row.
void TSqlDataSet::Next()
{
    checkBrowseMode();
    if (FPos + 1 < FRows.size())
        ++FPos;
    else
        FEof = true;
}

// An index out of range gives nullptr instead of throwing.
TDataSetField *TSqlDataSet::Fields(int Index) const
{
    return Index >= 0 && Index < int(FFields.size()) ? FFields[size_t(Index)].get() : nullptr;
}

// While editing or inserting, the buffer is read no matter where the cursor is. With no current
// row, a reference to a static null is returned, so the caller always gets a valid reference.
// column is not range-checked.
const QVariant &TSqlDataSet::value(int column) const
{
    static const QVariant null;
    if (FState == TDataSetState::dsEdit || FState == TDataSetState::dsInsert)
        return FBuffer[column];
    if (FActive && FPos >= 0 && FPos < FRows.size())
        return FRows[FPos].values[column];
    return null;
}

// Only columns marked here are written by Post; an unmarked column keeps its stored or default
// value.
void TSqlDataSet::setValue(int column, const QVariant &v)
{
    if (FState != TDataSetState::dsEdit && FState != TDataSetState::dsInsert)
        throw EDataSetError(QStringLiteral("Dataset not in edit or insert mode"));
    FBuffer[column] = v;
    FAssigned[size_t(column)] = true;
}

// ---- Changes ----------------------------------------------------------------------------

void TSqlDataSet::Append()
{
    // The new record is all nulls, with none of its columns marked yet. FPos stays where it was
    // until Post adds the row to the cache.
    checkBrowseMode();
    FBuffer = QList<QVariant>(qsizetype(FFields.size()));
    FAssigned.assign(FFields.size(), false);
    FState = TDataSetState::dsInsert;
    FEof = false;
}

void TSqlDataSet::Edit()
{
    // A second Edit while already editing keeps the current buffer. With no current row, Edit
    // starts an insert instead, so editing an empty dataset adds a record.
    checkActive();
    if (FState == TDataSetState::dsEdit || FState == TDataSetState::dsInsert)
        return;
    if (FPos < 0 || FPos >= FRows.size()) {
        Append();
        return;
    }
    FBuffer = FRows[FPos].values;
    FAssigned.assign(FFields.size(), false);
    FState = TDataSetState::dsEdit;
}

// The buffer is dropped and FPos is left unchanged. Eof is recomputed from emptiness alone, so it
// becomes false whenever rows exist.
void TSqlDataSet::Cancel()
{
    if (FState == TDataSetState::dsEdit || FState == TDataSetState::dsInsert) {
        FState = TDataSetState::dsBrowse;
        FBuffer.clear();
        FEof = FRows.isEmpty();
    }
}

// Only the assigned columns are written. For example, after Append with only column "b" set, the
// SQL is INSERT INTO "t" ("b") VALUES (?), and the other columns take their defaults.
void TSqlDataSet::Post()
{
    checkActive();
    if (FState != TDataSetState::dsEdit && FState != TDataSetState::dsInsert)
        return;
    QStringList cols;
    QList<QVariant> params;
    for (size_t i = 0; i < FFields.size(); ++i) {
        if (!FAssigned[i])
            continue;
        cols.append(QuoteIdentifier(FFields[i]->FieldName()));
        params.append(FBuffer[qsizetype(i)]);
    }
    QSqlDatabase db = database();
    if (FState == TDataSetState::dsInsert) {
        QString sql;
        // With no column assigned, the insert still happens, with every column taking its default.
        if (cols.isEmpty()) {
            sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(QuoteIdentifier(FTable));
        } else {
            QStringList marks(cols.size(), QStringLiteral("?"));
            sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(QuoteIdentifier(FTable), cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
        }
        QSqlQuery q = run(db, sql, params);
        // The new rowid comes from lastInsertId and addresses the read-back below.
        const qint64 rowid = q.lastInsertId().toLongLong();
        // Read the row back so that defaults and type affinity show as stored.
        QStringList all;
        for (const auto &f : FFields)
            all.append(QuoteIdentifier(f->FieldName()));
        QSqlQuery back = run(db,
                             QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?")
                                 .arg(all.join(QStringLiteral(", ")), QuoteIdentifier(FTable)),
                             {rowid});
        Row row;
        row.rowid = rowid;
        // If the read-back finds no row, the buffer is cached as it was typed.
        if (back.next())
            for (int i = 0; i < int(FFields.size()); ++i)
                row.values.append(back.value(i));
        else
            row.values = FBuffer;
        // The new row goes to the end of the cache, and the cursor moves onto it.
        FRows.append(std::move(row));
        FPos = int(FRows.size()) - 1;
    } else if (!cols.isEmpty()) {
        for (QString &c : cols)
            c += QStringLiteral(" = ?");
        // The rowid is bound last, to match the final "?" in the WHERE clause.
        params.append(FRows[FPos].rowid);
        run(db,
            QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?")
                .arg(QuoteIdentifier(FTable), cols.join(QStringLiteral(", "))),
            params);
        // After an update the cache takes the buffer as typed and is not read back, unlike after
        // an insert.
        FRows[FPos].values = FBuffer;
    }
    FState = TDataSetState::dsBrowse;
    FBuffer.clear();
    FEof = false;
}

void TSqlDataSet::Delete()
{
    checkActive();
    // Deleting during an insert only throws away the new record; nothing is sent to the database.
    if (FState == TDataSetState::dsInsert) {
        Cancel();
        return;
    }
    // A pending edit is discarded, not posted, before the current row is deleted.
    Cancel();
    if (FPos < 0 || FPos >= FRows.size())
        throw EDataSetError(QStringLiteral("Cannot perform this operation on an empty dataset"));
    run(database(), QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(QuoteIdentifier(FTable)), {FRows[FPos].rowid});
    FRows.removeAt(FPos);
    // The cursor keeps its index, so it lands on the next row, or on the new last row when the
    // last one was deleted.
    if (FPos >= FRows.size())
        FPos = int(FRows.size()) - 1;
    FEof = FRows.isEmpty();
}

// ---- Transactions ----------------------------------------------------------------------

void TSqlDataSet::StartTransaction()
{
    // Calls do not nest: a second start does nothing, and one Commit or Rollback ends the
    // transaction.
    if (FInTransaction)
        return;
    QSqlDatabase db = database();
    if (!db.transaction())
        throw EDataSetError(db.lastError().text());
    FInTransaction = true;
}

void TSqlDataSet::Commit()
{
    if (!FInTransaction)
        return;
    QSqlDatabase db = database();
    // The flag is cleared only when the commit succeeds, so after a failure the transaction is
    // still open and Rollback can end it.
    if (!db.commit())
        throw EDataSetError(db.lastError().text());
    FInTransaction = false;
}

void TSqlDataSet::Rollback()
{
    if (!FInTransaction)
        return;
    // The flag is cleared whatever rollback returns.
    database().rollback();
    FInTransaction = false;
    // The cached records may hold changes that were just undone.
    if (FActive) {
        // Any pending edit is dropped, the rows are read again, and the cursor goes back to the
        // first row.
        Cancel();
        loadRows();
        FPos = FRows.isEmpty() ? -1 : 0;
        FEof = FRows.isEmpty();
    }
}
