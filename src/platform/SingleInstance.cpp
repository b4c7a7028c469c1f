#include "platform/SingleInstance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>
#include <QTimer>

#include "platform/PrivateFolder.h"

#include <algorithm>
#include <cerrno>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const QByteArray ActivateRequest = QByteArrayLiteral("activate\n");
const QByteArray ActivateAnswer = QByteArrayLiteral("ok\n");
// Connections taken in one go after a busy spell; more wait for the next round.
constexpr int MostTakenAtOnce = 256;

// Whether the process at the other end of a connected local socket runs as this user.
bool PeerIsOurs(qintptr Descriptor)
{
    struct ucred peer
    { };
    socklen_t size = sizeof(peer);
    return Descriptor >= 0 && ::getsockopt(int(Descriptor), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0
        && size == sizeof(peer) && peer.uid == ::geteuid();
}

bool Exists(const QString &Path)
{
    struct stat st
    { };
    return ::lstat(QFile::encodeName(Path).constData(), &st) == 0;
}

bool IsUsable(const PrivateFolder::TPlace &Place)
{
    return PrivateFolder::Check(Place.Folder, Place.OwnFolder) == PrivateFolder::TVerdict::Private;
}
} // namespace

TSingleInstance::TSingleInstance(const QString &DataFolder, QObject *parent)
    : QObject(parent)
    , FDataFolder(DataFolder)
{
    // Per folder: copies with folders of their own run side by side.
    const QByteArray key = QFile::encodeName(QDir(DataFolder).absolutePath());
    FSocketName = QStringLiteral("larkspire-")
        + QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(16));
}

TSingleInstance::~TSingleInstance()
{
    if (FServer)
        FServer->close();
    if (FLock)
        FLock->unlock();
}

QString TSingleInstance::LockFileName() const { return QDir(FDataFolder).filePath(QStringLiteral("larkspire.lock")); }

QString TSingleInstance::ServerName() const
{
    return FServer && FServer->isListening() ? FServer->fullServerName() : QString();
}

bool TSingleInstance::LockIsOurs() const
{
    struct stat st
    { };
    if (::lstat(QFile::encodeName(LockFileName()).constData(), &st) != 0)
        return errno == ENOENT;
    return S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
}

bool TSingleInstance::Listen()
{
    if (!FServer) {
        FServer = new QLocalServer(this);
        connect(FServer, &QLocalServer::newConnection, this, &TSingleInstance::TakeConnections);
    }
    for (const PrivateFolder::TPlace &place : PrivateFolder::Places(FDataFolder)) {
        if (place.OwnFolder ? !PrivateFolder::Ensure(place.Folder) : !IsUsable(place))
            continue;
        const QString path = place.Folder + u'/' + FSocketName;
        if (Exists(path)) {
            // A socket of ours is left by a run that is gone: this one holds the lock, or
            // no copy answered on it. Anything else stays, and another place is tried.
            if (!PrivateFolder::IsOwnSocket(path) || !QFile::remove(path))
                continue;
        }
        // A full path: the socket goes exactly there (a bare name would go to /tmp).
        if (FServer->listen(path))
            return true;
    }
    return false;
}

TSingleInstance::TAnswer TSingleInstance::Ask(const QString &SocketPath, int WaitMs) const
{
    if (!Exists(SocketPath))
        return TAnswer::Nobody;
    if (!PrivateFolder::IsOwnSocket(SocketPath))
        return TAnswer::Untrusted;
    QLocalSocket socket;
    socket.connectToServer(SocketPath);
    if (!socket.waitForConnected(WaitMs)) {
        // Refused: a socket left by a run that is gone. Otherwise a busy copy of ours.
        const QLocalSocket::LocalSocketError error = socket.error();
        return error == QLocalSocket::ConnectionRefusedError || error == QLocalSocket::ServerNotFoundError
            ? TAnswer::Nobody
            : TAnswer::Silent;
    }
    // Nothing is said to a server of another user.
    if (!PeerIsOurs(socket.socketDescriptor()))
        return TAnswer::Untrusted;
    socket.write(ActivateRequest);
    if (!socket.waitForBytesWritten(WaitMs))
        return TAnswer::Silent;
    while (!socket.canReadLine())
        if (!socket.waitForReadyRead(WaitMs))
            return TAnswer::Silent;
    return socket.readLine(64) == ActivateAnswer ? TAnswer::Answered : TAnswer::Untrusted;
}

TSingleInstance::TAnswer TSingleInstance::AskFirst(int WaitMs) const
{
    // Every place a copy of ours may listen on: two starts need not see the same
    // runtime folder (a start from a terminal without XDG_RUNTIME_DIR).
    TAnswer best = TAnswer::Nobody;
    for (const PrivateFolder::TPlace &place : PrivateFolder::Places(FDataFolder)) {
        if (!IsUsable(place))
            continue;
        const TAnswer answer = Ask(place.Folder + u'/' + FSocketName, WaitMs);
        if (answer == TAnswer::Answered)
            return answer;
        best = std::max(best, answer);
    }
    return best;
}

TSingleInstance::TRole TSingleInstance::Start(int WaitMs)
{
    QDir().mkpath(FDataFolder);
    // Another user's lock file is neither a copy of ours nor ours to take over.
    if (LockIsOurs()) {
        FLock = std::make_unique<QLockFile>(LockFileName());
        // Only a dead holder makes a lock stale, however long the first copy has run.
        FLock->setStaleLockTime(0);
    }
    const QDeadlineTimer deadline(WaitMs);
    bool untrusted = false;
    while (true) {
        if (FLock && FLock->tryLock(0)) {
            Listen();
            return First;
        }
        if (!FLock || FLock->error() != QLockFile::LockFailedError) {
            // No lock to go by: only an answer on our socket tells a running copy.
            FLock.reset();
            if (AskFirst(200) == TAnswer::Answered)
                return Second;
            Listen();
            return First;
        }
        // The holder, a copy of ours, may still be starting and not yet listening.
        const TAnswer answer = AskFirst(250);
        if (answer == TAnswer::Answered)
            return Second;
        untrusted = untrusted || answer == TAnswer::Untrusted;
        if (deadline.hasExpired()) {
            // A server we cannot trust stands where ours would be: this copy runs.
            if (!untrusted)
                return Unanswered;
            Listen();
            return First;
        }
        QThread::msleep(50);
    }
}

void TSingleInstance::TakeConnections()
{
    // waitForNewConnection announces each connection again; this loop takes those.
    if (FTaking)
        return;
    FTaking = true;
    // A copy that was busy finds the starts that asked meanwhile queued: all of them
    // are taken and answered now, so they fold into one request.
    int taken = 0;
    do {
        while (QLocalSocket *socket = FServer->nextPendingConnection()) {
            Take(socket);
            ++taken;
        }
    } while (taken < MostTakenAtOnce && FServer->waitForNewConnection(0));
    FTaking = false;
}

void TSingleInstance::Take(QLocalSocket *Socket)
{
    connect(Socket, &QLocalSocket::disconnected, Socket, &QObject::deleteLater);
    if (!PeerIsOurs(Socket->socketDescriptor())) {
        Socket->abort();
        Socket->deleteLater();
        return;
    }
    connect(Socket, &QLocalSocket::readyRead, this, [this, Socket] { Serve(Socket); });
    // What a start wrote while this copy was busy is read now, not a round later.
    Socket->waitForReadyRead(0);
    Serve(Socket);
}

void TSingleInstance::Serve(QLocalSocket *Socket)
{
    if (!Socket->canReadLine())
        return;
    if (Socket->readLine(64) == ActivateRequest) {
        Socket->write(ActivateAnswer);
        Socket->flush();
        RequestActivation();
    }
}

void TSingleInstance::RequestActivation()
{
    if (FActivationPending)
        return;
    FActivationPending = true;
    QTimer::singleShot(0, this, [this] {
        FActivationPending = false;
        Q_EMIT ActivationRequested();
    });
}
