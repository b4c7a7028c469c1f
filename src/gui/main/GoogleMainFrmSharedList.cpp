/*
 * Switches the main window between the local listing store and a team list on a PostgreSQL server,
 * and keeps the grid and status strip in step with that list. SharedListClick takes the choice
 * from TSharedListDialog and hands it to SwitchShared. SwitchShared may first upload the local
 * rows or set them aside, then gives the settings to the module and connects the shared list's
 * signals. Those signals land in SharedStateChanged, which redraws the state label and
 * refused-rows button and may ask once for a password, and in SharedTableChanged, which reloads
 * the current page. FSharedSettings, FSharedPassword and FPasswordAsked are the state these
 * methods share.
 */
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
#include <QHash>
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
#include <QToolButton>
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
    // On a local list nothing is refused; a true result means the user has already been told why
    // the command cannot run.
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
    // Nothing is switched when the dialog returns the settings and password already in use and
    // either a shared list is open or the local store was chosen; the same set settings with no
    // shared list open, for example after a failed switch, are tried again.
    if (settings == FSharedSettings && dialog.Password() == FSharedPassword && (FModule->Shared() || !settings.IsSet()))
        return;
    // SaveData is called only when the switch succeeded.
    if (SwitchShared(settings, dialog.Password(), true))
        SaveData();
}

bool TGoogleMainFrm::SwitchShared(const TSharedListSettings &Settings, const QString &Password, bool Ask)
{
    bool upload = false;
    bool keepApart = false;
    const int rows = FModule->ListingTable->RecordCount();
    // The question is asked only from the dialog, for a shared list whose name is usable, with at
    // least one local row; otherwise upload and keepApart stay false and the local rows are
    // neither uploaded nor cleared.
    if (Ask && Settings.IsSet() && TSharedList::ListNameProblem(Settings.ListName).isEmpty() && rows > 0) {
        // Enter uploads, so the list stays in view; taking it out of view takes the
        // other button, and Escape leaves everything as it was.
        const int answer = Pub().MsgYesNoCancelDefaultYesBox(
            tr("当前列表有%1条数据。要把它们上传到共享列表“%2”吗？\n"
               "选“不上传”，它们就留在本机、不在共享列表中显示；切换回本机列表后，可用菜单“恢复上次清空的数据”找回。")
                .arg(rows)
                .arg(Settings.ListName),
            tr("上传"), tr("不上传"));
        // Cancel returns before any field or module state changes, so the old list stays in use.
        if (answer == mrCancel)
            return false;
        upload = answer == mrYes;
        keepApart = answer == mrNo;
    }
    // Kept as the last cleared list, restorable once the copy is back on its local list. A
    // list the store cannot keep is not given up: the switch waits.
    if (keepApart) {
        QString refusal;
        bool cleared = false;
        // ClearList's result and reason come out through the captures; an exception leaves cleared
        // false, so the switch is abandoned.
        quietly([this, &cleared, &refusal] { cleared = FModule->ClearList(&refusal); });
        if (!cleared) {
            // A failure without a reason, such as an exception, ends the switch with no message.
            if (!refusal.isEmpty()) {
                ShowStatus(refusal);
                Pub().MsgBox(refusal);
            }
            return false;
        }
    }
    // The settings are stored before SetShared, so they are kept even when it reports a problem,
    // and the password prompt later reuses them. A typed password marks the prompt as already
    // used.
    FSharedSettings = Settings;
    FSharedPassword = Password;
    FPasswordAsked = !Password.isEmpty();
    // An empty result means the switch succeeded.
    const QString problem = FModule->SetShared(Settings, Password);
    if (TSharedList *shared = FModule->Shared()) {
        // Qt::UniqueConnection stops a repeated switch to the same list object from connecting a
        // slot twice; pending and refused changes only touch the label and button, so they reuse
        // SharedStateChanged.
        connect(shared, &TSharedList::StateChanged, this, &TGoogleMainFrm::SharedStateChanged, Qt::UniqueConnection);
        connect(shared, &TSharedList::TableChanged, this, &TGoogleMainFrm::SharedTableChanged, Qt::UniqueConnection);
        connect(shared, &TSharedList::PendingChanged, this, &TGoogleMainFrm::SharedStateChanged, Qt::UniqueConnection);
        connect(shared, &TSharedList::RefusedChanged, this, &TGoogleMainFrm::SharedStateChanged, Qt::UniqueConnection);
        // The upload starts after the connections, so the signals it causes reach this window.
        if (upload)
            shared->UploadTable(ChosenOptions());
    }
    // Both refreshes run even when SetShared reported a problem; with no shared list the label and
    // button are hidden.
    SharedTableChanged();
    SharedStateChanged();
    if (!problem.isEmpty()) {
        ShowStatus(problem);
        if (Ask)
            Pub().MsgBox(problem);
        return false;
    }
    return true;
}

namespace {
// The distinct reasons of the refused rows, the commonest first, each with its count.
QString RefusalReasons(const QList<TSharedRow> &Rows)
{
    // At most five reasons are listed. Seven distinct reasons, for example, give five lines and
    // then a line counting the other two.
    constexpr int Shown = 5;
    QHash<QString, int> counts;
    for (const TSharedRow &row : Rows)
        ++counts[row.Refused];
    QList<std::pair<int, QString>> reasons;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        reasons.append({it.value(), it.key()});
    // Sorted by count, highest first; reasons with equal counts keep QHash's order, which is
    // unspecified.
    std::sort(reasons.begin(), reasons.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    QStringList lines;
    for (int i = 0; i < reasons.size() && i < Shown; ++i)
        lines << TGoogleMainFrm::tr("%1（%2条）").arg(reasons[i].second).arg(reasons[i].first);
    if (reasons.size() > Shown)
        lines << TGoogleMainFrm::tr("另有%1种原因").arg(reasons.size() - Shown);
    return lines.join(u'\n');
}
} // namespace

void TGoogleMainFrm::SharedStateChanged()
{
    TSharedList *shared = FModule->Shared();
    lblShared->setVisible(shared != nullptr);
    // The button shows only while the open shared list has refused rows.
    btnSharedRefused->setVisible(shared && shared->RefusedCount() > 0);
    if (!shared)
        return;
    const QString list = shared->Settings().ListName;
    QString state;
    switch (shared->State()) {
    // Off is shown like Offline, with the number of rows waiting to upload.
    case TSharedState::Off:
    case TSharedState::Offline:
        state = tr("共享列表“%1”：离线，%2条待上传").arg(list).arg(shared->PendingCount());
        break;
    case TSharedState::CatchingUp: state = tr("共享列表“%1”：正在同步").arg(list); break;
    case TSharedState::Connected: state = tr("共享列表“%1”：已连接").arg(list); break;
    }
    // The list's one place in the strip: its state with the reason, replaced as it changes.
    const QString text = shared->Message().isEmpty() ? state : tr("%1。%2").arg(state, shared->Message());
    lblShared->setText(text);
    lblShared->setToolTip(text);
    // Text and tooltip are updated only while rows are refused; at zero the button is simply
    // hidden and keeps its old text.
    if (const int refused = shared->RefusedCount()) {
        btnSharedRefused->setText(tr("%1条数据无法共享").arg(refused));
        btnSharedRefused->setToolTip(tr("服务器拒绝了这些数据，再次上传也不会改变：\n%1\n"
                                        "点击可在服务器上的问题解决后重新上传，或丢弃它们。")
                                         .arg(RefusalReasons(shared->Refused())));
    }
    // The password is asked once a run, when ~/.pgpass has none.
    const TSharedFault fault = shared->Fault();
    // FPasswordAsked is set before the prompt, so the state signals that the prompt's switch emits
    // queue no second one. The prompt waits until the window is visible. The zero-delay timer
    // opens the modal dialog after this slot returns, not from within the signal.
    if ((fault == TSharedFault::NoPassword || fault == TSharedFault::WrongPassword) && !FPasswordAsked && isVisible()) {
        FPasswordAsked = true;
        QTimer::singleShot(0, this, [this] {
            bool ok = false;
            const QString password
                = QInputDialog::getText(this, tr("共享列表设置"), tr("用户“%1”的密码：").arg(FSharedSettings.User),
                                        QLineEdit::Password, QString(), &ok);
            // Ask is false here, so there is no upload question and a failure shows only in the
            // status strip; cancelling or an empty password leaves the list open without one.
            if (ok && !password.isEmpty())
                SwitchShared(FSharedSettings, password, false);
        });
    }
}

void TGoogleMainFrm::RetryRefusedClick()
{
    if (TSharedList *shared = FModule->Shared())
        shared->RetryRefused();
}

void TGoogleMainFrm::DropRefusedClick()
{
    TSharedList *shared = FModule->Shared();
    if (!shared || shared->RefusedCount() == 0)
        return;
    // The confirmation defaults to No, as the rows are also deleted locally.
    if (!Pub().MsgYesNoDefaultNoBox(
            tr("确认要丢弃这%1条无法共享的数据吗？它们不会上传，也会从本机的列表中删除。").arg(shared->RefusedCount())))
        return;
    shared->DropRefused();
}

void TGoogleMainFrm::SharedTableChanged()
{
    // The page is kept at least 1, so a CurrentPage of 0 shows page 1; if ShowPage throws, the
    // grid stays as it was but the counters are still updated.
    quietly([this] { ShowPage(std::max(1, FModule->CurrentPage), false); });
    UpdateCounters();
}
