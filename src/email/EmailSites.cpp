/*
 * Lists the listing rows that have a web address but an empty EMAIL cell, filters them against
 * earlier lookup outcomes, and writes found addresses back into the matching row. Rows are matched
 * by their raw NO and URL cells, so a site handed out by EmailSitesOf is found again only while
 * both cells are unchanged.
 */
#include "email/EmailSites.h"

#include "listings/ListingTable.h"
#include "store/MemoryDataSet.h"
#include "util/PubString.h"

namespace {

QString Trim(const QString &s) { return PubString::Trim(s); }

} // namespace

// A newline separates the parts, so NO "1" with URL "23" gives a different key from NO "12" with
// URL "3", as long as neither part holds a newline itself.
QString EmailResultKey(const QString &Key, const QString &Url) { return Key + QLatin1Char('\n') + Url; }

QList<TEmailSite> EmailSitesOf(TQavMemoryDataSet *Mds)
{
    QList<TEmailSite> out;
    if (!Mds)
        return out;
    TMField *no = Mds->FindField(u"NO"), *url = Mds->FindField(u"URL"), *email = Mds->FindField(u"EMAIL");
    if (!no || !url || !email)
        return out;
    const int n = Mds->RecordCount();
    for (int r = 0; r < n; ++r) {
        const QString u = url->RawCell(r);
        // The URL is tested trimmed but handed on raw, because StoreSiteEmails later compares the
        // raw cell exactly.
        if (!Trim(u).isEmpty() && Trim(email->RawCell(r)).isEmpty())
            out.push_back({no->RawCell(r), u});
    }
    return out;
}

QList<TEmailSite> EmailSitesOf(TQavMemoryDataSet *Mds, const TEmailResults &Results, bool OnlyUnreachable)
{
    QList<TEmailSite> out;
    for (const TEmailSite &site : EmailSitesOf(Mds)) {
        const auto it = Results.constFind(EmailResultKey(site.Key, site.Url));
        const bool looked = it != Results.cend();
        // Without OnlyUnreachable, only sites with no result pass; with it, only sites that have a
        // result whose outcome is Unreachable.
        if (OnlyUnreachable ? looked && it->Outcome == TEmailOutcome::Unreachable : !looked)
            out.push_back(site);
    }
    return out;
}

bool StoreSiteEmails(TListingTable *Table, const QString &Key, const QString &Url, const QStringList &Emails, int *Row)
{
    if (!Table || Emails.isEmpty())
        return false;
    const TQavMemoryDataSet *Mds = &Table->Records();
    TMField *no = Mds->FindField(u"NO"), *url = Mds->FindField(u"URL"), *email = Mds->FindField(u"EMAIL");
    if (!no || !url || !email)
        return false;
    const int n = Mds->RecordCount();
    for (int r = 0; r < n; ++r) {
        // The empty-EMAIL test keeps a row that was filled meanwhile from being overwritten; the
        // first matching row wins.
        if (no->RawCell(r) == Key && url->RawCell(r) == Url && Trim(email->RawCell(r)).isEmpty()) {
            Table->SetCell(r, TListingField::EMAIL, Emails.join(QLatin1Char(';')));
            if (Row)
                *Row = r;
            return true;
        }
    }
    return false;
}
