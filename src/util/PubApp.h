#pragma once
// The program's own folders and text-file loading with byte-order-mark detection.
#include <QString>

#include "util/StringList.h"

// What a text file's first bytes say about its encoding.
enum TTextFormat
{
    tfAnsi,
    tfUnicode,
    tfUnicodeBigEndian,
    tfUtf8
};

class PubApp
{
public:
    PubApp() = delete;

    // Folder of the executable followed by "data/" (true) or "setting/" (false).
    // Neither folder is created here.
    static QString Get_Parent_Path(bool IsToPath);
    // The settings folder's HomeFolderName sub-folder, without a closing separator.
    static QString Get_Home_Path();
    static constexpr const char *HomeFolderName = "home";

    // Never fails: a missing, unreadable or short (< 10 bytes) file counts as tfUtf8.
    static TTextFormat ReadTextFile(const QString &FileName);
    // Fills SL with the file's lines, decoded as ReadTextFile says; quiet on failure.
    static void LoadSL(TStringList &SL, const QString &FileName);
};
