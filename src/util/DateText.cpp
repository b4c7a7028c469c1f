#include "util/DateText.h"

#include <QCalendar>

#include "util/TextUnits.h"

namespace DateText {

namespace {

bool isZoneSeparator(QChar c) { return c == u' ' || c == u',' || c == QChar(0x00A0) || c == QChar(0x202F); }

QStringView trailingSeparators(QStringView text)
{
    qsizetype b = text.size();
    while (b > 0 && isZoneSeparator(text[b - 1]))
        --b;
    return text.mid(b);
}

// The pattern with every unquoted run of the letter handed to field(pattern, next,
// out): it appends what stands for the run and says where reading goes on (from
// next, or further when it takes what follows too).
template<typename TField>
QString rewriteFields(const QString &pattern, char16_t letter, TField field)
{
    QString out;
    bool quoted = false;
    qsizetype i = 0;
    while (i < pattern.size()) {
        const QChar c = pattern[i];
        if (c == u'\'')
            quoted = !quoted;
        if (quoted || c != letter) {
            out += c;
            ++i;
            continue;
        }
        while (i < pattern.size() && pattern[i] == letter)
            ++i;
        i = field(pattern, i, out);
    }
    return out;
}

} // namespace

QString Stamp(const QDateTime &moment) { return moment.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")); }

QString ShortDateFormat(const QLocale &locale)
{
    const auto fourDigits = [](const QString &, qsizetype next, QString &out) {
        out += QLatin1String("yyyy");
        return next;
    };
    return rewriteFields(locale.dateFormat(QLocale::ShortFormat), u'y', fourDigits);
}

QString LongTimeFormat(const QLocale &locale)
{
    const auto dropZone = [](const QString &pattern, qsizetype next, QString &out) {
        // Brackets that hold the zone alone go with it: "H:mm:ss (t)", "h:mm:ss [t]".
        const QChar close = out.endsWith(u'(') ? QChar(u')') : out.endsWith(u'[') ? QChar(u']') : QChar();
        if (!close.isNull() && next < pattern.size() && pattern[next] == close) {
            out.chop(1);
            ++next;
        }
        // So does what set it off from the time; between two fields one gap stays.
        out.chop(trailingSeparators(out).size());
        qsizetype after = next;
        while (after < pattern.size() && isZoneSeparator(pattern[after]))
            ++after;
        return out.isEmpty() || after == pattern.size() ? after : next;
    };
    return rewriteFields(locale.timeFormat(QLocale::LongFormat), u't', dropZone);
}

TDateTimeForm::TDateTimeForm(const QLocale &locale)
    : FLocale(locale)
    , FDate(ShortDateFormat(locale))
    , FTime(LongTimeFormat(locale))
{ }

QString TDateTimeForm::Format(const QDateTime &moment) const
{
    QString text = FLocale.toString(moment.date(), FDate);
    if (moment.time().isValid() && moment.time() != QTime(0, 0))
        text += u' ' + FLocale.toString(moment.time(), FTime);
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
