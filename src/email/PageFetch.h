#pragma once
// Fetches one page of a site for the e-mail lookup.
#include "email/EmailLookupTypes.h"
#include "email/EmailScan.h"

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

// Fetches one page: host check, manual redirects, size and time limits. Internal to the lookup.
class TPageFetch : public QObject
{
    Q_OBJECT
public:
    TPageFetch(QNetworkAccessManager *Nam, const TEmailLookupOptions &Options, QObject *parent);
    ~TPageFetch() override;
    void Start(const QUrl &Url);

    // Why the page failed, once Done(false) has been emitted.
    TUnreachableReason FailReason() const { return FReason; }
    int FailStatus() const { return FStatus; }
    // The page was longer than the limit; only its first part was scanned.
    bool Truncated() const { return FTruncated; }

Q_SIGNALS:
    // Emitted once, from the event loop: what the page gave (nothing when it failed).
    void Done(bool Ok, const EmailScan::TPageScan &Scan, const QUrl &FinalUrl);

private:
    void Go(const QUrl &Url);
    void Request(const QUrl &Url, const QHostAddress &Address);
    void OnMetaData();
    void OnReadyRead();
    void OnFinished();
    void Finish(bool ok);
    void Fail(TUnreachableReason reason, int status = 0);
    void DropReply();

    QNetworkAccessManager *FNam;
    TEmailLookupOptions FOpt;
    QUrl FUrl;
    QSet<QUrl> FSeen;
    int FRedirects = 0;
    int FLookupId = -1;
    QPointer<QNetworkReply> FReply;
    QTimer FTimer;
    QByteArray FBody;
    QByteArray FContentType;
    // Set when this fetch goes away, so a scan still running for it on the pool ends early.
    std::shared_ptr<EmailScan::TStopFlag> FStop = std::make_shared<EmailScan::TStopFlag>(false);
    bool FTruncated = false;
    bool FRefused = false;
    bool FDone = false;
    TUnreachableReason FReason = TUnreachableReason::None;
    int FStatus = 0;
};
