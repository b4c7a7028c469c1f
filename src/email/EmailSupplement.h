#pragma once
// Looks up e-mail addresses on the businesses' own web sites: the home page and a few
// contact-like pages linked from it, fetched asynchronously with strict limits.
#include <QHostAddress>
#include <QSslCertificate>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <atomic>
#include <deque>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;
class TListingTable;
class TQavMemoryDataSet;

struct TEmailSupplementOptions
{
    int MaxParallel = 8;   // sites fetched at once
    int TimeoutMs = 15000; // per request, connection and host lookup included
    qint64 MaxPageBytes = 2 * 1024 * 1024;
    int MaxRedirects = 5;
    int MaxContactPages = 3;
    int MaxAddresses = 10;                      // kept per site
    bool AllowLoopback = false;                 // only tests reach a server on 127.0.0.1
    QList<QSslCertificate> ExtraCaCertificates; // trusted besides the system's; tests only
};

// One listing to look up; Key and Url find the row again when the answer arrives.
struct TEmailSite
{
    QString Key;
    QString Url;
};

// How a site's lookup ended.
enum class TEmailOutcome
{
    Found,
    NoAddress,
    Unreachable
};

// Why a site's home page could not be read.
enum class TUnreachableReason
{
    None,
    BadAddress,     // not an http or https address
    NameNotFound,   // the host name does not resolve
    PrivateAddress, // the name leads to a private, loopback or link-local address
    Refused,        // the connection was refused
    Timeout,
    Certificate, // the TLS certificate was not accepted
    TooLarge,    // over the page limit, and nothing found in the part read
    NotHtml,     // the page is an image, a download, ...
    HttpStatus,  // an error status, e.g. 404
    TooManyRedirects,
    Network, // any other network failure
};

struct TEmailSiteResult
{
    TEmailOutcome Outcome = TEmailOutcome::NoAddress;
    TUnreachableReason Reason = TUnreachableReason::None;
    int HttpStatus = 0; // for TUnreachableReason::HttpStatus
    QStringList Emails;
};

// The outcome of every site looked up in this run of the program, by EmailResultKey.
using TEmailResults = QHash<QString, TEmailSiteResult>;
QString EmailResultKey(const QString &Key, const QString &Url);

namespace EmailScan {

// Set from another thread to end a scan early; a stopped scan gives back nothing.
using TStopFlag = std::atomic_bool;

// What one page yields.
struct TPageScan
{
    QStringList Emails;
    QList<QUrl> ContactLinks;
};

// The address a listing's web-address field points at: scheme added when missing, Google's
// redirect wrapper removed; an invalid URL for anything but http and https.
QUrl SiteUrl(const QString &Text);
// A page's text: the charset of the header or of the page's own declaration, else UTF-8.
QString DecodePage(const QByteArray &Body, const QByteArray &ContentType);
// Addresses from mailto links and from the text, simple obfuscations undone, usable ones
// only, in order of appearance, each once.
QStringList ExtractEmails(const QString &Html, const TStopFlag *Stop = nullptr);
// A sound address (dot-atom local part, a host name with a dot and a top-level domain of
// letters or an IDN one, sane lengths) that is no image name, file name or placeholder.
bool IsUsableEmail(const QString &Address);
// Links of the same site whose address or text speaks of contact or about; contact first.
QList<QUrl> ContactLinks(const QString &Html, const QUrl &Base, int Max, const TStopFlag *Stop = nullptr);
// A fetched page's body decoded and scanned: the work of one page, without any network.
TPageScan ScanPage(const QByteArray &Body, const QByteArray &ContentType, const QUrl &Url, int MaxLinks,
                   const TStopFlag *Stop = nullptr);
// The site's own domain first, the rest in their order.
QStringList OwnDomainFirst(const QStringList &Emails, const QString &Host);
// Only public unicast addresses are fetched; IPv4 addresses inside IPv6 forms count as
// the IPv4 address they carry.
bool IsPublicAddress(const QHostAddress &Address, bool AllowLoopback);
// The Host header for a URL: the name, an IPv6 literal in brackets, the port when given.
QByteArray HostHeader(const QUrl &Url);

} // namespace EmailScan

// Fetches one page: host check, manual redirects, size and time limits. Internal to the supplement.
class TPageFetch : public QObject
{
    Q_OBJECT
public:
    TPageFetch(QNetworkAccessManager *Nam, const TEmailSupplementOptions &Options, QObject *parent);
    ~TPageFetch() override;
    void Start(const QUrl &Url);

    // Why the page failed, once Done(false) has been emitted.
    TUnreachableReason FailReason() const { return FReason; }
    int FailStatus() const { return FStatus; }
    // The page was longer than the limit; only its first part was scanned.
    bool Truncated() const { return FTruncated; }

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
    void Fail(TUnreachableReason reason, int status = 0);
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
    // Set when this fetch goes away, so a scan still running for it on the pool ends early.
    std::shared_ptr<EmailScan::TStopFlag> FStop = std::make_shared<EmailScan::TStopFlag>(false);
    bool FTruncated = false;
    bool FRefused = false;
    bool FDone = false;
    TUnreachableReason FReason = TUnreachableReason::None;
    int FStatus = 0;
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
    // Sites of the current or last run by outcome.
    int SitesFound() const { return FSitesFound; }
    int SitesWithoutAddress() const { return FSitesWithout; }
    int SitesUnreachable() const { return FSitesUnreachable; }
    // Every site's outcome over all runs, the last one winning.
    const TEmailResults &Results() const { return FResults; }

Q_SIGNALS:
    // A site that gave addresses.
    void SiteDone(const QString &Key, const QString &Url, const QStringList &Emails);
    // Every site as it ends, whatever the outcome.
    void SiteResult(const QString &Key, const QString &Url, const TEmailSiteResult &Result);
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
    int FSitesFound = 0, FSitesWithout = 0, FSitesUnreachable = 0;
    TEmailResults FResults;
};

// The listings that need a lookup: a web address and no e-mail address. Key is the row's NO.
QList<TEmailSite> EmailSitesOf(TQavMemoryDataSet *Mds);
// Of those, the ones not looked up yet (no entry in Results), or, with
// OnlyUnreachable, the ones whose last lookup could not reach the site.
QList<TEmailSite> EmailSitesOf(TQavMemoryDataSet *Mds, const TEmailResults &Results, bool OnlyUnreachable);
// Writes the addresses into the row that still has this NO and URL and an empty EMAIL;
// returns false when no such row is left (the list was cleared or changed meanwhile).
bool StoreSiteEmails(TListingTable *Table, const QString &Key, const QString &Url, const QStringList &Emails,
                     int *Row = nullptr);
