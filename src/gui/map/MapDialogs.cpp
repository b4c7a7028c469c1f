/*
 * Sends a map dialog to a handler when the caller gave one, and otherwise shows a modal message
 * box parented to the active window. Either way the caller learns whether the answer was Yes.
 */
#include "gui/map/MapDialogs.h"

#include <QApplication>
#include <QMessageBox>

namespace {

bool ShowMessageBox(const TMapDialog &dialog)
{
    QMessageBox::Icon icon = QMessageBox::Information;
    switch (dialog.Icon) {
    case TMapDialogIcon::Information: icon = QMessageBox::Information; break;
    case TMapDialogIcon::Warning: icon = QMessageBox::Warning; break;
    case TMapDialogIcon::Error: icon = QMessageBox::Critical; break;
    case TMapDialogIcon::Question: icon = QMessageBox::Question; break;
    }
    QMessageBox box(icon, dialog.Title, dialog.Text,
                    dialog.YesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, QApplication::activeWindow());
    // An OK-only box can only return Ok, so it always yields false here.
    return box.exec() == QMessageBox::Yes;
}

} // namespace

// NOLINTNEXTLINE(performance-unnecessary-value-param): the copy is the point (see the header)
bool ShowMapDialog(const TMapDialog &dialog, TMapDialogHandler handler)
{
    // An empty std::function tests false, so a default-constructed handler falls back to the
    // message box.
    return handler ? handler(dialog) : ShowMessageBox(dialog);
}
