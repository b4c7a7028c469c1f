/*
 * Opens the map browser window. Any earlier map window is destroyed first, then a new one is built
 * from a copy of the map options and its callbacks are wired back to this window's intake, save
 * and row count. Only after that is it shown and the module marked as collecting. If building it
 * throws, the partly made window is deleted and the user is told what the map window needs.
 */
#include "gui/main/GoogleMainFrm.h"

#include "gui/map/GoogleSubFrm.h"
#include "listings/ListingIntake.h"
#include "listings/ListingModule.h"
#include "listings/ListingTable.h"
#include "searches/SearchListStore.h"
#include "store/MemoryDataSet.h"
#include "util/Pub.h"

#include <exception>

void TGoogleMainFrm::btnStartClick()
{
    // FMapWindow is a QPointer, so it is already null when the window was destroyed elsewhere;
    // only one map window exists at a time.
    if (FMapWindow) {
        delete FMapWindow.data();
        FMapWindow = nullptr;
    }

    TGoogleSubFrm *map = nullptr;
    try {
        // It is a copy, so filling in the search list file never changes the defaults held in
        // FOptions.
        TMapWindowOptions options = FOptions.Map;
        // The search list is kept beside the listings, so a restart resumes it.
        if (options.SearchListFile.isEmpty() && !Module().DataFolder.isEmpty())
            options.SearchListFile = TSearchListStore::FileName(Module().DataFolder);
        map = new TGoogleSubFrm(this, options);
        map->FAddOneToMds
            = [this](const QString &NAME, const QString &PHONE, const QString &ADDRESS, const QString &URL,
                     const QString &EMAIL, const QString &ACLASS,
                     const QString &KEYWORD) { AddOneToMds(NAME, PHONE, ADDRESS, URL, EMAIL, ACLASS, KEYWORD); };
        map->FAddListing = [this](const TFeedListing &Listing) { return AddListing(Listing); };
        map->FSaveData = [this] { SaveData(); };
        map->FListingCount = [this] { return Module().ListingTable->RecordCount(); };
    } catch (const std::exception &) {
        // If the constructor itself threw, map is still null and deleting it does nothing.
        delete map;
        Pub().MsgBox(tr("无法打开地图窗口：要先安装 Qt WebEngine（Debian 软件包 libqt6webenginecore6-bin），"
                        "以 root 运行时要设置 QTWEBENGINE_DISABLE_SANDBOX=1。"));
        return;
    }
    FMapWindow = map;
    map->show();
    Module().IsCollecting = true;
    map->FIsStarting = true;
}
