#pragma once
// One run of the program over a set of folders: the single-instance guard, the
// main-window module with its settings and listing store, and the main window.
#include <QObject>
#include <memory>

#include "gui/main/GoogleMainFrm.h"
#include "platform/SingleInstance.h"
#include "util/AppFolders.h"

class TGoogleMainFrm;
class TListingModule;

class TLarkspireApp : public QObject
{
    Q_OBJECT
public:
    explicit TLarkspireApp(const TAppFolders &Folders, TMainWindowOptions Options = {}, QObject *parent = nullptr);
    ~TLarkspireApp() override;

    // Shows the main window unless another copy over the same folders runs; that one
    // is asked to come to the front instead. The role this process got.
    TSingleInstance::TRole Start();

    TListingModule &Module() { return *FModule; }
    TGoogleMainFrm *MainWindow() { return FWindow.get(); }

    // Brings the main window to the front (a later start asked for it).
    void Activate();

Q_SIGNALS:
    void Activated();

private:
    TAppFolders FFolders;
    TMainWindowOptions FOptions;
    TSingleInstance FInstance;
    std::unique_ptr<TListingModule> FModule;
    std::unique_ptr<TGoogleMainFrm> FWindow;
};
