/*
 * Implements the drawer menu, its commands and the grid's keyboard shortcuts. The drawer,
 * Rectangle2, rests either at DrawerClosedY above the window or at DrawerOpenY, and
 * FloatAnimation2 slides it between the two. Because the open and close methods compare its y with
 * these exact rest positions, a click while it is moving is ignored. The event filter sends the
 * copy, delete and undo keys on the grid to the row commands and closes the drawer on any other
 * mouse press. Clearing, restoring and undoing are refused while a shared list is followed.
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
#include "listings/DeletedListings.h"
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

// ---------------------------------------------------------------- drawer

int TGoogleMainFrm::DrawerClosedY() const { return -(Rectangle2->height() + ToolbarHeight + 20); }

int TGoogleMainFrm::DrawerOpenY() const { return ToolbarHeight; }

void TGoogleMainFrm::OpenDrawer()
{
    // Example: a 300-pixel drawer with a ToolbarHeight of 40 rests at y -360 when closed; any
    // position in between matches neither rest, so it stays put.
    if (Rectangle2->y() != DrawerClosedY())
        return;
    // Slides up into place from just below its resting position.
    FloatAnimation2->stop();
    FloatAnimation2->setStartValue(QPoint(Rectangle2->x(), ToolbarHeight + Rectangle2->height()));
    FloatAnimation2->setEndValue(QPoint(Rectangle2->x(), DrawerOpenY()));
    FloatAnimation2->start();
}

void TGoogleMainFrm::CloseDrawer()
{
    if (Rectangle2->y() != DrawerOpenY())
        return;
    // Stopping first keeps a running slide from fighting over the new start and end values.
    FloatAnimation2->stop();
    FloatAnimation2->setStartValue(QPoint(Rectangle2->x(), DrawerOpenY()));
    FloatAnimation2->setEndValue(QPoint(Rectangle2->x(), DrawerClosedY()));
    FloatAnimation2->start();
}

void TGoogleMainFrm::btn_AllMenuClick()
{
    // The width is matched to the central widget on every toggle, because the window may have been
    // resized since the last one.
    Rectangle2->resize(centralWidget()->width(), Rectangle2->height());
    if (Rectangle2->y() == DrawerClosedY())
        OpenDrawer();
    else
        CloseDrawer();
}

bool TGoogleMainFrm::eventFilter(QObject *watched, QEvent *event)
{
    // ShortcutOverride is accepted too, so that application shortcuts bound to the same keys
    // cannot take the key away from the grid; the command itself runs only on KeyPress, so it runs
    // once.
    if (watched == StringGrid1 && (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
        auto *key = static_cast<QKeyEvent *>(event);
        const bool copy = key->matches(QKeySequence::Copy), remove = key->matches(QKeySequence::Delete),
                   undo = key->matches(QKeySequence::Undo);
        if (copy || remove || undo) {
            event->accept();
            if (event->type() == QEvent::KeyPress)
                copy ? CopySelectedRows() : remove ? DeleteSelectedRows() : UndoDeleteClick();
            return true;
        }
    }
    // A press anywhere except on the drawer closes it; CloseDrawer does nothing unless the drawer
    // is fully open.
    if (event->type() == QEvent::MouseButtonPress) {
        if (watched == Rectangle2)
            return true; // a press on the open drawer must not reach the background
        CloseDrawer();
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------- drawer commands

void TGoogleMainFrm::HelpClick()
{
    CloseDrawer();
    ShowHelp(this);
}

void TGoogleMainFrm::ContactClick()
{
    CloseDrawer();
    OpenInShell(MakerInfo().ContactUrl);
}

void TGoogleMainFrm::ExitClick() { QCoreApplication::quit(); }

void TGoogleMainFrm::ClearListClick()
{
    CloseDrawer();
    if (RefusedWhileShared())
        return;
    // No is the default answer, so pressing Enter keeps the list.
    if (!Pub().MsgYesNoDefaultNoBox(tr("确认要清空列表中的所有数据吗？清空后可用菜单“恢复上次清空的数据”找回。")))
        return;
    // Not cleared when the store cannot keep the rows to bring back.
    QString refusal;
    bool cleared = false;
    quietly([this, &cleared, &refusal] { cleared = FModule->ClearList(&refusal); });
    // A false result with an empty refusal is a silent no-op; a refusal text goes to both the
    // status strip and a message box.
    if (!cleared) {
        if (!refusal.isEmpty()) {
            ShowStatus(refusal);
            Pub().MsgBox(refusal);
        }
        return;
    }
    // The open map page would refill the list at its next poll.
    if (auto *map = qobject_cast<TGoogleSubFrm *>(FMapWindow.data()); map && map->PauseAutoCollect())
        ShowStatus(tr("列表已清空，地图窗口的自动采集已暂停；勾选“自动采集”可继续采集。"));
    QFile::remove(TSettingsFile::BreakFileName(FModule->SettingsFolder));
    quietly([this] {
        quietly([this] { ClearGridCells(); });
        RefreshAfterIntake();
        FModule->CurrentPage = 0;
        ClearGridCells();
        UpdateCounters();
    });
}

void TGoogleMainFrm::ClearEmailClick()
{
    CloseDrawer();
    if (!Pub().MsgYesNoDefaultNoBox(tr("确认要清空所有的邮件地址吗？")))
        return;
    // The listing lock is held across both the clear and the repaint, so nothing else taking that
    // lock sees the table between them.
    std::lock_guard<std::mutex> guard(FModule->ListingLock);
    quietly([this] {
        FModule->ClearEmails();
        ShowPage(1, false);
    });
}

void TGoogleMainFrm::RestoreListClick()
{
    CloseDrawer();
    if (RefusedWhileShared())
        return;
    int restored = 0;
    quietly([this, &restored] { restored = FModule->RestoreClearedList(ChosenOptions()); });
    // restored starts at 0, so a restore that yields nothing and one that fails inside quietly
    // both end here.
    if (restored == 0) {
        Pub().MsgBox(tr("没有可恢复的数据。"));
        return;
    }
    quietly([this] { ShowPage(1, false); });
    UpdateCounters();
    ShowStatus(tr("已恢复上次清空的%1条数据。").arg(restored));
}

void TGoogleMainFrm::UndoDeleteClick()
{
    CloseDrawer();
    // The "nothing to undo" message takes precedence over the shared-list refusal.
    if (FModule->Deleted().IsEmpty()) {
        ShowStatus(tr("没有可撤销的删除。"));
        return;
    }
    if (RefusedWhileShared())
        return;
    int restored = 0;
    {
        // The lock covers only the undo and the repaint; it is released before the counters are
        // updated.
        std::lock_guard<std::mutex> guard(FModule->ListingLock);
        quietly([this, &restored] {
            restored = FModule->UndoDelete();
            // Clamps the page: a CurrentPage of 0 becomes 1, and 5 with only 3 pages becomes 3.
            // When PageCount is 0, the result is 0 and no page is shown.
            const int page = std::min(std::max(FModule->CurrentPage, 1), PageCount());
            if (page > 0)
                ShowPage(page, false);
        });
    }
    UpdateCounters();
    ShowStatus(tr("已撤销删除，恢复了%1条数据。").arg(restored));
}
