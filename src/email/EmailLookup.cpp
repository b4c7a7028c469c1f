#include "email/EmailLookup.h"

#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QUrl>
#include <algorithm>

#include "email/EmailScan.h"
#include "email/EmailSites.h"
#include "email/PageFetch.h"

struct TEmailLookup::TSite
{
    TEmailSite Job;
    QUrl Home;
    QStringList Emails;
    QSet<QString> Seen;
    QList<QUrl> Pages;
    int NextPage = 0;
    bool HomeDone = false;
    bool HomeOk = false;
    bool HomeTruncated = false;
    TUnreachableReason Reason = TUnreachableReason::None;
    int HttpStatus = 0;
    QPointer<TPageFetch> Current;

    TEmailSiteResult Result() const
    {
        TEmailSiteResult r;
        r.Emails = Emails;
        if (!Emails.isEmpty()) {
            r.Outcome = TEmailOutcome::Found;
        } else if (!HomeOk || HomeTruncated) {
            // A home page cut at the limit without an address: the site was not really read.
            r.Outcome = TEmailOutcome::Unreachable;
            r.Reason = HomeOk ? TUnreachableReason::TooLarge : Reason;
            r.HttpStatus = HttpStatus;
        } else {
            r.Outcome = TEmailOutcome::NoAddress;
        }
        return r;
    }
};

TEmailLookup::TEmailLookup(QObject *parent)
    : QObject(parent)
{
    // A manager of its own: none of the map browser's cookies or cache reach these sites.
    FNam = new QNetworkAccessManager(this);
    FNam->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    FNam->setCookieJar(nullptr);
}

TEmailLookup::~TEmailLookup()
{
    for (const std::shared_ptr<TSite> &s : std::as_const(FActive))
        delete s->Current;
}

void TEmailLookup::Start(const QList<TEmailSite> &Sites)
{
    if (FRunning)
        return;
    FQueue.assign(Sites.begin(), Sites.end());
    FTotal = int(Sites.size());
    FDoneCount = 0;
    FFound = 0;
    FSitesFound = FSitesWithout = FSitesUnreachable = 0;
    FRunning = true;
    QTimer::singleShot(0, this, [this]() {
        if (!FRunning)
            return;
        Q_EMIT Progress(FDoneCount, FTotal, FFound);
        Pump();
    });
}

void TEmailLookup::Stop()
{
    if (!FRunning)
        return;
    FRunning = false;
    FQueue.clear();
    const QList<std::shared_ptr<TSite>> active = std::move(FActive);
    FActive.clear();
    // A fetch that is answering right now has already left its site, so every one left
    // here is idle and can go at once; its destructor aborts the request.
    for (const std::shared_ptr<TSite> &s : active)
        delete s->Current.data();
    Q_EMIT Finished(true);
}

void TEmailLookup::Pump()
{
    while (FRunning && FActive.size() < std::max(1, FOpt.MaxParallel) && !FQueue.empty()) {
        auto site = std::make_shared<TSite>();
        site->Job = FQueue.front();
        FQueue.pop_front();
        site->Home = EmailScan::SiteUrl(site->Job.Url);
        FActive << site;
        Fetch(site, site->Home); // an invalid address fails in the fetch, from the event loop
    }
    if (FRunning && FActive.isEmpty() && FQueue.empty()) {
        FRunning = false;
        Q_EMIT Finished(false);
    }
}

void TEmailLookup::Fetch(const std::shared_ptr<TSite> &site, const QUrl &url)
{
    auto *f = new TPageFetch(FNam, FOpt, this);
    site->Current = f;
    connect(f, &TPageFetch::Done, this,
            [this, site, f](bool ok, const QStringList &emails, const QList<QUrl> &links, const QUrl &finalUrl) {
                f->deleteLater();
                site->Current = nullptr;
                if (!site->HomeDone) {
                    site->HomeOk = ok;
                    site->HomeTruncated = f->Truncated();
                    site->Reason = f->FailReason();
                    site->HttpStatus = f->FailStatus();
                }
                PageDone(site, ok, emails, links, finalUrl);
            });
    f->Start(url);
}

void TEmailLookup::PageDone(const std::shared_ptr<TSite> &site, bool ok, const QStringList &emails,
                            const QList<QUrl> &links, const QUrl &finalUrl)
{
    if (!FRunning || !FActive.contains(site))
        return;
    if (ok) {
        for (const QString &e : emails) {
            if (!site->Seen.contains(e.toLower())) {
                site->Seen.insert(e.toLower());
                site->Emails << e;
            }
        }
    }
    if (!site->HomeDone) {
        site->HomeDone = true;
        if (!ok) {
            SiteFinished(site);
            return;
        }
        if (finalUrl.isValid())
            site->Home = finalUrl;
        // An address of the site's own domain on the home page is enough.
        const QString host = site->Home.host();
        const bool ownFound = std::any_of(site->Emails.begin(), site->Emails.end(),
                                          [&host](const QString &e) { return EmailScan::OwnDomain(e, host); });
        if (!ownFound)
            site->Pages = links;
    }
    if (site->NextPage < site->Pages.size()) {
        Fetch(site, site->Pages.at(site->NextPage++));
        return;
    }
    SiteFinished(site);
}

void TEmailLookup::SiteFinished(const std::shared_ptr<TSite> &site)
{
    FActive.removeAll(site);
    ++FDoneCount;
    site->Emails = EmailScan::OwnDomainFirst(site->Emails, site->Home.host()).mid(0, std::max(1, FOpt.MaxAddresses));
    const TEmailSiteResult result = site->Result();
    FFound += int(result.Emails.size());
    switch (result.Outcome) {
    case TEmailOutcome::Found: ++FSitesFound; break;
    case TEmailOutcome::NoAddress: ++FSitesWithout; break;
    case TEmailOutcome::Unreachable: ++FSitesUnreachable; break;
    }
    FResults.insert(EmailResultKey(site->Job.Key, site->Job.Url), result);
    if (!result.Emails.isEmpty())
        Q_EMIT SiteDone(site->Job.Key, site->Job.Url, result.Emails);
    if (!FRunning)
        return; // stopped from a handler of SiteDone
    Q_EMIT SiteResult(site->Job.Key, site->Job.Url, result);
    if (!FRunning)
        return;
    Q_EMIT Progress(FDoneCount, FTotal, FFound);
    if (!FRunning)
        return;
    Pump();
}
