#include "gui/main/GoogleMainFrm.h"

#include "gui/map/GoogleSubFrm.h"
#include "listings/MainModule.h"
#include "util/Pub.h"

#include <exception>

void TGoogleMainFrm::btnStartClick()
{
    if (FMapWindow) {
        delete FMapWindow.data();
        FMapWindow = nullptr;
    }

    TGoogleSubFrm *map = nullptr;
    try {
        map = new TGoogleSubFrm(this, FOptions.Map);
        map->FAddOneToMds = [this](const QString &NAME, const QString &PHONE, const QString &ADDRESS,
                                   const QString &URL, const QString &EMAIL, const QString &ACLASS,
                                   const QString &KEYWORD) {
            AddOneToMds(NAME, PHONE, ADDRESS, URL, EMAIL, ACLASS, KEYWORD);
        };
        map->FAddListing = [this](const TFeedListing &Listing) { AddListing(Listing); };
        map->FSaveData = [this] { SaveData(); };
    } catch (const std::exception &) {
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
