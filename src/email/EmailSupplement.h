#pragma once
// Looks up e-mail addresses on the businesses' own web sites: the home page and a few
// contact-like pages linked from it, fetched asynchronously with strict limits.
#include <QHostAddress>
#include <QSslCertificate>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <deque>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;
class TQavMemoryDataSet;

struct TEmailSupplementOptions
{
    int MaxParallel = 8;              // sites fetched at once
    int TimeoutMs = 15000;            // per request, connection and host lookup included
    qint64 MaxPageBytes = 2 * 1024 * 1024;
    int MaxRedirects = 5;
    int MaxContactPages = 3;
    int MaxAddresses = 10;            // kept per site
    bool AllowLoopback = LoopbackForTests; // only tests reach a server on 127.0.0.1
    QList<QSslCertificate> ExtraCaCertificates; // trusted besides the system's; tests only

    // Set by tests that drive the windows against a local server; never by the program.
    static inline bool LoopbackForTests = false;
};

// One listing to look up; Key and Url find the row again when the answer arrives.
struct TEmailSite
{
    QString Key;
    QString Url;
};

namespace EmailScan {

// The address a listing's web-address field points at: scheme added when missing, Google's
// redirect wrapper removed; an invalid URL for anything but http and https.
QUrl SiteUrl(const QString &Text);
// HTML character references (named ones that matter here, decimal and hexadecimal).
QString DecodeEntities(const QString &Text);
// Addresses from mailto links and from the text, simple obfuscations undone, usable ones
// only, in order of appearance, each once.
QStringList ExtractEmails(const QString &Html);
// CheckMailAddress plus no image names, file names or placeholders.
bool IsUsableEmail(const QString &Address);
// Links of the same site whose address or text speaks of contact or about; contact first.
QList<QUrl> ContactLinks(const QString &Html, const QUrl &Base, int Max);
// The site's own domain first, the rest in their order.
QStringList OwnDomainFirst(const QStringList &Emails, const QString &Host);
// Only public unicast addresses are fetched.
bool IsPublicAddress(const QHostAddress &Address, bool AllowLoopback);

} // namespace EmailScan

// Fetches one page: host check, manual redirects, size and time limits. Internal to the supplement.
class TPageFetch : public QObject
{
    Q_OBJECT
public:
    TPageFetch(QNetworkAccessManager *Nam, const TEmailSupplementOptions &Options, QObject *parent);
    ~TPageFetch() override;
    void Start(const QUrl &Url);

Q_SIGNALS:
    // Emitted once, from the event loop: the page's usable addresses and contact-like links.
    void Done(bool Ok, const QStringList &Emails, const QList<QUrl> &ContactLinks, const QUrl &FinalUrl);

private:
    void Go(const QUrl &Url);
    void Request(const QUrl &Url, const QHostAddress &Address);
    void OnMetaData();
    void OnReadyRead();
    void OnFinished();
    void Finish(bool ok);
    void DropReply();

    QNetworkAccessManager *FNam;
    TEmailSupplementOptions FOpt;
    QUrl FUrl;
    QSet<QUrl> FSeen;
    int FRedirects = 0;
    int FLookupId = -1;
    QPointer<QNetworkReply> FReply;
    QTimer FTimer;
    QByteArray FBody;
    QByteArray FContentType;
    bool FTruncated = false;
    bool FRefused = false;
    bool FDone = false;
};

class TEmailSupplement : public QObject
{
    Q_OBJECT
public:
    explicit TEmailSupplement(QObject *parent = nullptr);
    ~TEmailSupplement() override;

    void SetOptions(const TEmailSupplementOptions &Options) { FOpt = Options; }
    const TEmailSupplementOptions &Options() const { return FOpt; }

    // Starts looking up the given sites; ignored while a run is going on.
    void Start(const QList<TEmailSite> &Sites);
    // Drops every request in flight and everything still queued; Finished(true) follows.
    void Stop();
    bool IsRunning() const { return FRunning; }
    int SitesDone() const { return FDoneCount; }
    int SitesTotal() const { return FTotal; }
    int AddressesFound() const { return FFound; }

Q_SIGNALS:
    void SiteDone(const QString &Key, const QString &Url, const QStringList &Emails);
    void Progress(int Done, int Total, int Found);
    void Finished(bool Stopped);

private:
    struct TSite;
    void Pump();
    void Fetch(const std::shared_ptr<TSite> &site, const QUrl &url);
    void PageDone(const std::shared_ptr<TSite> &site, bool ok, const QStringList &emails, const QList<QUrl> &links,
                  const QUrl &finalUrl);
    void SiteFinished(const std::shared_ptr<TSite> &site);

    TEmailSupplementOptions FOpt;
    QNetworkAccessManager *FNam = nullptr;
    std::deque<TEmailSite> FQueue;
    QList<std::shared_ptr<TSite>> FActive;
    bool FRunning = false;
    int FDoneCount = 0, FTotal = 0, FFound = 0;
};

// The listings that need a lookup: a web address and no e-mail address. Key is the row's NO.
QList<TEmailSite> EmailSitesOf(TQavMemoryDataSet *Mds);
// Writes the addresses into the row that still has this NO and URL and an empty EMAIL;
// returns false when no such row is left (the list was cleared or changed meanwhile).
bool StoreSiteEmails(TQavMemoryDataSet *Mds, const QString &Key, const QString &Url, const QStringList &Emails);
