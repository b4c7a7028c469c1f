#pragma once
// What a map browser window starts with. The program takes the defaults; tests point the
// window at a local page, poll faster and answer its message boxes themselves.
#include <QString>
#include <functional>

#include "gui/map/MapDialogs.h"

struct TMapWindowOptions
{
    QString StartPage;         // empty: the Google Maps start page
    int PollIntervalMs = 0;    // 0: 4000 ms
    TMapDialogHandler Dialogs; // empty: message boxes
    // Where a search list's searches go; empty: https://www.google.com/maps/search/
    QString SearchBase;
    // Where the search list is kept; empty: not kept (the program sets it from its data folder).
    QString SearchListFile;
    // Picks a saved page to open; empty: a file dialog.
    std::function<QString()> ChooseHtmlFile;
};
