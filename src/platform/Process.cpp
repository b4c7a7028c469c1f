/*
 * Starts processes through QProcess, either detached or blocking with the child's streams
 * forwarded, and finds or kills processes by scanning /proc. Names are compared in PreparedName's
 * form. FindByName collects matching pids that are not zombies, and KillByName rechecks each one
 * through a pidfd before sending SIGKILL.
 */
#include "platform/Process.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <csignal>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace Process {

bool Start(const QString &Program, const QStringList &Arguments, bool Wait, TProcessInformation *PI)
{
    if (Program.isEmpty())
        return false;
    if (!Wait) {
        qint64 pid = 0;
        // Detached: the child is reparented, so no zombie is left behind.
        if (!QProcess::startDetached(Program, Arguments, QString(), &pid))
            return false;
        if (PI) {
            PI->dwProcessId = pid;
            // Linux has no separate thread handle, so the pid fills both fields; ExitCode stays -1
            // because nothing waits for the end.
            PI->dwThreadId = pid;
            PI->ExitCode = -1;
        }
        return true;
    }
    QProcess proc;
    proc.setProcessChannelMode(QProcess::ForwardedChannels);
    proc.setInputChannelMode(QProcess::ForwardedInputChannel);
    proc.start(Program, Arguments, QIODevice::ReadWrite);
    // With a timeout of -1 the wait has no limit; false here means the program could not be
    // started.
    if (!proc.waitForStarted(-1))
        return false;
    const qint64 pid = proc.processId();
    proc.waitForFinished(-1);
    if (PI) {
        PI->dwProcessId = pid;
        PI->dwThreadId = pid;
        // An end by a signal gives -1, whatever exitCode holds.
        PI->ExitCode = proc.exitStatus() == QProcess::NormalExit ? proc.exitCode() : -1;
    }
    return true;
}

bool Execute(const QString &Command, bool Wait, TProcessInformation *PI)
{
    // An empty or blank command splits into no parts and returns false without starting anything.
    QStringList parts = QProcess::splitCommand(Command);
    if (parts.isEmpty())
        return false;
    const QString program = parts.takeFirst();
    return Start(program, parts, Wait, PI);
}

QString PreparedName(const QString &ProcName)
{
    QString name = ProcName.toUpper();
    // Both separators: a name may come with a Windows-style path.
    const qsizetype cut = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    if (cut >= 0)
        name = name.mid(cut + 1);
    // contains, not endsWith: "APP.EXE.BAK" keeps its name and gets no suffix.
    if (!name.contains(QLatin1String(".EXE")))
        name += QLatin1String(".EXE");
    return name;
}

namespace {

bool isBlank(const QString &s)
{
    for (const QChar c : s)
        if (c.unicode() > 32)
            return false;
    return true;
}

bool isZombie(const QString &procDir)
{
    QFile stat(procDir + QLatin1String("/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return true; // gone already
    const QByteArray text = stat.readAll();
    // The state follows the last ')' of the command name.
    const qsizetype close = text.lastIndexOf(')');
    // The state letter sits two places after ')', past one space. A text too short to hold it
    // counts as a zombie, as does state X.
    return close < 0 || close + 2 >= text.size() || text[close + 2] == 'Z' || text[close + 2] == 'X';
}

// The file name of the process's executable; argv[0] or comm when /proc/PID/exe
// cannot be read (kernel threads, other users' processes).
QString executableName(const QString &procDir)
{
    QString exe = QFile::symLinkTarget(procDir + QLatin1String("/exe"));
    // The kernel appends " (deleted)" when the executable file is gone; 10 is that suffix's
    // length.
    if (exe.endsWith(QLatin1String(" (deleted)")))
        exe.chop(10);
    if (!exe.isEmpty())
        return QFileInfo(exe).fileName();
    QFile cmdline(procDir + QLatin1String("/cmdline"));
    if (cmdline.open(QIODevice::ReadOnly)) {
        const QByteArray args = cmdline.readAll();
        // cmdline separates arguments with NUL bytes; with no NUL, indexOf gives -1 and left takes
        // the whole text.
        const QByteArray argv0 = args.left(args.indexOf('\0'));
        if (!argv0.isEmpty())
            return QFileInfo(QString::fromLocal8Bit(argv0)).fileName();
    }
    QFile comm(procDir + QLatin1String("/comm"));
    if (comm.open(QIODevice::ReadOnly))
        return QString::fromLocal8Bit(comm.readAll()).trimmed();
    return QString();
}

bool matches(const QString &procDir, const QString &prepared)
{
    const QString exe = executableName(procDir);
    // Both sides carry ".EXE", so this amounts to equal names unless ProcName has text after it.
    // For example, "tool.exe.old" prepares to "TOOL.EXE.OLD", which a process "tool" ("TOOL.EXE")
    // matches. The zombie test runs last, only for a name that matches.
    return !exe.isEmpty() && prepared.startsWith(PreparedName(exe)) && !isZombie(procDir);
}

} // namespace

QList<qint64> FindByName(const QString &ProcName)
{
    QList<qint64> found;
    if (isBlank(ProcName))
        return found;
    const QString prepared = PreparedName(ProcName);
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        if (!ok || pid <= 0)
            continue;
        if (matches(QStringLiteral("/proc/") + entry, prepared))
            found.append(pid);
    }
    return found;
}

int KillByName(const QString &ProcName)
{
    int signalled = 0;
    if (isBlank(ProcName))
        return 0;
    const QString prepared = PreparedName(ProcName);
    for (const qint64 pid : FindByName(ProcName)) {
        // Pin the process with a pidfd and check its name again, so that a pid
        // reused since the scan is never hit.
        const int pidfd = int(::syscall(SYS_pidfd_open, pid_t(pid), 0));
        if (pidfd >= 0) {
            // The recheck runs while the pidfd already pins the process, so a name that still
            // matches means the signal reaches that same process.
            const bool same = matches(QStringLiteral("/proc/%1").arg(pid), prepared);
            const bool sent = same && ::syscall(SYS_pidfd_send_signal, pidfd, SIGKILL, nullptr, 0) == 0;
            ::close(pidfd);
            if (sent)
                ++signalled;
        } else if (errno == ENOSYS && ::kill(pid_t(pid), SIGKILL) == 0) {
            ++signalled;
        }
    }
    return signalled;
}

} // namespace Process
