#include "platform/SingleInstance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>

#include <unistd.h>

namespace {
const QByteArray ActivateRequest = QByteArrayLiteral("activate\n");
const QByteArray ActivateAnswer = QByteArrayLiteral("ok\n");
} // namespace

TSingleInstance::TSingleInstance(const QString &DataFolder, QObject *parent)
    : QObject(parent)
    , FDataFolder(DataFolder)
{
    // Per user and per folder: copies with folders of their own run side by side.
    const QByteArray key = QFile::encodeName(QDir(DataFolder).absolutePath());
    FServerName
        = QStringLiteral("larkspire-%1-%2")
              .arg(::getuid())
              .arg(QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(16)));
}

TSingleInstance::~TSingleInstance()
{
    if (FServer)
        FServer->close();
    if (FLock)
        FLock->unlock();
}

QString TSingleInstance::LockFileName() const { return QDir(FDataFolder).filePath(QStringLiteral("larkspire.lock")); }

bool TSingleInstance::Listen()
{
    FServer = new QLocalServer(this);
    FServer->setSocketOptions(QLocalServer::UserAccessOption);
    connect(FServer, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = FServer->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (!socket->canReadLine())
                    return;
                if (socket->readLine() == ActivateRequest) {
                    socket->write(ActivateAnswer);
                    socket->flush();
                    Q_EMIT ActivationRequested();
                }
            });
        }
    });
    if (FServer->listen(FServerName))
        return true;
    // A socket left by a crashed run; only the lock's holder may remove it.
    QLocalServer::removeServer(FServerName);
    return FServer->listen(FServerName);
}

bool TSingleInstance::AskFirst(int WaitMs)
{
    QLocalSocket socket;
    socket.connectToServer(FServerName);
    if (!socket.waitForConnected(WaitMs))
        return false;
    socket.write(ActivateRequest);
    if (!socket.waitForBytesWritten(WaitMs))
        return false;
    while (!socket.canReadLine())
        if (!socket.waitForReadyRead(WaitMs))
            return false;
    return socket.readLine() == ActivateAnswer;
}

TSingleInstance::TRole TSingleInstance::Start(int WaitMs)
{
    QDir().mkpath(FDataFolder);
    FLock = std::make_unique<QLockFile>(LockFileName());
    // Only a dead holder makes a lock stale, however long the first copy has run.
    FLock->setStaleLockTime(0);
    const QDeadlineTimer deadline(WaitMs);
    while (true) {
        if (FLock->tryLock(0)) {
            Listen();
            return First;
        }
        if (FLock->error() != QLockFile::LockFailedError) {
            // No lock in this folder: the socket alone tells a running copy.
            FLock.reset();
            if (AskFirst(200))
                return Second;
            Listen();
            return First;
        }
        // The holder may still be starting and not yet listening.
        if (AskFirst(250))
            return Second;
        if (deadline.hasExpired())
            return Unanswered;
        QThread::msleep(50);
    }
}
