/*
 * Opens searches.sqlite on first use and keeps two tables: search_list holds the searches by
 * position, and search_run holds the run's position, state and settings as key and text value
 * pairs. Load reads both back into a run and its settings. Save writes a change to the list
 * together with the position and state in one transaction. SaveSettings writes the three settings
 * keys. Every public call opens the file first if it is not open yet, so the calls need no order.
 */
#include "searches/SearchListStore.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <utility>

QString TSearchListStore::FileName(const QString &DataFolder) { return DataFolder + QStringLiteral("searches.sqlite"); }

// The connection's name is set here, but the file is only opened by Open, on the first Load, Save
// or SaveSettings.
TSearchListStore::TSearchListStore(QString FileName)
    : FFileName(std::move(FileName))
    , FConnection(QStringLiteral("larkspire-searches"))
{ }

TSearchListStore::~TSearchListStore() = default;

bool TSearchListStore::Open()
{
    // Once open, later calls reuse the connection. A failed open leaves FOpen false, so the next
    // call tries again.
    if (FOpen)
        return true;
    QSqlDatabase db = FConnection.Add(QStringLiteral("QSQLITE"));
    db.setDatabaseName(FFileName);
    if (!db.open())
        return false;
    QSqlQuery q(db);
    // Both tables are created only when they are missing, so an existing file keeps its rows. pos
    // is a row's place in the list, counted from 0 by Save.
    const QString steps[] = {
        QStringLiteral("PRAGMA journal_mode = WAL"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS search_list (pos INTEGER PRIMARY KEY, search TEXT NOT NULL, "
                       "at TEXT NOT NULL DEFAULT '', added INTEGER NOT NULL DEFAULT 0)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS search_run (key TEXT PRIMARY KEY, value TEXT NOT NULL)"),
    };
    for (const QString &sql : steps)
        if (!q.exec(sql))
            return false;
    FOpen = true;
    return true;
}

bool TSearchListStore::Load(TSearchRun &Run, TRunSettings &Settings)
{
    // Run is cleared first, so a failure returns an empty run. Settings is left as given, and only
    // keys found in the file overwrite it.
    Run = TSearchRun();
    if (!Open())
        return false;
    QSqlQuery q(FConnection.Database());
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT search, at, added FROM search_list ORDER BY pos")))
        return false;
    while (q.next())
        Run.Items.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toInt()});
    if (!q.exec(QStringLiteral("SELECT key, value FROM search_run")))
        return false;
    // Values are stored as text and read with toInt, which gives 0 for text that is not a whole
    // number. Unknown keys are skipped and a state outside Idle..Finished is ignored. stall_polls
    // is raised to at least 1, so a stored "0" loads as 1.
    while (q.next()) {
        const QString key = q.value(0).toString();
        const int value = q.value(1).toInt();
        if (key == QLatin1String("current"))
            Run.Current = value;
        else if (key == QLatin1String("state") && value >= int(TRunState::Idle) && value <= int(TRunState::Finished))
            Run.State = TRunState(value);
        else if (key == QLatin1String("stall_polls"))
            Settings.StallPolls = std::max(1, value);
        else if (key == QLatin1String("pause_min_ms"))
            Settings.PauseMinMs = std::max(0, value);
        else if (key == QLatin1String("pause_max_ms"))
            Settings.PauseMaxMs = std::max(0, value);
    }
    return true;
}

bool TSearchListStore::SetValue(const QString &Key, const QString &Value)
{
    QSqlQuery q(FConnection.Database());
    // INSERT OR REPLACE keeps one row per key: a second write of "current" replaces the first.
    q.prepare(QStringLiteral("INSERT OR REPLACE INTO search_run (key, value) VALUES (?, ?)"));
    q.addBindValue(Key);
    q.addBindValue(Value);
    return q.exec();
}

bool TSearchListStore::Save(const TSearchRunChange &Change)
{
    if (!Open())
        return false;
    QSqlDatabase db = FConnection.Database();
    if (!db.transaction())
        return false;
    QSqlQuery q(db);
    // The four values are bound by position, so both statements below list pos last to match:
    // search, at, added, pos.
    const auto bind = [&q](int Pos, const TSearchItem &Item) {
        q.bindValue(0, Item.Text);
        q.bindValue(1, Item.At.isEmpty() ? QStringLiteral("") : Item.At); // never NULL
        q.bindValue(2, Item.Added);
        q.bindValue(3, Pos);
    };
    bool ok = true;
    if (Change.WholeList) {
        // A whole list replaces the table. Row i of Change.Items gets pos i, so Load's ORDER BY
        // pos gives them back in the same order.
        ok = q.exec(QStringLiteral("DELETE FROM search_list"))
            && q.prepare(QStringLiteral("INSERT INTO search_list (search, at, added, pos) VALUES (?, ?, ?, ?)"));
        for (int i = 0; ok && i < Change.Items.size(); ++i) {
            bind(i, Change.Items[i]);
            ok = q.exec();
        }
    } else if (!Change.Rows.isEmpty()) {
        // A step of a long list touches one or two rows, never the rest.
        ok = q.prepare(QStringLiteral("UPDATE search_list SET search = ?, at = ?, added = ? WHERE pos = ?"));
        for (auto it = Change.Rows.cbegin(); ok && it != Change.Rows.cend(); ++it) {
            bind(it.key(), it.value());
            ok = q.exec();
        }
    }
    // The position and state are written on every save, even when no row changed, inside the same
    // transaction as the rows.
    ok = ok && SetValue(QStringLiteral("current"), QString::number(Change.Current))
        && SetValue(QStringLiteral("state"), QString::number(int(Change.State)));
    if (ok && db.commit())
        return true;
    // Any failed step undoes the whole change, so the file never holds new rows with an old
    // position, or old rows with a new one.
    db.rollback();
    return false;
}

bool TSearchListStore::SaveSettings(const TRunSettings &Settings)
{
    if (!Open())
        return false;
    // The three keys are written one by one, outside a transaction, and && stops at the first one
    // that fails.
    return SetValue(QStringLiteral("stall_polls"), QString::number(Settings.StallPolls))
        && SetValue(QStringLiteral("pause_min_ms"), QString::number(Settings.PauseMinMs))
        && SetValue(QStringLiteral("pause_max_ms"), QString::number(Settings.PauseMaxMs));
}
