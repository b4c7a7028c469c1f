#pragma once
// The map window's own message boxes (titled, with an icon, OK or Yes/No).
// They go through one replaceable handler so that tests can answer them.
#include <QString>
#include <functional>

enum class TMapDialogIcon { Information, Warning, Error, Question };

struct TMapDialog
{
    QString Title;
    QString Text;
    TMapDialogIcon Icon = TMapDialogIcon::Information;
    bool YesNo = false; // false: one OK button
};

// Returns true when the answer was Yes (always false for an OK box).
using TMapDialogHandler = std::function<bool(const TMapDialog &)>;

// Installs a handler; an empty one restores the message boxes. Returns the previous handler.
TMapDialogHandler SetMapDialogHandler(TMapDialogHandler handler);
bool ShowMapDialog(const TMapDialog &dialog);
