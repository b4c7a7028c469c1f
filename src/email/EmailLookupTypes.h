#pragma once
// What an e-mail lookup takes and gives: its limits, the sites to look up, and
// how each site's lookup ended, with every contact found and where it stood.
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QStringList>
#include <QUrl>

struct TEmailLookupOptions
{
    int MaxParallel = 8;   // sites fetched at once, one page each at a time
    int MaxPerHost = 2;    // requests to one host at once
    int TimeoutMs = 15000; // per request, connection and host lookup included
    qint64 MaxPageBytes = 2 * 1024 * 1024;
    int MaxRedirects = 5;
    int MaxContactPages = 3;
    int MaxAddresses = 10;                      // kept per site
    bool AllowLoopback = false;                 // only tests reach a server on 127.0.0.1
    QList<QSslCertificate> ExtraCaCertificates; // trusted besides the system's; tests only
    QHash<QString, QHostAddress> HostAddresses; // names answered without a lookup; tests and benchmarks only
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

// How a contact was read off its page.
enum class TContactSource
{
    Text,         // written out in the page's text or an attribute a person sees
    Link,         // a mailto: or tel: link, or a link to the profile
    Cloudflare,   // Cloudflare's protected form, decoded
    JsonLd,       // the page's linked data (email, telephone, sameAs)
    Deobfuscated, // "name [at] host [dot] com" and the like, or put together by a script
    Script,       // a string in an inline script (JSON data of script-built pages)
};

struct TFoundEmail
{
    QString Address; // as written; compare without case
    QUrl Page;       // the page it was found on
    TContactSource How = TContactSource::Text;
    // Found only in the footer's credit of whoever made the site ("Webdesign by ..."):
    // ranked last and not written into the listing.
    bool Credit = false;
};

struct TFoundPhone
{
    QString Number; // as the link or the linked data writes it
    QUrl Page;
    TContactSource How = TContactSource::Link;
};

// The networks whose profiles are kept, in their fixed order.
enum class TSocialNetwork
{
    Facebook,
    Instagram,
    LinkedIn,
    X,
    YouTube,
    TikTok,
    WhatsApp,
};

struct TSocialProfile
{
    TSocialNetwork Network = TSocialNetwork::Facebook;
    QString Url; // the profile's address, https, without tracking parameters or a post's path
    QUrl Page;
    TContactSource How = TContactSource::Link;
};

struct TEmailSiteResult
{
    TEmailOutcome Outcome = TEmailOutcome::NoAddress;
    TUnreachableReason Reason = TUnreachableReason::None;
    int HttpStatus = 0; // for TUnreachableReason::HttpStatus
    // What goes into the listing: the site's own domain first, then role addresses of
    // other domains, other addresses, free mail; up to the per-site limit.
    QStringList Emails;
    // The same in the same order with where each was found, the credit's addresses last.
    QList<TFoundEmail> Found;
    QList<TSocialProfile> Social; // by network in the fixed order, each profile once
    QList<TFoundPhone> Phones;    // tel: links and linked data, each number once
    QList<QUrl> PagesRead;        // the home page first
};

// The outcome of every site looked up in this run of the program, by EmailResultKey.
using TEmailResults = QHash<QString, TEmailSiteResult>;
