// The e-mail lookup's page scan on arbitrary bytes, as a fetched page: decoding by the
// charset, and every reader: text and disguises, "replace X with @" notes, mailto: and
// tel: links, Cloudflare's protected forms, linked data, script strings and joins,
// social profiles, contact links. No network. Everything found must be usable, each
// address once and found on this page, each link an http(s) link of the same site, each
// profile an https address of its network; a stopped scan finds nothing. The site's
// ranking keeps what it is given, each once. The first byte picks the content type (a
// charset or none); the rest is the body.
#include "email/EmailScan.h"
#include "email/SiteContacts.h"
#include "email/SocialProfiles.h"
#include "html/CloudflareEmail.h"
#include "html/LinkedData.h"
#include "html/ScriptStrings.h"

#include <QByteArray>
#include <QSet>
#include <QUrl>

#include <cstdint>
#include <optional>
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
    for (const TFoundEmail &e : scan.Emails) {
        check(EmailScan::IsUsableEmail(e.Address));
        check(!seen.contains(e.Address.toLower()));
        check(e.Page == base);
        seen.insert(e.Address.toLower());
    }
    check(scan.ContactLinks.size() <= 3);
    for (const EmailScan::TContactLink &l : scan.ContactLinks) {
        check(l.Url.scheme() == QLatin1String("http") || l.Url.scheme() == QLatin1String("https"));
        check(l.Url.host().endsWith(QLatin1String("shop.test")));
        check(!l.Url.hasFragment());
        check(l.Kind != EmailScan::TContactPageKind::None);
    }
    QSet<QString> profiles;
    for (const TSocialProfile &p : scan.Social) {
        check(p.Url.startsWith(QLatin1String("https://")));
        check(!profiles.contains(p.Url.toLower()));
        profiles.insert(p.Url.toLower());
        const std::optional<EmailScan::TProfileLink> again = EmailScan::SocialProfileOf(QUrl(p.Url));
        check(again && again->Network == p.Network && again->Url == p.Url); // a profile's address is its own
    }
    for (const TFoundPhone &p : scan.Phones)
        check(!p.Number.isEmpty());
    const QList<TFoundEmail> ranked = TSiteContacts::Ranked(scan.Emails, base.host());
    check(ranked.size() <= scan.Emails.size());
    for (const TFoundEmail &e : ranked)
        check(seen.contains(e.Address.toLower()));

    // The readers on their own, over the same text.
    const QString text = QString::fromUtf8(body);
    DecodeCloudflareEmail(text.left(512));
    bool ok = false;
    LinkedDataValues(text, &ok);
    ScriptTexts(text);

    // The same bytes as a listing's web address.
    const QUrl site = EmailScan::SiteUrl(QString::fromUtf8(body.left(2000)));
    if (site.isValid()) {
        check(site.scheme() == QLatin1String("http") || site.scheme() == QLatin1String("https"));
        check(site.userInfo().isEmpty());
        check(!EmailScan::HostHeader(site).isEmpty());
    }

    EmailScan::TStopFlag stop(true);
    const EmailScan::TPageScan stopped = EmailScan::ScanPage(body, type, base, 3, &stop);
    check(stopped.Emails.isEmpty() && stopped.ContactLinks.isEmpty() && stopped.Social.isEmpty()
          && stopped.Phones.isEmpty());
    return 0;
}
