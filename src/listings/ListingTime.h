#pragma once
// TIME as the list keeps it: an ISO 8601 instant with the offset it was taken at
// ("2026-12-14T10:46:54+01:00"), whatever the locale, so that one store or shared list
// filled under several locales holds one kind of value. People read it in the
// interface's locale; lists kept before hold the locale's text, read back here.
#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringView>

#include "util/DateText.h"

namespace ListingTime {

// The moment as kept: seconds, and the offset from UTC it was taken at.
QString Stamp(const QDateTime &Moment);
// A kept instant; invalid for any other text.
QDateTime Read(QStringView Cell);
// Whether Cell has the kept form (its shape only: a million rows are read at start).
bool IsInstant(QStringView Cell);

// What a person reads: a kept instant in this computer's time zone, with the locale's
// short date and long time (the date alone at exact midnight); other text as it is.
QString Shown(const QString &Cell, const QLocale &Locale = QLocale());

// Reads TIME texts written with a locale's patterns by earlier versions: the locale they
// were written with first, then every other locale Qt knows, the pattern that last read
// a text tried first (a list holds one or two).
class TLegacyReader
{
public:
    explicit TLegacyReader(const QLocale &Written);
    QDateTime Read(const QString &Text);
    // The kept form of Cell: an instant stays, locale text becomes one, and text that no
    // locale reads is left as it is.
    QString Normalized(const QString &Cell);

private:
    QList<DateText::TDateTimeForm> FForms;
    qsizetype FLastHit = 0;
};

} // namespace ListingTime
