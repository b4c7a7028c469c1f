/*
 * The main window's export and Button14 click handlers, in a file of their own.
 */
#include "main/gui/GoogleMainFrm.h"

void TGoogleMainFrm::btnExportClick()
{
}

void TGoogleMainFrm::Button14Click()
{
}
