#include "util/DateText.h"

#include <QCalendar>

#include "util/TextUnits.h"

namespace DateText {

namespace {

bool isZoneSeparator(QChar c)
{
    return c == u' ' || c == u',' || c == QChar(0x00A0) || c == QChar(0x202F);
}

QStringView trailingSeparators(QStringView text)
{
    qsizetype b = text.size();
    while (b > 0 && isZoneSeparator(text[b - 1]))
        --b;
    return text.mid(b);
}

} // namespace

QString Stamp(const QDateTime &moment)
{
    return moment.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

QString ShortDateFormat(const QLocale &locale)
{
    const QString pattern = locale.dateFormat(QLocale::ShortFormat);
    QString out;
    bool quoted = false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == u'\'')
            quoted = !quoted;
        if (quoted || c != u'y') {
            out += c;
            continue;
        }
        while (i + 1 < pattern.size() && pattern[i + 1] == u'y')
            ++i;
        out += QLatin1String("yyyy");
    }
    return out;
}

QString LongTimeFormat(const QLocale &locale)
{
    const QString pattern = locale.timeFormat(QLocale::LongFormat);
    QString out;
    bool quoted = false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == u'\'')
            quoted = !quoted;
        if (quoted || c != u't') {
            out += c;
            continue;
        }
        while (i + 1 < pattern.size() && pattern[i + 1] == u't')
            ++i;
        // Brackets that hold the zone alone go with it: "H:mm:ss (t)", "h:mm:ss [t]".
        const QChar close = out.endsWith(u'(') ? QChar(u')') : out.endsWith(u'[') ? QChar(u']') : QChar();
        if (!close.isNull() && i + 1 < pattern.size() && pattern[i + 1] == close) {
            out.chop(1);
            ++i;
        }
        // So does what set it off from the time; between two fields one gap stays.
        out.chop(trailingSeparators(out).size());
        qsizetype after = i + 1;
        while (after < pattern.size() && isZoneSeparator(pattern[after]))
            ++after;
        if (out.isEmpty() || after == pattern.size())
            i = after - 1;
    }
    return out;
}

TDateTimeForm::TDateTimeForm(const QLocale &locale)
    : m_locale(locale), m_date(ShortDateFormat(locale)), m_time(LongTimeFormat(locale))
{
}

QString TDateTimeForm::Format(const QDateTime &moment) const
{
    QString text = m_locale.toString(moment.date(), m_date);
    if (moment.time().isValid() && moment.time() != QTime(0, 0))
        text += u' ' + m_locale.toString(moment.time(), m_time);
    return text;
}

QDate ReadDate(QStringView text, const QLocale &locale, QDate today)
{
    const QString trimmed = TextUnits::Trim(text).toString();
    const QString tablePattern = ShortDateFormat(locale);
    if (const QDate date = locale.toDate(trimmed, tablePattern); date.isValid())
        return date;
    const QString shortPattern = locale.dateFormat(QLocale::ShortFormat);
    if (shortPattern != tablePattern) {
        // Qt reads a two-digit year as 19xx. The Julian calendar knows a 29 February
        // 1900, so "2/29/00" reads as well before the year moves into the window.
        const QCalendar julian(QCalendar::System::Julian);
        const QDate read = locale.toDate(trimmed, shortPattern, julian);
        if (read.isValid()) {
            const QCalendar::YearMonthDay parts = julian.partsFromDate(read);
            const int first = today.year() - 50;
            const int year = first + ((parts.year % 100 - first) % 100 + 100) % 100;
            if (const QDate date(year, parts.month, parts.day); date.isValid())
                return date;
        }
    }
    return QDate::fromString(trimmed, Qt::ISODate);
}

} // namespace DateText
