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
#include "email/SiteContacts.h"

namespace {

// Requests are counted by host name, "www." or not.
QString HostKey(const QUrl &url)
{
    QString host = url.host().toLower();
    if (host.startsWith(QLatin1String("www.")))
        host.remove(0, 4);
    return host;
}

QUrl PageKey(const QUrl &url) { return EmailScan::WithoutFragment(url).adjusted(QUrl::StripTrailingSlash); }

} // namespace

struct TEmailLookup::TSite
{
    TEmailSite Job;
    QUrl Home;
    TSiteContacts Contacts;
    // The pages the site's pages offered, in the order offered, and those asked for.
    QList<EmailScan::TContactLink> Offered;
    QSet<QUrl> Requested;
    int ContactPagesTried = 0;
    QList<QUrl> PagesRead;
    bool HomeDone = false;
    bool HomeOk = false;
    bool HomeTruncated = false;
    TUnreachableReason Reason = TUnreachableReason::None;
    int HttpStatus = 0;
    QPointer<TPageFetch> Current;
    QString CurrentHost;

    TEmailSiteResult Result(int maxAddresses) const
    {
        TEmailSiteResult r;
        Contacts.Fill(r, Home.host(), maxAddresses);
        r.PagesRead = PagesRead;
        if (!r.Emails.isEmpty()) {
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

struct TEmailLookup::TWaitingFetch
{
    std::shared_ptr<TSite> Site;
    QUrl Url;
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
    FWaiting.clear();
    FHostRequests.clear();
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
        site->Requested.insert(PageKey(site->Home));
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
    const QString host = HostKey(url);
    if (!host.isEmpty() && FHostRequests.value(host) >= std::max(1, FOpt.MaxPerHost)) {
        FWaiting.push_back({site, url});
        return;
    }
    StartFetch(site, url);
}

void TEmailLookup::StartFetch(const std::shared_ptr<TSite> &site, const QUrl &url)
{
    const QString host = HostKey(url);
    if (!host.isEmpty())
        ++FHostRequests[host];
    auto *f = new TPageFetch(FNam, FOpt, this);
    site->Current = f;
    site->CurrentHost = host;
    connect(f, &TPageFetch::Done, this,
            [this, site, f](bool ok, const EmailScan::TPageScan &scan, const QUrl &finalUrl) {
                f->deleteLater();
                site->Current = nullptr;
                if (!site->CurrentHost.isEmpty()) {
                    const auto it = FHostRequests.find(site->CurrentHost);
                    if (it != FHostRequests.end() && --*it <= 0)
                        FHostRequests.erase(it);
                }
                if (!site->HomeDone) {
                    site->HomeOk = ok;
                    site->HomeTruncated = f->Truncated();
                    site->Reason = f->FailReason();
                    site->HttpStatus = f->FailStatus();
                }
                PageDone(site, ok, scan, finalUrl);
                StartWaiting();
            });
    f->Start(url);
}

void TEmailLookup::StartWaiting()
{
    for (auto it = FWaiting.begin(); FRunning && it != FWaiting.end();) {
        if (!FActive.contains(it->Site)) {
            it = FWaiting.erase(it);
            continue;
        }
        if (FHostRequests.value(HostKey(it->Url)) < std::max(1, FOpt.MaxPerHost)) {
            const TWaitingFetch next = *it;
            it = FWaiting.erase(it);
            StartFetch(next.Site, next.Url);
        } else {
            ++it;
        }
    }
}

void TEmailLookup::PageDone(const std::shared_ptr<TSite> &site, bool ok, const EmailScan::TPageScan &scan,
                            const QUrl &finalUrl)
{
    if (!FRunning || !FActive.contains(site))
        return;
    const bool home = !site->HomeDone;
    site->HomeDone = true;
    if (home && !ok) {
        SiteFinished(site);
        return;
    }
    if (ok) {
        if (home && finalUrl.isValid()) {
            site->Home = finalUrl; // where the redirects led: its host is the site's
            site->Requested.insert(PageKey(finalUrl));
        }
        site->PagesRead << finalUrl;
        site->Contacts.Add(scan);
        // An address on the home page does not end the lookup: the contact, imprint and
        // about pages hold the bookings, second branch and partners' addresses.
        for (const EmailScan::TContactLink &l : scan.ContactLinks)
            if (EmailScan::SameSite(l.Url, site->Home))
                site->Offered.push_back(l);
    }
    NextPage(site);
}

void TEmailLookup::NextPage(const std::shared_ptr<TSite> &site)
{
    if (site->ContactPagesTried < FOpt.MaxContactPages) {
        // The best page offered so far that was not asked for: contact before imprint, ...
        const EmailScan::TContactLink *best = nullptr;
        for (const EmailScan::TContactLink &l : std::as_const(site->Offered))
            if (!site->Requested.contains(PageKey(l.Url)) && (!best || l.Kind > best->Kind))
                best = &l;
        if (best) {
            const QUrl url = best->Url;
            site->Requested.insert(PageKey(url));
            ++site->ContactPagesTried;
            Fetch(site, url);
            return;
        }
    }
    SiteFinished(site);
}

void TEmailLookup::SiteFinished(const std::shared_ptr<TSite> &site)
{
    FActive.removeAll(site);
    ++FDoneCount;
    const TEmailSiteResult result = site->Result(FOpt.MaxAddresses);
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
