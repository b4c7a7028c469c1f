/*
 * Converts TIME cells between the kept ISO instant, the text a person reads, and locale text
 * written by earlier versions. Stamp and Shown keep their last result in thread-local variables,
 * because the rows of one poll share one second. Read parses only text whose shape IsInstant has
 * already passed. TLegacyReader tries date and time patterns gathered from every locale, starting
 * with the one that last succeeded, and Normalized turns what it reads into a Stamp.
 */
#include "listings/ListingTime.h"

#include <QSet>
#include <cstdio>
#include <limits>
#include <iterator>
#include <QTimeZone>

#include "util/TextUnits.h"

namespace ListingTime {

QString Stamp(const QDateTime &Moment)
{
    // A poll stamps a hundred rows in one second: the last text is kept (per thread).
    thread_local qint64 lastSecs = std::numeric_limits<qint64>::min();
    thread_local int lastOffset = 0;
    thread_local QString last;
    const qint64 secs = Moment.toSecsSinceEpoch();
    const int offset = Moment.offsetFromUtc();
    // The offset is compared too: the same second taken in another zone gives different text.
    if (secs == lastSecs && offset == lastOffset && !last.isEmpty())
        return last;
    const QDate d = Moment.date();
    const QTime t = Moment.time();
    // The offset is in seconds. Example: -5400 gives 90 minutes and the sign '-', written as
    // "-01:30".
    const int minutes = std::abs(offset) / 60;
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", d.year(), d.month(), d.day(), t.hour(),
                  t.minute(), t.second(), offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
    lastSecs = secs;
    lastOffset = offset;
    last = QString::fromLatin1(text);
    return last;
}

bool IsInstant(QStringView Cell)
{
    // "yyyy-MM-ddTHH:mm:ss+hh:mm"
    static constexpr char16_t Shape[] = u"0000-00-00T00:00:00+00:00";
    if (Cell.size() != qsizetype(std::size(Shape) - 1))
        return false;
    for (qsizetype i = 0; i < Cell.size(); ++i) {
        const char16_t c = Cell[i].unicode(), want = Shape[i];
        // A '0' position takes any digit, the '+' position takes '+' or '-', and every other
        // position must match exactly; a text ending in "Z" fails on its length.
        if (want == u'0' ? (c < u'0' || c > u'9') : want == u'+' ? (c != u'+' && c != u'-') : c != want)
            return false;
    }
    return true;
}

QDateTime Read(QStringView Cell)
{
    const QStringView text = TextUnits::Trim(Cell);
    if (!IsInstant(text)) // the cheap test keeps locale texts from the parser
        return {};
    const QDateTime moment = QDateTime::fromString(text.toString(), Qt::ISODate);
    // Only results that carry their own offset are accepted.
    return moment.isValid() && moment.timeSpec() != Qt::LocalTime ? moment : QDateTime();
}

QString Shown(const QString &Cell, const QLocale &Locale)
{
    // Rows of one poll share their second: the last text shown is kept (per thread: the
    // grid's search prepares rows beside the exports).
    thread_local QString lastCell, lastShown;
    thread_local DateText::TDateTimeForm form;
    // A new locale clears the cache, because the same cell would then read differently.
    if (!(form.Locale() == Locale)) {
        form = DateText::TDateTimeForm(Locale);
        lastCell.clear();
        lastShown.clear();
    }
    if (Cell == lastCell && !lastCell.isEmpty())
        return lastShown;
    const QDateTime moment = Read(Cell);
    // Text that is not a kept instant is shown as it is and is never cached.
    if (!moment.isValid())
        return Cell;
    lastCell = Cell;
    lastShown = form.Format(moment.toLocalTime());
    return lastShown;
}

TLegacyReader::TLegacyReader(const QLocale &Written)
{
    FForms << DateText::TDateTimeForm(Written);
    // Forms are keyed by date pattern plus time pattern; the written locale's form is first, so
    // FLastHit at 0 starts with it.
    QSet<QString> seen {FForms.first().DatePattern() + u'\n' + FForms.first().TimePattern()};
    for (const QLocale &locale :
         QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory)) {
        DateText::TDateTimeForm form(locale);
        const QString key = form.DatePattern() + u'\n' + form.TimePattern();
        // Patterns with month or day names need their own locale's names: kept apart.
        const bool named = key.contains(QStringLiteral("MMM")) || key.contains(QStringLiteral("ddd"))
            || key.contains(u'A') || key.contains(u'a');
        if (!named && seen.contains(key))
            continue;
        seen.insert(key);
        FForms << form;
    }
}

QDateTime TLegacyReader::Read(const QString &Text)
{
    const QString text = TextUnits::Trim(Text).toString();
    if (text.isEmpty())
        return {};
    const auto tryForm = [&text](const DateText::TDateTimeForm &form) {
        const QLocale &locale = form.Locale();
        QDateTime m = locale.toDateTime(text, form.DatePattern() + u' ' + form.TimePattern());
        if (!m.isValid()) { // exact midnight was written as the date alone
            const QDate d = locale.toDate(text, form.DatePattern());
            if (d.isValid())
                m = d.startOfDay();
        }
        return m;
    };
    // The form that read the last text is tried first; a hit on any other form becomes the new
    // first choice.
    if (QDateTime m = tryForm(FForms[FLastHit]); m.isValid())
        return m;
    for (qsizetype i = 0; i < FForms.size(); ++i) {
        if (i == FLastHit)
            continue;
        if (QDateTime m = tryForm(FForms[i]); m.isValid()) {
            FLastHit = i;
            return m;
        }
    }
    return {};
}

QString TLegacyReader::Normalized(const QString &Cell)
{
    // Empty cells and cells already in kept form are returned without parsing.
    if (Cell.isEmpty() || IsInstant(Cell))
        return Cell;
    const QDateTime m = Read(Cell);
    return m.isValid() ? Stamp(m) : Cell;
}

} // namespace ListingTime
