#pragma once
// How moments are written as text: the fixed stamp, and the user's locale
// patterns as the record table and intake write and read them.
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringView>

namespace DateText {

// "yyyy-MM-dd HH:mm:ss.zzz": fixed separators whatever the locale.
QString Stamp(const QDateTime &moment);

// The locale's short date pattern with every year field widened to four digits.
QString ShortDateFormat(const QLocale &locale);
// The locale's long time pattern without its time-zone field and the brackets,
// blanks and commas that only set the zone off (a written moment carries no zone).
QString LongTimeFormat(const QLocale &locale);

// The two patterns of one locale, worked out once: a moment as the short date,
// a blank and the long time; the date alone at exact midnight.
class TDateTimeForm
{
public:
    explicit TDateTimeForm(const QLocale &locale = QLocale::c());
    const QLocale &Locale() const { return FLocale; }
    const QString &DatePattern() const { return FDate; }
    const QString &TimePattern() const { return FTime; }
    QString Format(const QDateTime &moment) const;

private:
    QLocale FLocale;
    QString FDate;
    QString FTime;
};

// A date written by hand or by another program: the table's own pattern, then the
// locale's short pattern (a two-digit year taken as the year within 50 of Today's),
// then ISO (yyyy-MM-dd). Invalid when none of them reads the trimmed text.
QDate ReadDate(QStringView text, const QLocale &locale, QDate today = QDate::currentDate());

} // namespace DateText
