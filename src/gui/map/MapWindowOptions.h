#pragma once
// What a map browser window starts with. The program takes the defaults; tests point the
// window at a local page, poll faster and answer its message boxes themselves.
#include <QString>

#include "gui/map/MapDialogs.h"

struct TMapWindowOptions
{
    QString StartPage;         // empty: the Google Maps start page
    int PollIntervalMs = 0;    // 0: 4000 ms
    TMapDialogHandler Dialogs; // empty: message boxes
};
