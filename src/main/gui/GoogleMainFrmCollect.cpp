/*
 * The main window's Start click handler, in a file of its own.
 */
#include "main/gui/GoogleMainFrm.h"

void TGoogleMainFrm::btnStartClick()
{
}
