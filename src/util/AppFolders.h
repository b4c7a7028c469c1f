#pragma once
// Where the program keeps its files. A copy in a folder its user can write (a portable
// copy) keeps everything beside itself; an installed copy uses the user's own folders.
// Decided once per run, the same way every time.
#include <QString>

struct TAppFolders
{
    bool Portable = true;
    QString Settings; // "ggsetting.ini" and "break.ini"; trailing separator
    QString Profile;  // the browser profile; no trailing separator
    QString Data;     // the listing store, its lock, the exports' default; trailing separator

    // Beside ProgramFolder when that folder can be written and is not an installed
    // copy's (a "bin" folder beside share/applications/larkspire.desktop);
    // otherwise the user's configuration and application-data folders.
    static TAppFolders Decide(const QString &ProgramFolder);
    // The layout of a copy that keeps everything beside itself.
    static TAppFolders Beside(const QString &ProgramFolder);
    // The user's folders from QStandardPaths.
    static TAppFolders UserFolders();

    // The folders of this run, decided at the first call from the executable's folder.
    static const TAppFolders &Current();
    // Sets the folders of this run (tests, a second decision never happens otherwise).
    static void SetCurrent(const TAppFolders &Folders);
};
