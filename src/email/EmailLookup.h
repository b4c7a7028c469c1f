#pragma once
// Looks up e-mail addresses on the businesses' own web sites: the home page and up to
// the contact-page limit of the pages a person would read for contacts (contact,
// imprint, about, team, locations), fetched asynchronously with strict limits: a
// number of sites at once, one page a site at a time, at most two requests to a host.
#include "email/EmailLookupTypes.h"
#include "email/PageScan.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <deque>
#include <memory>

class QNetworkAccessManager;

class TEmailLookup : public QObject
{
    Q_OBJECT
public:
    explicit TEmailLookup(QObject *parent = nullptr);
    ~TEmailLookup() override;

    void SetOptions(const TEmailLookupOptions &Options) { FOpt = Options; }
    const TEmailLookupOptions &Options() const { return FOpt; }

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
    // A site that gave addresses: those for the listing, best first.
    void SiteDone(const QString &Key, const QString &Url, const QStringList &Emails);
    // Every site as it ends, whatever the outcome.
    void SiteResult(const QString &Key, const QString &Url, const TEmailSiteResult &Result);
    void Progress(int Done, int Total, int Found);
    void Finished(bool Stopped);

private:
    struct TSite;
    struct TWaitingFetch;
    void Pump();
    // Fetches now if the host has a free slot, else once it has.
    void Fetch(const std::shared_ptr<TSite> &site, const QUrl &url);
    void StartFetch(const std::shared_ptr<TSite> &site, const QUrl &url);
    void StartWaiting();
    void PageDone(const std::shared_ptr<TSite> &site, bool ok, const EmailScan::TPageScan &scan, const QUrl &finalUrl);
    void NextPage(const std::shared_ptr<TSite> &site);
    void SiteFinished(const std::shared_ptr<TSite> &site);

    TEmailLookupOptions FOpt;
    QNetworkAccessManager *FNam = nullptr;
    std::deque<TEmailSite> FQueue;
    QList<std::shared_ptr<TSite>> FActive;
    std::deque<TWaitingFetch> FWaiting; // fetches whose host had no free slot, in order
    QHash<QString, int> FHostRequests;  // requests in flight by host
    bool FRunning = false;
    int FDoneCount = 0, FTotal = 0, FFound = 0;
    int FSitesFound = 0, FSitesWithout = 0, FSitesUnreachable = 0;
    TEmailResults FResults;
};
