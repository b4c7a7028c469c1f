#pragma once
// One site's contacts gathered over the pages read, and ranked as a person takes
// them: the site's own domain first, then role addresses of other domains, other
// addresses, free mail; an address only seen in the footer's credit last, marked.
#include "email/EmailLookupTypes.h"
#include "email/PageScan.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

class TSiteContacts
{
public:
    // A page's finds; pages come in the order they were read.
    void Add(const EmailScan::TPageScan &Scan);
    // Emails, Found, Social and Phones of a site whose home page is on Host.
    void Fill(TEmailSiteResult &Result, const QString &Host, int MaxAddresses) const;

    // The addresses ranked for a site on Host: those only found in a script's data that
    // are neither the site's own nor free mail left out (vendors' and widgets' addresses),
    // the rest in the order above, each class in the order found. The credit is kept
    // only for addresses of other domains.
    static QList<TFoundEmail> Ranked(const QList<TFoundEmail> &Found, const QString &Host);

private:
    QList<TFoundEmail> FEmails;
    QHash<QString, qsizetype> FEmailIndex; // by the address in lower case
    QList<TSocialProfile> FSocial;
    QSet<QString> FSocialKeys;
    QList<TFoundPhone> FPhones;
    QSet<QString> FPhoneKeys;
};
