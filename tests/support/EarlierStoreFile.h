#pragma once
// A listing store as the version before HOURS, STATUS, SPONSORED, DESCRIPTION and
// PLUSCODE left it on disk: both lists with the 17 columns of that time (NO to PLACEID)
// and an outbox whose entries carry the 16 cells after NO. Written with plain SQL, so it
// owes nothing to the store's code of today.
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <utility>

#include "listings/SharedRow.h"

namespace EarlierStoreFile {

inline QStringList Fields()
{
    return {"NO",     "NAME",   "PHONE",   "ADDRESS", "URL",    "EMAIL", "CLASS", "KEYWORD", "TIME",
            "SOURCE", "RATING", "REVIEWS", "PRICE",   "MAPURL", "LAT",   "LNG",   "PLACEID"};
}

// Writes File with the lists' rows (a cell a field of Fields()) and the outbox's entries
// for the list ListKey. Returns what went wrong; empty when all went well.
inline QString Write(const QString &File, const QList<QStringList> &Current, const QList<QStringList> &Cleared,
                     const QString &ListKey = {}, const QList<TSharedRow> &Outbox = {})
{
    QString error;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("earlier-store"));
        db.setDatabaseName(File);
        if (!db.open())
            return db.lastError().text();
        QSqlQuery q(db);
        QStringList columns;
        for (const QString &f : Fields())
            columns << f.toLower();
        const QString table = QStringLiteral(" (pos INTEGER PRIMARY KEY, %1 TEXT)").arg(columns.join(" TEXT, "));
        const QStringList steps = {
            "PRAGMA application_id = 1280004944", // "LKSP"
            "PRAGMA user_version = 2",
            "CREATE TABLE current_list" + table,
            "CREATE TABLE cleared_list" + table,
            "CREATE TABLE shared_outbox (seq INTEGER PRIMARY KEY AUTOINCREMENT, list TEXT NOT NULL,"
            " uid TEXT NOT NULL UNIQUE, key_name_address TEXT, key_url TEXT, key_place TEXT, cells TEXT)",
        };
        for (const QString &sql : steps)
            if (!q.exec(sql))
                error = sql + ": " + q.lastError().text();
        const QString marks = QStringList(Fields().size() + 1, "?").join(", ");
        for (const auto &[name, rows] : {std::pair {"current_list", &Current}, std::pair {"cleared_list", &Cleared}}) {
            for (qsizetype pos = 0; pos < rows->size() && error.isEmpty(); ++pos) {
                q.prepare(QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(QLatin1String(name), marks));
                q.addBindValue(int(pos));
                for (const QString &cell : rows->at(pos))
                    q.addBindValue(cell);
                if (!q.exec())
                    error = q.lastError().text();
            }
        }
        for (const TSharedRow &row : Outbox) {
            q.prepare("INSERT INTO shared_outbox (list, uid, key_name_address, key_url, key_place, cells)"
                      " VALUES (?, ?, ?, ?, ?, ?)");
            for (const QString &value : {ListKey, row.Uid, row.KeyNameAddress, row.KeyUrl, row.KeyPlace})
                q.addBindValue(value);
            q.addBindValue(QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(row.Cells)).toJson()));
            if (error.isEmpty() && !q.exec())
                error = q.lastError().text();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("earlier-store"));
    return error;
}

} // namespace EarlierStoreFile
