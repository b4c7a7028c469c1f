#include "export/MomentReader.h"

#include "listings/ListingTime.h"
#include "util/TextUnits.h"

namespace Exporters {

TMomentReader::TMomentReader(const QLocale &locale)
    : FForm(locale)
{
    const QString pattern = FForm.DatePattern() + u' ' + FForm.TimePattern();
    // y, M, d, h, m, s in the order the pattern writes them; names (MMM, ddd) need the parser.
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == u'\'') { // quoted text
            const qsizetype end = pattern.indexOf(u'\'', i + 1);
            i = end < 0 ? pattern.size() : end;
            continue;
        }
        qsizetype run = 1;
        while (i + run < pattern.size() && pattern[i + run] == c)
            ++run;
        const int field = QStringView(u"yMdHhms").indexOf(c);
        if (field >= 0) {
            if ((c == u'M' || c == u'd') && run > 2)
                FFast = false;
            FOrder.append(field == 4 ? 3 : field > 4 ? field - 1 : field);
        }
        FTwelveHours = FTwelveHours || c == u'h';
        i += run - 1;
    }
    FFast = FFast && FOrder.size() == 6;
}

bool TMomentReader::Read(const QString &text, lxw_datetime &out)
{
    if (text != FLast) {
        FLast = text;
        lxw_datetime v {};
        // As kept: the instant, shown in this computer's time zone.
        QDateTime m = ListingTime::Read(text).toLocalTime();
        bool ok = m.isValid() || (FFast && ReadFields(text, v));
        if (!ok) {
            m = ReadWithParser(text);
            if (!m.isValid()) { // a list kept under another locale
                if (!FLegacy)
                    FLegacy = std::make_unique<ListingTime::TLegacyReader>(FForm.Locale());
                m = FLegacy->Read(text);
            }
            ok = m.isValid();
        }
        if (m.isValid())
            v = {m.date().year(), m.date().month(),  m.date().day(),
                 m.time().hour(), m.time().minute(), double(m.time().second())};
        FValid = ok && v.year >= 1900 && v.year <= 9999;
        FValue = v;
    }
    out = FValue;
    return FValid;
}

// The fields as written, checked as a date and a time of day; no QDateTime, whose local
// time would look up the time zone (a file system call) for every row.
bool TMomentReader::ReadFields(QStringView text, lxw_datetime &out) const
{
    int value[6] = {0, 0, 0, 0, 0, 0}; // y M d h m s
    int found = 0;
    qsizetype i = 0;
    while (i < text.size() && found <= 6) {
        if (text[i].category() != QChar::Number_DecimalDigit) {
            ++i;
            continue;
        }
        int n = 0, digits = 0;
        while (i < text.size() && text[i].category() == QChar::Number_DecimalDigit && digits < 5) {
            n = n * 10 + text[i].digitValue();
            ++digits;
            ++i;
        }
        if (found < 6)
            value[FOrder[found]] = n;
        ++found;
    }
    if (found != 6 && found != 3) // the date alone: exact midnight
        return false;
    int hour = value[3];
    if (found == 6 && FTwelveHours) {
        const bool pm = !FForm.Locale().pmText().isEmpty() && text.contains(FForm.Locale().pmText());
        const bool am = !FForm.Locale().amText().isEmpty() && text.contains(FForm.Locale().amText());
        if (pm == am || hour < 1 || hour > 12)
            return false; // the parser decides
        hour = hour % 12 + (pm ? 12 : 0);
    }
    if (!QDate::isValid(value[0], value[1], value[2]) || !QTime::isValid(hour, value[4], value[5]))
        return false;
    out = {value[0], value[1], value[2], hour, value[4], double(value[5])};
    return true;
}

QDateTime TMomentReader::ReadWithParser(const QString &text) const
{
    const QString t = TextUnits::Trim(text).toString();
    QDateTime m = FForm.Locale().toDateTime(t, FForm.DatePattern() + u' ' + FForm.TimePattern());
    if (m.isValid())
        return m;
    const QDate d = FForm.Locale().toDate(t, FForm.DatePattern());
    return d.isValid() ? QDateTime(d, QTime(0, 0)) : QDateTime();
}

} // namespace Exporters
