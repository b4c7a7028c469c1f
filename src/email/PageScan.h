#pragma once
// The e-mail lookup's page scan: what one fetched page gives a person looking for
// the business's contacts, read through src/html/ without any network: addresses
// (text, links, Cloudflare's protected forms, linked data, disguises, inline scripts),
// phones of tel: links and linked data, social profiles, and the site's pages that
// hold contacts.
#include "email/ContactPages.h"
#include "email/EmailLookupTypes.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <atomic>

namespace EmailScan {

// Set from another thread to end a scan early; a stopped scan gives back nothing.
using TStopFlag = std::atomic_bool;

struct TContactLink
{
    QUrl Url;
    TContactPageKind Kind = TContactPageKind::None;
};

// What one page yields; every entry's Page is the page's address.
struct TPageScan
{
    QList<TFoundEmail> Emails;        // usable ones, each once (without case), in order of appearance
    QList<TContactLink> ContactLinks; // pages of the same site that hold contacts, best first
    QList<TSocialProfile> Social;     // each profile once, in order of appearance
    QList<TFoundPhone> Phones;        // each number once
};

// A page's text: by its byte-order mark, else the charset of the header or of the page's own
// declaration, else UTF-8.
QString DecodePage(const QByteArray &Body, const QByteArray &ContentType);
// A decoded page scanned; at most MaxLinks contact links.
TPageScan ScanHtml(const QString &Html, const QUrl &Url, int MaxLinks, const TStopFlag *Stop = nullptr);
// A fetched page's body decoded and scanned: the work of one page, without any network.
TPageScan ScanPage(const QByteArray &Body, const QByteArray &ContentType, const QUrl &Url, int MaxLinks,
                   const TStopFlag *Stop = nullptr);
// The addresses of a page, in order of appearance, each once.
QStringList ExtractEmails(const QString &Html, const TStopFlag *Stop = nullptr);
// Links of the same site to pages that hold contacts; contact pages first.
QList<QUrl> ContactLinks(const QString &Html, const QUrl &Base, int Max, const TStopFlag *Stop = nullptr);

} // namespace EmailScan
