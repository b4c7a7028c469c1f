#pragma once
// The map browser window: Google Maps in the embedded browser, a band of
// controls above it, and the poll timer that runs the collection script and
// hands every listing of the page's result list to the main window.
#include <QLabel>
#include <QStringList>
#include <QWidget>

#include "collect/Callbacks.h"
#include "collect/FeedExtraction.h"
#include "gui/common/ClickLabel.h"
#include "gui/map/MapWindowOptions.h"
#include "gui/platform/EdgeBrowser.h"

class QCheckBox;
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
    TAddListing FAddListing; // when set, takes every listing whole in place of FAddOneToMds
    TSaveData FSaveData;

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
    TClickLabel *Panel6 = nullptr; // help
    QWidget *Panel1 = nullptr;     // never shown; holds the script
    QPlainTextEdit *edtscript = nullptr;
    TEdgeBrowser *EdgeBrowser = nullptr;
    QTimer *Timer1 = nullptr;

    QString FStartPage;
    TMapDialogHandler FDialogs;
    TFeedResultHandler FResultHandler;
    bool FDropPendingResult = false;
};
