#pragma once
// A card's info rows and the fields a person reads in them: category and address,
// the description, the hours or the closure, the phone.
#include <QString>
#include <QStringView>

// How the info rows are found. Auto takes them by Google's class names where a card
// has them and by structure where it does not; Structure never looks at those names.
enum class TCardReading
{
    Auto,
    Structure,
};

struct TCardFields
{
    QString category, address, phone, hours, status, description;
};

// `block` from the card's start to the next card; `from` where the card's own text
// begins (past its name's headline, when the card has one).
TCardFields ReadCardFields(QStringView block, qsizetype from, TCardReading reading);

// "closed-permanently" or "closed-temporarily" when `text` says the place is closed
// for good or for a while, in one of the languages the page comes in; else empty.
QString ClosureStatus(QStringView text);
