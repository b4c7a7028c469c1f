#pragma once
// The embedded browser of the map window: a thin layer over Qt WebEngine that
// offers the operations and events the window was written against (engine
// created on the first navigation, script results as JSON text, navigations
// that can be refused, permission and new-window requests, process failures).
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

class QWebEngineNewWindowRequest;
class QWebEngineProfile;
class QWebEngineView;
class TEdgeBrowserPage;

// Result codes of engine creation, as the window tells them apart.
namespace TEdgeResult {
inline constexpr quint32 Ok = 0x00000000u;
inline constexpr quint32 FileNotFound = 0x80070002u; // the engine's helper program is missing
inline constexpr quint32 AccessDenied = 0x80070005u; // the profile folder cannot be made
inline constexpr quint32 Fail = 0x80004005u;         // unspecified failure
inline constexpr quint32 NotSupported = 0x80070032u; // the engine's sandbox cannot run as root
} // namespace TEdgeResult

// The text a system would give for a result code.
QString EdgeResultDescription(quint32 code);

struct TNavigationStartingArgs
{
    QUrl Uri;
    bool IsUserInitiated = false;
    bool IsMainFrame = true;
    bool Cancel = false; // set by a handler to refuse the navigation
};

struct TNewWindowRequestedArgs
{
    QUrl Uri;
    bool IsUserInitiated = false;
    bool Handled = false; // set by a handler: no window opens
};

enum class TPermissionKind
{
    UnknownPermission = 0,
    Microphone = 1,
    Camera = 2,
    Geolocation = 3,
    Notifications = 4,
    OtherSensors = 5,
    ClipboardRead = 6,
};

enum class TPermissionState
{
    Default,
    Allow,
    Deny
};

struct TPermissionRequestedArgs
{
    QUrl Uri;
    TPermissionKind Kind = TPermissionKind::UnknownPermission;
    bool IsUserInitiated = false; // the engine does not tell, so never set
    TPermissionState State = TPermissionState::Default;
};

enum class TProcessFailedKind
{
    BrowserProcessExited = 0,
    RenderProcessExited = 1,
    RenderProcessUnresponsive = 2,
};

class TEdgeBrowser : public QWidget
{
    Q_OBJECT
public:
    explicit TEdgeBrowser(QWidget *parent = nullptr);
    ~TEdgeBrowser() override;

    // Profile folder; only takes effect before the engine is created.
    QString UserDataFolder() const { return FUserDataFolder; }
    void SetUserDataFolder(const QString &folder);

    // Creates the engine when it does not exist yet; the address loads once it is ready.
    void Navigate(const QString &uri);
    // Runs the script in the page's main world; the value arrives with ExecuteScriptCompleted.
    // Nothing happens while the engine is not ready.
    void ExecuteScript(const QString &script);
    void NavigateToString(const QString &html);
    // Drops the engine and creates it anew; then the page that last loaded fine loads again.
    void ReinitializeWebView();

    bool WebViewCreated() const { return FReady; }
    // The page's history, as a browser's back, forward and reload buttons use it.
    void GoBack();
    void GoForward();
    void Reload();
    bool CanGoBack() const;
    bool CanGoForward() const;
    qreal ZoomFactor() const;
    void SetZoomFactor(qreal factor);
    QUrl Source() const;
    QString DocumentTitle() const;

    // Whether the view sits in its off-screen stand-in while its window is hidden.
    bool IsParked() const;

    // The widgets and profile behind it, for tests and the window's own needs.
    QWebEngineView *View() const { return FView; }
    QWebEngineProfile *Profile() const { return FProfile; }
    // The user agent the browser presents: the engine's, without its own product token.
    static QString ChromeUserAgent(const QString &engineUserAgent);

Q_SIGNALS:
    void CreateWebViewCompleted(quint32 result);
    void NavigationStarting(TNavigationStartingArgs &args);
    void FrameNavigationStarting(TNavigationStartingArgs &args);
    void NavigationCompleted(bool isSuccess);
    void DocumentTitleChanged(const QString &title);
    void ZoomFactorChanged(qreal factor);
    void ContainsFullScreenElementChanged(bool containsFullScreenElement);
    void NewWindowRequested(TNewWindowRequestedArgs &args);
    void PermissionRequested(TPermissionRequestedArgs &args);
    void ProcessFailed(TProcessFailedKind kind);
    void WindowCloseRequested();
    void ExecuteScriptCompleted(quint32 errorCode, const QString &resultObjectAsJson);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class TEdgeBrowserPage;
    void CreateWebView();
    void FinishCreation(quint32 result, int generation);
    void AttachPage();
    void WatchInputWidgets();
    void StepZoom(int direction);
    bool OnNavigationRequest(const QUrl &url, int navigationType, bool isMainFrame);
    void OnNewWindow(QWebEngineNewWindowRequest &request);
    void OnFeaturePermission(const QUrl &origin, int feature);
    void KeepPageActive();
    void Park();
    void Unpark();

    QWebEngineView *FView = nullptr;
    QWidget *FParking = nullptr;      // off-screen window holding the view while ours is hidden
    QPointer<QWidget> FWatchedWindow; // the top-level window whose hiding parks the view
    TEdgeBrowserPage *FPage = nullptr;
    QWebEngineProfile *FProfile = nullptr;
    QString FUserDataFolder;
    QString FLastUri;
    QUrl FLastGoodUrl; // last page that loaded fine, for recreation
    QString FPendingHtml;
    bool FHasPendingHtml = false;
    bool FCreating = false;
    bool FReady = false;
    int FGeneration = 0; // bumped on every engine, so late results of an old one are dropped
    int FInNavigationStarting = 0;
};
