#include "gui/main/GoogleMainFrm.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QTimer>
#include <QFile>
#include <QInputDialog>
#include <QFrame>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QKeyEvent>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <utility>

#include "export/Exporters.h"
#include "listings/ListingIntake.h"
#include "listings/ListingStore.h"
#include "listings/SharedList.h"
#include "gui/main/SharedListDialog.h"
#include "listings/ListingModule.h"
#include "listings/ListingTable.h"
#include "gui/common/HelpWindow.h"
#include "gui/common/MakerInfo.h"
#include "listings/Settings.h"
#include "gui/platform/Shell.h"
#include "gui/platform/UiLanguage.h"
#include "store/MemoryDataSet.h"
#include "util/NumberText.h"
#include "util/PubString.h"
#include "util/Pub.h"
#include "gui/map/GoogleSubFrm.h"
#include "gui/main/GoogleMainFrmParts.h"

using namespace MainWindowParts;

// ---------------------------------------------------------------- shared list

bool TGoogleMainFrm::RefusedWhileShared()
{
    if (!FModule->Shared())
        return false;
    // The list is the team's: one machine neither empties it nor adds an old list to it.
    Pub().MsgBox(tr("共享列表由团队共用，不能在本机清空、删除或恢复。要从空列表开始，请在“共享列表设置”中换一个列表名称"
                    "；要恢复本机清空的数据，请先切换回本机列表。"));
    return true;
}

void TGoogleMainFrm::SharedListClick()
{
    CloseDrawer();
    TSharedListDialog dialog(FSharedSettings, FSharedPassword, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const TSharedListSettings settings = dialog.Settings();
    if (settings == FSharedSettings && dialog.Password() == FSharedPassword && (FModule->Shared() || !settings.IsSet()))
        return;
    SwitchShared(settings, dialog.Password(), true);
    SaveData();
}

void TGoogleMainFrm::SwitchShared(const TSharedListSettings &Settings, const QString &Password, bool Ask)
{
    bool upload = false;
    const int rows = FModule->ListingTable->RecordCount();
    if (Ask && Settings.IsSet() && rows > 0) {
        // Nothing is copied without asking; a list not sent up is kept as the last cleared one.
        upload
            = Pub().MsgYesNoBox(tr("是否把当前列表的%1条数据上传到共享列表“%"
                                   "2”？\n选“否”则当前列表被清空，切换回本机列表后可用菜单“恢复上次清空的数据”找回。")
                                    .arg(rows)
                                    .arg(Settings.ListName));
        // A list the store cannot keep is not given up: the switch waits.
        QString refusal;
        bool cleared = upload;
        if (!upload)
            quietly([this, &cleared, &refusal] { cleared = FModule->ClearList(&refusal); });
        if (!cleared) {
            if (!refusal.isEmpty()) {
                ShowStatus(refusal);
                Pub().MsgBox(refusal);
            }
            return;
        }
    }
    FSharedSettings = Settings;
    FSharedPassword = Password;
    FPasswordAsked = !Password.isEmpty();
    FModule->SetShared(Settings, Password);
    if (TSharedList *shared = FModule->Shared()) {
        connect(shared, &TSharedList::StateChanged, this, &TGoogleMainFrm::SharedStateChanged, Qt::UniqueConnection);
        connect(shared, &TSharedList::TableChanged, this, &TGoogleMainFrm::SharedTableChanged, Qt::UniqueConnection);
        if (upload)
            shared->UploadTable(ChosenOptions());
    }
    SharedTableChanged();
    SharedStateChanged();
}

void TGoogleMainFrm::SharedStateChanged()
{
    TSharedList *shared = FModule->Shared();
    lblShared->setVisible(shared != nullptr);
    if (!shared)
        return;
    const QString list = shared->Settings().ListName;
    switch (shared->State()) {
    case TSharedState::Off:
    case TSharedState::Offline:
        lblShared->setText(tr("共享列表“%1”：离线，%2条待上传").arg(list).arg(shared->PendingCount()));
        break;
    case TSharedState::CatchingUp: lblShared->setText(tr("共享列表“%1”：正在同步").arg(list)); break;
    case TSharedState::Connected: lblShared->setText(tr("共享列表“%1”：已连接").arg(list)); break;
    }
    if (!shared->Message().isEmpty())
        ShowStatus(shared->Message());
    // The password is asked once a run, when ~/.pgpass has none.
    const TSharedFault fault = shared->Fault();
    if ((fault == TSharedFault::NoPassword || fault == TSharedFault::WrongPassword) && !FPasswordAsked && isVisible()) {
        FPasswordAsked = true;
        QTimer::singleShot(0, this, [this] {
            bool ok = false;
            const QString password
                = QInputDialog::getText(this, tr("共享列表设置"), tr("用户“%1”的密码：").arg(FSharedSettings.User),
                                        QLineEdit::Password, QString(), &ok);
            if (ok && !password.isEmpty())
                SwitchShared(FSharedSettings, password, false);
        });
    }
}

void TGoogleMainFrm::SharedTableChanged()
{
    quietly([this] { ShowPage(std::max(1, FModule->CurrentPage), false); });
    UpdateCounters();
}
