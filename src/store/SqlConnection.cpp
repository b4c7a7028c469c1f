#include "store/SqlConnection.h"

#include <atomic>

namespace {
// Shared by every prefix; a worker thread makes its connections too.
std::atomic<int> g_nextConnection {0};
} // namespace

TSqlConnection::TSqlConnection(const QString &Prefix)
    : FName(QStringLiteral("%1-%2").arg(Prefix).arg(++g_nextConnection))
{ }

TSqlConnection::~TSqlConnection() { Close(); }

bool TSqlConnection::IsAdded() const { return QSqlDatabase::contains(FName); }

QSqlDatabase TSqlConnection::Add(const QString &Driver)
{
    if (!IsAdded())
        return QSqlDatabase::addDatabase(Driver, FName);
    return Database();
}

QSqlDatabase TSqlConnection::Database() const { return QSqlDatabase::database(FName, false); }

void TSqlConnection::Close(bool RollBack)
{
    if (!IsAdded())
        return;
    {
        // This handle must be gone before removeDatabase, or Qt keeps the connection.
        QSqlDatabase db = Database();
        if (db.isOpen()) {
            if (RollBack)
                db.rollback();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(FName);
}
