#pragma once
// Looks up e-mail addresses on the businesses' own web sites: the home page and a few
// contact-like pages linked from it, fetched asynchronously with strict limits.
#include "email/EmailLookupTypes.h"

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

    TEmailLookupOptions FOpt;
    QNetworkAccessManager *FNam = nullptr;
    std::deque<TEmailSite> FQueue;
    QList<std::shared_ptr<TSite>> FActive;
    bool FRunning = false;
    int FDoneCount = 0, FTotal = 0, FFound = 0;
    int FSitesFound = 0, FSitesWithout = 0, FSitesUnreachable = 0;
    TEmailResults FResults;
};
