#include "listings/SharedList.h"

#include <QCoreApplication>
#include <QHash>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <QRandomGenerator>
#include <algorithm>

#include "listings/ListingStore.h"
#include "listings/ListingTable.h"
#include "listings/SharedListWorker.h"
#include "util/TextUnits.h"

namespace {
// One round uploads and reads at most this many rows, so a long catch-up reaches the
// grid in steps the UI thread can take between frames.
constexpr int UploadChunk = 500;
constexpr int FetchChunk = 1000;
// First argument of the list's advisory lock: one writer per list at a time, so a
// list's row ids are committed in the order they are given out and a reader that
// follows the last id never skips one.
constexpr int ListLockSpace = 0x4C4B;

QString errorText(const QSqlError &e)
{
    QString text = e.databaseText().isEmpty() ? e.driverText() : e.databaseText();
    text = text.trimmed();
    return text.isEmpty() ? e.text() : text;
}

// Why the server refused a row, as the user reads it: the server's first line without
// its "ERROR:" (what follows shows the statement, values and all), and its code.
QString refusalReason(const QSqlError &e)
{
    QString text = e.databaseText().section(u'\n', 0, 0).trimmed();
    if (text.startsWith(QLatin1String("ERROR:")))
        text = text.mid(6).trimmed();
    if (text.isEmpty())
        text = errorText(e);
    const QString code = e.nativeErrorCode();
    if (!code.isEmpty() && !text.contains(code))
        text += QStringLiteral(" (%1)").arg(code);
    return text;
}

// The unique-key conflict the insert's ON CONFLICT leaves out (a deferred key): the row is there.
bool isAlreadyThere(const QSqlError &e) { return e.nativeErrorCode() == QLatin1String("23505"); }

// Identifiers come from the table's own field list, never from the user; quoted all the same.
QString quoted(const QString &column) { return u'"' + column + u'"'; }
} // namespace

// ------------------------------------------------------------------ worker thread

TSharedListWorker::TSharedListWorker(TSharedListSettings Settings, QString Password, const QStringList &Fields,
                                     int PollMs, int RetryMs)
    : FSettings(std::move(Settings))
    , FPassword(std::move(Password))
    , FConnection(QStringLiteral("larkspire-shared"))
    , FPollMs(PollMs)
    , FRetryMs(RetryMs)
{
    static const QRegularExpression plain(QStringLiteral("^[a-z][a-z0-9_]*$"));
    for (const QString &field : Fields)
        if (plain.match(field.toLower()).hasMatch())
            FColumns << field.toLower();
    FTimeColumn = int(FColumns.indexOf(QStringLiteral("time")));
}

TSharedListWorker::~TSharedListWorker() { Finish(); }

QSqlDatabase TSharedListWorker::Db() const { return FConnection.Database(); }

TSharedFault TSharedListWorker::Classify(const QString &ServerText)
{
    const auto has = [&](const char *what) { return ServerText.contains(QLatin1String(what), Qt::CaseInsensitive); };
    if (has("password authentication failed"))
        return TSharedFault::WrongPassword;
    if (has("no password supplied"))
        return TSharedFault::NoPassword;
    if (has("database") && has("does not exist"))
        return TSharedFault::NoDatabase;
    if (has("could not connect") || has("connection refused") || has("could not translate host name") || has("timeout")
        || has("timed out") || has("server closed the connection") || has("no connection to the server")
        || has("terminating connection") || has("connection to server") || has("the database system is"))
        return TSharedFault::Unreachable;
    return TSharedFault::Other;
}

bool TSharedListWorker::IsRowRefusal(const QString &SqlState)
{
    // Classes another try can get past: connection (08), invalid transaction state such as
    // a server gone read-only (25), transaction rollback (40), insufficient resources (53),
    // a lock not available (55), operator intervention (57), system and internal errors
    // (58, XX). No code at all: the server never answered.
    static const QStringList passing
        = {QStringLiteral("08"), QStringLiteral("25"), QStringLiteral("40"), QStringLiteral("53"),
           QStringLiteral("55"), QStringLiteral("57"), QStringLiteral("58"), QStringLiteral("XX")};
    return SqlState.size() == 5 && !passing.contains(SqlState.left(2));
}

QString TSharedListWorker::FaultMessage(TSharedFault Fault, const TSharedListSettings &Settings, const QString &Detail)
{
    const QString local = tr("数据先保存在本机，连接恢复后自动上传。");
    switch (Fault) {
    case TSharedFault::None: return QString();
    case TSharedFault::Unreachable:
        return tr("无法连接到共享列表服务器 %1:%2，请检查主机和端口，以及服务器是否已启动。")
                   .arg(Settings.Host)
                   .arg(Settings.Port)
            + local;
    case TSharedFault::NoPassword:
        return tr("服务器要求用户“%1”的密码：请在共享列表设置中输入，或写入 ~/.pgpass。").arg(Settings.User) + local;
    case TSharedFault::WrongPassword:
        return tr("服务器拒绝了用户“%1”的密码，请检查密码（或 ~/.pgpass）。").arg(Settings.User) + local;
    case TSharedFault::NoDatabase:
        return tr("服务器 %1:%2 上没有数据库“%3”，请检查数据库名称。")
                   .arg(Settings.Host)
                   .arg(Settings.Port)
                   .arg(Settings.Database)
            + local;
    case TSharedFault::Other: break;
    }
    return tr("共享列表出错：%1。").arg(Detail) + local;
}

void TSharedListWorker::Begin()
{
    FTimer = new QTimer(this);
    FTimer->setSingleShot(true);
    connect(FTimer, &QTimer::timeout, this, &TSharedListWorker::Tick);
    Tick();
}

void TSharedListWorker::Enqueue(const QList<TSharedRow> &Rows)
{
    FPending += Rows;
    // Goes up at once rather than at the next round.
    if (FOpen && FTimer && FState == TSharedState::Connected)
        FTimer->start(0);
}

void TSharedListWorker::Finish()
{
    if (FTimer)
        FTimer->stop();
    Close();
}

void TSharedListWorker::Close()
{
    FConnection.Close();
    FOpen = false;
}

void TSharedListWorker::SetState(TSharedState State, TSharedFault Fault, const QString &Message)
{
    if (State == FState && Fault == TSharedFault::None && State != TSharedState::Offline)
        return;
    FState = State;
    Q_EMIT StateChanged(State, Fault, Message);
}

bool TSharedListWorker::Connect()
{
    Close(); // a connection lost before; no query holds it any more
    QSqlDatabase db = FConnection.Add(QStringLiteral("QPSQL"));
    db.setHostName(FSettings.Host);
    db.setPort(FSettings.Port);
    db.setDatabaseName(FSettings.Database);
    db.setUserName(FSettings.User);
    // Empty: libpq looks in ~/.pgpass (or PGPASSFILE) itself.
    db.setPassword(FPassword);
    db.setConnectOptions(
        QStringLiteral("connect_timeout=5;application_name=larkspire;options='-c client_min_messages=warning'"));
    if (!db.open()) {
        const QString detail = errorText(db.lastError());
        const TSharedFault fault = Classify(detail);
        // Asking again with the same wrong answer only fills the server's log.
        FGaveUp = fault == TSharedFault::WrongPassword || fault == TSharedFault::NoPassword
            || fault == TSharedFault::NoDatabase;
        FState = TSharedState::Off; // said again on every failed attempt
        SetState(TSharedState::Offline, fault, FaultMessage(fault, FSettings, detail));
        return false;
    }
    if (!CreateSchema())
        return false;
    FOpen = true;
    return true;
}

bool TSharedListWorker::CreateSchema()
{
    QSqlQuery q(Db());
    QStringList steps = {
        QStringLiteral("BEGIN"),
        // Two collectors making the table at the same moment would collide in the catalogue.
        QStringLiteral("SELECT pg_advisory_xact_lock(%1, 0)").arg(ListLockSpace),
        QStringLiteral("CREATE TABLE IF NOT EXISTS larkspire_listings (id bigserial PRIMARY KEY, list text NOT NULL,"
                       " uid text NOT NULL, key_name_address text, key_url text, key_place text,"
                       " added timestamptz NOT NULL DEFAULT now())"),
    };
    // New fields of the table come along as new columns.
    for (const QString &column : FColumns)
        steps << QStringLiteral("ALTER TABLE larkspire_listings ADD COLUMN IF NOT EXISTS %1 text NOT NULL DEFAULT ''")
                     .arg(quoted(column));
    steps << QStringLiteral(
        "CREATE UNIQUE INDEX IF NOT EXISTS larkspire_listings_uid ON larkspire_listings (list, uid)")
          << QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS larkspire_listings_name_address ON larkspire_listings "
                            "(list, key_name_address)")
          << QStringLiteral(
                 "CREATE UNIQUE INDEX IF NOT EXISTS larkspire_listings_url ON larkspire_listings (list, key_url)")
          << QStringLiteral(
                 "CREATE UNIQUE INDEX IF NOT EXISTS larkspire_listings_place ON larkspire_listings (list, key_place)")
          << QStringLiteral("CREATE INDEX IF NOT EXISTS larkspire_listings_order ON larkspire_listings (list, id)")
          << QStringLiteral("COMMIT");
    for (const QString &sql : steps) {
        if (!q.exec(sql)) {
            Lost(errorText(q.lastError()));
            return false;
        }
    }
    return true;
}

void TSharedListWorker::Lost(const QString &Detail)
{
    // Closed at the next attempt, once the failed query is gone.
    FOpen = false;
    const TSharedFault fault = Classify(Detail);
    FState = TSharedState::Off; // said again with the new reason
    SetState(TSharedState::Offline, fault, FaultMessage(fault, FSettings, Detail));
}

void TSharedListWorker::SettleHead(TSharedBatch &Batch, const QString &Reason)
{
    TSharedRow row = FPending.takeFirst();
    if (Reason.isEmpty()) {
        Batch.Dropped << row.Uid;
        return;
    }
    row.Refused = Reason;
    Batch.Refused << row;
}

bool TSharedListWorker::Upload(TSharedBatch &Batch)
{
    if (FPending.isEmpty())
        return true;
    QSqlDatabase db = Db();
    QSqlQuery q(db);
    if (!db.transaction()) {
        Lost(errorText(db.lastError()));
        return false;
    }
    q.prepare(QStringLiteral("SELECT pg_advisory_xact_lock(%1, hashtext(?))").arg(ListLockSpace));
    q.addBindValue(FSettings.ListName);
    if (!q.exec()) {
        Lost(errorText(q.lastError()));
        return false;
    }
    QStringList columns = {QStringLiteral("list"), QStringLiteral("uid"), QStringLiteral("key_name_address"),
                           QStringLiteral("key_url"), QStringLiteral("key_place")};
    for (const QString &c : FColumns)
        columns << quoted(c);
    QStringList marks;
    marks.fill(QStringLiteral("?"), columns.size());
    QSqlQuery insert(db);
    // A column missing from the table fails here for every row alike: the next connection adds it.
    if (!insert.prepare(QStringLiteral("INSERT INTO larkspire_listings (%1) VALUES (%2) ON CONFLICT DO NOTHING")
                            .arg(columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))))) {
        Lost(errorText(insert.lastError()));
        return false;
    }
    // No NUL reaches the server: the driver writes values into the statement, which a NUL
    // would cut (an outbox row kept by an earlier version may still hold one). Quotes and
    // backslashes the driver escapes.
    const auto text = [](QString value) { return value.remove(QChar(u'\0')); };
    const auto orNull = [&](const QString &key) {
        return key.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(text(key));
    };
    // After a refusal the head of the queue goes in smaller steps: the rows before the
    // refused one on their own, then the refused one alone at a transaction's head, where
    // the failure is its own; after a refused commit, one row a transaction.
    int count = int(std::min<qsizetype>(FPending.size(), UploadChunk));
    if (FOneByOne > 0)
        count = 1;
    else if (FHeadRows > 0)
        count = std::min(count, FHeadRows);
    QStringList dropped;
    for (int i = 0; i < count; ++i) {
        const TSharedRow &row = FPending[i];
        insert.addBindValue(FSettings.ListName);
        insert.addBindValue(text(row.Uid));
        insert.addBindValue(orNull(row.KeyNameAddress));
        insert.addBindValue(orNull(row.KeyUrl));
        insert.addBindValue(orNull(row.KeyPlace));
        // A null text would be bound as NULL.
        for (int c = 0; c < FColumns.size(); ++c)
            insert.addBindValue(c < row.Cells.size() && !row.Cells[c].isNull() ? text(row.Cells[c])
                                                                               : QStringLiteral(""));
        if (insert.exec()) {
            if (insert.numRowsAffected() == 0)
                dropped << row.Uid;
            continue;
        }
        const QSqlError error = insert.lastError();
        if (!IsRowRefusal(error.nativeErrorCode())) {
            Lost(errorText(error));
            return false;
        }
        insert.finish();
        db.rollback();
        if (i > 0) {
            FHeadRows = i;
            return true;
        }
        SettleHead(Batch, isAlreadyThere(error) ? QString() : refusalReason(error));
        FOneByOne = std::max(0, FOneByOne - 1);
        return true;
    }
    // Until the commit is known to have happened the rows stay pending; sent again, the
    // uid's key drops them.
    if (!db.commit()) {
        const QSqlError error = db.lastError();
        if (!IsRowRefusal(error.nativeErrorCode())) {
            Lost(errorText(error));
            return false;
        }
        // A deferred constraint names no row: one row a transaction finds it.
        if (count > 1) {
            FOneByOne = count;
            return true;
        }
        SettleHead(Batch, isAlreadyThere(error) ? QString() : refusalReason(error));
        FOneByOne = std::max(0, FOneByOne - 1);
        return true;
    }
    FPending.remove(0, count);
    Batch.Dropped += dropped;
    FHeadRows = 0;
    FOneByOne = std::max(0, FOneByOne - 1);
    return true;
}

bool TSharedListWorker::Fetch(TSharedBatch &Batch, bool &More)
{
    QStringList columns = {QStringLiteral("id"), QStringLiteral("uid")};
    for (const QString &c : FColumns)
        columns << quoted(c);
    QSqlQuery q(Db());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT %1 FROM larkspire_listings WHERE list = ? AND id > ? ORDER BY id LIMIT %2")
                  .arg(columns.join(QStringLiteral(", ")))
                  .arg(FetchChunk));
    q.addBindValue(FSettings.ListName);
    q.addBindValue(FLastId);
    if (!q.exec()) {
        Lost(errorText(q.lastError()));
        return false;
    }
    Batch.FromStart = FFromStart;
    int n = 0;
    QList<std::pair<QString, std::pair<QString, QString>>> retimed; // uid, (text, instant)
    while (q.next()) {
        TSharedRow row;
        FLastId = q.value(0).toLongLong();
        row.Uid = q.value(1).toString();
        row.Cells.reserve(FColumns.size());
        for (int c = 0; c < FColumns.size(); ++c)
            row.Cells << q.value(c + 2).toString();
        if (FTimeColumn >= 0 && FTimeColumn < row.Cells.size()) {
            const QString written = row.Cells[FTimeColumn];
            row.Cells[FTimeColumn] = KeptTime(written);
            if (row.Cells[FTimeColumn] != written)
                retimed.append({row.Uid, {written, row.Cells[FTimeColumn]}});
        }
        Batch.Rows << row;
        ++n;
    }
    FFromStart = false;
    More = n == FetchChunk;
    RewriteTimes(retimed);
    return true;
}

QString TSharedListWorker::KeptTime(const QString &Cell)
{
    if (Cell.isEmpty() || ListingTime::IsInstant(Cell))
        return Cell;
    if (!FTimes)
        FTimes = std::make_unique<ListingTime::TLegacyReader>(QLocale::system());
    return FTimes->Normalized(Cell);
}

void TSharedListWorker::RewriteTimes(const QList<std::pair<QString, std::pair<QString, QString>>> &Rows)
{
    if (Rows.isEmpty() || FTimeColumn < 0)
        return;
    // Only where the text is still the one read: another member may have rewritten it.
    QSqlQuery q(Db());
    if (!q.prepare(QStringLiteral("UPDATE larkspire_listings SET %1 = ? WHERE list = ? AND uid = ? AND %1 = ?")
                       .arg(quoted(FColumns[FTimeColumn]))))
        return;
    for (const auto &[uid, texts] : Rows) {
        q.addBindValue(texts.second);
        q.addBindValue(FSettings.ListName);
        q.addBindValue(uid);
        q.addBindValue(texts.first);
        // Not worth losing the connection over: the next member to read the row tries again.
        q.exec();
    }
}

void TSharedListWorker::Tick()
{
    if (!FOpen) {
        if (FGaveUp)
            return;
        if (!Connect()) {
            if (!FGaveUp)
                FTimer->start(FRetryMs);
            return;
        }
    }
    TSharedBatch batch;
    bool more = false;
    if (!FPending.isEmpty())
        SetState(TSharedState::CatchingUp);
    if (!Upload(batch) || !Fetch(batch, more)) {
        if (!batch.Dropped.isEmpty() || !batch.Refused.isEmpty())
            Q_EMIT Synced(batch);
        FTimer->start(FRetryMs);
        return;
    }
    if (!batch.Rows.isEmpty() || !batch.Dropped.isEmpty() || !batch.Refused.isEmpty() || batch.FromStart)
        Q_EMIT Synced(batch);
    const bool inStep = FPending.isEmpty() && !more;
    SetState(inStep ? TSharedState::Connected : TSharedState::CatchingUp);
    FTimer->start(inStep ? FPollMs : 0);
}

// ------------------------------------------------------------------ UI thread

TSharedList::TSharedList(TListingTable &Table, TListingStore *Store, QObject *parent)
    : QObject(parent)
    , FTable(Table)
    , FStore(Store)
{
    FFields = ListingSchema::Names().mid(1); // the cells after NO
    connect(&Table, &TListingTable::RowsAppended, this,
            [this](int First, int Count, TListingOrigin Origin, const TListingOptions &Rule) {
                if (Origin == TListingOrigin::Collected)
                    for (int row = First; row < First + Count; ++row)
                        RowCollected(row, Rule);
            });
    qRegisterMetaType<TSharedBatch>();
    qRegisterMetaType<QList<TSharedRow>>();
    qRegisterMetaType<TSharedState>();
    qRegisterMetaType<TSharedFault>();
}

TSharedList::~TSharedList() { Stop(); }

QString TSharedList::ListKey(const TSharedListSettings &Settings)
{
    return QStringLiteral("%1:%2/%3/%4")
        .arg(Settings.Host)
        .arg(Settings.Port)
        .arg(Settings.Database, Settings.ListName);
}

void TSharedList::Start(const TSharedListSettings &Settings, const QString &Password)
{
    Stop();
    FSettings = Settings;
    FConfirmed = 0;
    FListCount = 0;
    FPending.clear();
    FRefusedCount = 0;
    // What waited for this list in an earlier run goes first; what the server refused
    // stays aside.
    QList<TSharedRow> waiting;
    if (FStore)
        FPending = FStore->ReadOutbox(ListKey(Settings));
    for (const TSharedRow &row : std::as_const(FPending)) {
        if (row.Refused.isEmpty())
            waiting << row;
        else
            ++FRefusedCount;
    }

    FWorker = new TSharedListWorker(Settings, Password, FFields, PollMs, RetryMs);
    FWorker->moveToThread(&FThread);
    connect(&FThread, &QThread::finished, FWorker, &QObject::deleteLater);
    connect(FWorker, &TSharedListWorker::Synced, this, &TSharedList::Apply);
    connect(FWorker, &TSharedListWorker::StateChanged, this, &TSharedList::OnState);
    FThread.start();
    QMetaObject::invokeMethod(FWorker, &TSharedListWorker::Begin, Qt::QueuedConnection);
    if (!waiting.isEmpty())
        Send(waiting);
    Q_EMIT RefusedChanged();
}

QString TSharedList::ListNameProblem(const QString &Name)
{
    const qsizetype chars = Name.toUcs4().size();
    if (chars <= ListNameMaxChars)
        return QString();
    return tr("列表名称太长：最多%1个字符，现在是%2个。").arg(ListNameMaxChars).arg(chars);
}

void TSharedList::Stop()
{
    if (!FWorker)
        return;
    QMetaObject::invokeMethod(FWorker, &TSharedListWorker::Finish, Qt::BlockingQueuedConnection);
    FThread.quit();
    FThread.wait();
    FWorker = nullptr;
    FPending.clear();
    FRefusedCount = 0;
    FToSend.clear();
    FState = TSharedState::Off;
    FFault = TSharedFault::None;
    FMessage.clear();
    Q_EMIT StateChanged(FState, FMessage);
}

void TSharedList::Send(const QList<TSharedRow> &Rows)
{
    TSharedListWorker *worker = FWorker;
    QMetaObject::invokeMethod(
        worker, [worker, Rows] { worker->Enqueue(Rows); }, Qt::QueuedConnection);
}

void TSharedList::SetKeys(TSharedRow &Row, const QStringList &Fields, const TListingOptions &Options)
{
    const auto cell = [&](TListingField field) {
        const qsizetype i = Fields.indexOf(ListingSchema::Name(field));
        return i >= 0 && i < Row.Cells.size() ? TextUnits::Trim(Row.Cells[i]).toString() : QString();
    };
    const QString name = cell(TListingField::NAME), address = cell(TListingField::ADDRESS),
                  url = cell(TListingField::URL), place = cell(TListingField::PLACEID);
    // The name's length first, so no name and address run together into another pair.
    const QString nameAddress = QString::number(name.size()) + u':' + name + address;
    Row.KeyNameAddress.clear();
    Row.KeyUrl.clear();
    Row.KeyPlace.clear();
    // As intake compares: the place rule wins, a listing without the rule's key falls
    // back to name and address.
    if (Options.ByPlace && !place.isEmpty())
        Row.KeyPlace = place;
    else if (!Options.ByPlace && !Options.ByNameAddress && !url.isEmpty())
        Row.KeyUrl = url;
    else
        Row.KeyNameAddress = nameAddress;
}

TSharedRow TSharedList::RowOf(int Row, const TListingOptions &Options) const
{
    TSharedRow row;
    // 128 random bits from the process's generator (seeded by the system once): asking
    // the system for each listing costs a system call a row on the UI thread.
    QRandomGenerator &random = *QRandomGenerator::global();
    row.Uid = QString::number(random.generate64(), 16) + u'-' + QString::number(random.generate64(), 16);
    row.Cells.reserve(FFields.size());
    // The cells after NO, in the schema's order.
    const TListingRow cells = FTable.Row(Row);
    for (int f = 1; f < ListingSchema::FieldCount; ++f)
        row.Cells << *cells.Cells(f);
    SetKeys(row, FFields, Options);
    return row;
}

void TSharedList::RowCollected(int Row, const TListingOptions &Options)
{
    if (!FWorker)
        return;
    const TSharedRow row = RowOf(Row, Options);
    FPending << row;
    if (FStore)
        FStore->OutboxAdd(ListKey(FSettings), row);
    // A poll's rows go to the worker together once control is back in the event loop.
    FToSend << row;
    if (FToSend.size() == 1)
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (FWorker)
                    Send(FToSend);
                FToSend.clear();
                Q_EMIT PendingChanged();
            },
            Qt::QueuedConnection);
}

void TSharedList::UploadTable(const TListingOptions &Options)
{
    if (!FWorker)
        return;
    // Rows already on their way come again; their keys drop the repeats on the server.
    QList<TSharedRow> rows;
    for (int r = 0; r < FTable.RecordCount(); ++r)
        rows << RowOf(r, Options);
    FPending += rows;
    if (FStore)
        for (const TSharedRow &row : rows)
            FStore->OutboxAdd(ListKey(FSettings), row);
    Send(rows);
    Q_EMIT PendingChanged();
}

void TSharedList::AppendToTable(const TSharedRow &Row, int No)
{
    TListingRow row;
    row.NO = QString::number(No);
    for (int f = 1; f < ListingSchema::FieldCount && f - 1 < Row.Cells.size(); ++f)
        *row.Cells(f) = Row.Cells[f - 1];
    FTable.Append(row, TListingOrigin::Shared);
}

QList<TSharedRow> TSharedList::Refused() const
{
    QList<TSharedRow> rows;
    for (const TSharedRow &row : FPending)
        if (!row.Refused.isEmpty())
            rows << row;
    return rows;
}

void TSharedList::RebuildUnlisted()
{
    FTable.Truncate(std::min(FConfirmed, FTable.RecordCount()));
    for (int i = 0; i < FPending.size(); ++i)
        AppendToTable(FPending[i], FListCount + i + 1);
}

void TSharedList::Apply(const TSharedBatch &Batch)
{
    const QSet<QString> dropped(Batch.Dropped.begin(), Batch.Dropped.end());
    QHash<QString, QString> refused;
    for (const TSharedRow &row : Batch.Refused)
        refused.insert(row.Uid, row.Refused);
    QStringList settled = Batch.Dropped;

    // Usually the list's new rows are our own pending ones in our order, then others':
    // nothing moves, the pending rows just become the list's. A refused row never comes,
    // so rows behind it cannot be confirmed where they stand.
    bool inPlace = !Batch.FromStart && dropped.isEmpty() && refused.isEmpty()
        && FConfirmed + FPending.size() == FTable.RecordCount();
    for (int i = 0; inPlace && i < Batch.Rows.size() && i < FPending.size(); ++i)
        inPlace = Batch.Rows[i].Uid == FPending[i].Uid;

    QList<TSharedRow> newlyRefused;
    if (inPlace) {
        for (const TSharedRow &row : Batch.Rows) {
            if (!FPending.isEmpty()) {
                settled << FPending.takeFirst().Uid;
                ++FConfirmed;
                ++FListCount;
                continue;
            }
            AppendToTable(row, ++FListCount);
            ++FConfirmed;
        }
    } else {
        // Others' rows came between ours, or ours were dropped or refused: the pending
        // rows go behind the list's new rows, renumbered.
        if (Batch.FromStart) {
            FConfirmed = 0;
            FListCount = 0;
        }
        FTable.Truncate(std::min(FConfirmed, FTable.RecordCount()));
        QSet<QString> listed;
        for (const TSharedRow &row : Batch.Rows) {
            listed.insert(row.Uid);
            AppendToTable(row, ++FListCount);
            ++FConfirmed;
        }
        // The refused rows go last, in the order they were refused, so the waiting ones
        // confirmed next stand where they are.
        QList<TSharedRow> waiting, refusedBefore;
        for (const TSharedRow &row : std::as_const(FPending)) {
            if (listed.contains(row.Uid)) {
                settled << row.Uid;
            } else if (const auto reason = refused.constFind(row.Uid); reason != refused.cend()) {
                newlyRefused << row;
                newlyRefused.last().Refused = *reason;
            } else if (!dropped.contains(row.Uid)) {
                (row.Refused.isEmpty() ? waiting : refusedBefore) << row;
            }
        }
        FPending = waiting + refusedBefore + newlyRefused;
        RebuildUnlisted();
    }
    FRefusedCount = int(std::count_if(FPending.cbegin(), FPending.cend(),
                                      [](const TSharedRow &row) { return !row.Refused.isEmpty(); }));
    if (FStore && !settled.isEmpty())
        FStore->OutboxRemove(settled);
    if (FStore && !newlyRefused.isEmpty())
        FStore->OutboxMarkRefused(newlyRefused);
    Q_EMIT TableChanged(!inPlace);
    if (!settled.isEmpty())
        Q_EMIT PendingChanged();
    if (!newlyRefused.isEmpty())
        Q_EMIT RefusedChanged();
}

void TSharedList::RetryRefused()
{
    if (!FWorker || FRefusedCount == 0)
        return;
    QList<TSharedRow> rows;
    for (TSharedRow &row : FPending) {
        if (row.Refused.isEmpty())
            continue;
        row.Refused.clear();
        rows << row;
    }
    FRefusedCount = 0;
    if (FStore)
        FStore->OutboxMarkRefused(rows);
    Send(rows);
    Q_EMIT RefusedChanged();
}

void TSharedList::DropRefused()
{
    if (FRefusedCount == 0)
        return;
    QStringList uids;
    QList<TSharedRow> still;
    for (const TSharedRow &row : std::as_const(FPending)) {
        if (row.Refused.isEmpty())
            still << row;
        else
            uids << row.Uid;
    }
    FPending = still;
    FRefusedCount = 0;
    if (FStore)
        FStore->OutboxRemove(uids);
    RebuildUnlisted();
    Q_EMIT TableChanged(true);
    Q_EMIT RefusedChanged();
}

void TSharedList::OnState(TSharedState State, TSharedFault Fault, const QString &Message)
{
    FState = State;
    FFault = Fault;
    if (!Message.isEmpty() || State != TSharedState::Offline)
        FMessage = Message;
    Q_EMIT StateChanged(State, FMessage);
}
