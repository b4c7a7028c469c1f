/*
 * Builds the listing module and main window only when this process is the first instance over the
 * data folder, and brings that window to the front when a later start asks.
 */
#include "gui/main/LarkspireApp.h"

#include "gui/main/GoogleMainFrm.h"
#include "listings/ListingModule.h"

#include <utility>

TLarkspireApp::TLarkspireApp(const TAppFolders &Folders, TMainWindowOptions Options, QObject *parent)
    : QObject(parent)
    , FFolders(Folders)
    , FOptions(std::move(Options))
    , FInstance(Folders.Data)
{ }

TLarkspireApp::~TLarkspireApp()
{
    // The window is destroyed before the module because it was given the module's raw pointer.
    FWindow.reset();
    FModule.reset();
}

TSingleInstance::TRole TLarkspireApp::Start()
{
    const TSingleInstance::TRole role = FInstance.Start();
    if (role != TSingleInstance::First)
        return role;
    FModule = std::make_unique<TListingModule>();
    FModule->SettingsFolder = FFolders.Settings;
    FModule->DataFolder = FFolders.Data;
    FWindow = std::make_unique<TGoogleMainFrm>(FModule.get(), FOptions);
    connect(&FInstance, &TSingleInstance::ActivationRequested, this, &TLarkspireApp::Activate);
    FWindow->show();
    return role;
}

void TLarkspireApp::Activate()
{
    if (!FWindow)
        return;
    if (FWindow->isMinimized())
        FWindow->showNormal();
    FWindow->show();
    FWindow->raise();
    FWindow->activateWindow();
    Q_EMIT Activated();
}
