#pragma once
#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringView>

#include <xlsxwriter.h>

#include <memory>

#include "listings/ListingTime.h"
#include "util/DateText.h"

namespace Exporters {

// The TIME cells: an instant as the list keeps it, or (kept by an earlier version) a text
// written with the locale's patterns, or another locale's. The locale's
// parser costs more than the rest of a row, so a text is read by the order of the patterns'
// numeric fields, the locale's parser serving only patterns with names in them; and rows
// of one poll share their second, so the last text read is kept.
class TMomentReader
{
public:
    explicit TMomentReader(const QLocale &locale);
    bool Read(const QString &text, lxw_datetime &out);

private:
    bool ReadFields(QStringView text, lxw_datetime &out) const;
    QDateTime ReadWithParser(const QString &text) const;

    DateText::TDateTimeForm FForm;
    QList<int> FOrder; // for each numeric field of the text: 0 y, 1 M, 2 d, 3 h, 4 m, 5 s
    bool FFast = true;
    bool FTwelveHours = false;
    QString FLast;
    bool FValid = false;
    lxw_datetime FValue {};
    std::unique_ptr<ListingTime::TLegacyReader> FLegacy; // made when first needed
};

} // namespace Exporters
