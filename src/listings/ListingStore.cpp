/*
 * Mirrors the listing table into a SQLite file, which also holds the last cleared list, the
 * deleted batches and the shared list's outbox. Open inspects the file's header before SQLite
 * opens it, reads it through a connection that cannot write, sets a damaged file aside, then
 * reopens it for writing and creates or upgrades the schema. Each table signal then opens a
 * transaction through Begin, which queues one Commit for the event loop, and writes just that
 * change. A write that fails rolls back and leaves the store out of step; Commit later rewrites
 * the current and deleted lists whole from memory, with FRetry trying again after a pause.
 */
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
#include <QtEndian>

#include "listings/DeletedListings.h"
#include "listings/ListingTable.h"
#include "listings/ListingTime.h"
#include "listings/SharedRow.h"
#include "listings/StoreLog.h"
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
    // Computed once; every column list, placeholder count and value index in this file follows
    // this order.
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
    // pos holds the row's index in the table. For fields NO and NAME the result is "CREATE TABLE
    // IF NOT EXISTS x (pos INTEGER PRIMARY KEY, no TEXT, name TEXT)", the join supplying each "
    // TEXT, " and the pattern the last " TEXT".
    return QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (pos INTEGER PRIMARY KEY, %2 TEXT)")
        .arg(name, columnNames().join(QStringLiteral(" TEXT, ")));
}

// The columns a list of the file has (a file of an earlier version lacks the later ones).
QStringList presentColumns(const QSqlDatabase &db, const QString &table)
{
    QStringList present;
    QSqlQuery q(db);
    // The second column of each table_info row is the column name; a failed query gives an empty
    // list, so every column then counts as missing.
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
    // The probe file is created inside the folder and removed again when it goes out of scope, so
    // only a folder that accepts a new file counts as writable.
    if (!QDir().mkpath(folder))
        return false;
    QTemporaryFile probe(folder + QStringLiteral("/.larkspire-probe-XXXXXX"));
    return probe.open();
}

// SQLite's primary result codes, as Qt's driver hands them over (QSqlError::nativeErrorCode).
enum TSqliteCode
{
    SqliteBusy = 5,
    SqliteLocked = 6,
    SqliteReadOnly = 8,
    SqliteIoError = 10,
    SqliteCorrupt = 11,
    SqliteFull = 13,
    SqliteCantOpen = 14,
    SqliteNotADatabase = 26,
};

// SQLite's extended codes keep the primary code in the low byte, so 266 gives 266 & 0xff = 10, an
// I/O error; a native code that is not a number gives 0, which matches no case.
int sqliteCode(const QSqlError &e) { return e.nativeErrorCode().toInt() & 0xff; }

// The reason in the user's language, with SQLite's own words after it.
QString errorText(const QSqlError &e)
{
    // The database's own message is preferred; the driver's text is used only when SQLite gave
    // none.
    const QString sqlite = e.databaseText().isEmpty() ? e.driverText() : e.databaseText();
    QString reason;
    switch (sqliteCode(e)) {
    case SqliteBusy:
    case SqliteLocked: reason = QCoreApplication::translate("TListingStore", "数据文件被另一个程序锁定"); break;
    case SqliteReadOnly: reason = QCoreApplication::translate("TListingStore", "数据文件只读"); break;
    case SqliteIoError: reason = QCoreApplication::translate("TListingStore", "读写数据文件出错"); break;
    case SqliteCorrupt: reason = QCoreApplication::translate("TListingStore", "数据文件已损坏"); break;
    case SqliteFull: reason = QCoreApplication::translate("TListingStore", "磁盘空间不足"); break;
    case SqliteCantOpen: reason = QCoreApplication::translate("TListingStore", "数据文件无法打开"); break;
    case SqliteNotADatabase: reason = QCoreApplication::translate("TListingStore", "不是数据库文件"); break;
    default: break;
    }
    // A code without a translated reason shows SQLite's words alone, or a fixed note when there
    // are none either.
    if (reason.isEmpty())
        return sqlite.isEmpty() ? QCoreApplication::translate("TListingStore", "SQLite 没有说明原因") : sqlite;
    return sqlite.isEmpty() ? reason : QCoreApplication::translate("TListingStore", "%1（%2）").arg(reason, sqlite);
}

// The application id a file's SQLite header gives; 0 without one.
quint32 headerApplicationId(const QString &file)
{
    QFile f(file);
    // The SQLite header stores the application id as a big-endian 32-bit integer at offset 68, so
    // 72 bytes reach it; a shorter or unreadable file gives 0.
    const QByteArray h = f.open(QIODevice::ReadOnly) ? f.read(72) : QByteArray();
    return h.size() < 72 ? 0 : qFromBigEndian<quint32>(reinterpret_cast<const uchar *>(h.constData()) + 68);
}
} // namespace

namespace {
// TIME as kept now: earlier versions wrote the locale's text, read back here.
struct TKeptTimes
{
    // Set once any cell was rewritten; ReadCurrent hands it on to FTimesToRewrite.
    bool Changed = false;
    std::unique_ptr<ListingTime::TLegacyReader> Reader; // made at the first such text

    QString Of(const QString &Cell)
    {
        // Empty cells and cells already kept as instants pass through unchanged and never create
        // the reader.
        if (Cell.isEmpty() || ListingTime::IsInstant(Cell))
            return Cell;
        if (!Reader)
            Reader = std::make_unique<ListingTime::TLegacyReader>(QLocale::system());
        QString kept = Reader->Normalized(Cell);
        // Stays true once set, so a single older cell is enough to have the list written back.
        Changed = Changed || kept != Cell;
        return kept;
    }
};
} // namespace

// DataFolder ends with a separator, so the name is appended directly.
QString TListingStore::FileName(const QString &DataFolder) { return DataFolder + QStringLiteral("listings.sqlite"); }

// FTable is the table's record set, read directly when rows are inserted; FListings is used for
// loading, resetting and reading single cells.
TListingStore::TListingStore(QString FileName, TListingTable &Table, QObject *parent)
    : QObject(parent)
    , FFileName(std::move(FileName))
    , FSql(QStringLiteral("larkspire-store"))
    , FConnection(FSql.Name())
    , FListings(Table)
    , FTable(&Table.Records())
{
    // Each appended row becomes its own INSERT inside the transaction Begin keeps open until the
    // queued Commit.
    connect(&Table, &TListingTable::RowsAppended, this, [this](int First, int Count) {
        for (int row = First; row < First + Count; ++row)
            FollowAppended(row);
    });
    connect(&Table, &TListingTable::CellChanged, this, &TListingStore::FollowCell);
    connect(&Table, &TListingTable::FieldCleared, this, &TListingStore::FollowFieldCleared);
    connect(&Table, &TListingTable::RowsRemoved, this, &TListingStore::FollowRemoved);
    // Inserted rows shift the positions of those after them, so they are handled like removal: the
    // whole list is rewritten.
    connect(&Table, &TListingTable::RowsInserted, this, &TListingStore::FollowRemoved);
    connect(&Table, &TListingTable::RowsTruncated, this, &TListingStore::FollowTruncated);
    connect(&Table, &TListingTable::AboutToClear, this, &TListingStore::FollowClearing);
    connect(&Table, &TListingTable::TableReset, this, &TListingStore::FollowReset);
    // The timeout invalidates FLastAttempt so Commit's pause between catch-up attempts does not
    // skip the timer's own attempt.
    FRetry.setSingleShot(true);
    connect(&FRetry, &QTimer::timeout, this, [this] {
        FLastAttempt.invalidate();
        Commit();
    });
}

// A store destroyed with changes outstanding still tries to write them before its connection
// closes.
TListingStore::~TListingStore()
{
    FLastAttempt.invalidate(); // a last try to catch up, however recent the one before
    Commit();
    CloseConnection();
}

bool TListingStore::OpenConnection(TAccess Access)
{
    // All three modes name the same file; they differ in whether the connection may write and
    // whether SQLite looks for lock files.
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

// Tries a read-only connection first, then an immutable one. On success the connection stays open
// with the table loaded; on failure each attempt is closed and Error holds the last attempt's
// text.
bool TListingStore::ReadOnlyLoad(QString &Error)
{
    for (TAccess access : {TAccess::ReadOnly, TAccess::Immutable}) {
        TFault fault;
        if (OpenConnection(access) && CheckAndLoad(fault))
            return true;
        Error = fault.Text;
        CloseConnection();
    }
    return false;
}

void TListingStore::CloseConnection()
{
    // The prepared queries are released first because they belong to the connection being closed;
    // FWritable then stays false until Open enables it again.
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
    // database(name, false) returns the existing connection without opening it. Any failure goes
    // through Failed, which rolls back the whole open transaction, not only this statement.
    QSqlQuery q(QSqlDatabase::database(FConnection, false));
    if (q.exec(Sql))
        return true;
    Failed(errorText(q.lastError()));
    return false;
}

// Ours decides a corrupt or not-a-database result: Damaged leads Open to set the file aside,
// NotOurs leaves it untouched.
TListingStore::TFault TListingStore::FaultOf(const QSqlError &Error, bool Ours)
{
    TFault fault;
    fault.Text = errorText(Error);
    switch (sqliteCode(Error)) {
    case SqliteBusy:
    case SqliteLocked: fault.Kind = TFault::Locked; break;
    case SqliteReadOnly: fault.Kind = TFault::ReadOnly; break;
    // Only a file known to be ours is damaged; another is just not ours.
    case SqliteCorrupt:
    case SqliteNotADatabase: fault.Kind = Ours ? TFault::Damaged : TFault::NotOurs; break;
    default: fault.Kind = TFault::Other; break;
    }
    return fault;
}

// Judges the file without SQLite, in order: a folder, not a regular file, unreadable, empty, wrong
// magic string, another program's id. An empty file and an id of 0 both pass; CheckAndLoad decides
// those.
TListingStore::TFault TListingStore::LookAtFile() const
{
    const QFileInfo info(FFileName);
    if (info.isDir())
        return {TFault::NotOurs, QCoreApplication::translate("TListingStore", "这是一个文件夹")};
    if (!info.isFile())
        return {TFault::NotOurs, QCoreApplication::translate("TListingStore", "这不是一个普通文件")};
    QFile file(FFileName);
    if (!file.open(QIODevice::ReadOnly))
        return {TFault::Other, file.errorString()};
    const QByteArray header = file.read(100);
    if (header.isEmpty())
        return {}; // nothing written yet
    // The 16-byte SQLite magic string, including its final NUL, begins every database file.
    if (!header.startsWith(QByteArrayLiteral("SQLite format 3\0")))
        return {TFault::NotOurs, QCoreApplication::translate("TListingStore", "这不是 SQLite 数据库文件")};
    const quint32 id = headerApplicationId(FFileName);
    if (id != 0 && id != quint32(ApplicationId))
        return {TFault::NotOurs,
                QCoreApplication::translate("TListingStore", "这是另一个程序的 SQLite 数据库（application_id %1）")
                    .arg(id)};
    return {};
}

bool TListingStore::CheckAndLoad(TFault &Fault)
{
    QSqlDatabase db = QSqlDatabase::database(FConnection, false);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // Until SQLite has read the file, only its header says whose it is.
    const bool oursByHeader = headerApplicationId(FFileName) == quint32(ApplicationId);
    QStringList tables;
    if (!q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"))) {
        Fault = FaultOf(q.lastError(), oursByHeader);
        return false;
    }
    while (q.next())
        tables << q.value(0).toString();
    // No result row is treated like a failed query; a failure here is classed using the header's
    // verdict.
    if (!q.exec(QStringLiteral("PRAGMA application_id")) || !q.next()) {
        Fault = FaultOf(q.lastError(), oursByHeader);
        return false;
    }
    const int id = q.value(0).toInt();
    const bool hasLists
        = tables.contains(QStringLiteral("current_list")) && tables.contains(QStringLiteral("cleared_list"));
    // Ours: our application id, or our lists in a copy that lost it (a dump read back).
    if (id != ApplicationId && !(id == 0 && hasLists)) {
        // A file of no bytes has never been written: it is made into a store below.
        if (tables.isEmpty() && QFileInfo(FFileName).size() == 0)
            return true;
        Fault
            = {TFault::NotOurs,
               QCoreApplication::translate("TListingStore", "这是另一个程序的 SQLite 数据库，其中没有本程序的数据表")};
        return false;
    }
    if (!tables.contains(QStringLiteral("current_list")))
        return true; // our file without its lists yet: they are made below
    // A damaged page in either list shows here rather than at a later clearing.
    if (!q.exec(QStringLiteral("PRAGMA quick_check")) || !q.next()) {
        Fault = FaultOf(q.lastError(), true);
        return false;
    }
    // quick_check answers a single "ok" row when it finds nothing; otherwise its first row
    // describes a problem and becomes the Damaged text.
    if (q.value(0).toString() != QLatin1String("ok")) {
        Fault = {TFault::Damaged, q.value(0).toString()};
        return false;
    }
    // The statement is finished so the read below runs on the connection without this query still
    // active.
    q.finish();

    QString error;
    // The table is filled by handing Load a callback that reads the current list into its records;
    // error is captured for the fault below.
    if (FListings.Load([&](TQavMemoryDataSet &Records) { return ReadCurrent(Records, error); }))
        return true;
    // The file passed the check: a read that fails now is no sign of damage.
    Fault = {TFault::Other, error};
    return false;
}

// Appends one record per stored row in pos order, setting each field the record set has; a field
// it lacks is skipped. FTimesToRewrite is set only when the whole read succeeds.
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
    // TIME's index among the fields, the one column whose cells go through TKeptTimes.
    const qsizetype time = ListingSchema::Index(TListingField::TIME);
    TKeptTimes times;
    while (q.next()) {
        Records.Append();
        for (qsizetype f = 0; f < count; ++f)
            if (fields[f])
                fields[f]->SetAsString(f == time ? times.Of(q.value(int(f)).toString()) : q.value(int(f)).toString());
    }
    // next() also ends on an error, so the error is checked after the loop rather than trusting
    // the row count.
    if (q.lastError().isValid()) {
        Error = errorText(q.lastError());
        return false;
    }
    FTimesToRewrite = times.Changed;
    return true;
}

// Runs at every open and on a pending retry, so each step can be repeated: tables are created only
// if missing and columns added only if absent. Everything runs in one transaction; a failing step
// rolls back all of it and leaves its error in Error.
bool TListingStore::CreateSchema(QSqlError &Error)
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
    if (!q.exec(QStringLiteral("BEGIN"))) {
        Error = q.lastError();
        return false;
    }
    for (const QString &sql : steps)
        if (!q.exec(sql)) {
            Error = q.lastError();
            q.exec(QStringLiteral("ROLLBACK"));
            return false;
        }
    // A list kept by an earlier version gains the later columns, its rows kept.
    for (const QString &table : {QStringLiteral("current_list"), QStringLiteral("cleared_list")}) {
        const QStringList present = presentColumns(db, table);
        for (const QString &column : columnNames())
            if (!present.contains(column)
                && !q.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 TEXT").arg(table, column))) {
                Error = q.lastError();
                q.exec(QStringLiteral("ROLLBACK"));
                return false;
            }
    }
    // An outbox of an earlier version gains the reason of a refusal; its entries wait.
    if (!presentColumns(db, QStringLiteral("shared_outbox")).contains(QLatin1String("refused"))
        && !q.exec(QStringLiteral("ALTER TABLE shared_outbox ADD COLUMN refused TEXT"))) {
        Error = q.lastError();
        q.exec(QStringLiteral("ROLLBACK"));
        return false;
    }
    // A commit that fails is rolled back too, so no half-made schema is left behind.
    if (q.exec(QStringLiteral("COMMIT")))
        return true;
    Error = q.lastError();
    q.exec(QStringLiteral("ROLLBACK"));
    return false;
}

// Builds a free name beside the file: listings.sqlite becomes listings.damaged-<stamp>.sqlite,
// with the stamp as yyyyMMdd-HHmmss, then listings.damaged-<stamp>-1.sqlite, -2 and so on while a
// name is taken.
QString TListingStore::SetAside(QString &Error)
{
    const QFileInfo info(FFileName);
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target;
    for (int n = 0;; ++n) {
        target = info.absolutePath() + u'/' + info.completeBaseName() + QStringLiteral(".damaged-") + stamp
            + (n ? QStringLiteral("-%1").arg(n) : QString()) + u'.' + info.suffix();
        // A name whose log file exists is skipped too, so the moved companions cannot land on an
        // earlier pair's files.
        if (!QFileInfo::exists(target) && !QFileInfo::exists(target + QStringLiteral("-wal")))
            break;
    }
    // QFile::rename never replaces an existing file.
    if (!QFile::rename(FFileName, target)) {
        // An empty result means the file stayed where it was; Error carries the reason.
        Error = QFile(FFileName).errorString();
        return QString();
    }
    // The log and shared-memory files follow the main file under the new name; one that cannot be
    // moved stays under the old name.
    for (const char *companion : {"-wal", "-shm"}) {
        const QString from = FFileName + QLatin1String(companion);
        if (QFileInfo::exists(from))
            QFile::rename(from, target + QLatin1String(companion));
    }
    return target;
}

// StoreLog decides whether the log file beside the data file belongs to it; an empty reason means
// it does and nothing is done. Otherwise the log is moved aside and a note is returned for the
// user, in one of two forms depending on whether the move worked.
QString TListingStore::SetAsideForeignLog(TStoreOpenResult &Result)
{
    const QString why = StoreLog::ForeignReason(FFileName);
    if (why.isEmpty())
        return QString();
    QString error;
    Result.SetAsideLog = StoreLog::MoveAside(FFileName, error);
    const QString log = QDir::toNativeSeparators(FFileName + QStringLiteral("-wal"));
    if (Result.SetAsideLog.isEmpty())
        return QCoreApplication::translate("TListingStore",
                                           "数据文件旁的日志文件“%1”不是它的：%2；但它无法改名保留：%3。")
            .arg(log, why, error);
    return QCoreApplication::translate(
               "TListingStore",
               "数据文件旁的日志文件“%1”不是它的：%2。它没有用上，已改名为“%3”保留；数据文件按保存时的内容打开。")
        .arg(log, why, QDir::toNativeSeparators(Result.SetAsideLog));
}

// SQLite waits up to Ms milliseconds for another connection's lock before it reports the file as
// busy.
void TListingStore::SetBusyWait(int Ms)
{
    QSqlQuery q(QSqlDatabase::database(FConnection, false));
    q.exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(Ms));
}

TStoreOpenResult TListingStore::Open()
{
    // Every state flag is reset and the table emptied first, so each return below leaves a known
    // table; the Loaded reset is ignored by FollowReset.
    CloseConnection();
    FOutOfStep = false;
    FSchemaPending = false;
    FFailureShown = false;
    FRetry.stop();
    FListings.Replace({}, TListingReset::Loaded);
    const TQavMemoryDataSet &Table = *FTable;
    TStoreOpenResult result;
    const QString folder = QFileInfo(FFileName).absolutePath();
    const QString shownFile = QDir::toNativeSeparators(FFileName);
    const bool exists = QFileInfo::exists(FFileName);
    QString error;
    const auto notOurs = [&shownFile](const TFault &f) {
        return QCoreApplication::translate("TListingStore",
                                           "“%1”不是本程序的数据文件：%2。它保持原样，不会被改动；本次采集的数据不会"
                                           "保存。把它移走或改名后重新启动，即可重新保存数据。")
            .arg(shownFile, f.Text);
    };
    const auto unreadable = [&shownFile](const TFault &f) {
        return QCoreApplication::translate("TListingStore",
                                           "数据文件“%1”无法读出：%2。它保持原样，本次采集的数据不会保存。")
            .arg(shownFile, f.Text);
    };

    // What is not a store of ours is never opened by SQLite: nothing can be written into it.
    if (exists) {
        // A file that fails the header inspection is never opened by SQLite; one it cannot read
        // returns with the status left at its default.
        const TFault fault = LookAtFile();
        if (fault.Kind == TFault::NotOurs) {
            result.Status = TStoreOpenResult::Foreign;
            result.Message = notOurs(fault);
            return result;
        }
        if (fault.Kind != TFault::None) {
            result.Message = unreadable(fault);
            return result;
        }
    }

    // With an unwritable folder FWritable is never set, so nothing the table does afterwards is
    // written.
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
        // A failed read-only load may have filled the table partly, so it is emptied again.
        CloseConnection();
        FListings.Replace({}, TListingReset::Loaded);
        result.Message
            = QCoreApplication::translate("TListingStore", "数据文件夹“%1”不能写入，本次采集的数据不会保存。")
                  .arg(QDir::toNativeSeparators(folder));
        return result;
    }

    // Told after whatever else the opening has to say.
    QString logNote;
    // Every return after this point goes through told, so the log note is never lost.
    const auto told = [&logNote](TStoreOpenResult r) {
        if (!logNote.isEmpty())
            r.Message = r.Message.isEmpty() ? logNote : r.Message + u'\n' + logNote;
        return r;
    };

    if (exists) {
        // The log is dealt with before any connection opens the data file.
        logNote = SetAsideForeignLog(result);
        // Read through a connection that cannot write: closing it never writes into a file
        // that turns out not to be ours. The store is opened for writing below.
        TFault fault;
        // On success only the read-only connection is closed; the table keeps the rows it loaded.
        if (OpenConnection(TAccess::ReadOnly) && CheckAndLoad(fault)) {
            CloseConnection();
        } else {
            // When the connection could not even open, no fault was set; it is taken from the
            // connection's last error, with the file not assumed to be ours.
            if (fault.Kind == TFault::None)
                fault = FaultOf(QSqlDatabase::database(FConnection, false).lastError(), false);
            CloseConnection();
            FListings.Replace({}, TListingReset::Loaded);
            switch (fault.Kind) {
            case TFault::NotOurs:
                result.Status = TStoreOpenResult::Foreign;
                result.Message = notOurs(fault);
                return told(result);
            case TFault::Locked:
                result.Message = QCoreApplication::translate("TListingStore",
                                                             "数据文件“%1”无法读出：%2。它保持原样，本次采集的数据不会"
                                                             "保存；关闭锁定它的程序后重新启动，即可继续保存。")
                                     .arg(shownFile, fault.Text);
                return told(result);
            // Only a damaged file goes on to be set aside; every other fault returns with the file
            // left as it is.
            case TFault::Damaged: break;
            default: result.Message = unreadable(fault); return told(result);
            }
            error = fault.Text;
            QString renameError;
            // Once renamed, the read-write open below creates a new, empty file under the old
            // name.
            result.SetAsideFile = SetAside(renameError);
            if (result.SetAsideFile.isEmpty()) {
                result.Message
                    = QCoreApplication::translate(
                          "TListingStore",
                          "数据文件“%1”无法读出：%2；也无法改名保留：%3。它保持原样，本次采集的数据不会保存。")
                          .arg(shownFile, error, renameError);
                return told(result);
            }
            // This status survives to the end: a successful open below keeps SetAside rather than
            // Opened.
            result.Status = TStoreOpenResult::SetAside;
            result.Message
                = QCoreApplication::translate(
                      "TListingStore",
                      "数据文件“%1”已损坏，无法读出上次采集的数据：%2。原文件已改名为“%3”保留，本次从空列表开始。")
                      .arg(shownFile, error, QDir::toNativeSeparators(result.SetAsideFile));
        }
    }

    // Also the path for a file that did not exist: opening for writing creates it.
    if (!OpenConnection(TAccess::ReadWrite)) {
        error = errorText(QSqlDatabase::database(FConnection, false).lastError());
        CloseConnection();
        FListings.Replace({}, TListingReset::Loaded);
        result.Status = TStoreOpenResult::Unavailable;
        result.Message
            = QCoreApplication::translate("TListingStore", "无法打开数据文件“%1”：%2。本次采集的数据不会保存。")
                  .arg(shownFile, error);
        return told(result);
    }
    SetBusyWait(BusyMs);
    QSqlError failure;
    {
        QSqlQuery q(QSqlDatabase::database(FConnection, false));
        // WAL: a commit appends to the log, and a crash at any moment leaves the last
        // commit whole. NORMAL syncs at checkpoints: a killed process loses nothing.
        if (!q.exec(QStringLiteral("PRAGMA journal_mode = WAL"))
            || !q.exec(QStringLiteral("PRAGMA synchronous = NORMAL")))
            failure = q.lastError();
    }
    if (!failure.isValid())
        CreateSchema(failure);
    ReadDeleted();
    if (!failure.isValid()) {
        FWritable = true;
        // Begin queues the commit, so the rewritten list reaches the file once the event loop runs
        // again.
        if (FTimesToRewrite) // written once as instants; the next start reads them as they are
            RewriteCurrent();
        if (result.Status != TStoreOpenResult::SetAside)
            result.Status = TStoreOpenResult::Opened;
        result.Restored = Table.RecordCount();
        return told(result);
    }
    const TFault fault = FaultOf(failure, true);
    result.Restored = Table.RecordCount();
    // Starting FLastAttempt now makes Commit wait a full retry period before its first attempt.
    if (fault.Kind == TFault::Locked) {
        // Another program holds the write lock: the listings wait in the table, and the
        // store writes its schema and every row once it lets go (Commit, FRetry).
        FWritable = true;
        FSchemaPending = true;
        FOutOfStep = true;
        FFailureShown = true; // said here
        FLastError = fault.Text;
        FLastAttempt.start();
        FRetry.start(RetrySeconds * 1000);
        result.Status = TStoreOpenResult::Locked;
        result.Message = QCoreApplication::translate("TListingStore",
                                                     "数据文件“%1”暂时不能写入：%2。已读出上次保存的%3条数据；本次采"
                                                     "集的数据先留在列表中，锁定解除后会自动保存。")
                             .arg(shownFile, fault.Text)
                             .arg(result.Restored);
        return told(result);
    }
    // The listings were read; they are shown, and stay as they are in the file.
    result.Status = TStoreOpenResult::ReadOnly;
    result.Message
        = QCoreApplication::translate("TListingStore",
                                      "数据文件“%1”不能写入：%2。已读出上次保存的%3条数据，但本次采集的数据不会保存。")
              .arg(shownFile, fault.Text)
              .arg(result.Restored);
    return told(result);
}

// Refuses while the store cannot write or is out of step, since changes are then caught up from
// the table by Resync. An open transaction is reused; a new one queues exactly one Commit.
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
        // One placeholder per field plus one for pos: with 30 fields the statement takes 31
        // values.
        QStringList marks(Fields().size() + 1, QStringLiteral("?"));
        if (!FInsert->prepare(QStringLiteral("INSERT INTO current_list (pos, %1) VALUES (%2)")
                                  .arg(columnList(), marks.join(QStringLiteral(", "))))) {
            const QString error = errorText(FInsert->lastError());
            // The failed statement is dropped so the next insert prepares it again.
            FInsert.reset();
            Failed(error);
            return false;
        }
    }
    QSqlQuery &q = *FInsert;
    q.bindValue(0, Row);
    for (qsizetype i = 0; i < Fields().size(); ++i) {
        const TMField *f = FTable->FindField(Fields()[i]);
        // The raw cell is stored; a field the record set lacks, or one with fewer cells than Row,
        // is stored as an empty text.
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

// One UPDATE per changed cell, keyed by the row's position, with the value read back from the
// table after the change.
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

// Empties the column in every stored row, matching the table's emptied field.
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

// FClearingKept is reset after every clearing, so the next one must be kept again.
void TListingStore::FollowClearing()
{
    // Written ahead by KeepForClearing; a clearing that did not ask is kept as it can be.
    if (!FClearingKept) {
        QString refusal;
        KeepForClearing(refusal);
    }
    FClearingKept = false;
}

// Nothing needs keeping when the store cannot write or the table is empty, and true lets the
// clearing go ahead. Otherwise pending changes are committed, the old cleared list is dropped, the
// current list renamed to take its place, a new empty current list made, and the swap committed.
bool TListingStore::KeepForClearing(QString &Refusal)
{
    FClearingKept = false;
    if (!FWritable || !FTable || FTable->RecordCount() == 0)
        return true;
    // What the file lags behind is written first, now: the cleared list must be the
    // table's rows. Renaming is cheap whatever the list's length.
    FLastAttempt.invalidate();
    // Invalidating FLastAttempt above lets an out-of-step Commit catch up now instead of waiting
    // out its pause.
    if (Commit() && Begin() && Exec(QStringLiteral("DROP TABLE cleared_list"))
        && Exec(QStringLiteral("ALTER TABLE current_list RENAME TO cleared_list"))
        && Exec(createTable(QStringLiteral("current_list"))) && Commit()) {
        FClearingKept = true;
        return true;
    }
    // FLastError holds the text of the latest failed write, which is shown with the refusal.
    Refusal = QCoreApplication::translate("TListingStore",
                                          "列表没有清空，因为清空前的数据无法保存到“%1”：%2。"
                                          "清空后它们将无法恢复；能写入后请再试一次。")
                  .arg(QDir::toNativeSeparators(FFileName), FLastError);
    return false;
}

// Swaps the lists back: the cleared list becomes current again and a new empty cleared list is
// made. Table rows beyond the restored count are then inserted after them; with 10 restored and 12
// in the table, rows 10 and 11 are inserted.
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

// 0 when there is no connection or the count query fails.
int TListingStore::ClearedCount()
{
    if (!QSqlDatabase::contains(FConnection))
        return 0;
    QSqlQuery q(QSqlDatabase::database(FConnection, false));
    if (!q.exec(QStringLiteral("SELECT count(*) FROM cleared_list")) || !q.next())
        return 0;
    return q.value(0).toInt();
}

// Reads the cleared list in pos order, TIME cells brought to the current form; these are not
// written back. False without a connection or when the query fails.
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

// The rollback discards every change since Begin, so the file lags the table; FOutOfStep then
// keeps Begin refusing until Commit's Resync rewrites the lists. The message is emitted once,
// until a successful commit clears FFailureShown.
void TListingStore::Failed(const QString &Error)
{
    QSqlDatabase db = QSqlDatabase::database(FConnection, false);
    if (FInTransaction) {
        db.rollback();
        FInTransaction = false;
    }
    FOutOfStep = true;
    FLastError = Error;
    FLastAttempt.start();
    // Caught up by the next Commit, or by this timer when nothing else writes.
    FRetry.start(RetrySeconds * 1000);
    if (FFailureShown)
        return;
    FFailureShown = true;
    Q_EMIT WriteFailed(QCoreApplication::translate("TListingStore",
                                                   "采集的数据无法保存到“%1”：%2。数据仍在列表中，能写入后会自动补存。")
                           .arg(QDir::toNativeSeparators(FFileName), Error));
}

bool TListingStore::Resync()
{
    // Cleared first because Begin refuses while the store is out of step.
    FOutOfStep = false;
    return RewriteCurrent() && RewriteDeleted();
}

// Replaces the whole current list from the table, row by row, inside the open transaction; the
// first failure stops it.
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

// Positions shift when rows go, so the whole list is rewritten rather than deleted row by row.
void TListingStore::FollowRemoved()
{
    if (FOutOfStep)
        Commit(); // catches up from the table, which already lacks the rows
    else
        RewriteCurrent();
}

// Any change to the deleted batches, added, taken back or forgotten, rewrites deleted_list whole.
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
    // Two extra placeholders for the batch id and the row's position in its batch.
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

// Rows arrive ordered by batch, so a new batch starts whenever the id changes. A failed query
// loads an empty list into the deleted record.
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

// False when the store cannot write. When out of step, attempts are spaced a retry period apart; a
// due attempt waits only briefly for locks, writes a pending schema, rewrites the lists from
// memory, then commits. A success clears FFailureShown and stops FRetry.
bool TListingStore::Commit()
{
    if (!FWritable)
        return false;
    bool written = true;
    const bool catchingUp = FOutOfStep;
    if (catchingUp) {
        // An attempt within RetrySeconds of the last one returns false at once; FRetry makes the
        // next try once the period has passed.
        if (FLastAttempt.isValid() && FLastAttempt.elapsed() < qint64(RetrySeconds) * 1000)
            return false;
        // Another program's lock is waited for briefly only: the attempts repeat.
        SetBusyWait(RetryBusyMs);
        if (FSchemaPending) {
            QSqlError error;
            written = CreateSchema(error);
            if (written)
                FSchemaPending = false;
            else
                Failed(errorText(error));
        }
        // When the schema could not be written, the lists are not rewritten and nothing is
        // committed.
        written = written && Resync();
    }
    // With no open transaction there is nothing to commit, and the result is true unless catching
    // up failed.
    if (written && FInTransaction) {
        // A query of its own: QSqlDatabase::commit drops SQLite's error code.
        QSqlQuery q(QSqlDatabase::database(FConnection, false));
        written = q.exec(QStringLiteral("COMMIT"));
        if (written) {
            FInTransaction = false;
            FFailureShown = false;
            FRetry.stop();
        } else {
            Failed(errorText(q.lastError()));
        }
    }
    // The short lock wait is only for catch-up attempts; normal writes wait BusyMs again.
    if (catchingUp)
        SetBusyWait(BusyMs);
    return written;
}

// Drops the stored rows at and past Row, matching the table losing its tail.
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
        // uid is unique, so with INSERT OR IGNORE a uid already waiting keeps its first entry.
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
    // The cells are stored as one compact JSON array of strings.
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
    // One statement is executed per uid; the first failure stops the loop and rolls everything
    // back.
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
        // An empty reason is stored as NULL rather than an empty text.
        q.addBindValue(row.Refused.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(row.Refused));
        q.addBindValue(row.Uid);
        if (!q.exec()) {
            Failed(errorText(q.lastError()));
            return;
        }
    }
}

// Entries of one list in the order they were added; empty without a connection or when the query
// fails.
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
    TKeptTimes times; // an entry kept by an earlier version holds the locale's text
    while (q.next()) {
        TSharedRow row;
        row.Uid = q.value(0).toString();
        row.KeyNameAddress = q.value(1).toString();
        row.KeyUrl = q.value(2).toString();
        row.KeyPlace = q.value(3).toString();
        // A JSON value that is not a string gives an empty cell.
        for (const auto &cell : QJsonDocument::fromJson(q.value(4).toString().toUtf8()).array())
            row.Cells << cell.toString();
        // The cells follow NO: TIME one place earlier than in the table.
        if (const qsizetype time = ListingSchema::Index(TListingField::TIME) - 1; time < row.Cells.size())
            row.Cells[time] = times.Of(row.Cells[time]);
        row.Refused = q.value(5).toString();
        rows << row;
    }
    return rows;
}
