/*
 * Gathers a site's emails, social profiles and phones over its page scans and hands them to a site
 * result. Add merges each page in turn: an address keeps the position where it was first seen, a
 * social profile is kept once by its URL without case, and a phone once by its digits. Fill runs
 * the addresses through Ranked, keeps the first MaxAddresses of them and sorts the profiles by
 * network.
 */
#include "email/SiteContacts.h"

#include "email/AddressRules.h"

#include <algorithm>

namespace {

// Outside the credit is worth more than inside it, anything more than a script's data.
int Worth(const TFoundEmail &e) { return (e.Credit ? 0 : 2) + (e.How == TContactSource::Script ? 0 : 1); }

// Only the digits are kept, so spacing, dashes and a leading + never split one number; any Unicode
// digit counts.
QString PhoneKey(const QString &number)
{
    QString key;
    for (QChar c : number)
        if (c.isDigit())
            key += c;
    return key;
}

} // namespace

void TSiteContacts::Add(const EmailScan::TPageScan &Scan)
{
    for (const TFoundEmail &e : Scan.Emails) {
        const QString key = e.Address.toLower();
        const auto it = FEmailIndex.constFind(key);
        if (it == FEmailIndex.cend()) {
            FEmailIndex.insert(key, FEmails.size());
            FEmails.push_back(e);
        } else if (Worth(e) > Worth(FEmails[*it])) {
            FEmails[*it] = e;
        }
    }
    for (const TSocialProfile &p : Scan.Social) {
        const QString key = p.Url.toLower();
        if (!FSocialKeys.contains(key)) {
            FSocialKeys.insert(key);
            FSocial.push_back(p);
        }
    }
    for (const TFoundPhone &p : Scan.Phones) {
        // "+44 1632 960123" and "+441632960123" are one number.
        const QString key = PhoneKey(p.Number);
        if (!FPhoneKeys.contains(key)) {
            FPhoneKeys.insert(key);
            FPhones.push_back(p);
        }
    }
}

QList<TFoundEmail> TSiteContacts::Ranked(const QList<TFoundEmail> &Found, const QString &Host)
{
    struct TRanked
    {
        int Class;
        TFoundEmail Email;
    };
    QList<TRanked> ranked;
    for (TFoundEmail e : Found) {
        const bool own = EmailScan::OwnDomain(e.Address, Host);
        const bool free = EmailScan::IsFreeMail(e.Address);
        if (e.How == TContactSource::Script && !own && !free)
            continue;
        // An own-domain address never carries the credit mark, so Fill lists it among the plain
        // addresses too.
        if (own)
            e.Credit = false;
        int cls = 2;
        if (own)
            cls = 0;
        else if (e.Credit)
            cls = 4;
        else if (free)
            cls = 3;
        else if (EmailScan::IsRoleAddress(e.Address))
            cls = 1;
        ranked.push_back({cls, e});
    }
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const TRanked &a, const TRanked &b) { return a.Class < b.Class; });
    QList<TFoundEmail> out;
    out.reserve(ranked.size());
    for (const TRanked &r : ranked)
        out.push_back(r.Email);
    return out;
}

void TSiteContacts::Fill(TEmailSiteResult &Result, const QString &Host, int MaxAddresses) const
{
    // At least one address is kept even when MaxAddresses is zero or negative; mid simply takes
    // fewer when fewer were found.
    Result.Found = Ranked(FEmails, Host).mid(0, std::max(1, MaxAddresses));
    Result.Emails.clear();
    for (const TFoundEmail &e : Result.Found)
        if (!e.Credit)
            Result.Emails << e.Address;
    Result.Social = FSocial;
    std::stable_sort(Result.Social.begin(), Result.Social.end(),
                     [](const TSocialProfile &a, const TSocialProfile &b) { return a.Network < b.Network; });
    Result.Phones = FPhones;
}
