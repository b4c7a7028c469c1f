#pragma once
// A main window over a module of its own, whose settings file and listing store live in
// a folder of the test's, never the user's: a temporary one of the fixture's, or one
// given so that a later fixture over it (a restart) finds what this one left.
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <utility>

#include "gui/main/GoogleMainFrm.h"
#include "gui/map/GoogleSubFrm.h"
#include "listings/ListingModule.h"

class TMainWindowFixture
{
public:
    enum class TListings
    {
        InMemory, // the table only, as tools keep them
        Stored,   // mirrored to a listing store in DataFolder()
    };

    TMainWindowFixture()
        : FDir(std::make_unique<QTemporaryDir>())
    { }
    explicit TMainWindowFixture(QString Folder)
        : FFolder(std::move(Folder))
    { }
    ~TMainWindowFixture() { Close(); }
    TMainWindowFixture(const TMainWindowFixture &) = delete;
    TMainWindowFixture &operator=(const TMainWindowFixture &) = delete;

    std::unique_ptr<TListingModule> module;
    std::unique_ptr<TGoogleMainFrm> window;

    QString Folder() const { return FDir ? FDir->path() : FFolder; }
    QString SettingsFolder() const { return Folder() + QStringLiteral("/setting/"); }
    QString DataFolder() const { return Folder() + QStringLiteral("/data/"); }

    // A new temporary folder; the window and the module over the old one go first.
    void NewFolder()
    {
        Close();
        FDir = std::make_unique<QTemporaryDir>();
    }
    // A new module over the folder and a window over it, the ones before gone first, as
    // when the program is started again.
    void Start(TListings Listings, const TMainWindowOptions &Options = {})
    {
        Close();
        module = std::make_unique<TListingModule>();
        module->SettingsFolder = SettingsFolder();
        if (Listings == TListings::Stored)
            module->DataFolder = DataFolder();
        NewWindow(Options);
    }
    // A new window over the same module, the one before gone first.
    void NewWindow(const TMainWindowOptions &Options = {})
    {
        window.reset();
        window = std::make_unique<TGoogleMainFrm>(module.get(), Options);
    }
    // False when the window never reached the screen.
    bool Show()
    {
        window->show();
        return QTest::qWaitForWindowExposed(window.get());
    }
    // The window, then its module.
    void Close()
    {
        window.reset();
        module.reset();
    }
    TGoogleSubFrm *Map() const { return window->findChild<TGoogleSubFrm *>(QStringLiteral("GoogleSubFrm")); }

private:
    std::unique_ptr<QTemporaryDir> FDir;
    QString FFolder;
};
