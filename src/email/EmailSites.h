#pragma once
// The listing table's side of the e-mail lookup: which rows need one, and
// writing the addresses found back into them.
#include "email/EmailLookupTypes.h"

#include <QList>
#include <QString>
#include <QStringList>

class TListingTable;
class TQavMemoryDataSet;

// The key of a site's outcome in TEmailResults.
QString EmailResultKey(const QString &Key, const QString &Url);

// The listings that need a lookup: a web address and no e-mail address. Key is the row's NO.
QList<TEmailSite> EmailSitesOf(TQavMemoryDataSet *Mds);
// Of those, the ones not looked up yet (no entry in Results), or, with
// OnlyUnreachable, the ones whose last lookup could not reach the site.
QList<TEmailSite> EmailSitesOf(TQavMemoryDataSet *Mds, const TEmailResults &Results, bool OnlyUnreachable);
// Writes the addresses into the row that still has this NO and URL and an empty EMAIL;
// returns false when no such row is left (the list was cleared or changed meanwhile).
bool StoreSiteEmails(TListingTable *Table, const QString &Key, const QString &Url, const QStringList &Emails,
                     int *Row = nullptr);
