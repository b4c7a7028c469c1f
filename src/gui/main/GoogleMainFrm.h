#pragma once
// The program's main window: filters, the paged listing grid, the drawer menu.
#include <QCheckBox>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <memory>

#include "collect/FeedListing.h"
#include "email/EmailLookupTypes.h"
#include "gui/common/ClickLabel.h"
#include "gui/common/Switch.h"
#include "gui/map/MapWindowOptions.h"
#include "listings/ListingOptions.h"
#include "listings/ListingSnapshot.h"
#include "listings/ListingView.h"

class QFrame;
class QHBoxLayout;
class QLineEdit;
class QPropertyAnimation;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QToolButton;
class QWidget;
class TQavMemoryDataSet;
class TListingModule;
struct TEmailSiteResult;

// Handed on to the windows and lookups the main window starts; the program takes the defaults.
struct TMainWindowOptions
{
    TMapWindowOptions Map;
    TEmailLookupOptions Email;
};

class TGoogleMainFrm : public QMainWindow
{
    Q_OBJECT
public:
    // Without a module the window makes and owns one (tests, tools); the program passes its own.
    explicit TGoogleMainFrm(TListingModule *module = nullptr, QWidget *parent = nullptr)
        : TGoogleMainFrm(module, TMainWindowOptions(), parent)
    { }
    explicit TGoogleMainFrm(QWidget *parent)
        : TGoogleMainFrm(nullptr, parent)
    { }
    TGoogleMainFrm(TListingModule *module, TMainWindowOptions options, QWidget *parent = nullptr);
    ~TGoogleMainFrm() override;

    TListingModule &Module() const { return *FModule; }

    // Intake of one listing; handed to every map browser window.
    void AddOneToMds(const QString &NAME, const QString &PHONE, const QString &ADDRESS, const QString &URL,
                     const QString &EMAIL, const QString &ACLASS, const QString &KEYWORD);
    // The same with every field the card shows; the map browser window uses this one.
    TIntakeOutcome AddListing(const TFeedListing &Listing);
    // Settings file: read into / written from the filter controls.
    void LoadData();
    void SaveData();
    // Fills the table from the listing store in the module's data folder (once, at the
    // first show, after the settings) and shows the first page.
    void RestoreListings();
    // A line in the status strip.
    void ShowStatus(const QString &text);
    // The listing table; also hands the grid to the export dialog opened last.
    TQavMemoryDataSet *GetMds();
    // The rows the grid shows (search and order applied), for "only the rows shown".
    TListingSnapshot ShownRows() const;

    // Paging.
    int PageCount() const;
    void ClearGridCells();
    void ShowPage(int Page, bool Lock);
    void UpdateCounters();
    void RefreshAfterIntake();
    // The e-mail lookup's outcome of each row shown, as the tooltip of its e-mail cell.
    void ShowEmailStatus();
    static QString EmailStatusText(const TEmailSiteResult &Result);

    // Drawer menu.
    void OpenDrawer();
    void CloseDrawer();
    int DrawerClosedY() const;
    int DrawerOpenY() const;

    // The export dialog opened last, while it is open.
    QWidget *CurrentExportFrm() const { return ExportFrm; }

public Q_SLOTS:
    void btnStartClick();  // opens the map browser window
    void btnExportClick(); // opens an export dialog
    void Button14Click();  // supplements e-mail addresses
    void btn_AllMenuClick();
    void HelpClick();
    void ClearListClick();
    void ClearEmailClick();
    void RestoreListClick();
    // Puts the rows of the last Delete back (Ctrl+Z, or the drawer).
    void UndoDeleteClick();
    void ContactClick();
    void LanguageClick();   // interface language: follow the system, Chinese or English
    void SharedListClick(); // the local store or a list shared on a server
    // The listings the server refused: sent again, or dropped after asking.
    void RetryRefusedClick();
    void DropRefusedClick();
    void ExitClick();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildUi();
    QWidget *BuildToolbar();
    QWidget *BuildTopBand();
    QWidget *BuildGrid();
    QWidget *BuildPageBar();
    QWidget *BuildStatusBar();
    void BuildDrawer(QWidget *host);
    void BuildHints(); // tooltips and keyboard shortcuts
    void FormCreate();
    void GridDoubleClick();
    // The grid's view of the table, in step with it; a search typed is looked at by a
    // worker, and the grid shows the last search's rows until its result arrives.
    TListingView &View() const;
    void StartSearch() const;
    void ShowSearchResult();
    void SearchChanged(const QString &text);
    void SortGrid(int Column, TListingView::TOrder Order);
    // The header's right-click menu: sorting by Column, and the optional columns to show.
    void GridHeaderMenu(int Column, const QPoint &At);
    // Shows or hides an optional column; a hidden column is not searched.
    void ShowGridColumn(int Column, bool Shown);
    QStringList ShownOptionalColumns() const; // their field names, for the settings file
    void ShowOptionalColumns(const QStringList &Names);
    QList<int> SelectedTableRows() const; // table rows of the grid's selection, as shown
    void CopySelectedRows();              // Ctrl+C: tab-separated, with the header line
    void DeleteSelectedRows();            // Delete: asks first, then the table and the store
    void RefreshAfterAppend();            // the grid and counters after intake appended a row
    void GoChanged(const QString &text);
    QString CellText(int row, int col) const;
    // Follows Settings' shared list (or the local store only when unset); Ask: the user
    // chooses whether the list shown now goes up to it. False when the user called the
    // switch off, or the list's name cannot be used: nothing changed.
    bool SwitchShared(const TSharedListSettings &Settings, const QString &Password, bool Ask);
    void SharedStateChanged();
    // Clearing, deleting and restoring are for the local list; says so and returns true while shared.
    bool RefusedWhileShared();
    void SharedTableChanged();
    // The filter and de-duplication choices as the switches show them now.
    TListingOptions ChosenOptions() const;

    // The map browser window opened last (a TGoogleSubFrm) and the export dialog opened last.
    QPointer<QWidget> FMapWindow;
    QPointer<QWidget> ExportFrm;

    // Controls; each carries its name as object name, so tests find it with findChild.
    QWidget *LayoutMain = nullptr;
    QLabel *lblCaption = nullptr;
    QPushButton *btn_AllMenu = nullptr;
    QWidget *LayoutTop = nullptr;
    TSwitch *cknophone = nullptr;
    TSwitch *cknoweb = nullptr;
    TSwitch *ckskipclosed = nullptr;
    TSwitch *ckskipsponsored = nullptr;
    QRadioButton *radionameaddress = nullptr;
    QRadioButton *radiourl = nullptr;
    QRadioButton *radioplace = nullptr;
    QLineEdit *edtMinRating = nullptr;
    QLineEdit *edtMinReviews = nullptr;
    QPushButton *btnStart = nullptr;
    QPushButton *Button14 = nullptr;
    QPushButton *btnExport = nullptr;
    QTableWidget *StringGrid1 = nullptr;
    QWidget *PageBar = nullptr;
    QLineEdit *edtSearch = nullptr;
    QLabel *lblFiltered = nullptr; // rows the search leaves, beside the table's count
    QLabel *lblAllCount = nullptr;
    QWidget *PageArea = nullptr;
    TClickLabel *Label4 = nullptr; // first page
    TClickLabel *Label5 = nullptr; // previous page
    TClickLabel *Label7 = nullptr; // next page
    TClickLabel *Label6 = nullptr; // last page
    QLineEdit *edtGo = nullptr;
    QLabel *lblPageInfo = nullptr;
    QWidget *StatusBar = nullptr;
    QLabel *lblContact = nullptr;
    QLabel *lblStatus = nullptr;
    QLabel *lblShared = nullptr;             // the shared list's state and its reason, one message at a time
    QToolButton *btnSharedRefused = nullptr; // the listings the server refused, with their menu
    QFrame *Rectangle2 = nullptr;            // the drawer
    TClickLabel *mnuHelp = nullptr;
    TClickLabel *mnuClearList = nullptr;
    TClickLabel *mnuClearEmail = nullptr;
    TClickLabel *mnuRestoreList = nullptr;
    TClickLabel *mnuUndoDelete = nullptr;
    TClickLabel *mnuContact = nullptr;
    TClickLabel *mnuLanguage = nullptr;
    TClickLabel *mnuSharedList = nullptr;
    TClickLabel *mnuExit = nullptr;
    QPropertyAnimation *FloatAnimation2 = nullptr;

    std::unique_ptr<TListingView> FView;
    mutable quint64 FSearchRunning = 0; // generation of the search job last started
    std::unique_ptr<TListingModule> FOwnModule;
    TListingModule *FModule = nullptr;
    TMainWindowOptions FOptions;
    bool FShownOnce = false;
    bool FSettingsFailureShown = false;
    TSharedListSettings FSharedSettings;
    QString FSharedPassword; // for this run only, never written
    bool FPasswordAsked = false;
};
