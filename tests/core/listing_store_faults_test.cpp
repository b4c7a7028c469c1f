// The listing store beside other programs and over files that are not its own, with real
// SQLite files and a second real process (larkspire-store-child): a lock held by that
// process is waited out and every row written once it lets go, never taken for damage; a
// log beside the file that is not its own is set aside and kept; a file that is not a
// store is left byte for byte as it was; a read-only store says so; a clearing on a full
// disk either keeps the rows to bring back or does not happen.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <sys/mount.h>
#include <unistd.h>

#include "SmallTmpfs.h"
#include "TestPaths.h"
#include "listings/ListingIntake.h"
#include "listings/ListingModule.h"
#include "listings/ListingSnapshot.h"
#include "listings/ListingStore.h"
#include "listings/ListingTable.h"

namespace {

QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// A program start over a data folder, as listing_store_test makes it.
struct StoreRun
{
    std::unique_ptr<TListingModule> module = std::make_unique<TListingModule>();
    TStoreOpenResult opened;

    explicit StoreRun(const QString &dataFolder)
    {
        module->DataFolder = dataFolder;
        module->IsCollecting = true;
        opened = module->OpenStore();
        module->Store()->RetrySeconds = 0;
    }
    void add(int from, int to)
    {
        for (int k = from; k <= to; ++k)
            module->Intake().Add(TListingOptions {}, QStringLiteral("Listing %1").arg(k),
                                 QStringLiteral("555-%1").arg(k), QStringLiteral("%1 Main St").arg(k),
                                 QStringLiteral("https://%1.example/").arg(k), QString(), QStringLiteral("Cafe"),
                                 QStringLiteral("coffee"));
    }
    int count() const { return module->ListingTable->RecordCount(); }
};

// "NO:NAME" of every row.
QStringList names(const TListingSnapshot &rows)
{
    QStringList out;
    for (const TListingRow &r : rows)
        out << r.NO + u':' + r.NAME;
    return out;
}

QStringList expectedNames(int from, int to)
{
    QStringList out;
    for (int k = from; k <= to; ++k)
        out << QStringLiteral("%1:Listing %1").arg(k);
    return out;
}

// The current list's names as another connection sees the file; "(unreadable)" when it cannot.
QStringList committedNames(const QString &file)
{
    QStringList out(QStringLiteral("(unreadable)"));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("reader"));
        db.setDatabaseName(file);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
        QSqlQuery q(db);
        if (db.open() && q.exec(QStringLiteral("SELECT no, name FROM current_list ORDER BY pos"))) {
            out.clear();
            while (q.next())
                out << q.value(0).toString() + u':' + q.value(1).toString();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("reader"));
    return out;
}

// Runs the event loop (the store's retries) until Done or 60 s have passed.
bool waitUntil(const std::function<bool()> &Done)
{
    QDeadlineTimer deadline(60000);
    while (!Done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(20);
    }
    return true;
}

QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// larkspire-store-child, holding a lock on a store's file until released.
class LockHolder
{
public:
    LockHolder(const QString &File, const char *Mode)
    {
        FProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        FProcess.start(TestPaths::program(QStringLiteral("larkspire-store-child")), {File, QString::fromLatin1(Mode)});
        FProcess.waitForReadyRead(30000);
        FHolding = FProcess.readLine().trimmed() == "holding";
    }
    ~LockHolder() { Release(); }
    bool Holding() const { return FHolding; }
    // True when it let go without writing anything.
    bool Release()
    {
        if (FProcess.state() == QProcess::NotRunning)
            return FReleased;
        FProcess.write("release\n");
        FProcess.closeWriteChannel();
        FReleased = FProcess.waitForFinished(30000) && FProcess.exitCode() == 0;
        return FReleased;
    }

private:
    QProcess FProcess;
    bool FHolding = false;
    bool FReleased = false;
};

// Listings From..To taken in by larkspire-store-child, which is killed before SQLite copies
// its log into the file. The rows the table had.
int writeAndDie(const QString &folder, int From, int To)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(TestPaths::program(QStringLiteral("larkspire-store-child")),
            {folder, QStringLiteral("write-and-die"), QString::number(From), QString::number(To)});
    p.waitForFinished(60000);
    const QByteArray line = p.readLine().trimmed();
    return line.startsWith("written ") && p.exitStatus() == QProcess::CrashExit ? line.mid(8).toInt() : -1;
}

class StoreFaults : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString folder() const { return dir.path() + u'/'; }
    QString file() const { return TListingStore::FileName(folder()); }
    // A store holding listings 1..N, closed as the program closes it.
    void makeStore(int n)
    {
        StoreRun run(folder());
        run.add(1, n);
    }
};

} // namespace

// A second process holds the write lock (BEGIN IMMEDIATE) longer than the store waits,
// from before the start or from the middle of the session. The store reads what it can,
// names the lock and the file, keeps the listings in the table, and writes every row once
// the lock is let go, by itself; nothing is renamed.
TEST_F(StoreFaults, WriteLockOfAnotherProcessIsWaitedOutAndEveryRowWritten)
{
    const struct
    {
        const char *what;
        bool fromTheStart;
    } cases[] = {{"held from before the start", true}, {"taken during the session", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        dir.remove();
        ASSERT_TRUE(QDir().mkpath(folder()));
        makeStore(5);
        std::unique_ptr<LockHolder> holder;
        if (c.fromTheStart) {
            holder = std::make_unique<LockHolder>(file(), "hold-write");
            ASSERT_TRUE(holder->Holding());
        }
        auto run = std::make_unique<StoreRun>(folder());
        // Attempts a second apart: the queued commits of the session give up, the store's own retry goes on.
        run->module->Store()->RetrySeconds = 1;
        QStringList failures;
        QObject::connect(run->module->Store(), &TListingStore::WriteFailed, [&](const QString &m) { failures << m; });
        EXPECT_EQ(run->count(), 5);
        QString told;
        if (c.fromTheStart) {
            EXPECT_EQ(run->opened.Status, TStoreOpenResult::Locked) << run->opened.Message.toStdString();
            told = run->opened.Message;
        } else {
            EXPECT_EQ(run->opened.Status, TStoreOpenResult::Opened);
            holder = std::make_unique<LockHolder>(file(), "hold-write");
            ASSERT_TRUE(holder->Holding());
        }
        run->add(6, 15);
        EXPECT_FALSE(run->module->Store()->Commit());
        // The loop turns (the poll's queued commit runs, and fails) while the lock is held.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        if (!c.fromTheStart) {
            ASSERT_EQ(failures.size(), 1);
            told = failures[0];
        }
        EXPECT_TRUE(told.contains(QStringLiteral("锁定"))) << told.toStdString();
        EXPECT_TRUE(told.contains(QStringLiteral("database is locked"))) << told.toStdString();
        EXPECT_TRUE(told.contains(QDir::toNativeSeparators(file()))) << told.toStdString();
        EXPECT_EQ(run->count(), 15);
        EXPECT_EQ(committedNames(file()), expectedNames(1, 5));

        ASSERT_TRUE(holder->Release());
        // Caught up by the store's own retry: nothing else writes in between.
        EXPECT_TRUE(waitUntil([&] { return committedNames(file()) == expectedNames(1, 15); }))
            << committedNames(file()).join(u' ').toStdString();
        run->add(16, 16);
        run.reset();
        StoreRun again(folder());
        EXPECT_EQ(again.opened.Status, TStoreOpenResult::Opened);
        EXPECT_EQ(names(again.module->ListingTable->Snapshot()), expectedNames(1, 16));
        EXPECT_EQ(filesIn(folder()).filter(QStringLiteral("damaged")), QStringList());
    }
}

// An exclusive lock (locking_mode EXCLUSIVE and a write) keeps the store from even reading
// the file: it is told, left as it is, and neither renamed nor written.
TEST_F(StoreFaults, ExclusiveLockOfAnotherProcessIsToldNotTakenForDamage)
{
    makeStore(5);
    const QByteArray before = readBytes(file());
    LockHolder holder(file(), "hold-exclusive");
    ASSERT_TRUE(holder.Holding());
    {
        StoreRun run(folder());
        EXPECT_EQ(run.opened.Status, TStoreOpenResult::Unavailable);
        EXPECT_TRUE(run.opened.SetAsideFile.isEmpty());
        const QString told = run.opened.Message;
        EXPECT_TRUE(told.contains(QStringLiteral("锁定"))) << told.toStdString();
        EXPECT_TRUE(told.contains(QDir::toNativeSeparators(file()))) << told.toStdString();
        EXPECT_FALSE(told.contains(QStringLiteral("损坏"))) << told.toStdString();
        run.add(6, 8);
        EXPECT_FALSE(run.module->Store()->Commit());
    }
    ASSERT_TRUE(holder.Release());
    EXPECT_EQ(readBytes(file()), before);
    EXPECT_EQ(filesIn(folder()).filter(QStringLiteral("damaged")), QStringList());
    StoreRun again(folder());
    EXPECT_EQ(names(again.module->ListingTable->Snapshot()), expectedNames(1, 5));
}

// A log left beside the file by a process killed before its checkpoint: applied when it is
// the file's own; set aside, with its index, under a name of its own when it is not: a
// backup of the file copied back over it, a log of another page size, a broken header. A log
// that another process still has open is its own, however old.
TEST_F(StoreFaults, LogThatIsNotTheFilesOwnIsSetAsideAndKept)
{
    // A log of a database with 1024-byte pages, taken while its writer still has it.
    QByteArray otherPageSize;
    {
        QTemporaryDir scratch;
        const QString path = scratch.path() + QStringLiteral("/other.sqlite");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
            db.setDatabaseName(path);
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            for (const char *sql : {"PRAGMA page_size = 1024", "PRAGMA journal_mode = WAL",
                                    "PRAGMA wal_autocheckpoint = 0", "CREATE TABLE t (x)", "INSERT INTO t VALUES (1)"})
                ASSERT_TRUE(q.exec(QString::fromLatin1(sql))) << sql;
            otherPageSize = readBytes(path + QStringLiteral("-wal"));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("other"));
        ASSERT_GT(otherPageSize.size(), 1024);
    }
    enum TChange
    {
        Nothing,
        BackupCopiedBack,
        OtherPageSize,
        BrokenHeader,
        OldButHeldOpen,
        OldButOpenHere
    };
    const struct
    {
        const char *what;
        TChange change;
        bool setAside;
    } cases[] = {
        {"the file's own log after a crash", Nothing, false},
        {"a backup copied back over the file", BackupCopiedBack, true},
        {"a log of another page size", OtherPageSize, true},
        {"a log with a broken header", BrokenHeader, true},
        {"an older log another process has open", OldButHeldOpen, false},
        {"an older log another connection of this process has open", OldButOpenHere, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        dir.remove();
        ASSERT_TRUE(QDir().mkpath(folder()));
        makeStore(3);
        const QByteArray backup = readBytes(file());
        ASSERT_EQ(writeAndDie(folder(), 4, 6), 6);
        const QString log = file() + QStringLiteral("-wal");
        ASSERT_GT(QFileInfo(log).size(), 32);
        std::unique_ptr<LockHolder> holder;
        std::unique_ptr<QSqlDatabase> here;
        const auto closeHere = qScopeGuard([&here] {
            if (!here)
                return;
            here->close();
            here.reset();
            QSqlDatabase::removeDatabase(QStringLiteral("here"));
        });
        switch (c.change) {
        case Nothing: break;
        case BackupCopiedBack: ASSERT_TRUE(writeBytes(file(), backup)); break;
        case OtherPageSize: ASSERT_TRUE(writeBytes(log, otherPageSize)); break;
        case BrokenHeader: ASSERT_TRUE(writeBytes(log, QByteArray(4096 + 32, 'x'))); break;
        case OldButHeldOpen:
            holder = std::make_unique<LockHolder>(file(), "hold-write");
            ASSERT_TRUE(holder->Holding());
            ASSERT_TRUE(writeBytes(file(), backup)); // the file newer than the log
            break;
        case OldButOpenHere: ASSERT_TRUE(writeBytes(file(), backup)); break;
        }
        // Left well before the file: the file's time is the copy's, the log's older.
        if (c.change == BackupCopiedBack || c.change == OldButHeldOpen || c.change == OldButOpenHere) {
            QFile f(log);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
        }
        const QByteArray logBefore = readBytes(log);
        const QByteArray indexBefore = readBytes(file() + QStringLiteral("-shm"));
        if (c.change == OldButOpenHere) {
            // Reads through the log and keeps it open until the end of this case. (Opened
            // after the test's own reads: closing a file drops this process's locks on it.)
            here = std::make_unique<QSqlDatabase>(
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("here")));
            here->setDatabaseName(file());
            ASSERT_TRUE(here->open());
            ASSERT_TRUE(QSqlQuery(*here).exec(QStringLiteral("SELECT count(*) FROM current_list")));
        }

        auto run = std::make_unique<StoreRun>(folder());
        if (holder) {
            ASSERT_TRUE(holder->Release());
        }
        const QStringList shown = names(run->module->ListingTable->Snapshot());
        if (!c.setAside) {
            EXPECT_EQ(shown, expectedNames(1, 6));
            EXPECT_TRUE(run->opened.SetAsideLog.isEmpty());
            EXPECT_EQ(filesIn(folder()).filter(QStringLiteral(".log-")), QStringList());
            continue;
        }
        EXPECT_EQ(run->opened.Status, TStoreOpenResult::Opened) << run->opened.Message.toStdString();
        EXPECT_EQ(shown, expectedNames(1, 3));
        const QString kept = run->opened.SetAsideLog;
        if (kept.isEmpty()) {
            ADD_FAILURE() << "the log was not set aside";
            continue;
        }
        EXPECT_TRUE(kept.endsWith(QLatin1String("-wal")));
        EXPECT_EQ(QFileInfo(kept).absolutePath(), QFileInfo(file()).absolutePath());
        EXPECT_TRUE(run->opened.Message.contains(QDir::toNativeSeparators(kept))) << run->opened.Message.toStdString();
        EXPECT_EQ(readBytes(kept), logBefore);
        QString keptIndex = kept;
        keptIndex.replace(keptIndex.size() - 4, 4, QStringLiteral("-shm"));
        EXPECT_EQ(readBytes(keptIndex), indexBefore);
        // The store goes on as the backup was saved.
        run->add(10, 10);
        run.reset();
        StoreRun again(folder());
        EXPECT_EQ(names(again.module->ListingTable->Snapshot()), expectedNames(1, 3) << QStringLiteral("4:Listing 10"));
        EXPECT_EQ(readBytes(kept), logBefore);
    }
}

// Files that are not stores: told, never renamed, never written, byte for byte; the
// session runs without a store.
TEST_F(StoreFaults, FilesThatAreNotStoresAreLeftUntouched)
{
    const auto sqliteFile = [](const QStringList &steps) {
        QTemporaryDir scratch;
        const QString path = scratch.path() + QStringLiteral("/other.sqlite");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
            db.setDatabaseName(path);
            db.open();
            QSqlQuery q(db);
            for (const QString &sql : steps)
                EXPECT_TRUE(q.exec(sql)) << sql.toStdString() << q.lastError().text().toStdString();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("other"));
        return readBytes(path);
    };
    const struct
    {
        const char *what;
        QByteArray bytes; // empty: a folder of that name
        const char *reason;
    } cases[] = {
        {"a text file", QByteArray("NO,NAME\r\n1,Cafe Rosa\r\n").repeated(200), "SQLite"},
        {"an SQLite file without tables", sqliteFile({QStringLiteral("PRAGMA user_version = 7")}), "SQLite"},
        {"an SQLite file of another application id",
         sqliteFile({QStringLiteral("PRAGMA application_id = 1234"), QStringLiteral("CREATE TABLE current_list (x)")}),
         "1234"},
        {"an SQLite file with tables not ours",
         sqliteFile(
             {QStringLiteral("CREATE TABLE current_list (x)"), QStringLiteral("INSERT INTO current_list VALUES (1)")}),
         "SQLite"},
        {"a folder", QByteArray(), "文件夹"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        dir.remove();
        ASSERT_TRUE(QDir().mkpath(folder()));
        if (c.bytes.isEmpty()) {
            ASSERT_TRUE(QDir().mkpath(file()));
            ASSERT_TRUE(writeBytes(file() + QStringLiteral("/inside.txt"), "kept"));
        } else {
            ASSERT_TRUE(writeBytes(file(), c.bytes));
        }
        const QStringList files = filesIn(folder());
        {
            StoreRun run(folder());
            EXPECT_EQ(run.opened.Status, TStoreOpenResult::Foreign) << run.opened.Message.toStdString();
            EXPECT_EQ(run.count(), 0);
            const QString told = run.opened.Message;
            EXPECT_TRUE(told.contains(QStringLiteral("不是本程序的数据文件"))) << told.toStdString();
            EXPECT_TRUE(told.contains(QString::fromUtf8(c.reason))) << told.toStdString();
            EXPECT_TRUE(told.contains(QDir::toNativeSeparators(file()))) << told.toStdString();
            EXPECT_FALSE(told.contains(QStringLiteral("损坏"))) << told.toStdString();
            EXPECT_FALSE(run.module->Store()->IsWritable());
            run.add(1, 3);
            EXPECT_EQ(run.count(), 3); // the session still collects
            EXPECT_TRUE(run.module->ClearList());
            EXPECT_FALSE(run.module->Store()->Commit());
        }
        EXPECT_EQ(filesIn(folder()), files);
        if (c.bytes.isEmpty()) {
            EXPECT_EQ(filesIn(file()), QStringList({"inside.txt"}));
        } else {
            EXPECT_EQ(readBytes(file()), c.bytes);
        }
    }
}

namespace {
// The store's file made read-only, for root too: a read-only bind mount of the file over
// itself (root), or its mode (anyone else). The folder stays writable.
class ReadOnlyFile
{
public:
    explicit ReadOnlyFile(const QString &Path)
        : FPath(QFile::encodeName(Path))
    {
        if (geteuid() != 0) {
            FMade = QFile::setPermissions(Path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
            return;
        }
        FMounted = ::mount(FPath.constData(), FPath.constData(), nullptr, MS_BIND, nullptr) == 0;
        FMade
            = FMounted && ::mount(nullptr, FPath.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
        FError = std::strerror(errno);
    }
    ~ReadOnlyFile()
    {
        if (FMounted)
            ::umount2(FPath.constData(), MNT_DETACH);
    }
    bool Made() const { return FMade; }
    const char *Error() const { return FError; }

private:
    QByteArray FPath;
    bool FMounted = false;
    bool FMade = false;
    const char *FError = "";
};
} // namespace

TEST_F(StoreFaults, ReadOnlyStoreSaysReadOnlyAndShowsWhatItHolds)
{
    makeStore(5);
    const QByteArray before = readBytes(file());
    {
        ReadOnlyFile readOnly(file());
        if (!readOnly.Made())
            GTEST_SKIP() << "cannot make the file read-only: " << readOnly.Error();
        StoreRun run(folder());
        EXPECT_EQ(run.opened.Status, TStoreOpenResult::ReadOnly);
        EXPECT_EQ(run.opened.Restored, 5);
        EXPECT_EQ(names(run.module->ListingTable->Snapshot()), expectedNames(1, 5));
        const QString told = run.opened.Message;
        EXPECT_TRUE(told.contains(QStringLiteral("只读"))) << told.toStdString();
        EXPECT_TRUE(told.contains(QDir::toNativeSeparators(file()))) << told.toStdString();
        run.add(6, 7);
        EXPECT_EQ(run.count(), 7);
    }
    EXPECT_EQ(readBytes(file()), before);
    EXPECT_EQ(filesIn(folder()).filter(QStringLiteral("damaged")), QStringList());
}

namespace {
class FullDiskClearing : public TSmallTmpfsTest
{
protected:
    FullDiskClearing()
        : TSmallTmpfsTest("size=512k")
    { }
    // Takes every free byte.
    QString Fill()
    {
        const QString name = Folder() + QStringLiteral(".filler");
        const int fd = ::open(QFile::encodeName(name).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        static const QByteArray page(4096, 'f');
        while (::write(fd, page.constData(), size_t(page.size())) > 0) { }
        ::close(fd);
        return name;
    }
};
} // namespace

// A clearing on a full disk either writes the cleared list first or does not happen, and
// says so: the rows, those on disk and those only in the table, can always be brought back.
TEST_F(FullDiskClearing, ClearedRowsCanAlwaysBeBroughtBack)
{
    auto run = std::make_unique<StoreRun>(Folder());
    run->add(1, 60);
    ASSERT_TRUE(run->module->Store()->Commit());
    const QString filler = Fill();
    run->add(61, 80); // in the table only
    run->module->Store()->Commit();

    QString refusal;
    if (run->module->ClearList(&refusal)) {
        EXPECT_EQ(run->count(), 0);
        EXPECT_EQ(run->module->ClearedCount(), 80);
    } else {
        EXPECT_EQ(run->count(), 80);
        EXPECT_TRUE(refusal.contains(QStringLiteral("没有清空"))) << refusal.toStdString();
        EXPECT_TRUE(refusal.contains(QStringLiteral("磁盘空间不足"))) << refusal.toStdString();
        QFile::remove(filler);
        ASSERT_TRUE(run->module->ClearList(&refusal)) << refusal.toStdString();
        EXPECT_EQ(run->count(), 0);
        EXPECT_EQ(run->module->ClearedCount(), 80);
    }
    QFile::remove(filler);
    run->add(81, 81);
    run.reset();
    StoreRun again(Folder());
    EXPECT_EQ(again.module->ClearedCount(), 80);
    EXPECT_EQ(again.module->RestoreClearedList(TListingOptions {}), 80);
    QStringList expected = expectedNames(1, 80);
    expected << QStringLiteral("81:Listing 81");
    EXPECT_EQ(names(again.module->ListingTable->Snapshot()), expected);
}
