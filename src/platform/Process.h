#pragma once
// Starting, finding and ending other processes on Linux (/proc, QProcess, kill(2)).
#include <QString>
#include <QStringList>

// What a started process hands back; Linux has no separate handles, so the
// identifiers are the process id (the main thread's id equals it).
struct TProcessInformation
{
    qint64 dwProcessId = 0;
    qint64 dwThreadId = 0;
    // Filled only when the caller waited for the end: the exit code, or -1
    // when the process ended by a signal.
    int ExitCode = -1;
};

namespace Process {

// Starts Program with Arguments, each passed as it is (no shell). With Wait the
// call blocks until the process ends. False when the process cannot be started.
bool Start(const QString &Program, const QStringList &Arguments, bool Wait, TProcessInformation *PI = nullptr);

// Splits a command line into program and arguments (double quotes group blanks),
// then starts it as Start does.
bool Execute(const QString &Command, bool Wait, TProcessInformation *PI = nullptr);

// Upper case, name part only, ".EXE" appended when missing: the form in which
// process names are compared.
QString PreparedName(const QString &ProcName);

// Ids of running processes (zombies left out) whose executable's name, prepared
// the same way, begins the prepared ProcName.
QList<qint64> FindByName(const QString &ProcName);

// Ends every matching process at once (SIGKILL); returns how many were signalled.
int KillByName(const QString &ProcName);

} // namespace Process
