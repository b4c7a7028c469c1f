#pragma once
// One Qt SQL connection owned by one object for its life. Qt keeps connections by
// name in one registry for the whole process, so each owner gets a name of its own;
// the connection leaves the registry with its owner. Every QSqlQuery made on it must
// be gone before Close (or the destructor): Qt cannot take out a connection in use.
#include <QSqlDatabase>
#include <QString>

class TSqlConnection
{
public:
    // The name is Prefix, "-" and a number no other connection of the process has had.
    explicit TSqlConnection(const QString &Prefix);
    ~TSqlConnection(); // closes
    TSqlConnection(const TSqlConnection &) = delete;
    TSqlConnection &operator=(const TSqlConnection &) = delete;

    const QString &Name() const { return FName; }
    // In the registry: added and not closed since.
    bool IsAdded() const;
    // The connection, added for Driver first when it is not in the registry; it is
    // then still to be set up and opened.
    QSqlDatabase Add(const QString &Driver);
    // The connection as it is (invalid when not added); never opens it.
    QSqlDatabase Database() const;
    // Closes the connection and takes it out of the registry; RollBack: a transaction
    // still open is rolled back first. Nothing happens when it is not added.
    void Close(bool RollBack = false);

private:
    QString FName;
};
