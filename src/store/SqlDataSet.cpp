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

#include <atomic>

namespace {

std::atomic<quint64> g_connectionSerial{0};

const QString DateFormat = QStringLiteral("yyyy-MM-dd");
const QString TimeFormat = QStringLiteral("HH:mm:ss.zzz");
const QString DateTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz");

bool isDateType(TFieldType t) { return t == ftDate || t == ftTime || t == ftDateTime || t == ftTimeStamp; }

// Stored ISO forms first, then the locale's forms.
QDateTime parseDateTime(const QString &raw)
{
    const QString s = TextUnits::Trim(raw).toString();
    if (s.isEmpty())
        return {};
    for (const QString &f : {DateTimeFormat, QStringLiteral("yyyy-MM-dd HH:mm:ss"), QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"),
                             QStringLiteral("yyyy-MM-ddTHH:mm:ss"), QStringLiteral("yyyy-MM-dd HH:mm")}) {
        const QDateTime dt = QDateTime::fromString(s, f);
        if (dt.isValid())
            return dt;
    }
    if (const QDate d = QDate::fromString(s, DateFormat); d.isValid())
        return QDateTime(d, QTime(0, 0));
    for (const QString &f : {TimeFormat, QStringLiteral("HH:mm:ss"), QStringLiteral("HH:mm")})
        if (const QTime t = QTime::fromString(s, f); t.isValid())
            return QDateTime(QDate(1899, 12, 30), t); // a time alone sits on day zero
    const DateText::TDateTimeForm form{QLocale()};
    const QLocale &locale = form.Locale();
    if (const QDateTime dt = locale.toDateTime(s, form.DatePattern() + u' ' + form.TimePattern()); dt.isValid())
        return dt;
    if (const QDate d = locale.toDate(s, form.DatePattern()); d.isValid())
        return QDateTime(d, QTime(0, 0));
    if (const QTime t = locale.toTime(s, form.TimePattern()); t.isValid())
        return QDateTime(QDate(1899, 12, 30), t);
    return {};
}

QString storedDateText(TFieldType type, const QDateTime &dt)
{
    switch (type) {
    case ftDate:
        return dt.date().toString(DateFormat);
    case ftTime:
        return dt.time().toString(TimeFormat);
    default:
        return dt.toString(DateTimeFormat);
    }
}

QString localeDateText(TFieldType type, const QDateTime &dt)
{
    const DateText::TDateTimeForm form{QLocale()};
    switch (type) {
    case ftDate:
        return form.Locale().toString(dt.date(), form.DatePattern());
    case ftTime:
        return form.Locale().toString(dt.time(), form.TimePattern());
    default:
        return form.Format(dt);
    }
}

bool isIntegerType(TFieldType t)
{
    switch (t) {
    case ftSmallint: case ftInteger: case ftWord: case ftAutoInc: case ftLargeint:
    case ftLongWord: case ftShortint: case ftByte:
        return true;
    default:
        return false;
    }
}

bool isFloatType(TFieldType t)
{
    return t == ftFloat || t == ftCurrency || t == ftExtended || t == ftSingle;
}

[[noreturn]] void refuse(const QString &text, const QString &field, const char *what)
{
    throw EDataSetError(QStringLiteral("'%1' is not a valid %2 value for field '%3'").arg(text, QLatin1String(what), field));
}

} // namespace

// ---- Fields ------------------------------------------------------------------

class TSqlDataSet::Field : public TDataSetField
{
public:
    Field(TSqlDataSet *owner, int column, QString name, TFieldType type)
        : m_owner(owner), m_column(column), m_name(std::move(name)), m_type(type) {}

    QString FieldName() const override { return m_name; }
    TFieldType DataType() const override { return m_type; }
    bool IsNull() const override { return raw().isNull(); }

    QString AsString() const override
    {
        const QVariant &v = raw();
        if (v.isNull())
            return QString();
        if (m_type == ftBoolean)
            return AsBoolean() ? QStringLiteral("1") : QStringLiteral("0");
        if (isDateType(m_type)) {
            const QDateTime dt = AsDateTime();
            return dt.isValid() ? localeDateText(m_type, dt) : v.toString();
        }
        if (m_type == ftBlob)
            return QString::fromLatin1(v.toByteArray().toBase64());
        if (isFloatType(m_type) && v.canConvert<double>()) {
            QLocale locale;
            locale.setNumberOptions(QLocale::OmitGroupSeparator);
            return locale.toString(v.toDouble(), 'g', 15);
        }
        if (v.metaType() == QMetaType::fromType<QByteArray>())
            return QString::fromUtf8(v.toByteArray());
        return v.toString();
    }

    void SetAsString(const QString &Value) override
    {
        const QString s = TextUnits::Trim(Value).toString();
        if (m_type == ftString || m_type == ftWideString || m_type == ftMemo || m_type == ftWideMemo
            || m_type == ftFixedChar || m_type == ftFixedWideChar || m_type == ftUnknown) {
            set(Value);
            return;
        }
        if (s.isEmpty()) {
            set(QVariant());
            return;
        }
        if (m_type == ftBoolean) {
            if (s == u"1" || s.compare(u"true", Qt::CaseInsensitive) == 0)
                set(1);
            else if (s == u"0" || s.compare(u"false", Qt::CaseInsensitive) == 0)
                set(0);
            else
                refuse(Value, m_name, "Boolean");
        } else if (isDateType(m_type)) {
            const QDateTime dt = parseDateTime(s);
            if (!dt.isValid())
                refuse(Value, m_name, "date and time");
            set(storedDateText(m_type, dt));
        } else if (m_type == ftBlob) {
            set(PubSys::DecodeBase64(s.toUtf8()));
        } else if (isIntegerType(m_type)) {
            bool ok = false;
            const qlonglong n = s.toLongLong(&ok);
            if (!ok)
                refuse(Value, m_name, "integer");
            set(n);
        } else if (isFloatType(m_type)) {
            bool ok = false;
            double d = QLocale().toDouble(s, &ok);
            if (!ok)
                d = s.toDouble(&ok);
            if (!ok)
                refuse(Value, m_name, "number");
            set(d);
        } else {
            set(Value);
        }
    }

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

    void SetAsBoolean(bool Value) override
    {
        if (m_type == ftBoolean || isIntegerType(m_type) || isFloatType(m_type))
            set(Value ? 1 : 0);
        else
            SetAsString(Value ? QStringLiteral("1") : QStringLiteral("0"));
    }

    QDateTime AsDateTime() const override
    {
        const QVariant &v = raw();
        if (v.isNull())
            return {};
        return parseDateTime(v.toString());
    }

    void SaveToStream(QIODevice *Stream) const override
    {
        const QVariant &v = raw();
        if (!Stream || v.isNull())
            return;
        const QByteArray bytes = v.metaType() == QMetaType::fromType<QByteArray>() ? v.toByteArray()
                                                                                  : v.toString().toUtf8();
        Stream->write(bytes);
    }

    void LoadFromStream(QIODevice *Stream) override
    {
        if (!Stream || !Stream->seek(0))
            throw EDataSetError(QStringLiteral("Cannot read the stream for field '%1'").arg(m_name));
        const QByteArray bytes = Stream->readAll();
        if (m_type == ftBlob || m_type == ftBytes || m_type == ftVarBytes || m_type == ftGraphic)
            set(bytes.isEmpty() ? QVariant() : QVariant(bytes));
        else
            SetAsString(QString::fromUtf8(bytes));
    }

private:
    const QVariant &raw() const { return m_owner->value(m_column); }
    void set(const QVariant &v) { m_owner->setValue(m_column, v); }

    TSqlDataSet *m_owner;
    int m_column;
    QString m_name;
    TFieldType m_type;
};

// ---- Types and names -----------------------------------------------------------

QString TSqlDataSet::DeclaredType(TFieldType Type)
{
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
    : m_file(DatabaseFile), m_table(TableName),
      m_connection(QStringLiteral("larkspire-sqldataset-%1").arg(++g_connectionSerial))
{
}

TSqlDataSet::~TSqlDataSet()
{
    m_fields.clear();
    if (QSqlDatabase::contains(m_connection)) {
        {
            QSqlDatabase db = QSqlDatabase::database(m_connection, false);
            if (m_inTransaction)
                db.rollback();
            db.close();
        }
        QSqlDatabase::removeDatabase(m_connection);
    }
}

QSqlDatabase TSqlDataSet::database() const
{
    if (!QSqlDatabase::contains(m_connection)) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
        db.setDatabaseName(m_file);
    }
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    if (!db.isOpen() && !db.open())
        throw EDataSetError(QStringLiteral("Cannot open database '%1': %2").arg(m_file, db.lastError().text()));
    return db;
}

namespace {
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
    if (Columns.isEmpty())
        throw EDataSetError(QStringLiteral("A table needs at least one column"));
    QStringList defs;
    for (const auto &[name, type] : Columns)
        defs.append(QuoteIdentifier(name) + u' ' + DeclaredType(type));
    const QString sql = QStringLiteral("CREATE TABLE %1 (%2)").arg(QuoteIdentifier(TableName), defs.join(QStringLiteral(", ")));
    const QString connection = QStringLiteral("larkspire-sqldataset-create-%1").arg(++g_connectionSerial);
    QString failure;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(DatabaseFile);
        if (!db.open()) {
            failure = db.lastError().text();
        } else {
            try {
                run(db, sql);
            } catch (const EDataSetError &e) {
                failure = e.message();
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(connection);
    if (!failure.isEmpty())
        throw EDataSetError(failure);
}

// ---- Opening and the cursor ---------------------------------------------------------

void TSqlDataSet::Open()
{
    if (m_active)
        return;
    QSqlDatabase db = database();
    QSqlQuery exists = run(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?"),
                           {m_table});
    if (!exists.next())
        throw EDataSetError(QStringLiteral("Table '%1' not found in '%2'").arg(m_table, m_file));

    m_fields.clear();
    QSqlQuery info = run(db, QStringLiteral("PRAGMA table_info(%1)").arg(QuoteIdentifier(m_table)));
    while (info.next()) {
        const QString name = info.value(1).toString();
        const TFieldType type = FieldTypeOf(info.value(2).toString());
        m_fields.push_back(std::make_unique<Field>(this, int(m_fields.size()), name, type));
    }
    loadRows();
    m_active = true;
    m_state = TDataSetState::dsBrowse;
    m_pos = m_rows.isEmpty() ? -1 : 0;
    m_eof = m_rows.isEmpty();
}

void TSqlDataSet::loadRows()
{
    QStringList cols;
    for (const auto &f : m_fields)
        cols.append(QuoteIdentifier(f->FieldName()));
    QSqlQuery q = run(database(), QStringLiteral("SELECT rowid, %1 FROM %2 ORDER BY rowid")
                                      .arg(cols.join(QStringLiteral(", ")), QuoteIdentifier(m_table)));
    m_rows.clear();
    while (q.next()) {
        Row row;
        row.rowid = q.value(0).toLongLong();
        row.values.reserve(qsizetype(m_fields.size()));
        for (int i = 0; i < int(m_fields.size()); ++i)
            row.values.append(q.value(i + 1));
        m_rows.append(std::move(row));
    }
}

void TSqlDataSet::Close()
{
    m_active = false;
    m_state = TDataSetState::dsInactive;
    m_rows.clear();
    m_buffer.clear();
    m_pos = -1;
    m_eof = true;
}

void TSqlDataSet::checkActive() const
{
    if (!m_active)
        throw EDataSetError(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

void TSqlDataSet::checkBrowseMode()
{
    checkActive();
    if (m_state == TDataSetState::dsEdit || m_state == TDataSetState::dsInsert)
        Post();
}

void TSqlDataSet::First()
{
    checkBrowseMode();
    m_pos = m_rows.isEmpty() ? -1 : 0;
    m_eof = m_rows.isEmpty();
}

void TSqlDataSet::Next()
{
    checkBrowseMode();
    if (m_pos + 1 < m_rows.size())
        ++m_pos;
    else
        m_eof = true;
}

TDataSetField *TSqlDataSet::Fields(int Index) const
{
    return Index >= 0 && Index < int(m_fields.size()) ? m_fields[size_t(Index)].get() : nullptr;
}

const QVariant &TSqlDataSet::value(int column) const
{
    static const QVariant null;
    if (m_state == TDataSetState::dsEdit || m_state == TDataSetState::dsInsert)
        return m_buffer[column];
    if (m_active && m_pos >= 0 && m_pos < m_rows.size())
        return m_rows[m_pos].values[column];
    return null;
}

void TSqlDataSet::setValue(int column, const QVariant &v)
{
    if (m_state != TDataSetState::dsEdit && m_state != TDataSetState::dsInsert)
        throw EDataSetError(QStringLiteral("Dataset not in edit or insert mode"));
    m_buffer[column] = v;
    m_assigned[size_t(column)] = true;
}

// ---- Changes ----------------------------------------------------------------------------

void TSqlDataSet::Append()
{
    checkBrowseMode();
    m_buffer = QList<QVariant>(qsizetype(m_fields.size()));
    m_assigned.assign(m_fields.size(), false);
    m_state = TDataSetState::dsInsert;
    m_eof = false;
}

void TSqlDataSet::Edit()
{
    checkActive();
    if (m_state == TDataSetState::dsEdit || m_state == TDataSetState::dsInsert)
        return;
    if (m_pos < 0 || m_pos >= m_rows.size()) {
        Append();
        return;
    }
    m_buffer = m_rows[m_pos].values;
    m_assigned.assign(m_fields.size(), false);
    m_state = TDataSetState::dsEdit;
}

void TSqlDataSet::Cancel()
{
    if (m_state == TDataSetState::dsEdit || m_state == TDataSetState::dsInsert) {
        m_state = TDataSetState::dsBrowse;
        m_buffer.clear();
        m_eof = m_rows.isEmpty();
    }
}

void TSqlDataSet::Post()
{
    checkActive();
    if (m_state != TDataSetState::dsEdit && m_state != TDataSetState::dsInsert)
        return;
    QStringList cols;
    QList<QVariant> params;
    for (size_t i = 0; i < m_fields.size(); ++i) {
        if (!m_assigned[i])
            continue;
        cols.append(QuoteIdentifier(m_fields[i]->FieldName()));
        params.append(m_buffer[qsizetype(i)]);
    }
    QSqlDatabase db = database();
    if (m_state == TDataSetState::dsInsert) {
        QString sql;
        if (cols.isEmpty()) {
            sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(QuoteIdentifier(m_table));
        } else {
            QStringList marks(cols.size(), QStringLiteral("?"));
            sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(QuoteIdentifier(m_table), cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
        }
        QSqlQuery q = run(db, sql, params);
        const qint64 rowid = q.lastInsertId().toLongLong();
        // Read the row back so that defaults and type affinity show as stored.
        QStringList all;
        for (const auto &f : m_fields)
            all.append(QuoteIdentifier(f->FieldName()));
        QSqlQuery back = run(db, QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?")
                                     .arg(all.join(QStringLiteral(", ")), QuoteIdentifier(m_table)),
                             {rowid});
        Row row;
        row.rowid = rowid;
        if (back.next())
            for (int i = 0; i < int(m_fields.size()); ++i)
                row.values.append(back.value(i));
        else
            row.values = m_buffer;
        m_rows.append(std::move(row));
        m_pos = int(m_rows.size()) - 1;
    } else if (!cols.isEmpty()) {
        for (QString &c : cols)
            c += QStringLiteral(" = ?");
        params.append(m_rows[m_pos].rowid);
        run(db, QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?").arg(QuoteIdentifier(m_table), cols.join(QStringLiteral(", "))),
            params);
        m_rows[m_pos].values = m_buffer;
    }
    m_state = TDataSetState::dsBrowse;
    m_buffer.clear();
    m_eof = false;
}

void TSqlDataSet::Delete()
{
    checkActive();
    if (m_state == TDataSetState::dsInsert) {
        Cancel();
        return;
    }
    Cancel();
    if (m_pos < 0 || m_pos >= m_rows.size())
        throw EDataSetError(QStringLiteral("Cannot perform this operation on an empty dataset"));
    run(database(), QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(QuoteIdentifier(m_table)), {m_rows[m_pos].rowid});
    m_rows.removeAt(m_pos);
    if (m_pos >= m_rows.size())
        m_pos = int(m_rows.size()) - 1;
    m_eof = m_rows.isEmpty();
}

// ---- Transactions ----------------------------------------------------------------------

void TSqlDataSet::StartTransaction()
{
    if (m_inTransaction)
        return;
    QSqlDatabase db = database();
    if (!db.transaction())
        throw EDataSetError(db.lastError().text());
    m_inTransaction = true;
}

void TSqlDataSet::Commit()
{
    if (!m_inTransaction)
        return;
    QSqlDatabase db = database();
    if (!db.commit())
        throw EDataSetError(db.lastError().text());
    m_inTransaction = false;
}

void TSqlDataSet::Rollback()
{
    if (!m_inTransaction)
        return;
    database().rollback();
    m_inTransaction = false;
    // The cached records may hold changes that were just undone.
    if (m_active) {
        Cancel();
        loadRows();
        m_pos = m_rows.isEmpty() ? -1 : 0;
        m_eof = m_rows.isEmpty();
    }
}
