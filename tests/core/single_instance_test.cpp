// One copy per user and data folder. Where its socket lives: the user's runtime folder
// when that is a real folder of the user's, closed to group and others, else a folder
// of the program's own that only the user can enter. Whom a second start trusts: a
// socket file and a server of the same user giving the right answer; anything else
// leaves it to start as the first copy, and a file of another user is never removed.
// The lock file must be the user's too. A burst of requests to come to the front,
// queued while the first copy was busy, is answered with one.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QLockFile>
#include <QTemporaryDir>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/SingleInstance.h"

namespace {

constexpr uid_t Nobody = 65534;

QByteArray native(const QString &path) { return QFile::encodeName(path); }

std::optional<struct stat> lstatOf(const QString &path)
{
    struct stat st
    { };
    if (::lstat(native(path).constData(), &st) != 0)
        return std::nullopt;
    return st;
}

bool isPrivateFolder(const QString &path)
{
    const auto st = lstatOf(path);
    return st && S_ISDIR(st->st_mode) && st->st_uid == ::geteuid() && (st->st_mode & 07777) == 0700;
}

// The names of the socket files in a folder.
QStringList socketsIn(const QString &folder)
{
    QStringList out;
    const QStringList names = QDir(folder).entryList(QDir::System | QDir::Files | QDir::Hidden);
    for (const QString &name : names) {
        const auto st = lstatOf(folder + u'/' + name);
        if (st && S_ISSOCK(st->st_mode))
            out << name;
    }
    return out;
}

QString folderHash(const QString &dataFolder)
{
    const QByteArray key = native(QDir(dataFolder).absolutePath());
    return QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(16));
}

// Where copies listened before they kept their sockets in a folder of their own.
QString oldSocketPath(const QString &dataFolder)
{
    return QDir::tempPath() + QStringLiteral("/larkspire-%1-%2").arg(::geteuid()).arg(folderHash(dataFolder));
}

// The socket of a copy over dataFolder in a runtime folder.
QString socketIn(const QString &runtime, const QString &dataFolder)
{
    return runtime + QStringLiteral("/larkspire-") + folderHash(dataFolder);
}

// Sets an environment variable for a scope (a null value unsets it).
class TEnvVar
{
public:
    TEnvVar(const char *name, const QByteArray &value)
        : FName(name)
        , FOld(qgetenv(name))
        , FHad(qEnvironmentVariableIsSet(name))
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~TEnvVar()
    {
        if (FHad)
            qputenv(FName, FOld);
        else
            qunsetenv(FName);
    }
    TEnvVar(const TEnvVar &) = delete;
    TEnvVar &operator=(const TEnvVar &) = delete;

private:
    const char *FName;
    QByteArray FOld;
    bool FHad;
};

// A scratch tree: Root (enterable by everyone), Shared (like /tmp: everyone may write,
// sticky) as the temporary folder, Runtime (ours, 0700) as XDG_RUNTIME_DIR, and a data
// folder of ours.
class TScratch
{
public:
    TScratch()
    {
        Root = FDir.path();
        ::chmod(native(Root).constData(), 0755);
        Shared = Root + QStringLiteral("/shared");
        Runtime = Root + QStringLiteral("/runtime");
        Data = Root + QStringLiteral("/data/");
        QDir().mkpath(Shared);
        QDir().mkpath(Runtime);
        QDir().mkpath(Data);
        ::chmod(native(Shared).constData(), 01777);
        ::chmod(native(Runtime).constData(), 0700);
        FTmp = std::make_unique<TEnvVar>("TMPDIR", native(Shared));
        FXdg = std::make_unique<TEnvVar>("XDG_RUNTIME_DIR", native(Runtime));
    }
    // A data folder that cannot be made or written: its parent is a file.
    QString UnwritableData() const
    {
        QFile file(Root + QStringLiteral("/plain-file"));
        if (!file.exists() && file.open(QIODevice::WriteOnly))
            file.close();
        return Root + QStringLiteral("/plain-file/data/");
    }
    QString OwnFallback() const { return Shared + QStringLiteral("/larkspire-%1").arg(::geteuid()); }

    QString Root, Shared, Runtime, Data;

private:
    QTemporaryDir FDir;
    std::unique_ptr<TEnvVar> FTmp, FXdg;
};

// A server in a child process on a Unix socket: bound at BindPath, as the user
// nobody when AsNobody; it answers Answer to each request and tells through a pipe
// that it read one. The child is killed with the object.
class TSquatter
{
public:
    TSquatter(const QString &BindPath, const QByteArray &Answer, bool AsNobody)
    {
        const QByteArray path = native(BindPath);
        int ready[2], report[2];
        if (::pipe(ready) != 0 || ::pipe(report) != 0)
            return;
        FPid = ::fork();
        if (FPid == 0) {
            ::close(ready[0]);
            ::close(report[0]);
            if (AsNobody && (::setgid(Nobody) != 0 || ::setuid(Nobody) != 0))
                ::_exit(1);
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address {};
            address.sun_family = AF_UNIX;
            std::strncpy(address.sun_path, path.constData(), sizeof(address.sun_path) - 1);
            if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) != 0 || ::listen(fd, 64) != 0)
                ::_exit(2);
            (void)!::write(ready[1], "y", 1);
            while (true) {
                const int client = ::accept(fd, nullptr, nullptr);
                if (client < 0)
                    continue;
                char buffer[64];
                if (::read(client, buffer, sizeof(buffer)) > 0) {
                    (void)!::write(report[1], "r", 1);
                    (void)!::write(client, Answer.constData(), size_t(Answer.size()));
                }
                ::close(client);
            }
        }
        ::close(ready[1]);
        ::close(report[1]);
        FReport = report[0];
        char byte = 0;
        Ready = FPid > 0 && ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
        ::fcntl(FReport, F_SETFL, O_NONBLOCK);
    }
    ~TSquatter()
    {
        if (FPid > 0) {
            ::kill(FPid, SIGKILL);
            ::waitpid(FPid, nullptr, 0);
        }
        if (FReport >= 0)
            ::close(FReport);
    }
    TSquatter(const TSquatter &) = delete;
    TSquatter &operator=(const TSquatter &) = delete;

    // Requests read so far.
    int Requests()
    {
        char buffer[64];
        ssize_t n = 0;
        while ((n = ::read(FReport, buffer, sizeof(buffer))) > 0)
            FRequests += int(n);
        return FRequests;
    }

    bool Ready = false;

private:
    pid_t FPid = -1;
    int FReport = -1;
    int FRequests = 0;
};

// Runs the event loop until Done or 10 s have passed.
template<class F>
bool pumpUntil(F Done)
{
    QDeadlineTimer deadline(10000);
    while (!Done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return true;
}

// Lets queued calls and zero timers run out.
void settle()
{
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
}

// A second start in a thread of its own, so this thread's first copy can answer it.
TSingleInstance::TRole secondStart(const QString &dataFolder, int waitMs = 5000)
{
    TSingleInstance::TRole role = TSingleInstance::Unanswered;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        TSingleInstance second(dataFolder);
        role = second.Start(waitMs);
    }));
    thread->start();
    pumpUntil([&] { return thread->isFinished(); });
    thread->wait();
    return role;
}

enum class TFolderSetup
{
    RuntimeOurs,
    RuntimeSymlink,
    RuntimeGroupWritable,
    RuntimeOthersWritable,
    RuntimeForeign,
    RuntimeFile,
    NoRuntime,
    OwnSymlink,
    OwnOpenToAll,
    OwnFile,
    OwnForeign,
};

} // namespace

TEST(SingleInstance, TheSocketLivesInAFolderOnlyTheUserCanEnter)
{
    const struct
    {
        const char *what;
        TFolderSetup setup;
        bool needsRoot;
    } cases[] = {
        {"the user's runtime folder", TFolderSetup::RuntimeOurs, false},
        {"a runtime folder that is a symbolic link", TFolderSetup::RuntimeSymlink, false},
        {"a runtime folder the group may write", TFolderSetup::RuntimeGroupWritable, false},
        {"a runtime folder others may write", TFolderSetup::RuntimeOthersWritable, false},
        {"a runtime folder of another user", TFolderSetup::RuntimeForeign, true},
        {"a runtime folder that is a file", TFolderSetup::RuntimeFile, false},
        {"no runtime folder", TFolderSetup::NoRuntime, false},
        {"the own folder as a symbolic link of ours", TFolderSetup::OwnSymlink, false},
        {"the own folder of ours, open to all", TFolderSetup::OwnOpenToAll, false},
        {"the own folder as a file of ours", TFolderSetup::OwnFile, false},
        {"the own folder of another user", TFolderSetup::OwnForeign, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsRoot && ::geteuid() != 0) {
            std::printf("skipped without root: %s\n", c.what);
            continue;
        }
        TScratch s;
        const QByteArray runtime = native(s.Runtime);
        const QString elsewhere = s.Root + QStringLiteral("/elsewhere");
        QDir().mkpath(elsewhere);
        ::chmod(native(elsewhere).constData(), 0700);
        std::optional<TEnvVar> xdg;
        QString expected = s.OwnFallback(); // where the socket must be
        QStringList untouched;              // where no socket may appear
        switch (c.setup) {
        case TFolderSetup::RuntimeOurs: expected = s.Runtime; break;
        case TFolderSetup::RuntimeSymlink: {
            const QString link = s.Root + QStringLiteral("/runtime-link");
            ASSERT_EQ(::symlink(runtime.constData(), native(link).constData()), 0);
            xdg.emplace("XDG_RUNTIME_DIR", native(link));
            untouched << s.Runtime;
            break;
        }
        case TFolderSetup::RuntimeGroupWritable:
            ::chmod(runtime.constData(), 0770);
            untouched << s.Runtime;
            break;
        case TFolderSetup::RuntimeOthersWritable:
            ::chmod(runtime.constData(), 0702);
            untouched << s.Runtime;
            break;
        case TFolderSetup::RuntimeForeign:
            ASSERT_EQ(::chown(runtime.constData(), Nobody, Nobody), 0);
            untouched << s.Runtime;
            break;
        case TFolderSetup::RuntimeFile: {
            const QString file = s.Root + QStringLiteral("/runtime-file");
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            xdg.emplace("XDG_RUNTIME_DIR", native(file));
            break;
        }
        case TFolderSetup::NoRuntime: xdg.emplace("XDG_RUNTIME_DIR", QByteArray()); break;
        case TFolderSetup::OwnSymlink:
            xdg.emplace("XDG_RUNTIME_DIR", QByteArray());
            ASSERT_EQ(::symlink(native(elsewhere).constData(), native(s.OwnFallback()).constData()), 0);
            untouched << elsewhere;
            break;
        case TFolderSetup::OwnOpenToAll:
            xdg.emplace("XDG_RUNTIME_DIR", QByteArray());
            QDir().mkpath(s.OwnFallback());
            ::chmod(native(s.OwnFallback()).constData(), 0777);
            break;
        case TFolderSetup::OwnFile: {
            xdg.emplace("XDG_RUNTIME_DIR", QByteArray());
            QFile f(s.OwnFallback());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            break;
        }
        case TFolderSetup::OwnForeign:
            xdg.emplace("XDG_RUNTIME_DIR", QByteArray());
            QDir().mkpath(s.OwnFallback());
            ::chmod(native(s.OwnFallback()).constData(), 0700);
            ASSERT_EQ(::chown(native(s.OwnFallback()).constData(), Nobody, Nobody), 0);
            untouched << s.OwnFallback();
            // The data folder's own runtime folder takes over.
            expected = s.Data + QStringLiteral(".run");
            break;
        }
        TSingleInstance first(s.Data);
        ASSERT_EQ(first.Start(1000), TSingleInstance::First);
        EXPECT_EQ(socketsIn(expected).join(u',').toStdString(), "larkspire-" + folderHash(s.Data).toStdString());
        EXPECT_TRUE(isPrivateFolder(expected)) << qPrintable(expected);
        for (const QString &folder : std::as_const(untouched))
            EXPECT_TRUE(socketsIn(folder).isEmpty()) << qPrintable(folder);
        EXPECT_TRUE(socketsIn(s.Shared).isEmpty());
        if (c.setup == TFolderSetup::RuntimeForeign || c.setup == TFolderSetup::OwnForeign) {
            const auto st = lstatOf(untouched.first());
            ASSERT_TRUE(st.has_value());
            EXPECT_EQ(st->st_uid, Nobody); // left as it was
        }
        // And a second start finds the first there.
        EXPECT_EQ(secondStart(s.Data), TSingleInstance::Second);
    }
}

// Another user's server where a second start might look: the place copies listened
// before, or (had it got there) the socket's place in the runtime folder. Neither is
// trusted, nothing is asked of it, its file stays; a start with no copy of ours
// running starts as the first, and with one running it hands over to that one.
TEST(SingleInstance, AServerOfAnotherUserIsNotTrusted)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a server of another user needs root to switch to nobody";
    enum class TPlace
    {
        OldPlace,
        RuntimeForeignFile, // the socket file and the server are nobody's
        RuntimeOurFile,     // the socket file is ours, the server behind it nobody's
    };
    const struct
    {
        const char *what;
        TPlace place;
    } cases[] = {
        {"another user's server where copies listened before", TPlace::OldPlace},
        {"another user's socket in the runtime folder", TPlace::RuntimeForeignFile},
        {"a socket file of ours with another user's server behind it", TPlace::RuntimeOurFile},
    };
    for (const auto &c : cases) {
        for (const bool firstRuns : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (firstRuns ? ", a copy of ours running" : ", none running"));
            TScratch s;
            const QString data = firstRuns ? s.Data : s.UnwritableData();
            // Nobody cannot enter our runtime folder: its server binds in the shared
            // folder and, for the runtime cases, its socket is moved into place.
            const QString bound
                = c.place == TPlace::OldPlace ? oldSocketPath(data) : s.Shared + QStringLiteral("/squat");
            TSquatter squatter(bound, QByteArrayLiteral("ok\n"), true);
            ASSERT_TRUE(squatter.Ready);
            const QString planted = socketIn(s.Runtime, data);
            if (c.place != TPlace::OldPlace) {
                ASSERT_EQ(::rename(native(bound).constData(), native(planted).constData()), 0);
            }
            if (c.place == TPlace::RuntimeOurFile) {
                ASSERT_EQ(::chown(native(planted).constData(), ::geteuid(), ::getegid()), 0);
            }

            if (!firstRuns) {
                TSingleInstance second(data);
                EXPECT_EQ(second.Start(1000), TSingleInstance::First);
            } else {
                TSingleInstance first(data);
                int activations = 0;
                QObject::connect(&first, &TSingleInstance::ActivationRequested, [&] { ++activations; });
                ASSERT_EQ(first.Start(1000), TSingleInstance::First);
                EXPECT_EQ(secondStart(data), TSingleInstance::Second);
                EXPECT_TRUE(pumpUntil([&] { return activations > 0; }));
            }
            EXPECT_EQ(squatter.Requests(), 0);
            if (c.place == TPlace::RuntimeForeignFile) {
                const auto st = lstatOf(planted);
                ASSERT_TRUE(st.has_value()) << "another user's socket was removed";
                EXPECT_EQ(st->st_uid, Nobody);
            }
            if (c.place == TPlace::OldPlace) {
                EXPECT_TRUE(lstatOf(oldSocketPath(data)).has_value()) << "another user's socket was removed";
            }
        }
    }
}

// A server of ours that gives the wrong answer is no copy of the program: a second
// start runs, also while a copy of ours holds the lock.
TEST(SingleInstance, AWrongAnswerIsNotTrusted)
{
    for (const bool lockHeld : {false, true}) {
        SCOPED_TRACE(lockHeld ? "lock held" : "no lock");
        TScratch s;
        const QString data = lockHeld ? s.Data : s.UnwritableData();
        TSquatter stranger(socketIn(s.Runtime, data), QByteArrayLiteral("no\n"), false);
        ASSERT_TRUE(stranger.Ready);
        std::optional<QLockFile> held;
        if (lockHeld) {
            held.emplace(data + QStringLiteral("larkspire.lock"));
            ASSERT_TRUE(held->tryLock(0));
        }
        TSingleInstance second(data);
        EXPECT_EQ(second.Start(1000), TSingleInstance::First);
    }
}

// With a data folder it cannot write, the first start starts and listens; the next
// start over the same folder hands over to it.
TEST(SingleInstance, AnUnwritableDataFolderStillStarts)
{
    TScratch s;
    const QString data = s.UnwritableData();
    TSingleInstance first(data);
    int activations = 0;
    QObject::connect(&first, &TSingleInstance::ActivationRequested, [&] { ++activations; });
    ASSERT_EQ(first.Start(1000), TSingleInstance::First);
    EXPECT_EQ(secondStart(data), TSingleInstance::Second);
    EXPECT_TRUE(pumpUntil([&] { return activations == 1; }));
}

// A lock file of another user is not ours to go by, nor to remove: held or left
// by a dead process, the start runs as the first copy and leaves it as it is.
TEST(SingleInstance, ALockFileOfAnotherUserIsLeftAlone)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a lock file of another user needs root to make";
    for (const bool holderAlive : {true, false}) {
        SCOPED_TRACE(holderAlive ? "held" : "left by a dead process");
        TScratch s;
        const QString lockName = s.Data + QStringLiteral("larkspire.lock");
        std::optional<QLockFile> held;
        if (holderAlive) {
            held.emplace(lockName);
            ASSERT_TRUE(held->tryLock(0));
        } else {
            const pid_t child = ::fork();
            if (child == 0) {
                QLockFile lock(lockName);
                ::_exit(lock.tryLock(0) ? 0 : 1); // the lock stays behind
            }
            int status = 0;
            ::waitpid(child, &status, 0);
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        ASSERT_EQ(::chown(native(lockName).constData(), Nobody, Nobody), 0);
        TSingleInstance start(s.Data);
        EXPECT_EQ(start.Start(1000), TSingleInstance::First);
        const auto st = lstatOf(lockName);
        ASSERT_TRUE(st.has_value());
        EXPECT_EQ(st->st_uid, Nobody);
    }
}

// Starts that asked while the first copy was busy are answered when it catches up,
// and its window comes to the front once, not once for each; a later start brings
// it to the front again.
TEST(SingleInstance, RequestsQueuedWhileBusyAreFoldedIntoOne)
{
    TScratch s;
    TSingleInstance first(s.Data);
    int activations = 0;
    QObject::connect(&first, &TSingleInstance::ActivationRequested, [&] { ++activations; });
    ASSERT_EQ(first.Start(1000), TSingleInstance::First);

    const auto ask = [&](int n) {
        // This thread runs no event loop meanwhile: the first copy is busy.
        std::vector<std::unique_ptr<QLocalSocket>> starts;
        for (int i = 0; i < n; ++i) {
            starts.push_back(std::make_unique<QLocalSocket>());
            QLocalSocket &socket = *starts.back();
            socket.connectToServer(first.ServerName());
            EXPECT_TRUE(socket.waitForConnected(2000)) << qPrintable(socket.errorString());
            socket.write("activate\n");
            EXPECT_TRUE(socket.waitForBytesWritten(2000));
        }
        const bool answered = pumpUntil([&] {
            for (const auto &socket : starts)
                if (!socket->canReadLine())
                    return false;
            return true;
        });
        EXPECT_TRUE(answered);
        for (const auto &socket : starts)
            EXPECT_EQ(socket->readLine(), QByteArrayLiteral("ok\n"));
        settle();
    };
    ask(17);
    EXPECT_EQ(activations, 1);
    ask(1);
    EXPECT_EQ(activations, 2);
}
