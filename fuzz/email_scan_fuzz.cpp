// The e-mail lookup's page scan on arbitrary bytes, as a fetched page: decoding by the
// charset, addresses, contact links. No network. Everything found must be usable, each
// address once, each link an http(s) link of the same site; a stopped scan finds nothing.
// The first byte picks the content type (a charset or none); the rest is the body.
#include "email/EmailScan.h"

#include <QByteArray>
#include <QSet>
#include <QUrl>

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    static const QByteArray types[]
        = {"text/html", "text/html; charset=utf-8", "text/html; charset=gb2312", "text/plain; charset=iso-8859-1",
           "",          "text/html; charset=utf-16"};
    const QByteArray &type = types[data[0] % std::size(types)];
    const QByteArray body(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const QUrl base(QStringLiteral("https://www.shop.test/home/index.html"));

    const EmailScan::TPageScan scan = EmailScan::ScanPage(body, type, base, 3);
    QSet<QString> seen;
    for (const QString &e : scan.Emails) {
        check(EmailScan::IsUsableEmail(e));
        check(!seen.contains(e.toLower()));
        seen.insert(e.toLower());
    }
    check(scan.ContactLinks.size() <= 3);
    for (const QUrl &u : scan.ContactLinks) {
        check(u.scheme() == QLatin1String("http") || u.scheme() == QLatin1String("https"));
        check(u.host().endsWith(QLatin1String("shop.test")));
        check(!u.hasFragment());
    }
    const QStringList ordered = EmailScan::OwnDomainFirst(scan.Emails, base.host());
    check(ordered.size() == scan.Emails.size());

    // The same bytes as a listing's web address.
    const QUrl site = EmailScan::SiteUrl(QString::fromUtf8(body.left(2000)));
    if (site.isValid()) {
        check(site.scheme() == QLatin1String("http") || site.scheme() == QLatin1String("https"));
        check(site.userInfo().isEmpty());
        check(!EmailScan::HostHeader(site).isEmpty());
    }

    EmailScan::TStopFlag stop(true);
    const EmailScan::TPageScan stopped = EmailScan::ScanPage(body, type, base, 3, &stop);
    check(stopped.Emails.isEmpty() && stopped.ContactLinks.isEmpty());
    return 0;
}
