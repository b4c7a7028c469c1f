// Another process at a listing store's file, without a display: it holds SQLite's locks
// on the file, or takes in listings through the store and dies before SQLite has copied
// its log into the file.
//
//   larkspire-store-child FILE hold-write         BEGIN IMMEDIATE: the write lock; others still read
//   larkspire-store-child FILE hold-exclusive     locking_mode EXCLUSIVE and a write: no one else reads
//   larkspire-store-child FOLDER write-and-die FROM TO   listings FROM..TO committed, then SIGKILL
//
// hold-*: prints "holding" once the lock is held; at a line "release" on standard input (or
// its end) it rolls back, prints "released" and exits 0, having written nothing.
// write-and-die: prints "written N" (the rows in the table) and kills itself.
#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "listings/ListingIntake.h"
#include "listings/ListingModule.h"
#include "listings/ListingStore.h"
#include "listings/ListingTable.h"

namespace {
void say(const QString &line)
{
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

int hold(const QString &file, bool exclusive)
{
    int code = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("holder"));
        db.setDatabaseName(file);
        if (!db.open()) {
            say(QStringLiteral("cannot open: ") + db.lastError().text());
            return 1;
        }
        QSqlQuery q(db);
        QStringList steps;
        if (exclusive) // the lock stays after the write's commit
            steps << QStringLiteral("PRAGMA locking_mode = EXCLUSIVE") << QStringLiteral("BEGIN IMMEDIATE")
                  << QStringLiteral("COMMIT");
        steps << QStringLiteral("BEGIN IMMEDIATE");
        for (const QString &sql : steps)
            if (!q.exec(sql)) {
                say(sql + QStringLiteral(": ") + q.lastError().text());
                return 1;
            }
        say(QStringLiteral("holding"));
        char line[64];
        while (std::fgets(line, sizeof line, stdin) && std::strncmp(line, "release", 7) != 0) { }
        if (!q.exec(QStringLiteral("ROLLBACK")))
            code = 1;
    }
    QSqlDatabase::removeDatabase(QStringLiteral("holder"));
    say(QStringLiteral("released"));
    return code;
}

int writeAndDie(const QString &folder, int from, int to)
{
    TListingModule module;
    module.DataFolder = folder + u'/';
    module.IsCollecting = true;
    module.OpenStore();
    for (int k = from; k <= to; ++k)
        module.Intake().Add(TListingOptions {}, QStringLiteral("Listing %1").arg(k), QStringLiteral("555-%1").arg(k),
                            QStringLiteral("%1 Main St").arg(k), QStringLiteral("https://%1.example/").arg(k),
                            QString(), QStringLiteral("Cafe"), QStringLiteral("coffee"));
    if (!module.Store()->Commit())
        return 1;
    say(QStringLiteral("written %1").arg(module.ListingTable->RecordCount()));
    std::raise(SIGKILL); // before the store closes, which would copy the log into the file
    return 1;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() == 3 && (a[2] == QLatin1String("hold-write") || a[2] == QLatin1String("hold-exclusive")))
        return hold(a[1], a[2] == QLatin1String("hold-exclusive"));
    if (a.size() == 5 && a[2] == QLatin1String("write-and-die"))
        return writeAndDie(a[1], a[3].toInt(), a[4].toInt());
    say(QStringLiteral("usage: FILE hold-write | FILE hold-exclusive | FOLDER write-and-die FROM TO"));
    return 2;
}
