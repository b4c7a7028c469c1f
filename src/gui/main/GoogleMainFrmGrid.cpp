/*
 * Pages, searches, sorts, copies and deletes the listing rows shown in the main window's grid. The
 * grid shows one page of PageSize lines taken from a listing view. The view holds the search text,
 * the sort order and the hidden columns, and maps each shown position to a row of the listing
 * table. View brings the view up to date with the table before every use and starts a background
 * search when one is pending. The result comes back on the GUI thread and ends in
 * ShowSearchResult. Selected grid lines map back to table rows the same way, so copy and delete
 * act on the rows the user sees.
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
#include "listings/ListingIntake.h"
#include "listings/ListingStore.h"
#include "listings/SharedList.h"
#include "listings/ShownText.h"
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

// ---------------------------------------------------------------- paging

TListingView &TGoogleMainFrm::View() const
{
    // View is called from const methods, yet it updates the view and may start a worker. This way
    // every caller sees a view that matches the table's current records.
    FView->Update(FModule->ListingTable->Records());
    if (FView->SearchPending())
        StartSearch();
    return *FView;
}

void TGoogleMainFrm::StartSearch() const
{
    // The job goes into a shared pointer, so the worker and the finish handler hold the same job
    // even after the view has moved on.
    auto job = std::make_shared<const TListingView::TSearchJob>(FView->SearchJob());
    // FSearchRunning holds the generation last started. Asking again for the same generation does
    // not start a second worker.
    if (job->Generation == FSearchRunning)
        return; // already being looked at
    FSearchRunning = job->Generation;
    // The view is the grid's cache of the table; only its result changes the window.
    auto *self = const_cast<TGoogleMainFrm *>(this);
    auto *watcher = new QFutureWatcher<std::vector<char>>(self);
    connect(watcher, &QFutureWatcherBase::finished, self, [self, watcher, job] {
        watcher->deleteLater();
        // A stale result is dropped; the view, brought up to date, makes the job that replaces it.
        if (self->FView->TakeSearchResult(*job, watcher->result()))
            quietly([self] { self->ShowSearchResult(); });
        else
            quietly([self] { self->View(); });
    });
    // The worker receives only the shared job. The result is handed to FView on the GUI thread in
    // the finished handler.
    watcher->setFuture(QtConcurrent::run([job] { return TListingView::RunSearch(*job); }));
}

void TGoogleMainFrm::ShowSearchResult()
{
    // With no shown rows, the grid is cleared and the page becomes 0, which the counters show as
    // 0/0.
    if (PageCount() > 0) {
        ShowPage(1, false);
    } else {
        ClearGridCells();
        FModule->CurrentPage = 0;
        UpdateCounters();
    }
}

int TGoogleMainFrm::PageCount() const
{
    const int n = View().Count();
    if (n <= 0)
        return 0;
    // For example, 45 shown rows with a PageSize of 20 give ceil(2.25) = 3 pages.
    return int(std::ceil(double(n) / PageSize));
}

void TGoogleMainFrm::ClearGridCells()
{
    // Only the text is cleared. The items stay so that ShowPage can reuse them instead of
    // allocating new ones.
    for (int r = 0; r < StringGrid1->rowCount(); ++r)
        for (int c = 0; c < StringGrid1->columnCount(); ++c)
            if (QTableWidgetItem *it = StringGrid1->item(r, c))
                it->setText(QString());
    StringGrid1->viewport()->update();
}

// Lock true takes the listing lock for the whole redraw. Callers that already hold it, such as
// DeleteSelectedRows, pass false, because std::mutex is not recursive. A page out of range leaves
// the grid as it was, and so does any page when nothing is shown.
void TGoogleMainFrm::ShowPage(int Page, bool Lock)
{
    std::unique_lock<std::mutex> guard(FModule->ListingLock, std::defer_lock);
    if (Lock)
        guard.lock();
    if (Page > PageCount() || Page < 1)
        return;
    ClearGridCells();
    // The row count is always PageSize, so a short last page keeps blank lines, which were cleared
    // above.
    StringGrid1->setRowCount(PageSize);
    const TQavMemoryDataSet *t = &FModule->ListingTable->Records();
    // The field pointers are looked up once per page instead of once per cell.
    const TMField *fields[GridColumns];
    for (int c = 0; c < GridColumns; ++c)
        fields[c] = t->FieldByName(ListingSchema::Name(GridFields[c]).toString());
    const TListingView &view = View();
    const int count = view.Count();
    for (int i = 0; i < PageSize; ++i) {
        // With a PageSize of 20, page 2 starts at shown position 20. The loop stops at the view's
        // count, so the last page fills only the lines that exist.
        const int shown = (Page - 1) * PageSize + i;
        if (shown == count)
            break;
        // Sorting and searching change only this mapping; the table's rows never move.
        const int row = view.TableRow(shown);
        for (int c = 0; c < GridColumns; ++c) {
            const QString value = ShownText::Of(ListingSchema::Index(GridFields[c]), fields[c]->AsStringEx(row));
            if (QTableWidgetItem *it = StringGrid1->item(i, c))
                it->setText(value);
            else
                StringGrid1->setItem(i, c, new QTableWidgetItem(value));
        }
    }
    FModule->CurrentPage = Page;
    UpdateCounters();
    // Tooltips are reapplied because the cells now show different rows.
    ShowEmailStatus();
}

void TGoogleMainFrm::UpdateCounters()
{
    lblAllCount->setText(tr("共%1条").arg(FModule->ListingTable->RecordCount()));
    const TListingView &view = View();
    // The filtered count is shown only while the search holds more than blank space.
    lblFiltered->setVisible(!view.Search().trimmed().isEmpty());
    lblFiltered->setText(tr("筛选出%1条").arg(view.Count()));
    lblPageInfo->setText(QString::number(FModule->CurrentPage) + u'/' + QString::number(PageCount()));
}

QString TGoogleMainFrm::CellText(int row, int col) const
{
    // Positions outside the grid, like lines with no item, read as empty text.
    if (row < 0 || row >= StringGrid1->rowCount() || col < 0 || col >= StringGrid1->columnCount())
        return QString();
    const QTableWidgetItem *it = StringGrid1->item(row, col);
    return it ? it->text() : QString();
}

void TGoogleMainFrm::RefreshAfterIntake()
{
    if (PageCount() < 3 && PubString::Trim(CellText(19, 2)).isEmpty()) {
        ShowPage(1, false);
        return;
    }
    if (PubString::Trim(CellText(0, 1)).isEmpty())
        ShowPage(1, false);
}

void TGoogleMainFrm::GoChanged(const QString &text)
{
    bool ok = false;
    // Text that is not a number is ignored. A number outside the pages is dropped by ShowPage.
    const int page = text.toInt(&ok, 10);
    if (!ok)
        return;
    quietly([this, page] { ShowPage(page, false); });
}

void TGoogleMainFrm::GridDoubleClick()
{
    const int row = StringGrid1->currentRow();
    if (row < 0)
        return;
    // A double click opens the map link when the map-link column is the current one. In every
    // other column it opens the row's web address.
    OpenInShell(CellText(row, StringGrid1->currentColumn() == MapUrlColumn ? MapUrlColumn : UrlColumn));
}

void TGoogleMainFrm::SearchChanged(const QString &text)
{
    // Setting the search text marks a search as pending. The View call inside starts the worker,
    // whose result ends in ShowSearchResult.
    FView->SetSearch(text);
    quietly([this] {
        // Rows to look at go to a worker; a cleared search shows at once.
        if (!View().SearchPending())
            ShowSearchResult();
    });
}

void TGoogleMainFrm::SortGrid(int Column, TListingView::TOrder Order)
{
    FView->SetOrder(Column, Order);
    // A new order always starts again at page 1.
    quietly([this] { ShowPage(1, false); });
}

// The menu offers three sort actions, then one checkable action per optional column. Toggling a
// column shows or hides it and saves the settings at once.
void TGoogleMainFrm::GridHeaderMenu(int Column, const QPoint &At)
{
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("mnuSort"));
    using O = TListingView::TOrder;
    for (const auto &[text, order] :
         {std::pair {tr("升序排列"), O::Ascending}, std::pair {tr("降序排列"), O::Descending},
          std::pair {tr("按采集顺序排列"), O::Collection}})
        connect(menu.addAction(text), &QAction::triggered, this,
                [this, Column, order = order] { SortGrid(Column, order); });
    menu.addSeparator();
    for (int c = FirstOptionalColumn; c < GridColumns; ++c) {
        // The header text is trimmed because some labels carry leading spaces.
        QAction *shown = menu.addAction(PubString::Trim(StringGrid1->horizontalHeaderItem(c)->text()));
        shown->setObjectName(QStringLiteral("mnuColumn") + ListingSchema::Name(GridFields[c]).toString());
        shown->setCheckable(true);
        shown->setChecked(!StringGrid1->isColumnHidden(c));
        connect(shown, &QAction::toggled, this, [this, c](bool on) {
            ShowGridColumn(c, on);
            SaveData();
        });
    }
    menu.exec(At);
}

// Columns before FirstOptionalColumn are always shown, and out-of-range columns are ignored. The
// column is hidden in both the grid and the view, so the search stops looking in it.
void TGoogleMainFrm::ShowGridColumn(int Column, bool Shown)
{
    if (Column < FirstOptionalColumn || Column >= GridColumns)
        return;
    StringGrid1->setColumnHidden(Column, !Shown);
    FView->SetHidden(Column, !Shown);
    // Rows in the order of a column no longer seen go back to the collection order.
    const bool reordered = !Shown && FView->OrderField() == Column;
    if (reordered)
        FView->SetOrder(-1, TListingView::TOrder::Collection);
    // The search looks only in the columns shown: its rows may change.
    if (reordered || !FView->Search().trimmed().isEmpty())
        quietly([this] { ShowSearchResult(); });
}

QStringList TGoogleMainFrm::ShownOptionalColumns() const
{
    QStringList names;
    for (int c = FirstOptionalColumn; c < GridColumns; ++c)
        if (!StringGrid1->isColumnHidden(c))
            names << ListingSchema::Name(GridFields[c]).toString();
    return names;
}

void TGoogleMainFrm::ShowOptionalColumns(const QStringList &Names)
{
    for (int c = FirstOptionalColumn; c < GridColumns; ++c)
        ShowGridColumn(c, Names.contains(ListingSchema::Name(GridFields[c])));
}

TListingSnapshot TGoogleMainFrm::ShownRows() const
{
    // Each shown row is copied from the table's snapshot in the shown order.
    const TListingSnapshot all = FModule->ListingTable->Snapshot();
    const TListingView &view = View();
    TListingSnapshot shown;
    shown.reserve(size_t(view.Count()));
    for (int i = 0; i < view.Count(); ++i)
        shown.push_back(all[size_t(view.TableRow(i))]);
    return shown;
}

QList<int> TGoogleMainFrm::SelectedTableRows() const
{
    QList<int> rows;
    const int page = FModule->CurrentPage;
    const TListingView &view = View();
    QList<int> gridRows;
    // The grid lines are sorted, so rows come out in screen order whatever order they were
    // selected in.
    for (const QModelIndex &index : StringGrid1->selectionModel()->selectedRows())
        gridRows << index.row();
    std::sort(gridRows.begin(), gridRows.end());
    for (int gridRow : gridRows) {
        const int shown = (page - 1) * PageSize + gridRow;
        // Page 0, and blank lines past the view's count on the last page, yield no table row.
        if (page > 0 && shown >= 0 && shown < view.Count())
            rows << view.TableRow(shown);
    }
    return rows;
}

void TGoogleMainFrm::CopySelectedRows()
{
    const QList<int> rows = SelectedTableRows();
    if (rows.isEmpty())
        return;
    // The columns shown, each cell as the grid shows it.
    QList<int> columns;
    for (int c = 0; c < GridColumns; ++c)
        if (!StringGrid1->isColumnHidden(c))
            columns << c;
    QList<QStringList> lines;
    QStringList header;
    for (int c : columns)
        header << PubString::Trim(StringGrid1->horizontalHeaderItem(c)->text());
    lines << header;
    const TQavMemoryDataSet &records = FModule->ListingTable->Records();
    for (int row : rows) {
        QStringList cells;
        for (int c : columns) {
            const int field = ListingSchema::Index(GridFields[c]);
            cells << ShownText::Of(field, records.FieldByName(ListingSchema::Name(field).toString())->AsStringEx(row));
        }
        lines << cells;
    }
    // Column 2 is the phone column. indexOf gives its position among the copied columns, or -1
    // when the column is hidden.
    const qsizetype phone = columns.indexOf(2);
    QGuiApplication::clipboard()->setText(Exporters::TsvText(lines, int(phone)));
    ShowStatus(tr("已复制%1条数据。").arg(rows.size()));
}

void TGoogleMainFrm::DeleteSelectedRows()
{
    const QList<int> rows = SelectedTableRows();
    // Nothing is deleted when the shared list refuses the change. The confirmation defaults to No.
    if (rows.isEmpty() || RefusedWhileShared())
        return;
    if (!Pub().MsgYesNoDefaultNoBox(tr("确认要删除选中的%1条数据吗？").arg(rows.size())))
        return;
    // The lock is held through both the deletion and the redraw, which is why ShowPage gets false.
    std::lock_guard<std::mutex> guard(FModule->ListingLock);
    quietly([this, &rows] {
        FModule->DeleteRows(rows);
        // The redraw stays on the current page if it still exists, otherwise goes to the last
        // page. For example, page 5 of what are now 4 pages shows page 4. With no rows left
        // PageCount is 0, so the grid is cleared instead.
        const int page = std::min(std::max(FModule->CurrentPage, 1), PageCount());
        if (page > 0) {
            ShowPage(page, false);
        } else {
            ClearGridCells();
            FModule->CurrentPage = 0;
            UpdateCounters();
        }
        // The rows that moved up into the selected lines are not the ones the user picked.
        StringGrid1->clearSelection();
        StringGrid1->setCurrentIndex(QModelIndex());
    });
    ShowStatus(tr("已删除%1条数据，按Ctrl+Z可撤销。").arg(rows.size()));
}
