#pragma once
// The map browser window: Google Maps in the embedded browser, a band of
// controls above it, and the poll timer that runs the collection script and
// hands every listing of the page's result list to the main window.
#include <QLabel>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include "collect/FeedListing.h"
#include "collect/FeedExtraction.h"
#include "collect/PollStatus.h"
#include "gui/common/ClickLabel.h"
#include "gui/map/MapWindowOptions.h"
#include "gui/platform/EdgeBrowser.h"
#include "searches/SearchRunner.h"

#include <QList>
#include <memory>

class QCheckBox;
class QPushButton;
class TSearchListDlg;
class TSearchListWriter;
class QPlainTextEdit;
class QTimer;

class TGoogleSubFrm : public QWidget
{
    Q_OBJECT
public:
    explicit TGoogleSubFrm(QWidget *AOwner, const TMapWindowOptions &Options = {});
    ~TGoogleSubFrm() override;

    static QString StartPage();     // the Google Maps start page
    static QString ProfileFolder(); // CustomCache in the run's folders
    static const QStringList &BlockedDomainSuffixes();
    static QString PermissionKindName(TPermissionKind kind);
    static bool IsBlockedHost(const QUrl &uri);

    // Collection is on; set by the main window right after showing the window.
    bool FIsStarting = false;
    TAddOneToMds FAddOneToMds;
    // When set, takes every listing whole in place of FAddOneToMds and says what intake
    // made of it; the status line counts that. Unset: every listing counts as added.
    TAddListing FAddListing;
    TSaveData FSaveData;
    // The listings held in all, for the status line; unset: no total.
    std::function<int()> FListingCount;

    // The search list run in this window.
    TSearchRunner *Runner() const { return FRunner; }
    // Starts a search list (replacing one under way), and keeps its settings.
    void StartSearchList(const QList<TSearchItem> &Items, const TRunSettings &Settings);
    // Loads a page saved on disk, so its result list goes through collection.
    void OpenSavedPage(const QString &FileName);
    // The status line's full text.
    QString StatusText() const;

    // The page that "刷新" goes back to; the one given at creation until changed.
    void SetStartPage(const QString &Address) { FStartPage = Address; }
    // Unchecks auto-collect and drops a result already asked for, so the page does not
    // refill a list just cleared. True when auto-collect was on.
    bool PauseAutoCollect();

public Q_SLOTS:
    void FormCreate();
    void Timer1Timer();
    void Button1Click();
    void Panel4Click();
    void Panel5Click();
    void btnmapsClick();
    void Panel6Click();
    void CheckBox1Click();
    void btnBackClick();
    void btnForwardClick();
    void btnReloadClick();
    void btnOpenPageClick();
    void btnSearchListClick();
    void btnRunPauseClick();
    void btnRunStopClick();

    void EdgeBrowserExecuteScript(quint32 AResult, const QString &AResultObjectAsJson);
    void EdgeBrowserCreateWebViewCompleted(quint32 AResult);
    void EdgeBrowserNavigationStarting(TNavigationStartingArgs &Args);
    void EdgeBrowserFrameNavigationStarting(TNavigationStartingArgs &Args);
    void EdgeBrowserNavigationCompleted(bool IsSuccess);
    void EdgeBrowserDocumentTitleChanged(const QString &ATitle);
    void EdgeBrowserZoomFactorChanged(qreal AZoomFactor);
    void EdgeBrowserContainsFullScreenElementChanged(bool AContainsFullScreenElement);
    void EdgeBrowserNewWindowRequested(TNewWindowRequestedArgs &Args);
    void EdgeBrowserPermissionRequested(TPermissionRequestedArgs &Args);
    void EdgeBrowserProcessFailed(TProcessFailedKind AFailureType);
    void EdgeBrowserWindowCloseRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void BuildUi();
    void PlaceAnchored();
    void AskRecreate();
    void BuildNavigationRow();
    void UpdateStatus();
    void RunnerChanged();
    TIntakeOutcome HandOver(const TFeedListing &Listing);

    // Controls; each carries its name as object name, so tests find it with findChild.
    QWidget *Panel3 = nullptr;
    QCheckBox *CheckBox2 = nullptr; // auto-collect
    QLabel *Label1 = nullptr;
    TClickLabel *Panel4 = nullptr;  // collect now
    TClickLabel *Panel5 = nullptr;  // back to the start page
    QCheckBox *CheckBox1 = nullptr; // stay on top
    QLabel *Label4 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Label5 = nullptr;
    TClickLabel *Panel6 = nullptr;    // help
    QLabel *lblStatus = nullptr;      // how collection stands, updated every poll
    QWidget *pnlNavigation = nullptr; // the row under the band
    QPushButton *btnBack = nullptr;
    QPushButton *btnForward = nullptr;
    QPushButton *btnReload = nullptr;
    QPushButton *btnOpenPage = nullptr;
    QPushButton *btnSearchList = nullptr;
    QPushButton *btnRunPause = nullptr;
    QPushButton *btnRunStop = nullptr;
    QWidget *pnlScriptHolder = nullptr; // never shown; holds the script
    QPlainTextEdit *edtscript = nullptr;
    TEdgeBrowser *EdgeBrowser = nullptr;
    QTimer *Timer1 = nullptr;

    QString FStartPage;
    TMapDialogHandler FDialogs;
    TFeedResultHandler FResultHandler;
    bool FDropPendingResult = false;

    TPollStatus FStatus;
    TSearchRunner *FRunner = nullptr;
    std::unique_ptr<TSearchListWriter> FSearchStore; // written off this thread
    QPointer<TSearchListDlg> FSearchDlg;
    std::function<QString()> FChooseHtmlFile;
    // Scripts launched, each with the page it ran on; a result of a page left since
    // is not taken for the search list's current search.
    QList<int> FLaunchedOnPage;
    int FPage = 0;
    QString FStatusLine;
    bool FResultIsStale = false;
};
