#pragma once
// A throwaway PostgreSQL 15 server for tests and benchmarks: initdb into a temporary
// folder, started with pg_ctl on a free port of 127.0.0.1, password (scram) login for
// one role, stopped and removed at the end however the test ends. PostgreSQL refuses
// to run as root, so as root every server command runs as "nobody" in a folder that
// user owns. A watchdog process stops the server if this process dies first.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUuid>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

#include "listings/ListingOptions.h"

class TPgTestServer
{
public:
    static QString BinDir() { return QStringLiteral("/usr/lib/postgresql/15/bin/"); }

    const QString User = QStringLiteral("larkspire");
    const QString Password = QStringLiteral("s3cret-") + QUuid::createUuid().toString(QUuid::Id128).left(12);
    const QString Database = QStringLiteral("larkspire");

    TPgTestServer()
    {
        FDir.setAutoRemove(false); // removed as the server's user, see the destructor
    }
    ~TPgTestServer()
    {
        Stop(QStringLiteral("immediate"));
        if (FWatchdog > 0)
            ::kill(FWatchdog, SIGTERM);
        QDir(FDir.path()).removeRecursively();
    }
    TPgTestServer(const TPgTestServer &) = delete;
    TPgTestServer &operator=(const TPgTestServer &) = delete;

    int Port() const { return FPort; }
    // A shared list on this server, logging in as User.
    TSharedListSettings ListSettings(const QString &List) const
    {
        TSharedListSettings s;
        s.Host = QStringLiteral("127.0.0.1");
        s.Port = FPort;
        s.Database = Database;
        s.User = User;
        s.ListName = List;
        return s;
    }
    const QString &Error() const { return FError; }
    QString DataDir() const { return FDir.path() + QStringLiteral("/data"); }

    // Makes the cluster (first call), starts the server and creates the database.
    bool Start()
    {
        if (FRunning)
            return true;
        if (!FDir.isValid())
            return fail(QStringLiteral("no temporary folder"));
        if (!FInitialised) {
            const QString pwFile = FDir.path() + QStringLiteral("/pw");
            QFile pw(pwFile);
            if (!pw.open(QIODevice::WriteOnly) || pw.write(Password.toUtf8() + '\n') < 0)
                return fail(QStringLiteral("cannot write the password file"));
            pw.close();
            if (::geteuid() == 0
                && !run({QStringLiteral("chown"), QStringLiteral("-R"), QStringLiteral("nobody:nogroup"), FDir.path()},
                        false))
                return false;
            if (!run({BinDir() + QStringLiteral("initdb"), QStringLiteral("-D"), DataDir(), QStringLiteral("-U"), User,
                      QStringLiteral("--pwfile=") + pwFile, QStringLiteral("--auth=scram-sha-256"),
                      QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--locale=C.UTF-8"),
                      QStringLiteral("--no-sync")}))
                return false;
            QFile::remove(pwFile);
            FPort = freePort();
            FInitialised = true;
            startWatchdog();
        }
        if (!run({BinDir() + QStringLiteral("pg_ctl"), QStringLiteral("-D"), DataDir(), QStringLiteral("-l"),
                  FDir.path() + QStringLiteral("/server.log"), QStringLiteral("-w"), QStringLiteral("-t"),
                  QStringLiteral("60"), QStringLiteral("-o"),
                  QStringLiteral("-p %1 -k %2 -c listen_addresses=127.0.0.1 -c fsync=off").arg(FPort).arg(FDir.path()),
                  QStringLiteral("start")}))
            return false;
        FRunning = true;
        if (!FDatabaseMade) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("PGPASSWORD"), Password);
            if (!run({BinDir() + QStringLiteral("createdb"), QStringLiteral("-h"), QStringLiteral("127.0.0.1"),
                      QStringLiteral("-p"), QString::number(FPort), QStringLiteral("-U"), User, Database},
                     true, env))
                return false;
            FDatabaseMade = true;
        }
        return true;
    }

    // Mode: "fast" ends sessions cleanly, "immediate" as a crash would.
    bool Stop(const QString &Mode = QStringLiteral("fast"))
    {
        if (!FRunning)
            return true;
        FRunning = false;
        return run({BinDir() + QStringLiteral("pg_ctl"), QStringLiteral("-D"), DataDir(), QStringLiteral("-m"), Mode,
                    QStringLiteral("-w"), QStringLiteral("stop")});
    }

    QString Log() const
    {
        QFile f(FDir.path() + QStringLiteral("/server.log"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

private:
    bool fail(const QString &text)
    {
        FError = text;
        return false;
    }

    bool run(QStringList argv, bool asServerUser = true,
             const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
    {
        if (asServerUser && ::geteuid() == 0)
            argv = QStringList {QStringLiteral("runuser"), QStringLiteral("-u"), QStringLiteral("nobody"),
                                QStringLiteral("--")}
                + argv;
        QProcess p;
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(FDir.path());
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(argv.takeFirst(), argv);
        if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            return fail(QStringLiteral("%1 failed: %2").arg(p.program(), QString::fromLocal8Bit(p.readAll())));
        return true;
    }

    static int freePort()
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        return probe.serverPort();
    }

    // Outlives a crash of this process: once it is gone, the server is stopped.
    void startWatchdog()
    {
        const QString stop = (::geteuid() == 0 ? QStringLiteral("runuser -u nobody -- ") : QString()) + BinDir()
            + QStringLiteral("pg_ctl -D '%1' -m immediate stop >/dev/null 2>&1").arg(DataDir());
        const QString script = QStringLiteral("while kill -0 %1 2>/dev/null; do sleep 1; done; %2; rm -rf '%3'")
                                   .arg(::getpid())
                                   .arg(stop, FDir.path());
        qint64 pid = 0;
        if (QProcess::startDetached(QStringLiteral("sh"), {QStringLiteral("-c"), script}, QString(), &pid))
            FWatchdog = pid_t(pid);
    }

    QTemporaryDir FDir {QDir::tempPath() + QStringLiteral("/larkspire-pg-XXXXXX")};
    QString FError;
    int FPort = 0;
    bool FInitialised = false;
    bool FRunning = false;
    bool FDatabaseMade = false;
    pid_t FWatchdog = 0;
};
