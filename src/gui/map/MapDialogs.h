#pragma once
// The map window's own message boxes (titled, with an icon, OK or Yes/No).
#include <QString>
#include <functional>

enum class TMapDialogIcon
{
    Information,
    Warning,
    Error,
    Question
};

struct TMapDialog
{
    QString Title;
    QString Text;
    TMapDialogIcon Icon = TMapDialogIcon::Information;
    bool YesNo = false; // false: one OK button
};

// Returns true when the answer was Yes (always false for an OK box).
using TMapDialogHandler = std::function<bool(const TMapDialog &)>;

// Asks the handler when there is one, else shows a message box. The handler is taken by
// value, so it outlives a window that goes away while its box is open.
bool ShowMapDialog(const TMapDialog &dialog, TMapDialogHandler handler);
