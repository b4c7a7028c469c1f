/*
 * Runs the main window's life cycle and its listing intake. The constructor uses the given listing
 * module or makes its own, ties the grid's view to the table's change signals, and then builds the
 * controls. On the first show it loads the settings into the filter controls and restores the
 * stored listings. On close and on destruction it commits the store and saves the settings. Intake
 * calls from the map window go through the module's intake with the options the controls show at
 * that moment, and they refresh the grid and counters only when a row was really added.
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

TGoogleMainFrm::TGoogleMainFrm(TListingModule *module, TMainWindowOptions options, QWidget *parent)
    : QMainWindow(parent)
    , FOptions(std::move(options))
{
    // FOwnModule keeps a module made here alive as long as the window; FModule is the pointer
    // every other method uses, whoever owns it.
    if (!module) {
        FOwnModule = std::make_unique<TListingModule>();
        module = FOwnModule.get();
    }
    FModule = module;
    // The view has to exist before the connections below, because every handler dereferences
    // FView.
    FView = std::make_unique<TListingView>(GridFieldNames());
    FView->SetSearchElsewhere(true);
    // The grid's view follows the table; appended rows it takes in by itself.
    TListingTable *table = FModule->ListingTable;
    // Removals and single-cell edits are passed on row by row; the other signals change the
    // table's shape, so the view recomputes from scratch.
    connect(table, &TListingTable::RowsRemoved, this, [this](const QList<int> &Rows) { FView->RowsRemoved(Rows); });
    connect(table, &TListingTable::CellChanged, this, [this](int Row) { FView->RowsChanged({Row}); });
    connect(table, &TListingTable::FieldCleared, this, [this] { FView->Invalidate(); });
    connect(table, &TListingTable::RowsTruncated, this, [this] { FView->Invalidate(); });
    connect(table, &TListingTable::RowsInserted, this, [this] { FView->Invalidate(); });
    connect(table, &TListingTable::TableReset, this, [this] { FView->Invalidate(); });
    // FormCreate reads controls such as StringGrid1, Rectangle2 and LayoutTop, so it runs after
    // BuildUi.
    BuildUi();
    FormCreate();
}

TGoogleMainFrm::~TGoogleMainFrm() { SaveData(); }

TListingOptions TGoogleMainFrm::ChosenOptions() const
{
    // Language and Shared come from UiLanguage and FSharedSettings rather than from a control;
    // MinRating and MinReviews are the raw texts of their edits.
    TListingOptions options;
    options.NoPhone = cknophone->isChecked();
    options.NoWeb = cknoweb->isChecked();
    options.ByNameAddress = radionameaddress->isChecked();
    options.ByPlace = radioplace->isChecked();
    options.Language = UiLanguage::Choice();
    options.Shared = FSharedSettings;
    options.MinRating = edtMinRating->text();
    options.MinReviews = edtMinReviews->text();
    options.SkipClosed = ckskipclosed->isChecked();
    options.SkipSponsored = ckskipsponsored->isChecked();
    options.ShownColumns = ShownOptionalColumns();
    return options;
}

// ---------------------------------------------------------------- life cycle

void TGoogleMainFrm::FormCreate()
{
    FModule->CurrentPage = 0;
    FModule->IsCollecting = false;
    StringGrid1->setRowCount(0);
    // DrawerClosedY is negative, so the drawer starts parked above the window's top edge.
    Rectangle2->move(0, DrawerClosedY());
    LayoutTop->setFixedHeight(TopBandHeight);
}

void TGoogleMainFrm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Show events recur, for example after a restore from minimized; settings and the store are
    // read only at the first one.
    if (FShownOnce)
        return;
    FShownOnce = true;
    // The drawer is raised so it stays above the widgets laid out after it.
    Rectangle2->raise();
    setWindowTitle(lblCaption->text());
    QGuiApplication::setApplicationDisplayName(windowTitle());
    // LoadData runs first because RestoreListings reads FSharedSettings, which LoadData fills in.
    LoadData();
    RestoreListings();
}

void TGoogleMainFrm::closeEvent(QCloseEvent *event)
{
    // The destructor calls SaveData too, so a normal close saves twice; both the commit and the
    // save must tolerate repetition.
    SaveData();
    event->accept();
}

void TGoogleMainFrm::RestoreListings()
{
    // Without a data folder there is nothing to restore, and an open store means the restore
    // already ran, so a second call does nothing.
    if (FModule->DataFolder.isEmpty() || FModule->Store())
        return;
    const TStoreOpenResult result = FModule->OpenStore();
    connect(FModule->Store(), &TListingStore::WriteFailed, this, &TGoogleMainFrm::ShowStatus);
    FModule->CurrentPage = 0;
    quietly([this] { ShowPage(1, false); });
    UpdateCounters();
    if (!result.Message.isEmpty()) {
        ShowStatus(result.Message);
        // Told once the window is up, not from inside its show event.
        QTimer::singleShot(0, this, [message = result.Message] { Pub().MsgBox(message); });
    }
    // A shared list remembered in the settings is followed again with no password and without
    // asking whether to upload.
    if (FSharedSettings.IsSet())
        SwitchShared(FSharedSettings, QString(), false);
}

void TGoogleMainFrm::ShowStatus(const QString &text)
{
    lblStatus->setText(text);
    lblStatus->setToolTip(text);
}

void TGoogleMainFrm::LoadData()
{
    TListingOptions options = ChosenOptions();
    // The options start from the current controls; when loading fails, the controls are left
    // exactly as they are.
    if (!TSettingsFile::Load(FModule->SettingsFolder, options))
        return;
    cknophone->setChecked(options.NoPhone);
    cknoweb->setChecked(options.NoWeb);
    ckskipclosed->setChecked(options.SkipClosed);
    ckskipsponsored->setChecked(options.SkipSponsored);
    ShowOptionalColumns(options.ShownColumns);
    // ByPlace takes precedence over ByNameAddress; when neither is set, the URL mode is chosen.
    if (options.ByPlace)
        radioplace->setChecked(true);
    else if (options.ByNameAddress)
        radionameaddress->setChecked(true);
    else
        radiourl->setChecked(true);
    FSharedSettings = options.Shared;
    edtMinRating->setText(NumberText::DecimalText(options.MinRating));
    edtMinReviews->setText(NumberText::WholeCountText(options.MinReviews));
}

void TGoogleMainFrm::SaveData()
{
    // The poll's listings are on disk before its settings.
    if (TListingStore *store = FModule->Store())
        store->Commit();
    // A successful save clears the flag, so that a later failure is reported again.
    if (TSettingsFile::Save(FModule->SettingsFolder, ChosenOptions())) {
        FSettingsFailureShown = false;
        return;
    }
    // Failures are reported once until a save succeeds: three failing saves in a row produce one
    // status message.
    if (FSettingsFailureShown)
        return;
    FSettingsFailureShown = true;
    ShowStatus(
        tr("设置无法保存到“%1”。").arg(QDir::toNativeSeparators(TSettingsFile::FileName(FModule->SettingsFolder))));
}

TQavMemoryDataSet *TGoogleMainFrm::GetMds()
{
    if (ExportFrm) {
        // The dialog's grid reference is its "StringGrid1" property.
        ExportFrm->setProperty("StringGrid1", QVariant::fromValue<QObject *>(StringGrid1));
    }
    // The caller gets the table's own record set; it is neither a copy nor owned by the caller.
    return &FModule->ListingTable->Records();
}

// ---------------------------------------------------------------- intake

void TGoogleMainFrm::AddOneToMds(const QString &NAME, const QString &PHONE, const QString &ADDRESS, const QString &URL,
                                 const QString &EMAIL, const QString &ACLASS, const QString &KEYWORD)
{
    // The controls are read at every call: the user may switch them mid-collection.
    if (FModule->Intake().Add(ChosenOptions(), NAME, PHONE, ADDRESS, URL, EMAIL, ACLASS, KEYWORD)
        == TIntakeOutcome::Added)
        RefreshAfterAppend();
}

TIntakeOutcome TGoogleMainFrm::AddListing(const TFeedListing &Listing)
{
    // Any outcome other than Added leaves the grid untouched and is only returned for the map
    // window to act on.
    const TIntakeOutcome outcome = FModule->Intake().Add(ChosenOptions(), Listing);
    if (outcome == TIntakeOutcome::Added)
        RefreshAfterAppend();
    return outcome;
}

void TGoogleMainFrm::RefreshAfterAppend()
{
    // A failure here leaves the row in place; the grid catches up on the next page shown.
    quietly([this] {
        RefreshAfterIntake();
        UpdateCounters();
    });
}
