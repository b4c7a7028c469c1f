#include "email/PageFetch.h"

#include <QCoreApplication>
#include <QHostInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QThreadPool>
#include <algorithm>

namespace {
// Contact pages a page offers the lookup, which reads the best few of all it was offered.
constexpr int kCandidatePages = 24;

TUnreachableReason ReasonOf(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError: return TUnreachableReason::Refused;
    case QNetworkReply::HostNotFoundError: return TUnreachableReason::NameNotFound;
    case QNetworkReply::TimeoutError: return TUnreachableReason::Timeout;
    case QNetworkReply::SslHandshakeFailedError: return TUnreachableReason::Certificate;
    default: return TUnreachableReason::Network;
    }
}
} // namespace

TPageFetch::TPageFetch(QNetworkAccessManager *Nam, const TEmailLookupOptions &Options, QObject *parent)
    : QObject(parent)
    , FNam(Nam)
    , FOpt(Options)
{
    FTimer.setSingleShot(true);
    connect(&FTimer, &QTimer::timeout, this, [this]() { Fail(TUnreachableReason::Timeout); });
}

TPageFetch::~TPageFetch()
{
    FStop->store(true);
    FDone = true;
    if (FLookupId >= 0)
        QHostInfo::abortHostLookup(FLookupId);
    DropReply();
}

void TPageFetch::Start(const QUrl &Url)
{
    // Always answer from the event loop, never from inside Start.
    QTimer::singleShot(0, this, [this, Url]() { Go(Url); });
}

void TPageFetch::Go(const QUrl &Url)
{
    if (FDone)
        return;
    FUrl = Url;
    if (!EmailScan::IsHttp(Url)) {
        Fail(TUnreachableReason::BadAddress);
        return;
    }
    if (FSeen.contains(Url)) {
        Fail(TUnreachableReason::TooManyRedirects);
        return;
    }
    FSeen.insert(Url);
    FTimer.start(FOpt.TimeoutMs);
    QHostAddress literal;
    const auto given = FOpt.HostAddresses.constFind(Url.host().toLower());
    if (given != FOpt.HostAddresses.cend())
        literal = *given;
    if (!literal.isNull() || literal.setAddress(Url.host())) {
        if (EmailScan::IsPublicAddress(literal, FOpt.AllowLoopback))
            Request(Url, literal);
        else
            Fail(TUnreachableReason::PrivateAddress);
        return;
    }
    FLookupId = QHostInfo::lookupHost(Url.host(QUrl::FullyEncoded), this, [this](const QHostInfo &info) {
        FLookupId = -1;
        if (FDone)
            return;
        const QList<QHostAddress> all = info.addresses();
        if (info.error() != QHostInfo::NoError || all.isEmpty()) {
            Fail(TUnreachableReason::NameNotFound);
            return;
        }
        // A name that leads anywhere private is not fetched at all.
        for (const QHostAddress &a : all) {
            if (!EmailScan::IsPublicAddress(a, FOpt.AllowLoopback)) {
                Fail(TUnreachableReason::PrivateAddress);
                return;
            }
        }
        auto v4 = std::find_if(all.begin(), all.end(),
                               [](const QHostAddress &a) { return a.protocol() == QAbstractSocket::IPv4Protocol; });
        Request(FUrl, v4 != all.end() ? *v4 : all.first());
    });
}

void TPageFetch::Request(const QUrl &Url, const QHostAddress &Address)
{
    // Connect to the address that was checked, so a second lookup cannot lead elsewhere;
    // the name still goes in the Host header and is what the certificate must match.
    QUrl target = Url;
    target.setHost(Address.toString());
    QNetworkRequest req(target);
    req.setRawHeader("Host", EmailScan::HostHeader(Url));
    req.setPeerVerifyName(Url.host());
    if (!FOpt.ExtraCaCertificates.isEmpty()) {
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.addCaCertificates(FOpt.ExtraCaCertificates);
        req.setSslConfiguration(ssl);
    }
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    req.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    req.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    req.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    req.setRawHeader("User-Agent", "Mozilla/5.0 (X11; Linux x86_64) Larkspire/0.1");
    req.setRawHeader("Accept", "text/html,application/xhtml+xml;q=0.9,text/plain;q=0.5");
    // A compressed page is unpacked as it is read, and reading stops at the size limit:
    // Qt's own guard against pages that unpack to far more than they weigh would drop the
    // whole page, the part before the limit too. The read buffer keeps what is unpacked
    // ahead of the reading small.
    req.setDecompressedSafetyCheckThreshold(-1);
    FBody.clear();
    FContentType.clear();
    FTruncated = false;
    FReply = FNam->get(req);
    FReply->setReadBufferSize(256 * 1024);
    connect(FReply, &QNetworkReply::metaDataChanged, this, &TPageFetch::OnMetaData);
    connect(FReply, &QNetworkReply::readyRead, this, &TPageFetch::OnReadyRead);
    connect(FReply, &QNetworkReply::finished, this, &TPageFetch::OnFinished);
}

void TPageFetch::OnMetaData()
{
    if (!FReply)
        return;
    const int status = FReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 300 && status < 400)
        return;
    FContentType = FReply->header(QNetworkRequest::ContentTypeHeader).toByteArray().toLower();
    const QByteArray mime = FContentType.split(';').first().trimmed();
    if (!mime.isEmpty() && mime != "text/html" && mime != "application/xhtml+xml" && mime != "text/plain") {
        FRefused = true;
        Fail(TUnreachableReason::NotHtml);
    }
}

void TPageFetch::OnReadyRead()
{
    if (!FReply)
        return;
    const int status = FReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 300 && status < 400) {
        FReply->readAll(); // a redirect's body is not wanted
        return;
    }
    const qint64 room = FOpt.MaxPageBytes - FBody.size();
    FBody += FReply->read(std::max<qint64>(room, 0));
    if (FBody.size() >= FOpt.MaxPageBytes && (FReply->bytesAvailable() > 0 || !FReply->isFinished())) {
        // Enough of this page: use what came so far and stop the transfer.
        FTruncated = true;
        Finish(true);
    }
}

void TPageFetch::OnFinished()
{
    if (!FReply || FDone)
        return;
    QNetworkReply *reply = FReply;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 300 && status < 400) {
        // Qt's parsed header drops relative locations; those are common.
        const QUrl location(QString::fromUtf8(reply->rawHeader("Location")).trimmed(), QUrl::TolerantMode);
        DropReply();
        if (!location.isValid()) {
            Fail(TUnreachableReason::BadAddress);
            return;
        }
        if (FRedirects >= FOpt.MaxRedirects) {
            Fail(TUnreachableReason::TooManyRedirects);
            return;
        }
        ++FRedirects;
        Go(EmailScan::WithoutFragment(FUrl.resolved(location)));
        return;
    }
    const bool statusOk = status >= 200 && status < 300;
    if (status == 0 || (statusOk && reply->error() != QNetworkReply::NoError)) {
        Fail(ReasonOf(reply->error()));
        return;
    }
    if (!statusOk) {
        Fail(TUnreachableReason::HttpStatus, status);
        return;
    }
    OnReadyRead();
    Finish(true);
}

void TPageFetch::Fail(TUnreachableReason reason, int status)
{
    if (FDone)
        return;
    FReason = reason;
    FStatus = status;
    Finish(false);
}

void TPageFetch::Finish(bool ok)
{
    if (FDone)
        return;
    FDone = true;
    FTimer.stop();
    if (FLookupId >= 0) {
        QHostInfo::abortHostLookup(FLookupId);
        FLookupId = -1;
    }
    DropReply();
    if (!ok) {
        FBody.clear();
        Q_EMIT Done(false, {}, FUrl);
        return;
    }
    // Decoding and scanning up to 2 MB takes a moment: done on a pool thread so the
    // window never stalls. The answer comes back through the application object and
    // reaches this fetch only if it still exists then.
    QPointer<TPageFetch> self(this);
    QThreadPool::globalInstance()->start(
        [self, stop = FStop, body = std::move(FBody), type = FContentType, url = FUrl, max = kCandidatePages]() {
            const EmailScan::TPageScan scan = EmailScan::ScanPage(body, type, url, max, stop.get());
            if (stop->load())
                return; // the fetch is gone: stopped, or the program is closing
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, scan, url]() {
                    if (self)
                        Q_EMIT self->Done(true, scan, url);
                },
                Qt::QueuedConnection);
        });
    FBody = QByteArray();
}

void TPageFetch::DropReply()
{
    if (!FReply)
        return;
    QNetworkReply *r = FReply;
    FReply = nullptr;
    disconnect(r, nullptr, this, nullptr);
    if (!r->isFinished())
        r->abort();
    r->deleteLater();
}
