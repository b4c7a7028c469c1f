#include "listings/ListingStore.h"

#include <QCoreApplication>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryFile>
#include <QUrl>

#include "listings/DeletedListings.h"
#include "listings/ListingTable.h"
#include "listings/ListingTime.h"
#include "listings/SharedRow.h"
#include "store/MemoryDataSet.h"

namespace {
// "LKSP": tells our file apart from any other SQLite file left in its place.
constexpr int ApplicationId = 0x4C4B5350;
// 2: the fields of the card from RATING on; 3: HOURS to PLUSCODE. A file of an earlier
// version gains the later columns, its rows kept with the new cells empty.
constexpr int SchemaVersion = 3;

// The table's fields in store order; the store's columns carry the same names in lower case.
const QStringList &Fields()
{
    static const QStringList fields = ListingSchema::Names();
    return fields;
}

QStringList columnNames()
{
    QStringList names;
    for (const QString &f : Fields())
        names << f.toLower();
    return names;
}

QString columnList() { return columnNames().join(QStringLiteral(", ")); }

QString createTable(const QString &name)
{
    return QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (pos INTEGER PRIMARY KEY, %2 TEXT)")
        .arg(name, columnNames().join(QStringLiteral(" TEXT, ")));
}

// The columns a list of the file has (a file of an earlier version lacks the later ones).
QStringList presentColumns(const QSqlDatabase &db, const QString &table)
{
    QStringList present;
    QSqlQuery q(db);
    if (q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table)))
        while (q.next())
            present << q.value(1).toString().toLower();
    return present;
}

// The select list of a list's rows in field order, an empty text for a missing column.
QString selectColumns(const QSqlDatabase &db, const QString &table)
{
    const QStringList present = presentColumns(db, table);
    QStringList select;
    for (const QString &column : columnNames())
        select << (present.contains(column) ? column : QStringLiteral("'' AS %1").arg(column));
    return select.join(QStringLiteral(", "));
}

bool folderWritable(const QString &folder)
{
    if (!QDir().mkpath(folder))
        return false;
    QTemporaryFile probe(folder + QStringLiteral("/.larkspire-probe-XXXXXX"));
    return probe.open();
}

QString errorText(const QSqlError &e)
{
    const QString text = e.databaseText().isEmpty() ? e.text() : e.databaseText();
    return text.isEmpty() ? QStringLiteral("unknown error") : text;
}
} // namespace

namespace {
// TIME as kept now: earlier versions wrote the locale's text, read back here.
struct TKeptTimes
{
    bool Changed = false;
    std::unique_ptr<ListingTime::TLegacyReader> Reader; // made at the first such text

    QString Of(const QString &Cell)
    {
        if (Cell.isEmpty() || ListingTime::IsInstant(Cell))
            return Cell;
        if (!Reader)
            Reader = std::make_unique<ListingTime::TLegacyReader>(QLocale::system());
        const QString kept = Reader->Normalized(Cell);
        Changed = Changed || kept != Cell;
        return kept;
    }
};
} // namespace

QString TListingStore::FileName(const QString &DataFolder) { return DataFolder + QStringLiteral("listings.sqlite"); }

TListingStore::TListingStore(QString FileName, TListingTable &Table, QObject *parent)
    : QObject(parent)
    , FFileName(std::move(FileName))
    , FSql(QStringLiteral("larkspire-store"))
    , FConnection(FSql.Name())
    , FListings(Table)
    , FTable(&Table.Records())
{
    connect(&Table, &TListingTable::RowsAppended, this, [this](int First, int Count) {
        for (int row = First; row < First + Count; ++row)
            FollowAppended(row);
    });
    connect(&Table, &TListingTable::CellChanged, this, &TListingStore::FollowCell);
    connect(&Table, &TListingTable::FieldCleared, this, &TListingStore::FollowFieldCleared);
    connect(&Table, &TListingTable::RowsRemoved, this, &TListingStore::FollowRemoved);
    connect(&Table, &TListingTable::RowsInserted, this, &TListingStore::FollowRemoved);
    connect(&Table, &TListingTable::RowsTruncated, this, &TListingStore::FollowTruncated);
    connect(&Table, &TListingTable::AboutToClear, this, &TListingStore::FollowClearing);
    connect(&Table, &TListingTable::TableReset, this, &TListingStore::FollowReset);
}

TListingStore::~TListingStore()
{
    Commit();
    CloseConnection();
}

bool TListingStore::OpenConnection(TAccess Access)
{
    QSqlDatabase db = FSql.Add(QStringLiteral("QSQLITE"));
    switch (Access) {
    case TAccess::ReadWrite: db.setDatabaseName(FFileName); break;
    case TAccess::ReadOnly:
        db.setDatabaseName(FFileName);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        break;
    case TAccess::Immutable:
        // Needs no lock or shared-memory file beside it, which a read-only folder cannot take.
        db.setDatabaseName(QUrl::fromLocalFile(FFileName).toString(QUrl::FullyEncoded)
                           + QStringLiteral("?immutable=1"));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"));
        break;
    }
    return db.open();
}

bool TListingStore::ReadOnlyLoad(QString &Error)
{
    for (TAccess access : {TAccess::ReadOnly, TAccess::Immutable}) {
        if (OpenConnection(access) && CheckAndLoad(Error))
            return true;
        CloseConnection();
    }
    return false;
}

void TListingStore::CloseConnection()
{
    FInsert.reset();
    FOutboxInsert.reset();
    if (!FSql.IsAdded())
        return;
    FSql.Close(FInTransaction);
    FInTransaction = false;
    FWritable = false;
}

bool TListingStore::Exec(const QString &Sql)
{
    QSqlQuery q(QSqlDatabase::database(FConnection, false));
    if (q.exec(Sql))
        return true;
    Failed(errorText(q.lastError()));
    return false;
}

bool TListingStore::CheckAndLoad(QString &Error)
{
    QSqlDatabase db = QSqlDatabase::database(FConnection, false);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    QStringList tables;
    if (!q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"))) {
        Error = errorText(q.lastError());
        return false;
    }
    while (q.next())
        tables << q.value(0).toString();
    if (tables.isEmpty())
        return true; // an empty file: made into a store below
    if (!q.exec(QStringLiteral("PRAGMA application_id")) || !q.next() || q.value(0).toInt() != ApplicationId
        || !tables.contains(QStringLiteral("current_list")) || !tables.contains(QStringLiteral("cleared_list"))) {
        Error = q.lastError().isValid() ? errorText(q.lastError()) : QStringLiteral("not a listing store");
        return false;
    }
    // A damaged page in either list shows here rather than at a later clearing.
    if (!q.exec(QStringLiteral("PRAGMA quick_check")) || !q.next() || q.value(0).toString() != QLatin1String("ok")) {
        Error = q.lastError().isValid() ? errorText(q.lastError()) : q.value(0).toString();
        return false;
    }
    q.finish();

    return FListings.Load([&](TQavMemoryDataSet &Records) { return ReadCurrent(Records, Error); });
}

bool TListingStore::ReadCurrent(TQavMemoryDataSet &Records, QString &Error)
{
    const QSqlDatabase db = QSqlDatabase::database(FConnection, false);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    const qsizetype count = Fields().size();
    QList<TMField *> fields;
    for (const QString &name : Fields())
        fields << Records.FindField(name);
    if (!q.exec(QStringLiteral("SELECT %1 FROM current_list ORDER BY pos")
                    .arg(selectColumns(db, QStringLiteral("current_list"))))) {
        Error = errorText(q.lastError());
        return false;
    }
    const qsizetype time = ListingSchema::Index(TListingField::TIME);
    TKeptTimes times;
    while (q.next()) {
        Records.Append();
        for (qsizetype f = 0; f < count; ++f)
            if (fields[f])
                fields[f]->SetAsString(f == time ? times.Of(q.value(int(f)).toString()) : q.value(int(f)).toString());
    }
    if (q.lastError().isValid()) {
        Error = errorText(q.lastError());
        return false;
    }
    FTimesToRewrite = times.Changed;
    return true;
}

bool TListingStore::CreateSchema()
{
    const QSqlDatabase db = QSqlDatabase::database(FConnection, false);
    QSqlQuery q(db);
    QStringList steps = {
        QStringLiteral("PRAGMA application_id = %1").arg(ApplicationId),
        QStringLiteral("PRAGMA user_version = %1").arg(SchemaVersion),
        createTable(QStringLiteral("current_list")),
        createTable(QStringLiteral("cleared_list")),
        QStringLiteral("CREATE TABLE IF NOT EXISTS deleted_list (batch INTEGER NOT NULL, pos INTEGER NOT NULL, %1 TEXT,"
                       " PRIMARY KEY (batch, pos))")
            .arg(columnNames().join(QStringLiteral(" TEXT, "))),
        QStringLiteral(
            "CREATE TABLE IF NOT EXISTS shared_outbox (seq INTEGER PRIMARY KEY AUTOINCREMENT, list TEXT NOT NULL,"
            " uid TEXT NOT NULL UNIQUE, key_name_address TEXT, key_url TEXT, key_place TEXT, cells TEXT,"
            " refused TEXT)"),
    };
    if (!q.exec(QStringLiteral("BEGIN")))
        return false;
    for (const QString &sql : steps)
        if (!q.exec(sql)) {
            q.exec(QStringLiteral("ROLLBACK"));
            return false;
        }
    // A list kept by an earlier version gains the later columns, its rows kept.
    for (const QString &table : {QStringLiteral("current_list"), QStringLiteral("cleared_list")}) {
        const QStringList present = presentColumns(db, table);
        for (const QString &column : columnNames())
            if (!present.contains(column)
                && !q.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 TEXT").arg(table, column))) {
                q.exec(QStringLiteral("ROLLBACK"));
                return false;
            }
    }
    // An outbox of an earlier version gains the reason of a refusal; its entries wait.
    if (!presentColumns(db, QStringLiteral("shared_outbox")).contains(QLatin1String("refused"))
        && !q.exec(QStringLiteral("ALTER TABLE shared_outbox ADD COLUMN refused TEXT"))) {
        q.exec(QStringLiteral("ROLLBACK"));
        return false;
    }
    return q.exec(QStringLiteral("COMMIT"));
}

QString TListingStore::SetAside(QString &Error)
{
    const QFileInfo info(FFileName);
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target;
    for (int n = 0;; ++n) {
        target = info.absolutePath() + u'/' + info.completeBaseName() + QStringLiteral(".damaged-") + stamp
            + (n ? QStringLiteral("-%1").arg(n) : QString()) + u'.' + info.suffix();
        if (!QFileInfo::exists(target) && !QFileInfo::exists(target + QStringLiteral("-wal")))
            break;
    }
    // QFile::rename never replaces an existing file.
    if (!QFile::rename(FFileName, target)) {
        Error = QFile(FFileName).errorString();
        return QString();
    }
    for (const char *companion : {"-wal", "-shm"}) {
        const QString from = FFileName + QLatin1String(companion);
        if (QFileInfo::exists(from))
            QFile::rename(from, target + QLatin1String(companion));
    }
    return target;
}

TStoreOpenResult TListingStore::Open()
{
    CloseConnection();
    FOutOfStep = false;
    FListings.Replace({}, TListingReset::Loaded);
    const TQavMemoryDataSet &Table = *FTable;
    TStoreOpenResult result;
    const QString folder = QFileInfo(FFileName).absolutePath();
    const bool exists = QFileInfo::exists(FFileName);
    QString error;

    if (!folderWritable(folder)) {
        // What was kept is still shown; it just cannot grow.
        if (exists && ReadOnlyLoad(error)) {
            result.Status = TStoreOpenResult::ReadOnly;
            result.Restored = Table.RecordCount();
            result.Message
                = QCoreApplication::translate(
                      "TListingStore", "数据文件夹“%1”不能写入：已读出上次保存的%2条数据，但本次采集的数据不会保存。")
                      .arg(QDir::toNativeSeparators(folder))
                      .arg(result.Restored);
            return result;
        }
        CloseConnection();
        FListings.Replace({}, TListingReset::Loaded);
        result.Message
            = QCoreApplication::translate("TListingStore", "数据文件夹“%1”不能写入，本次采集的数据不会保存。")
                  .arg(QDir::toNativeSeparators(folder));
        return result;
    }

    if (exists) {
        if (OpenConnection(TAccess::ReadWrite) && CheckAndLoad(error)) {
            error.clear();
        } else {
            if (error.isEmpty())
                error = errorText(QSqlDatabase::database(FConnection, false).lastError());
            CloseConnection();
            FListings.Replace({}, TListingReset::Loaded);
            QString renameError;
            result.SetAsideFile = SetAside(renameError);
            if (result.SetAsideFile.isEmpty()) {
                result.Message
                    = QCoreApplication::translate(
                          "TListingStore",
                          "数据文件“%1”无法读出（%2），也无法改名保留（%3）。它保持原样，本次采集的数据不会保存。")
                          .arg(QDir::toNativeSeparators(FFileName), error, renameError);
                return result;
            }
            result.Status = TStoreOpenResult::SetAside;
            result.Message
                = QCoreApplication::translate(
                      "TListingStore",
                      "数据文件“%1”已损坏，无法读出上次采集的数据（%2）。原文件已改名为“%3”保留，本次从空列表开始。")
                      .arg(QDir::toNativeSeparators(FFileName), error, QDir::toNativeSeparators(result.SetAsideFile));
        }
    }

    if (!QSqlDatabase::contains(FConnection) && !OpenConnection(TAccess::ReadWrite)) {
        error = errorText(QSqlDatabase::database(FConnection, false).lastError());
        CloseConnection();
        result.Status = TStoreOpenResult::Unavailable;
        result.Message
            = QCoreApplication::translate("TListingStore", "无法打开数据文件“%1”（%2），本次采集的数据不会保存。")
                  .arg(QDir::toNativeSeparators(FFileName), error);
        return result;
    }
    QSqlQuery q(QSqlDatabase::database(FConnection, false));
    // WAL: a commit appends to the log, and a crash at any moment leaves the last
    // commit whole. NORMAL syncs at checkpoints: a killed process loses nothing.
    if (!q.exec(QStringLiteral("PRAGMA journal_mode = WAL")) || !q.exec(QStringLiteral("PRAGMA synchronous = NORMAL"))
        || !CreateSchema()) {
        error = errorText(q.lastError());
        CloseConnection();
        result.Status = TStoreOpenResult::Unavailable;
        result.Message
            = QCoreApplication::translate("TListingStore", "无法写入数据文件“%1”（%2），本次采集的数据不会保存。")
                  .arg(QDir::toNativeSeparators(FFileName), error);
        return result;
    }
    FWritable = true;
    ReadDeleted();
    if (FTimesToRewrite) // written once as instants; the next start reads them as they are
        RewriteCurrent();
    if (result.Status != TStoreOpenResult::SetAside)
        result.Status = TStoreOpenResult::Opened;
    result.Restored = Table.RecordCount();
    return result;
}

bool TListingStore::Begin()
{
    if (!FWritable || FOutOfStep)
        return false;
    if (FInTransaction)
        return true;
    QSqlDatabase db = QSqlDatabase::database(FConnection, false);
    if (!db.transaction()) {
        Failed(errorText(db.lastError()));
        return false;
    }
    FInTransaction = true;
    // Ends before the event loop gets to repaint: queued calls run ahead of paint requests.
    if (!FCommitQueued) {
        FCommitQueued = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                FCommitQueued = false;
                Commit();
            },
            Qt::QueuedConnection);
    }
    return true;
}

bool TListingStore::InsertRow(int Row)
{
    if (!FInsert) {
        FInsert = std::make_unique<QSqlQuery>(QSqlDatabase::database(FConnection, false));
        QStringList marks(Fields().size() + 1, QStringLiteral("?"));
        if (!FInsert->prepare(QStringLiteral("INSERT INTO current_list (pos, %1) VALUES (%2)")
                                  .arg(columnList(), marks.join(QStringLiteral(", "))))) {
            const QString error = errorText(FInsert->lastError());
            FInsert.reset();
            Failed(error);
            return false;
        }
    }
    QSqlQuery &q = *FInsert;
    q.bindValue(0, Row);
    for (qsizetype i = 0; i < Fields().size(); ++i) {
        const TMField *f = FTable->FindField(Fields()[i]);
        q.bindValue(int(i) + 1, f && Row < f->CellCount() ? f->RawCell(Row) : QString());
    }
    if (q.exec())
        return true;
    Failed(errorText(q.lastError()));
    return false;
}

void TListingStore::FollowAppended(int Row)
{
    if (Begin())
        InsertRow(Row);
}

void TListingStore::FollowCell(int Row, TListingField Field)
{
    if (!Begin())
        return;
    // The column's name is the schema's, never outside text.
    QSqlQuery q(QSqlDatabase::database(FConnection, false));
    q.prepare(QStringLiteral("UPDATE current_list SET %1 = ? WHERE pos = ?")
                  .arg(ListingSchema::Name(Field).toString().toLower()));
    q.addBindValue(FListings.Cell(Row, Field));
    q.addBindValue(Row);
    if (!q.exec())
        Failed(errorText(q.lastError()));
}

void TListingStore::FollowFieldCleared(TListingField Field)
{
    if (Begin())
        Exec(QStringLiteral("UPDATE current_list SET %1 = ''").arg(ListingSchema::Name(Field).toString().toLower()));
}

void TListingStore::FollowReset(TListingReset Why)
{
    // Loaded is the store's own reading; Cleared was prepared at AboutToClear.
    if (Why == TListingReset::Restored)
        FollowRestored();
}

void TListingStore::FollowClearing()
{
    if (!FTable || FTable->RecordCount() == 0)
        return;
    if (FOutOfStep)
        Commit(); // catches up first, so the cleared rows are the table's
    // Renaming is cheap whatever the list's length.
    if (Begin() && Exec(QStringLiteral("DROP TABLE cleared_list"))
        && Exec(QStringLiteral("ALTER TABLE current_list RENAME TO cleared_list")))
        Exec(createTable(QStringLiteral("current_list")));
}

void TListingStore::FollowRestored()
{
    if (!Begin())
        return;
    int restored = 0;
    {
        QSqlQuery q(QSqlDatabase::database(FConnection, false));
        if (!q.exec(QStringLiteral("SELECT count(*) FROM cleared_list")) || !q.next()) {
            Failed(errorText(q.lastError()));
            return;
        }
        restored = q.value(0).toInt();
    }
    if (!Exec(QStringLiteral("DROP TABLE current_list"))
        || !Exec(QStringLiteral("ALTER TABLE cleared_list RENAME TO current_list"))
        || !Exec(createTable(QStringLiteral("cleared_list"))))
        return;
    // The rows kept from after the clearing follow the restored ones.
    for (int row = restored; row < FTable->RecordCount(); ++row)
        if (!InsertRow(row))
            return;
}

int TListingStore::ClearedCount()
{
    if (!QSqlDatabase::contains(FConnection))
        return 0;
    QSqlQuery q(QSqlDatabase::database(FConnection, false));
    if (!q.exec(QStringLiteral("SELECT count(*) FROM cleared_list")) || !q.next())
        return 0;
    return q.value(0).toInt();
}

bool TListingStore::ReadCleared(QList<QStringList> &Rows)
{
    Rows.clear();
    if (!QSqlDatabase::contains(FConnection))
        return false;
    QSqlQuery q(QSqlDatabase::database(FConnection, false));
    q.setForwardOnly(true);
    const QSqlDatabase db = QSqlDatabase::database(FConnection, false);
    if (!q.exec(QStringLiteral("SELECT %1 FROM cleared_list ORDER BY pos")
                    .arg(selectColumns(db, QStringLiteral("cleared_list")))))
        return false;
    const qsizetype count = Fields().size();
    const qsizetype time = ListingSchema::Index(TListingField::TIME);
    TKeptTimes times;
    while (q.next()) {
        QStringList row;
        row.reserve(count);
        for (qsizetype f = 0; f < count; ++f)
            row << (f == time ? times.Of(q.value(int(f)).toString()) : q.value(int(f)).toString());
        Rows << row;
    }
    return !q.lastError().isValid();
}

void TListingStore::Failed(const QString &Error)
{
    QSqlDatabase db = QSqlDatabase::database(FConnection, false);
    if (FInTransaction) {
        db.rollback();
        FInTransaction = false;
    }
    FOutOfStep = true;
    FLastAttempt.start();
    if (FFailureShown)
        return;
    FFailureShown = true;
    const bool full = Error.contains(QLatin1String("full"), Qt::CaseInsensitive);
    Q_EMIT WriteFailed(QCoreApplication::translate("TListingStore",
                                                   "采集的数据无法保存到“%1”：%2。数据仍在列表中，能写入后会自动补存。")
                           .arg(QDir::toNativeSeparators(FFileName),
                                full ? QCoreApplication::translate("TListingStore", "磁盘空间不足") : Error));
}

bool TListingStore::Resync()
{
    FOutOfStep = false;
    return RewriteCurrent() && RewriteDeleted();
}

bool TListingStore::RewriteCurrent()
{
    if (!Begin())
        return false;
    if (!Exec(QStringLiteral("DELETE FROM current_list")))
        return false;
    for (int row = 0; row < FTable->RecordCount(); ++row)
        if (!InsertRow(row))
            return false;
    return true;
}

void TListingStore::FollowRemoved()
{
    if (FOutOfStep)
        Commit(); // catches up from the table, which already lacks the rows
    else
        RewriteCurrent();
}

void TListingStore::KeepDeleted(TDeletedListings &Deleted)
{
    FDeleted = &Deleted;
    connect(&Deleted, &TDeletedListings::BatchAdded, this, &TListingStore::FollowDeleted);
    connect(&Deleted, &TDeletedListings::BatchTaken, this, &TListingStore::FollowDeleted);
    connect(&Deleted, &TDeletedListings::Forgotten, this, &TListingStore::FollowDeleted);
}

void TListingStore::FollowDeleted()
{
    if (FOutOfStep)
        Commit();
    else
        RewriteDeleted();
}

bool TListingStore::RewriteDeleted()
{
    if (!FDeleted)
        return true;
    if (!Begin())
        return false;
    if (!Exec(QStringLiteral("DELETE FROM deleted_list")))
        return false;
    QSqlQuery q(QSqlDatabase::database(FConnection, false));
    const QStringList marks(Fields().size() + 2, QStringLiteral("?"));
    if (!q.prepare(QStringLiteral("INSERT INTO deleted_list (batch, pos, %1) VALUES (%2)")
                       .arg(columnList(), marks.join(QStringLiteral(", "))))) {
        Failed(errorText(q.lastError()));
        return false;
    }
    for (const TDeletedBatch &batch : FDeleted->Batches()) {
        for (qsizetype pos = 0; pos < batch.Rows.size(); ++pos) {
            q.bindValue(0, batch.Id);
            q.bindValue(1, pos);
            for (int f = 0; f < ListingSchema::FieldCount; ++f)
                q.bindValue(f + 2, *batch.Rows[pos].Cells(f));
            if (!q.exec()) {
                Failed(errorText(q.lastError()));
                return false;
            }
        }
    }
    return true;
}

void TListingStore::ReadDeleted()
{
    if (!FDeleted)
        return;
    QList<TDeletedBatch> batches;
    const QSqlDatabase db = QSqlDatabase::database(FConnection, false);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (q.exec(QStringLiteral("SELECT batch, %1 FROM deleted_list ORDER BY batch, pos")
                   .arg(selectColumns(db, QStringLiteral("deleted_list"))))) {
        while (q.next()) {
            const qint64 id = q.value(0).toLongLong();
            if (batches.isEmpty() || batches.last().Id != id)
                batches << TDeletedBatch {id, {}};
            TListingRow row;
            for (int f = 0; f < ListingSchema::FieldCount; ++f)
                *row.Cells(f) = q.value(f + 1).toString();
            batches.last().Rows << row;
        }
    }
    FDeleted->Load(batches);
}

bool TListingStore::Commit()
{
    if (!FWritable)
        return false;
    if (FOutOfStep) {
        if (FLastAttempt.isValid() && FLastAttempt.elapsed() < qint64(RetrySeconds) * 1000)
            return false;
        if (!Resync())
            return false;
    }
    if (!FInTransaction)
        return true;
    QSqlDatabase db = QSqlDatabase::database(FConnection, false);
    if (!db.commit()) {
        Failed(errorText(db.lastError()));
        return false;
    }
    FInTransaction = false;
    FFailureShown = false;
    return true;
}

void TListingStore::FollowTruncated(int Row)
{
    if (!Begin())
        return;
    QSqlQuery q(QSqlDatabase::database(FConnection, false));
    q.prepare(QStringLiteral("DELETE FROM current_list WHERE pos >= ?"));
    q.addBindValue(Row);
    if (!q.exec())
        Failed(errorText(q.lastError()));
}

void TListingStore::OutboxAdd(const QString &ListKey, const TSharedRow &Row)
{
    if (!Begin())
        return;
    if (!FOutboxInsert) {
        FOutboxInsert = std::make_unique<QSqlQuery>(QSqlDatabase::database(FConnection, false));
        if (!FOutboxInsert->prepare(
                QStringLiteral("INSERT OR IGNORE INTO shared_outbox (list, uid, key_name_address, key_url,"
                               " key_place, cells) VALUES (?, ?, ?, ?, ?, ?)"))) {
            const QString error = errorText(FOutboxInsert->lastError());
            FOutboxInsert.reset();
            Failed(error);
            return;
        }
    }
    QSqlQuery &q = *FOutboxInsert;
    q.addBindValue(ListKey);
    q.addBindValue(Row.Uid);
    q.addBindValue(Row.KeyNameAddress);
    q.addBindValue(Row.KeyUrl);
    q.addBindValue(Row.KeyPlace);
    q.addBindValue(
        QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(Row.Cells)).toJson(QJsonDocument::Compact)));
    if (!q.exec())
        Failed(errorText(q.lastError()));
}

void TListingStore::OutboxRemove(const QStringList &Uids)
{
    if (!Begin())
        return;
    QSqlQuery q(QSqlDatabase::database(FConnection, false));
    q.prepare(QStringLiteral("DELETE FROM shared_outbox WHERE uid = ?"));
    for (const QString &uid : Uids) {
        q.addBindValue(uid);
        if (!q.exec()) {
            Failed(errorText(q.lastError()));
            return;
        }
    }
}

void TListingStore::OutboxMarkRefused(const QList<TSharedRow> &Rows)
{
    if (!Begin())
        return;
    QSqlQuery q(QSqlDatabase::database(FConnection, false));
    q.prepare(QStringLiteral("UPDATE shared_outbox SET refused = ? WHERE uid = ?"));
    for (const TSharedRow &row : Rows) {
        q.addBindValue(row.Refused.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(row.Refused));
        q.addBindValue(row.Uid);
        if (!q.exec()) {
            Failed(errorText(q.lastError()));
            return;
        }
    }
}

QList<TSharedRow> TListingStore::ReadOutbox(const QString &ListKey)
{
    QList<TSharedRow> rows;
    if (!QSqlDatabase::contains(FConnection))
        return rows;
    const QSqlDatabase db = QSqlDatabase::database(FConnection, false);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // A file of an earlier version read without writing has no reasons yet.
    const QString refused = presentColumns(db, QStringLiteral("shared_outbox")).contains(QLatin1String("refused"))
        ? QStringLiteral("refused")
        : QStringLiteral("NULL");
    q.prepare(QStringLiteral("SELECT uid, key_name_address, key_url, key_place, cells, %1 FROM shared_outbox WHERE "
                             "list = ? ORDER BY seq")
                  .arg(refused));
    q.addBindValue(ListKey);
    if (!q.exec())
        return rows;
    while (q.next()) {
        TSharedRow row;
        row.Uid = q.value(0).toString();
        row.KeyNameAddress = q.value(1).toString();
        row.KeyUrl = q.value(2).toString();
        row.KeyPlace = q.value(3).toString();
        for (const auto &cell : QJsonDocument::fromJson(q.value(4).toString().toUtf8()).array())
            row.Cells << cell.toString();
        row.Refused = q.value(5).toString();
        rows << row;
    }
    return rows;
}
