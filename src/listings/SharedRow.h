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
};

// What one round with the server brought: the list's rows after those handed over
// before, in the list's order, and pending rows the server dropped as duplicates.
struct TSharedBatch
{
    QList<TSharedRow> Rows;
    QStringList Dropped;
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
