#pragma once
// The settings file "ggsetting.ini": the two filter switches, the de-duplication rule
// ("rep": "1" name and address, "0" web address, "2" place) and, once chosen, the
// interface language ("lang") and the minimum rating and reviews ("minrating", "minreviews"),
// a shared list's server ("pghost" ... "pglist"; never its password), the closed and ad
// filters ("skipclosed", "skipsponsored") and the grid's optional columns shown ("columns").
#include <QString>

#include "listings/ListingOptions.h"

class TStringList;

class TSettingsFile
{
public:
    TSettingsFile() = delete;

    // The "setting" folder under the program's folder, with a trailing separator.
    static QString DefaultFolder();
    static QString FileName(const QString &Folder);      // Folder + "ggsetting.ini"
    static QString BreakFileName(const QString &Folder); // Folder + "break.ini"

    // Applies the lines' values to Options; keys the lines lack leave a default reading.
    static void ReadLines(const TStringList &Lines, TListingOptions &Options);
    static TStringList WriteLines(const TListingOptions &Options);

    // A missing or unreadable file reads as if every key were missing. False when
    // the file existed but could not be read.
    static bool Load(const QString &Folder, TListingOptions &Options);
    // Creates the folder when needed and replaces the file in one step, so a failed
    // write leaves the earlier file whole; a file that already holds the same bytes
    // is left alone. False on failure.
    static bool Save(const QString &Folder, const TListingOptions &Options);
};
