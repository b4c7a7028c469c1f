/*
 * Embeds a QtWebEngine view behind an event-and-result-code interface. Creation is asynchronous:
 * Navigate or NavigateToString on an unready browser calls CreateWebView, which checks the helper
 * process, the sandbox and the data folder, then builds the profile, view and page, and calls
 * FinishCreation on the next event-loop pass. FinishCreation emits CreateWebViewCompleted and then
 * replays pending HTML or the last address. FGeneration is bumped on teardown and
 * reinitialisation, so deferred callbacks from an older page do nothing. Profiles are shared per
 * folder for the whole process and deleted by a post routine. The event filter parks the view off
 * screen while the window is hidden and handles Ctrl zoom keys and wheel.
 */
#include "gui/platform/EdgeBrowser.h"
#include "gui/platform/UiLanguage.h"

#include "platform/ScriptResultJson.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineHistory>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <QWheelEvent>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>

// A page that hands every navigation decision to its TEdgeBrowser. It is created with the browser
// as its QObject parent.
class TEdgeBrowserPage : public QWebEnginePage
{
public:
    TEdgeBrowserPage(QWebEngineProfile *profile, TEdgeBrowser *browser)
        : QWebEnginePage(profile, browser)
        , FBrowser(browser)
    { }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override
    {
        // Returning false cancels the navigation; the browser returns false when a slot set
        // Cancel.
        return FBrowser->OnNavigationRequest(url, type, isMainFrame);
    }
    // New windows are opened only through the new-window event.
    QWebEnginePage *createWindow(WebWindowType) override { return nullptr; }

private:
    // Not owned: the browser is the page's parent and deletes the page itself.
    TEdgeBrowser *FBrowser;
};

namespace {

// One profile per folder for the whole run: two profiles on one folder would
// fight over its files, and a new map window reuses the folder of the old one.
QHash<QString, QWebEngineProfile *> &Profiles()
{
    // Keyed by the cleaned absolute folder path. The profiles have no parent, so this map owns
    // them until DeleteProfiles.
    static QHash<QString, QWebEngineProfile *> profiles;
    return profiles;
}

// Runs before the engine's own clean-up (post routines run last-added first),
// so cookies are written out and the profiles go before the engine does.
void DeleteProfiles()
{
    // Values are copied and the map emptied first, so nothing reached during the deletes can find
    // a profile that is being deleted.
    const auto profiles = Profiles().values();
    Profiles().clear();
    for (QWebEngineProfile *profile : profiles)
        delete profile;
}

// Collection must not depend on the window being seen: Chromium slows the timers of
// pages it thinks are in the background and lowers their renderer's priority.
// The engine reads its switches once, when the first profile is made.
void AskForForegroundPages()
{
    // Each flag is appended only if the variable lacks it as a whole space-separated token, and
    // the user's own flags are kept. Example: "--foo" becomes "--foo
    // --disable-background-timer-throttling ..." with all three flags added.
    static const QByteArray wanted[] = {"--disable-background-timer-throttling", "--disable-renderer-backgrounding",
                                        "--disable-backgrounding-occluded-windows"};
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    const QByteArray before = flags;
    for (const QByteArray &flag : wanted) {
        if (!flags.split(' ').contains(flag))
            flags += (flags.isEmpty() ? "" : " ") + flag;
    }
    // The environment is written only when a flag was actually added.
    if (flags != before)
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
}

QWebEngineProfile *ProfileFor(const QString &folder)
{
    // Different spellings of one folder, such as "./d" and "x/../d", clean to the same key and so
    // share one profile.
    const QString key = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    if (QWebEngineProfile *profile = Profiles().value(key)) {
        profile->setHttpAcceptLanguage(UiLanguage::AcceptLanguage());
        return profile;
    }

    // The storage name is the folder's last component; a path with no last component gets
    // "Profile".
    QString name = QFileInfo(key).fileName();
    if (name.isEmpty())
        name = QStringLiteral("Profile");
    QString unique = name;
    // A name already used by another profile gets a suffix that counts up from 2. Example: if "d"
    // and "d-2" are taken, the new profile becomes "d-3".
    for (int n = 2;; ++n) {
        bool taken = false;
        for (QWebEngineProfile *other : std::as_const(Profiles()))
            taken = taken || other->storageName() == unique;
        if (!taken)
            break;
        unique = name + QLatin1Char('-') + QString::number(n);
    }

    // Tested before the insert below, so the flags are in the environment before the first profile
    // starts the engine.
    const bool first = Profiles().isEmpty();
    if (first)
        AskForForegroundPages();
    auto *profile = new QWebEngineProfile(unique);
    profile->setPersistentStoragePath(key);
    profile->setCachePath(key + QStringLiteral("/Cache"));
    profile->setHttpCacheType(QWebEngineProfile::DiskHttpCache);
    profile->setPersistentCookiesPolicy(QWebEngineProfile::ForcePersistentCookies);
    // The engine's default agent is kept except for its QtWebEngine token (see ChromeUserAgent).
    profile->setHttpUserAgent(TEdgeBrowser::ChromeUserAgent(profile->httpUserAgent()));
    // The engine's own pages and the map speak the interface's language.
    profile->setHttpAcceptLanguage(UiLanguage::AcceptLanguage());
    profile->settings()->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, true);
    profile->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
    // Inserted only after it is fully set up; a second browser on the same folder receives this
    // object.
    Profiles().insert(key, profile);
    // Registered once, together with the first profile.
    if (first)
        qAddPostRoutine(DeleteProfiles);
    return profile;
}

bool EngineHelperPresent()
{
    // When the variable is set it alone decides: a path that is not executable gives false without
    // checking the default places.
    const QByteArray fromEnv = qgetenv("QTWEBENGINEPROCESS_PATH");
    if (!fromEnv.isEmpty())
        return QFileInfo(QString::fromLocal8Bit(fromEnv)).isExecutable();
    const QString name = QStringLiteral("/QtWebEngineProcess");
    // Otherwise the helper is looked for in Qt's library-executables directory and then beside the
    // application.
    for (const QString &dir :
         {QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath), QCoreApplication::applicationDirPath()}) {
        if (QFileInfo(dir + name).isExecutable())
            return true;
    }
    return false;
}

// Chromium ends the whole program when it starts as root with its sandbox on;
// refusing here turns that into a failed engine creation the window reports.
bool SandboxBlockedAsRoot()
{
    if (::geteuid() != 0 || !Profiles().isEmpty())
        return false; // not root, or the engine already runs
    // Any non-empty value other than "0" means the sandbox is already off.
    const QByteArray disable = qgetenv("QTWEBENGINE_DISABLE_SANDBOX");
    if (!disable.isEmpty() && disable != "0")
        return false;
    if (qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").contains("--no-sandbox"))
        return false;
    // A --no-sandbox argument on the program's command line also counts as the sandbox being off.
    return !QCoreApplication::arguments().contains(QStringLiteral("--no-sandbox"));
}

// Chromium's zoom steps, so the keys and the wheel feel like any browser.
constexpr std::array<qreal, 17> ZoomSteps
    = {0.25, 0.33, 0.5, 0.67, 0.75, 0.8, 0.9, 1.0, 1.1, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0, 4.0, 5.0};

// Clicks, typed addresses, form posts, back/forward and reloads count as user-initiated; redirects
// and every other type do not.
bool UserInitiated(int type)
{
    switch (type) {
    case QWebEnginePage::NavigationTypeLinkClicked:
    case QWebEnginePage::NavigationTypeTyped:
    case QWebEnginePage::NavigationTypeFormSubmitted:
    case QWebEnginePage::NavigationTypeBackForward:
    case QWebEnginePage::NavigationTypeReload: return true;
    default: return false;
    }
}

} // namespace

// Gives the text shown for a result code. An unknown code is shown as eight upper-case hex digits,
// e.g. 255 gives "Error 0x000000FF".
QString EdgeResultDescription(quint32 code)
{
    switch (code) {
    case TEdgeResult::Ok: return QCoreApplication::translate("TEdgeBrowser", "The operation completed successfully.");
    case TEdgeResult::FileNotFound:
        return QCoreApplication::translate("TEdgeBrowser", "The system cannot find the file specified.");
    case TEdgeResult::AccessDenied: return QCoreApplication::translate("TEdgeBrowser", "Access is denied.");
    case TEdgeResult::Fail: return QCoreApplication::translate("TEdgeBrowser", "Unspecified error");
    case TEdgeResult::NotSupported:
        return QCoreApplication::translate("TEdgeBrowser",
                                           "The engine's sandbox cannot run as root; start the program with "
                                           "QTWEBENGINE_DISABLE_SANDBOX=1 or as another user.");
    default:
        return QStringLiteral("Error 0x") + QString::number(code, 16).rightJustified(8, QLatin1Char('0')).toUpper();
    }
}

QString TEdgeBrowser::ChromeUserAgent(const QString &engineUserAgent)
{
    // Removes the token together with one space before it. Example: "A QtWebEngine/6.5 B" becomes
    // "A B".
    static const QRegularExpression token(QStringLiteral(" ?QtWebEngine/\\S*"));
    QString agent = engineUserAgent;
    agent.remove(token);
    return agent;
}

// No engine exists yet. The default data folder sits beside the executable and is named after it,
// e.g. /opt/app/tool gives /opt/app/tool.WebView2.
TEdgeBrowser::TEdgeBrowser(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    FUserDataFolder = QCoreApplication::applicationDirPath() + QLatin1Char('/')
        + QFileInfo(QCoreApplication::applicationFilePath()).fileName() + QStringLiteral(".WebView2");
}

// The generation bump makes generation-checked callbacks still pending ignore this object. The
// page is disconnected before deletion so its final signals cannot reach a half-destroyed widget.
// The parking window has no parent, so it is deleted here, and a parked view goes with it.
TEdgeBrowser::~TEdgeBrowser()
{
    ++FGeneration;
    if (FPage) {
        FPage->disconnect(this);
        delete FPage;
        FPage = nullptr;
    }
    delete FParking;
}

// The folder can change only before the first creation starts; after that the profile is already
// bound to it.
void TEdgeBrowser::SetUserDataFolder(const QString &folder)
{
    if (!FCreating && !FReady)
        FUserDataFolder = folder;
}

// The address is kept so FinishCreation and a reinitialisation can load it. Clearing the pending
// HTML makes this later call win over an earlier NavigateToString. While creation runs, the
// address is only stored.
void TEdgeBrowser::Navigate(const QString &uri)
{
    FLastUri = uri;
    FHasPendingHtml = false;
    if (FReady)
        FPage->load(QUrl::fromUserInput(uri));
    else if (!FCreating)
        CreateWebView();
}

// Before the engine is ready only the last HTML is kept, and it is loaded once creation finishes.
void TEdgeBrowser::NavigateToString(const QString &html)
{
    if (!FReady) {
        FPendingHtml = html;
        FHasPendingHtml = true;
        if (!FCreating)
            CreateWebView();
        return;
    }
    // Starting a load while the engine asks about another navigation is not safe.
    if (FInNavigationStarting > 0) {
        // The deferred load is skipped if the page was replaced or torn down in the meantime.
        const int generation = FGeneration;
        QTimer::singleShot(0, this, [this, html, generation] {
            if (FReady && generation == FGeneration)
                FPage->setHtml(html);
        });
        return;
    }
    FPage->setHtml(html);
}

// Does nothing before the engine is ready, and then no completion signal follows.
void TEdgeBrowser::ExecuteScript(const QString &script)
{
    if (!FReady)
        return;
    const int generation = FGeneration;
    QPointer<TEdgeBrowser> self(this);
    // The callback can arrive after the browser is gone or has a new page; the QPointer and the
    // generation check drop it then. Every completion reports Ok with the value encoded by
    // EncodeScriptValue.
    FPage->runJavaScript(script, QWebEngineScript::MainWorld, [self, generation](const QVariant &value) {
        if (self && self->FGeneration == generation)
            Q_EMIT self->ExecuteScriptCompleted(TEdgeResult::Ok, EncodeScriptValue(value));
    });
}

void TEdgeBrowser::ReinitializeWebView()
{
    // Deferred: the request usually comes from inside an event of the page that goes away.
    QTimer::singleShot(0, this, [this] {
        // The bump makes the pending FinishCreation and any queued callbacks of the old page do
        // nothing.
        ++FGeneration;
        FReady = false;
        FCreating = false;
        if (FPage) {
            FPage->disconnect(this);
            delete FPage;
            FPage = nullptr;
        }
        delete FView;
        FView = nullptr;
        // The address given last may be the one that brought the page down.
        if (FLastGoodUrl.isValid())
            FLastUri = FLastGoodUrl.toString();
        // Creation starts again with the stored address; FinishCreation loads it, unless a pending
        // HTML is waiting, which then takes precedence.
        CreateWebView();
    });
}

// The checks run in order and the first failure decides the code; only an Ok result builds
// anything. Every path finishes through the deferred FinishCreation call.
void TEdgeBrowser::CreateWebView()
{
    FCreating = true;
    const int generation = FGeneration;
    quint32 result = TEdgeResult::Ok;
    if (!EngineHelperPresent())
        result = TEdgeResult::FileNotFound;
    else if (SandboxBlockedAsRoot())
        result = TEdgeResult::NotSupported;
    else if (!QDir().mkpath(FUserDataFolder) || !QFileInfo(FUserDataFolder).isWritable())
        result = TEdgeResult::AccessDenied;

    if (result == TEdgeResult::Ok) {
        // Browsers on the same folder share one profile (see ProfileFor).
        FProfile = ProfileFor(FUserDataFolder);
        FView = new QWebEngineView(this);
        FPage = new TEdgeBrowserPage(FProfile, this);
        // Connected before setPage so no early signal of the page is missed.
        AttachPage();
        FView->setPage(FPage);
        layout()->addWidget(FView);
        // The filter on the view and on its children carries the zoom keys and wheel, and notices
        // replaced children.
        FView->installEventFilter(this);
        WatchInputWidgets();
        // The top-level window is watched for hide and show. A window that was never explicitly
        // shown or hidden does not park the new view.
        if (window() != FWatchedWindow) {
            FWatchedWindow = window();
            FWatchedWindow->installEventFilter(this);
        }
        // An engine made anew while the window is closed starts off screen too.
        if (FWatchedWindow != this && FWatchedWindow->isHidden()
            && FWatchedWindow->testAttribute(Qt::WA_WState_ExplicitShowHide))
            Park();
    }
    // Creation completes asynchronously, as callers expect of an engine start.
    QTimer::singleShot(0, this, [this, result, generation] { FinishCreation(result, generation); });
}

// A result from an older generation is ignored: a newer creation has taken its place.
void TEdgeBrowser::FinishCreation(quint32 result, int generation)
{
    if (generation != FGeneration)
        return;
    FCreating = false;
    FReady = result == TEdgeResult::Ok;
    Q_EMIT CreateWebViewCompleted(result);
    // Checked again after the signal, because its slots run in between.
    if (!FReady || generation != FGeneration)
        return;
    // Pending HTML wins over the last address, and is used once.
    if (FHasPendingHtml) {
        FHasPendingHtml = false;
        FPage->setHtml(FPendingHtml);
    } else if (!FLastUri.isEmpty()) {
        FPage->load(QUrl::fromUserInput(FLastUri));
    }
}

// Every connection uses the browser as context, so disconnect(this) in the teardown paths removes
// them all.
void TEdgeBrowser::AttachPage()
{
    QWebEnginePage *page = FPage;
    connect(page, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        // Only successful loads whose scheme is not data are remembered, so a reinitialisation
        // never replays such a page.
        if (ok && FPage && FPage->url().scheme() != QLatin1String("data"))
            FLastGoodUrl = FPage->url();
        Q_EMIT NavigationCompleted(ok);
    });
    connect(page, &QWebEnginePage::titleChanged, this, &TEdgeBrowser::DocumentTitleChanged);
    // A minimised or covered window makes the engine call the page hidden, which stops
    // its frames; the page is told it is seen again straight away.
    connect(page, &QWebEnginePage::visibleChanged, this, [this](bool visible) {
        if (!visible)
            QTimer::singleShot(0, this, &TEdgeBrowser::KeepPageActive);
    });
    connect(page, &QWebEnginePage::windowCloseRequested, this, &TEdgeBrowser::WindowCloseRequested);
    // Full-screen requests are always accepted; the owner learns of them through
    // ContainsFullScreenElementChanged.
    connect(page, &QWebEnginePage::fullScreenRequested, this, [this](QWebEngineFullScreenRequest request) {
        request.accept();
        Q_EMIT ContainsFullScreenElementChanged(request.toggleOn());
    });
    connect(page, &QWebEnginePage::newWindowRequested, this, &TEdgeBrowser::OnNewWindow);
    connect(page, &QWebEnginePage::featurePermissionRequested, this,
            [this](const QUrl &origin, QWebEnginePage::Feature feature) { OnFeaturePermission(origin, feature); });
    connect(page, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status, int) {
                // A normal exit of the render process is not reported; every other termination
                // status is.
                if (status != QWebEnginePage::NormalTerminationStatus)
                    Q_EMIT ProcessFailed(TProcessFailedKind::RenderProcessExited);
            });
}

// Main-frame and sub-frame requests go to separate signals. The counter is held while slots run,
// so a NavigateToString made from inside them is deferred to the next event-loop pass. Slots veto
// through args.Cancel.
bool TEdgeBrowser::OnNavigationRequest(const QUrl &url, int navigationType, bool isMainFrame)
{
    TNavigationStartingArgs args;
    args.Uri = url;
    args.IsUserInitiated = UserInitiated(navigationType);
    args.IsMainFrame = isMainFrame;
    ++FInNavigationStarting;
    if (isMainFrame)
        Q_EMIT NavigationStarting(args);
    else
        Q_EMIT FrameNavigationStarting(args);
    --FInNavigationStarting;
    return !args.Cancel;
}

void TEdgeBrowser::OnNewWindow(QWebEngineNewWindowRequest &request)
{
    TNewWindowRequestedArgs args;
    args.Uri = request.requestedUrl();
    args.IsUserInitiated = request.isUserInitiated();
    const int generation = FGeneration;
    Q_EMIT NewWindowRequested(args);
    // Nothing more happens when a slot handled the request, when the page was replaced during the
    // signal, or when no profile exists.
    if (args.Handled || generation != FGeneration || !FProfile)
        return;
    // Not handled: the browser opens a plain window of its own on the same profile.
    auto *popup = new QWebEngineView(this);
    popup->setWindowFlag(Qt::Window);
    // The popup deletes itself when closed. As a child of the browser it is also deleted with the
    // browser.
    popup->setAttribute(Qt::WA_DeleteOnClose);
    auto *page = new QWebEnginePage(FProfile, popup);
    popup->setPage(page);
    connect(page, &QWebEnginePage::windowCloseRequested, popup, &QWidget::close);
    connect(page, &QWebEnginePage::titleChanged, popup, &QWidget::setWindowTitle);
    page->acceptAsNewWindow(request);
    const QRect geometry = request.requestedGeometry();
    // A requested size with zero width or height falls back to 800 x 600.
    popup->resize(geometry.width() > 0 && geometry.height() > 0 ? geometry.size() : QSize(800, 600));
    popup->show();
}

// Each feature is asked as one or more kinds, in order. The first kind a slot does not answer with
// Allow denies the whole request, so audio-and-video capture needs both Microphone and Camera
// allowed.
void TEdgeBrowser::OnFeaturePermission(const QUrl &origin, int feature)
{
    QList<TPermissionKind> kinds;
    switch (feature) {
    case QWebEnginePage::MediaAudioCapture: kinds = {TPermissionKind::Microphone}; break;
    case QWebEnginePage::MediaVideoCapture: kinds = {TPermissionKind::Camera}; break;
    case QWebEnginePage::MediaAudioVideoCapture: kinds = {TPermissionKind::Microphone, TPermissionKind::Camera}; break;
    case QWebEnginePage::Geolocation: kinds = {TPermissionKind::Geolocation}; break;
    case QWebEnginePage::Notifications: kinds = {TPermissionKind::Notifications}; break;
    default: kinds = {TPermissionKind::UnknownPermission}; break;
    }
    const int generation = FGeneration;
    bool granted = true;
    for (TPermissionKind kind : std::as_const(kinds)) {
        TPermissionRequestedArgs args;
        args.Uri = origin;
        args.Kind = kind;
        Q_EMIT PermissionRequested(args);
        // The page was replaced during the signal, so this request is left unanswered.
        if (generation != FGeneration)
            return;
        // The engine has no question of its own: an unanswered request is denied.
        if (args.State != TPermissionState::Allow) {
            granted = false;
            break;
        }
    }
    FPage->setFeaturePermission(origin, QWebEnginePage::Feature(feature),
                                granted ? QWebEnginePage::PermissionGrantedByUser
                                        : QWebEnginePage::PermissionDeniedByUser);
}

// Puts a page the engine has hidden or frozen back into the visible, Active state, so its frames
// and timers keep running. Without a page there is nothing to do.
void TEdgeBrowser::KeepPageActive()
{
    if (!FPage)
        return;
    if (!FPage->isVisible())
        FPage->setVisible(true);
    if (FPage->lifecycleState() != QWebEnginePage::LifecycleState::Active)
        FPage->setLifecycleState(QWebEnginePage::LifecycleState::Active);
}

// A hidden window takes its drawing surface with it, and a page that cannot draw
// stops loading (no frames, so no animation-frame callbacks). While our window is
// hidden the view lives in a window of its own outside every screen, at its size.
void TEdgeBrowser::Park()
{
    // Does nothing without a view or when it is already parked.
    if (!FView || IsParked())
        return;
    // The parking window is made once and reused. It has no frame, bypasses the window manager and
    // never takes focus.
    if (!FParking) {
        FParking = new QWidget(nullptr,
                               Qt::Tool | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint
                                   | Qt::WindowDoesNotAcceptFocus);
        FParking->setObjectName(QStringLiteral("EdgeBrowserParking"));
        FParking->setAttribute(Qt::WA_ShowWithoutActivating);
        auto *parkingLayout = new QVBoxLayout(FParking);
        parkingLayout->setContentsMargins(0, 0, 0, 0);
    }
    // The page keeps the size it had in the window; an invalid or empty size uses a fixed
    // fallback.
    const QSize size = FView->size().isValid() && !FView->size().isEmpty() ? FView->size() : QSize(965, 560);
    FParking->setGeometry(-32000, -32000, size.width(), size.height());
    // Adding the view to the parking layout reparents it out of this widget.
    FParking->layout()->addWidget(FView);
    FView->show();
    FParking->show();
    QTimer::singleShot(0, this, &TEdgeBrowser::KeepPageActive);
}

// The view counts as parked exactly while the parking window is its parent.
bool TEdgeBrowser::IsParked() const { return FParking && FView && FView->parentWidget() == FParking; }

void TEdgeBrowser::Unpark()
{
    if (!IsParked())
        return;
    // Reparents the view back into this widget's layout; the parking window stays alive for the
    // next Park.
    layout()->addWidget(FView);
    FView->show();
    FParking->hide();
    QTimer::singleShot(0, this, &TEdgeBrowser::KeepPageActive);
}

// Without a page the factor reads as 1.0.
qreal TEdgeBrowser::ZoomFactor() const { return FPage ? FPage->zoomFactor() : 1.0; }

void TEdgeBrowser::SetZoomFactor(qreal factor)
{
    if (!FPage)
        return;
    // Clamped to the first and last zoom steps, 0.25 to 5.0. A change below 1e-6 is dropped and
    // emits no signal.
    factor = std::clamp(factor, ZoomSteps.front(), ZoomSteps.back());
    if (std::abs(factor - FPage->zoomFactor()) < 1e-6)
        return;
    FPage->setZoomFactor(factor);
    Q_EMIT ZoomFactorChanged(factor);
}

// Moves to the next step above or below the current factor, or to 1.0 for direction 0. The 1e-3
// margin stops a factor that is almost on a step from counting as past it. Example: 1.05 steps up
// to 1.1 and down to 1.0. At 5.0, stepping up keeps 5.0, and SetZoomFactor ignores that.
void TEdgeBrowser::StepZoom(int direction)
{
    const qreal current = ZoomFactor();
    qreal next = current;
    if (direction > 0) {
        for (qreal step : ZoomSteps) {
            if (step > current + 1e-3) {
                next = step;
                break;
            }
        }
    } else if (direction < 0) {
        for (auto it = ZoomSteps.rbegin(); it != ZoomSteps.rend(); ++it) {
            if (*it < current - 1e-3) {
                next = *it;
                break;
            }
        }
    } else {
        next = 1.0;
    }
    SetZoomFactor(next);
}

// Each navigation action does nothing while no page exists.
void TEdgeBrowser::GoBack()
{
    if (FPage)
        FPage->triggerAction(QWebEnginePage::Back);
}

void TEdgeBrowser::GoForward()
{
    if (FPage)
        FPage->triggerAction(QWebEnginePage::Forward);
}

void TEdgeBrowser::Reload()
{
    if (FPage)
        FPage->triggerAction(QWebEnginePage::Reload);
}

bool TEdgeBrowser::CanGoBack() const { return FPage && FPage->history()->canGoBack(); }

bool TEdgeBrowser::CanGoForward() const { return FPage && FPage->history()->canGoForward(); }

QUrl TEdgeBrowser::Source() const { return FPage ? FPage->url() : QUrl(); }

QString TEdgeBrowser::DocumentTitle() const { return FPage ? FPage->title() : QString(); }

// Called again whenever the view gains or polishes a child, so a replaced drawing widget also gets
// the filter.
void TEdgeBrowser::WatchInputWidgets()
{
    if (!FView)
        return;
    // The engine draws into a child widget that it may replace; wheel and keys land there.
    for (QWidget *child : FView->findChildren<QWidget *>())
        child->installEventFilter(this);
}

bool TEdgeBrowser::eventFilter(QObject *watched, QEvent *event)
{
    // Window events are only observed: they park or unpark the view and always pass on.
    if (watched == FWatchedWindow) {
        // Only our own hiding (closing the window) parks the view; a minimised window
        // keeps its surface and just needs the page kept active.
        if (event->type() == QEvent::Hide && !event->spontaneous())
            Park();
        else if (event->type() == QEvent::Show)
            Unpark();
        return QWidget::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::ChildAdded:
    case QEvent::ChildPolished:
        if (watched == FView)
            WatchInputWidgets();
        break;
    case QEvent::Wheel: {
        auto *wheel = static_cast<QWheelEvent *>(event);
        // Each Ctrl+wheel event moves exactly one step, however large its delta. It is consumed
        // even when it has no vertical delta, so the page never scrolls with Ctrl held.
        if (wheel->modifiers() & Qt::ControlModifier) {
            const int delta = wheel->angleDelta().y();
            if (delta != 0)
                StepZoom(delta > 0 ? 1 : -1);
            return true;
        }
        break;
    }
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        if (!(key->modifiers() & Qt::ControlModifier))
            break;
        // 2 marks "not a zoom key"; 1, -1 and 0 are StepZoom's directions.
        int direction = 2;
        switch (key->key()) {
        case Qt::Key_Plus:
        case Qt::Key_Equal: direction = 1; break;
        case Qt::Key_Minus: direction = -1; break;
        case Qt::Key_0: direction = 0; break;
        default: break;
        }
        if (direction == 2)
            break;
        // Accepting the ShortcutOverride claims the key before any shortcut can take it. Only the
        // KeyPress steps the zoom, so each press changes it once.
        if (event->type() == QEvent::KeyPress)
            StepZoom(direction);
        event->accept();
        return true;
    }
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}
