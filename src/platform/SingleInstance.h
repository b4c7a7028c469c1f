#pragma once
// One running copy per user and data folder: a lock file in the folder, and a local
// socket through which a second start asks the first to come to the front. The socket
// lives in a folder only the user can enter (PrivateFolder); a second start talks only
// to a socket file and a server of its own user, and is not turned away by anyone else's.
#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;
class QLocalSocket;
class QLockFile;

class TSingleInstance : public QObject
{
    Q_OBJECT
public:
    enum TRole
    {
        First,      // this process runs; it holds the lock (when it can) and listens
        Second,     // another copy of ours runs and has been asked to come to the front
        Unanswered, // another copy of ours holds the lock but did not answer in time
    };

    explicit TSingleInstance(const QString &DataFolder, QObject *parent = nullptr);
    ~TSingleInstance() override;

    // Takes the lock (a lock of ours left by a crashed run is taken over) or reaches the
    // copy holding it, trying for up to WaitMs while that one is still starting. Without
    // a lock to go by (a folder it cannot write, another user's lock file) only an answer
    // on our socket makes it Second. A server it cannot trust (another user's, a wrong
    // answer) never does: at worst it starts as First once WaitMs has passed.
    TRole Start(int WaitMs = 5000);

    QString LockFileName() const;
    // The full path of the socket this copy listens on; empty when it listens nowhere.
    QString ServerName() const;

Q_SIGNALS:
    // A later start asked this one to show its main window. Requests that arrive
    // together (queued while this copy was busy) give one signal.
    void ActivationRequested();

private:
    // What the places a copy of ours may listen on gave, worst first.
    enum class TAnswer
    {
        Nobody,    // no socket, or nothing listening on it
        Untrusted, // another user's socket or server, or a wrong answer
        Silent,    // a server of ours that did not answer in time
        Answered,
    };

    bool LockIsOurs() const;
    bool Listen();
    TAnswer AskFirst(int WaitMs) const;
    TAnswer Ask(const QString &SocketPath, int WaitMs) const;
    void TakeConnections();
    void Take(QLocalSocket *Socket);
    void Serve(QLocalSocket *Socket);
    void RequestActivation();

    QString FDataFolder;
    QString FSocketName; // "larkspire-" and a hash of the data folder's path
    std::unique_ptr<QLockFile> FLock;
    QLocalServer *FServer = nullptr;
    bool FTaking = false;
    bool FActivationPending = false;
};
