#pragma once
// What goes between the shared list's two sides: the rows on their way to the server or
// back, one round's batch, and how the connection stands.
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

// One listing on its way to the server or back: the table's cells without NO, in the
// order of the table's field list, and its keys under the de-duplication rule it was
// taken in with (empty ones take no part).
struct TSharedRow
{
    QString Uid;
    QStringList Cells;
    QString KeyNameAddress, KeyUrl, KeyPlace;
    // Why the server refused the listing, which sending it again would not change
    // (a value its column no longer takes, a key too long for its index...); empty
    // while the listing waits to go up.
    QString Refused;
};

// What one round with the server brought: the list's rows after those handed over
// before, in the list's order, pending rows the server dropped as duplicates, and
// pending rows it refused (each with its reason), set aside so the others go up.
struct TSharedBatch
{
    QList<TSharedRow> Rows;
    QStringList Dropped;
    QList<TSharedRow> Refused;
    bool FromStart = false; // Rows begin at the list's first row
};

enum class TSharedState
{
    Off,        // the local store only
    Offline,    // the server cannot be reached; listings wait locally
    CatchingUp, // connected, uploading what waited or reading what others added
    Connected,  // connected and in step
};

enum class TSharedFault
{
    None,
    Unreachable,   // host or port wrong, or the server down: tried again and again
    NoPassword,    // the server wants a password and none was given
    WrongPassword, // refused; not tried again until the settings change
    NoDatabase,    // the database does not exist; not tried again
    Other,
};
