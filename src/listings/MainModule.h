#pragma once
// State of the main-window module for the whole run: the listing table, its lock,
// the collecting flag and the page shown last. The program makes one at start-up;
// tests make their own.
#include <QLocale>
#include <QString>
#include <memory>
#include <mutex>

class TQavMemoryDataSet;
class TListingIntake;

class TMainModule
{
public:
    static const QString ListingFields; // "NO,NAME,PHONE,ADDRESS,URL,EMAIL,CLASS,KEYWORD,TIME,SOURCE"

    TMainModule();
    ~TMainModule();
    TMainModule(const TMainModule &) = delete;
    TMainModule &operator=(const TMainModule &) = delete;

    // Owned by the module.
    TQavMemoryDataSet *ListingTable = nullptr;
    // Guards whole-table passes (clearing e-mails, showing a page when asked).
    std::mutex ListingLock;
    bool IsCollecting = false;
    int CurrentPage = 0;
    // The user's locale as it was at start-up; time stamps of listings use it.
    QLocale Locale;
    // Folder of "ggsetting.ini" and "break.ini", with a trailing separator.
    QString SettingsFolder;

    TListingIntake &Intake() { return *FIntake; }

private:
    std::unique_ptr<TListingIntake> FIntake;
};
