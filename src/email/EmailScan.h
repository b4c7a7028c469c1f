#pragma once
// The e-mail lookup's page scan: the addresses and contact-like links a fetched page
// holds, read without any network; and the address checks the fetch makes.
#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <atomic>

namespace EmailScan {

// An http or https address with a host.
bool IsHttp(const QUrl &Url);
// The address without its fragment.
QUrl WithoutFragment(QUrl Url);
// The address belongs to the site: same domain, a subdomain of it, or its parent domain.
bool OwnDomain(const QString &Email, const QString &Host);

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
// A page's text: by its byte-order mark, else the charset of the header or of the page's own
// declaration, else UTF-8.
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
