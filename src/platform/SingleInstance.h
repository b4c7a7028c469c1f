#pragma once
// One running copy per data folder: a lock file in the folder, and a local socket
// through which a second start asks the first to come to the front.
#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;
class QLockFile;

class TSingleInstance : public QObject
{
    Q_OBJECT
public:
    enum TRole
    {
        First,      // this process runs; it holds the lock and listens
        Second,     // another process runs and has been asked to come to the front
        Unanswered, // another process holds the lock but did not answer in time
    };

    explicit TSingleInstance(const QString &DataFolder, QObject *parent = nullptr);
    ~TSingleInstance() override;

    // Takes the lock (a lock left by a crashed run is taken over) or reaches the
    // process holding it, trying for up to WaitMs while that one is still starting.
    // A folder without a lock (not writable) falls back to the socket alone.
    TRole Start(int WaitMs = 5000);

    QString LockFileName() const;
    QString ServerName() const { return FServerName; }

Q_SIGNALS:
    // A later start asked this one to show its main window.
    void ActivationRequested();

private:
    bool Listen();
    bool AskFirst(int WaitMs);

    QString FDataFolder;
    QString FServerName;
    std::unique_ptr<QLockFile> FLock;
    QLocalServer *FServer = nullptr;
};
