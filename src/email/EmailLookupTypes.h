#pragma once
// What an e-mail lookup takes and gives: its limits, the sites to look up, and
// how each site's lookup ended.
#include <QHash>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QStringList>

struct TEmailLookupOptions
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
