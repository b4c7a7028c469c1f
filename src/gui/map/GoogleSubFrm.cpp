/*
 * Builds and runs the map window: a coloured band of controls and a navigation row above an
 * embedded browser that loads Google Maps. A timer, or the collect-now panel, runs the hidden
 * collection script in the page. Each result comes back through EdgeBrowserExecuteScript to a
 * result handler whose hooks, wired in the constructor, pass listings to HandOver, feed the poll
 * status and report each poll to the search runner. The runner drives batch searches by navigating
 * the browser, and an unfinished run is restored from the search-list file on start. A page
 * counter, bumped on each allowed navigation and paired with a queue of launch pages, marks
 * results from pages already left as stale, while navigations to blocked ad hosts are cancelled.
 */
#include "gui/map/GoogleSubFrm.h"

#include "gui/map/MapDialogs.h"
#include "gui/map/SearchListDlg.h"
#include "gui/common/HelpWindow.h"
#include "searches/SearchListWriter.h"
#include "gui/platform/Shell.h"
#include "util/AppFolders.h"
#include "util/Errors.h"
#include "util/Pub.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QGuiApplication>
#include <QLocale>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>
#include <exception>

namespace {

// Fill of the band and of its clickable panels, which StyleBandPanel paints with white text.
const QColor BandColour(41, 222, 208);
// The design client size. PlaceAnchored keeps the right-hand controls at their distance from this
// width's right edge, so at width 965 every control sits where BuildUi placed it.
constexpr int ClientWidth = 965;
constexpr int ClientHeight = 661;
constexpr int BandHeight = 101;
constexpr int RowHeight = 28;
// Left edge of the status label, which PlaceAnchored pushes right if the refresh panel grows past
// it.
constexpr int StatusLeft = 440;
// Default poll period, used when the options give zero or less.
constexpr int PollIntervalMs = 4000;

QString CaptionIdle() { return FeedCaptionIdle(); }
// Set once the engine starts, and kept until a navigation completes or is blocked.
QString CaptionLoading() { return TGoogleSubFrm::tr("谷歌地图，正在加载，请稍候..."); }

// Shown in place of a blocked top-level navigation that the user started; BlockedOther covers
// every other case.
const QString BlockedByUser
    = QStringLiteral("<h1>Domain Blocked</h1><p>You've attempted to navigate to a domain in the blocked sites list. "
                     "Press back to return to the previous page.</p>");
const QString BlockedOther
    = QStringLiteral("<h1>Domain Blocked</h1><p>That domain is in the blocked sites list. Press back to return to the "
                     "previous page.</p>");

// A translated text longer than the Chinese one widens its panel, which stays inside the band.
void FitBandPanel(TClickLabel *panel)
{
    const int text = panel->fontMetrics().horizontalAdvance(panel->text());
    // A text that fits leaves the geometry as BuildUi set it.
    if (text <= panel->width())
        return;
    // Eight pixels of padding are added, and the panel's right edge is kept six pixels inside the
    // design width. Example: the help panel at x 898 whose text measures 80 becomes 88 wide and
    // moves to min(898, 965 - 6 - 88) = 871.
    const int width = text + 8;
    const int x = std::min(panel->x(), ClientWidth - 6 - width);
    panel->setGeometry(x, panel->y(), width, panel->height());
}

void StyleBandPanel(TClickLabel *panel)
{
    // Gives the panel bold 14-pixel centred white text on the band colour and a hand cursor. The
    // palette's Window colour only paints because autoFillBackground is on.
    QFont font = panel->font();
    font.setPixelSize(14);
    font.setBold(true);
    panel->setFont(font);
    panel->setAlignment(Qt::AlignCenter);
    panel->setCursor(Qt::PointingHandCursor);
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, BandColour);
    palette.setColor(QPalette::WindowText, Qt::white);
    panel->setPalette(palette);
}

void SetTextColour(QLabel *label, const QColor &colour)
{
    // Only WindowText changes; the rest of the label's palette is kept.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

} // namespace

// Used when the options give no start page, and quoted in the band's second help line.
QString TGoogleSubFrm::StartPage() { return QStringLiteral("https://www.google.com/maps"); }

QString TGoogleSubFrm::ProfileFolder() { return TAppFolders::Current().Profile; }

const QStringList &TGoogleSubFrm::BlockedDomainSuffixes()
{
    // Ad and tracking hosts: they only slow the map page down.
    static const QStringList suffixes = {QStringLiteral("doubleclick.net"), QStringLiteral("googlesyndication.com")};
    return suffixes;
}

QString TGoogleSubFrm::PermissionKindName(TPermissionKind kind)
{
    switch (kind) {
    case TPermissionKind::Microphone: return tr("Microphone");
    case TPermissionKind::Camera: return tr("Camera");
    case TPermissionKind::Geolocation: return tr("Geolocation");
    case TPermissionKind::Notifications: return tr("Notifications");
    case TPermissionKind::OtherSensors: return tr("Generic Sensors");
    case TPermissionKind::ClipboardRead: return tr("Clipboard Read");
    // Kinds not listed here fall to the generic name.
    default: return tr("Unknown resources");
    }
}

bool TGoogleSubFrm::IsBlockedHost(const QUrl &uri)
{
    // Matching is by suffix on the lowered host, so a sub-domain such as ads.doubleclick.net is
    // blocked too. A URL with no host, as a local file has, is never blocked.
    const QString host = QLocale().toLower(uri.host());
    if (host.isEmpty())
        return false;
    for (const QString &suffix : BlockedDomainSuffixes()) {
        if (host.endsWith(suffix))
            return true;
    }
    return false;
}

TGoogleSubFrm::TGoogleSubFrm(QWidget *AOwner, const TMapWindowOptions &Options)
    : QWidget(AOwner, Qt::Window)
    , FStartPage(Options.StartPage.isEmpty() ? StartPage() : Options.StartPage)
    , FDialogs(Options.Dialogs)
    , FChooseHtmlFile(Options.ChooseHtmlFile)
{
    // BuildUi must come first: the timer set-up and every connect below use the controls it
    // creates.
    BuildUi();
    FRunner = new TSearchRunner(this);
    FRunner->setObjectName(QStringLiteral("SearchRunner"));
    FRunner->Base = Options.SearchBase.isEmpty() ? SearchPlan::DefaultBase : Options.SearchBase;
    // Without a search-list file nothing is stored: the runner gets no Save hook, and no earlier
    // run is restored below.
    if (!Options.SearchListFile.isEmpty()) {
        FSearchStore = std::make_unique<TSearchListWriter>(Options.SearchListFile);
        FRunner->Save = [this](const TSearchRunChange &change) { FSearchStore->Save(change); };
    }
    Timer1->setInterval(Options.PollIntervalMs > 0 ? Options.PollIntervalMs : PollIntervalMs);
    Timer1->start();

    // The result handler reaches the window only through these hooks. A result is taken only while
    // collection is on, was not dropped by PauseAutoCollect and does not belong to a page already
    // left.
    FResultHandler.isStarting = [this] { return FIsStarting && !FDropPendingResult && !FResultIsStale; };
    FResultHandler.setTimerEnabled = [this](bool on) {
        if (!on)
            Timer1->stop();
        else if (!Timer1->isActive())
            Timer1->start();
    };
    FResultHandler.setCaption = [this](const QString &caption) { setWindowTitle(caption); };
    FResultHandler.addListing = [this](const TFeedListing &l) { return HandOver(l); };
    // A stale result still updates the poll counts but is not reported to the runner, so it cannot
    // advance or stall the current search.
    FResultHandler.resultParsed = [this](int cards, int bareCards, bool atEnd) {
        FStatus.EndPoll(cards, atEnd, bareCards);
        if (!FResultIsStale)
            FRunner->PollDone(cards, atEnd);
        UpdateStatus();
    };
    FResultHandler.saveData = [this] {
        if (FSaveData)
            FSaveData();
    };

    connect(Timer1, &QTimer::timeout, this, &TGoogleSubFrm::Timer1Timer);
    connect(Panel4, &TClickLabel::clicked, this, &TGoogleSubFrm::Panel4Click);
    connect(Panel5, &TClickLabel::clicked, this, &TGoogleSubFrm::Panel5Click);
    connect(Panel6, &TClickLabel::clicked, this, &TGoogleSubFrm::Panel6Click);
    connect(CheckBox1, &QCheckBox::toggled, this, &TGoogleSubFrm::CheckBox1Click);
    connect(CheckBox2, &QCheckBox::toggled, this, &TGoogleSubFrm::UpdateStatus);
    connect(btnBack, &QPushButton::clicked, this, &TGoogleSubFrm::btnBackClick);
    connect(btnForward, &QPushButton::clicked, this, &TGoogleSubFrm::btnForwardClick);
    connect(btnReload, &QPushButton::clicked, this, &TGoogleSubFrm::btnReloadClick);
    connect(btnOpenPage, &QPushButton::clicked, this, &TGoogleSubFrm::btnOpenPageClick);
    connect(btnSearchList, &QPushButton::clicked, this, &TGoogleSubFrm::btnSearchListClick);
    connect(btnRunPause, &QPushButton::clicked, this, &TGoogleSubFrm::btnRunPauseClick);
    connect(btnRunStop, &QPushButton::clicked, this, &TGoogleSubFrm::btnRunStopClick);
    // The runner moves the browser itself for each search of a list, and its Changed signal
    // refreshes the run buttons and the status.
    connect(FRunner, &TSearchRunner::Navigate, EdgeBrowser, &TEdgeBrowser::Navigate);
    connect(FRunner, &TSearchRunner::Changed, this, &TGoogleSubFrm::RunnerChanged);

    connect(EdgeBrowser, &TEdgeBrowser::ExecuteScriptCompleted, this, &TGoogleSubFrm::EdgeBrowserExecuteScript);
    connect(EdgeBrowser, &TEdgeBrowser::CreateWebViewCompleted, this,
            &TGoogleSubFrm::EdgeBrowserCreateWebViewCompleted);
    connect(EdgeBrowser, &TEdgeBrowser::NavigationStarting, this, &TGoogleSubFrm::EdgeBrowserNavigationStarting);
    connect(EdgeBrowser, &TEdgeBrowser::FrameNavigationStarting, this,
            &TGoogleSubFrm::EdgeBrowserFrameNavigationStarting);
    connect(EdgeBrowser, &TEdgeBrowser::NavigationCompleted, this, &TGoogleSubFrm::EdgeBrowserNavigationCompleted);
    connect(EdgeBrowser, &TEdgeBrowser::DocumentTitleChanged, this, &TGoogleSubFrm::EdgeBrowserDocumentTitleChanged);
    connect(EdgeBrowser, &TEdgeBrowser::ZoomFactorChanged, this, &TGoogleSubFrm::EdgeBrowserZoomFactorChanged);
    connect(EdgeBrowser, &TEdgeBrowser::ContainsFullScreenElementChanged, this,
            &TGoogleSubFrm::EdgeBrowserContainsFullScreenElementChanged);
    connect(EdgeBrowser, &TEdgeBrowser::NewWindowRequested, this, &TGoogleSubFrm::EdgeBrowserNewWindowRequested);
    connect(EdgeBrowser, &TEdgeBrowser::PermissionRequested, this, &TGoogleSubFrm::EdgeBrowserPermissionRequested);
    connect(EdgeBrowser, &TEdgeBrowser::ProcessFailed, this, &TGoogleSubFrm::EdgeBrowserProcessFailed);
    connect(EdgeBrowser, &TEdgeBrowser::WindowCloseRequested, this, &TGoogleSubFrm::EdgeBrowserWindowCloseRequested);

    // The start page is loaded only after every browser signal is connected, so its
    // NavigationStarting already counts as the first page.
    FormCreate();

    // A list under way when the program last ended goes on where it stopped.
    TSearchRun run;
    TRunSettings settings;
    if (FSearchStore && FSearchStore->Load(run, settings)) {
        FRunner->Settings = settings;
        if (run.State != TRunState::Idle && run.State != TRunState::Finished)
            FRunner->Restore(run);
    }
    // Called once directly, so the run buttons and the status line match the runner's state,
    // restored or idle, before any signal arrives.
    RunnerChanged();
}

TGoogleSubFrm::~TGoogleSubFrm()
{
    // No result may reach the callbacks once the window is going.
    Timer1->stop();
    EdgeBrowser->disconnect(this);
    FRunner->disconnect(this);
    // Going away is no hiding: the view need not move to its off-screen window.
    removeEventFilter(EdgeBrowser);
    // FSearchDlg is guarded, so a dialog already destroyed leaves a null pointer and nothing is
    // deleted twice.
    delete FSearchDlg.data();
}

void TGoogleSubFrm::BuildUi()
{
    setObjectName(QStringLiteral("GoogleSubFrm"));
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(13);
    setFont(font);
    setWindowTitle(CaptionIdle());
    // Starts on top, matching CheckBox1, which is checked below.
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    resize(ClientWidth, ClientHeight);
    // Centred on the primary screen's free area; with no screen the window keeps its default
    // place.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    Panel3 = new QWidget(this);
    Panel3->setFixedHeight(BandHeight);
    Panel3->setAutoFillBackground(true);
    QPalette band = Panel3->palette();
    band.setColor(QPalette::Window, BandColour);
    Panel3->setPalette(band);
    layout->addWidget(Panel3);

    // The band's instruction labels take the palette's Light colour so they stand out on the band.
    const QColor highlight = palette().color(QPalette::Light);

    CheckBox2 = new QCheckBox(Panel3);
    CheckBox2->setGeometry(3, 6, 17, 21);
    CheckBox2->setChecked(true);
    Label1 = new QLabel(tr("自动采集（要停止采集把钩去掉）"), Panel3);
    Label1->move(23, 10);
    SetTextColour(Label1, highlight);

    Panel4 = new TClickLabel(tr("手工采集当前结果"), Panel3);
    Panel4->setGeometry(255, 2, 121, 26);
    StyleBandPanel(Panel4);
    Panel5 = new TClickLabel(tr("刷新"), Panel3);
    Panel5->setGeometry(399, 2, 33, 26);
    StyleBandPanel(Panel5);

    CheckBox1 = new QCheckBox(Panel3);
    CheckBox1->setGeometry(850, 5, 17, 21);
    CheckBox1->setChecked(true);
    Label4 = new QLabel(tr("窗口置于最前面"), Panel3);
    Label4->move(870, 9);
    SetTextColour(Label4, highlight);

    Label2
        = new QLabel(tr("1.使用方法：a.待地图打开后，在搜索框中输入“关键词”，按回车即可采集。"
                        "b.拖动地图到要采集的城市，放大地图到要采集的城市，或点地图上的“在此区域搜索”切换到采集的地区。"
                        "c.要停止采集，请把“自动采集”前面的钩去掉，要再次自动采集把钩打上即可。"),
                     Panel3);
    Label2->setGeometry(3, 38, 956, 27);
    Label2->setWordWrap(true);
    SetTextColour(Label2, Qt::blue);

    Label3 = new QLabel(tr("2.要确保你当前电脑能访问“谷歌地图”（%1）才能进行采集。").arg(StartPage()), Panel3);
    Label3->move(3, 66);
    SetTextColour(Label3, Qt::red);

    Label5 = new QLabel(
        tr("3.地图打不开时：要先安装 libqt6webenginecore6-bin，以 root 运行时要设置 QTWEBENGINE_DISABLE_SANDBOX=1。"),
        Panel3);
    Label5->move(4, 82);
    SetTextColour(Label5, Qt::blue);

    Panel6 = new TClickLabel(tr("更多帮助"), Panel3);
    Panel6->setGeometry(898, 62, 61, 26);
    StyleBandPanel(Panel6);

    // Labels are sized to their text before the panels are fitted; a widened refresh panel then
    // pushes lblStatus right in PlaceAnchored.
    for (QLabel *label : {Label1, Label3, Label4, Label5})
        label->adjustSize();
    for (TClickLabel *panel : {Panel4, Panel5, Panel6})
        FitBandPanel(panel);
    const QString autoTip = tr("勾选时每4秒采集一次当前的搜索结果");
    CheckBox2->setToolTip(autoTip);
    Label1->setToolTip(autoTip);
    Panel4->setToolTip(tr("立即采集一次当前的搜索结果"));
    Panel5->setToolTip(tr("回到谷歌地图首页（当前的搜索结果不保留）"));
    const QString topTip = tr("让地图窗口总在其他窗口前面");
    CheckBox1->setToolTip(topTip);
    Label4->setToolTip(topTip);
    Panel6->setToolTip(tr("打开使用帮助"));

    lblStatus = new QLabel(Panel3);
    // Initial width 850 - 8 - 440 = 402, ending eight pixels short of CheckBox1. PlaceAnchored
    // recomputes it on every resize.
    lblStatus->setGeometry(StatusLeft, 8, 850 - 8 - StatusLeft, 18);
    SetTextColour(lblStatus, Qt::white);

    BuildNavigationRow();
    layout->addWidget(pnlNavigation);

    EdgeBrowser = new TEdgeBrowser(this);
    layout->addWidget(EdgeBrowser, 1);

    // The script lives in a hidden editor, and Button1Click reads its text on every run.
    pnlScriptHolder = new QWidget(this);
    pnlScriptHolder->hide();
    edtscript = new QPlainTextEdit(pnlScriptHolder);
    edtscript->setPlainText(CollectScriptLines().join(QLatin1Char('\n')));

    Timer1 = new QTimer(this);
    // Coarse timing is enough for a poll every few seconds.
    Timer1->setTimerType(Qt::CoarseTimer);

    // This table needs every control built above, so it comes last; a control added later needs an
    // entry here to get its object name.
    const std::pair<QObject *, const char *> names[] = {{Panel3, "Panel3"},
                                                        {CheckBox2, "CheckBox2"},
                                                        {Label1, "Label1"},
                                                        {Panel4, "Panel4"},
                                                        {Panel5, "Panel5"},
                                                        {CheckBox1, "CheckBox1"},
                                                        {Label4, "Label4"},
                                                        {Label2, "Label2"},
                                                        {Label3, "Label3"},
                                                        {Label5, "Label5"},
                                                        {Panel6, "Panel6"},
                                                        {lblStatus, "lblStatus"},
                                                        {pnlNavigation, "pnlNavigation"},
                                                        {btnBack, "btnBack"},
                                                        {btnForward, "btnForward"},
                                                        {btnReload, "btnReload"},
                                                        {btnOpenPage, "btnOpenPage"},
                                                        {btnSearchList, "btnSearchList"},
                                                        {btnRunPause, "btnRunPause"},
                                                        {btnRunStop, "btnRunStop"},
                                                        {pnlScriptHolder, "pnlScriptHolder"},
                                                        {edtscript, "edtscript"},
                                                        {EdgeBrowser, "EdgeBrowser"},
                                                        {Timer1, "Timer1"}};
    for (const auto &[control, name] : names)
        control->setObjectName(QLatin1String(name));
}

void TGoogleSubFrm::BuildNavigationRow()
{
    pnlNavigation = new QWidget(this);
    pnlNavigation->setFixedHeight(RowHeight);
    auto *row = new QHBoxLayout(pnlNavigation);
    row->setContentsMargins(3, 2, 3, 2);
    row->setSpacing(4);
    // The helper adds each button to the row in call order, so the call order below is the order
    // on screen. NoFocus keeps keyboard focus in the page.
    auto button = [this, row](const QString &text, const QString &tip) {
        auto *b = new QPushButton(text, pnlNavigation);
        b->setToolTip(tip);
        b->setFocusPolicy(Qt::NoFocus);
        row->addWidget(b);
        return b;
    };
    btnBack = button(tr("后退"), tr("回到上一个网页"));
    btnForward = button(tr("前进"), tr("去下一个网页"));
    btnReload = button(tr("重新加载"), tr("重新加载当前网页"));
    btnOpenPage
        = button(tr("打开保存的网页..."), tr("在窗口中打开保存在电脑上的网页（.html），按正常方式采集其中的结果列表"));
    row->addSpacing(16);
    btnSearchList = button(tr("批量搜索..."), tr("一个接一个地搜索多个关键词和地区，每个搜索采集到列表末尾"));
    btnRunPause = button(tr("暂停批量搜索"), tr("暂停或继续正在进行的批量搜索"));
    btnRunStop = button(tr("停止批量搜索"), tr("结束批量搜索"));
    row->addStretch(1);
}

// Keeps the status label, the help text and the stay-on-top controls at their design distance from
// the right edge. At width 1200, CheckBox1 goes to 1200 - 115 = 1085 and Label4 to 1105, and
// Label2 becomes 1191 wide. lblStatus starts at 441 when the refresh panel ends at 431, and is
// then 1200 - 115 - 8 - 441 = 636 wide.
void TGoogleSubFrm::PlaceAnchored()
{
    const int w = width();
    const int statusLeft = std::max(StatusLeft, Panel5->geometry().right() + 10);
    lblStatus->setGeometry(statusLeft, 8, std::max(0, w - (ClientWidth - 850) - 8 - statusLeft), 18);
    // The text is elided again because the width changed; the full line stays in FStatusLine.
    lblStatus->setText(lblStatus->fontMetrics().elidedText(FStatusLine, Qt::ElideRight, lblStatus->width()));
    Label2->setFixedWidth(std::max(0, w - (ClientWidth - 956 - 3) - 3));
    CheckBox1->move(w - (ClientWidth - 850), 5);
    Label4->move(w - (ClientWidth - 870), 9);
}

void TGoogleSubFrm::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    PlaceAnchored();
}

void TGoogleSubFrm::FormCreate()
{
    // The data folder is set before the first navigation is asked for.
    EdgeBrowser->SetUserDataFolder(ProfileFolder());
    EdgeBrowser->Navigate(FStartPage);
}

void TGoogleSubFrm::Timer1Timer()
{
    // A tick collects only while auto-collect is ticked and the main window has turned collection
    // on; unticking the box just makes ticks do nothing.
    if (CheckBox2->isChecked() && FIsStarting)
        Button1Click();
}

bool TGoogleSubFrm::PauseAutoCollect()
{
    // Set before unticking, so a script result already in flight is refused by the handler's
    // isStarting hook.
    FDropPendingResult = true;
    const bool wasOn = CheckBox2->isChecked();
    CheckBox2->setChecked(false);
    return wasOn;
}

void TGoogleSubFrm::Button1Click()
{
    // Clears the drop flag so this run's result is taken. The page is queued only once the web
    // view exists, and EdgeBrowserExecuteScript pairs each result with the oldest queued page.
    // processEvents lets pending events run before the caller goes on.
    FDropPendingResult = false;
    if (EdgeBrowser->WebViewCreated())
        FLaunchedOnPage.append(FPage);
    EdgeBrowser->ExecuteScript(edtscript->toPlainText());
    QCoreApplication::processEvents();
}

void TGoogleSubFrm::Panel4Click() { Button1Click(); }

void TGoogleSubFrm::Panel5Click() { btnmapsClick(); }

void TGoogleSubFrm::btnmapsClick() { EdgeBrowser->Navigate(FStartPage); }

void TGoogleSubFrm::Panel6Click() { ShowHelp(this); }

void TGoogleSubFrm::CheckBox1Click()
{
    const bool visible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, CheckBox1->isChecked());
    // Changing the flags hides a shown window.
    if (visible)
        show();
}

void TGoogleSubFrm::EdgeBrowserExecuteScript(quint32, const QString &AResultObjectAsJson)
{
    // The handler turns the timer back on before a failure of intake or of the
    // settings writer leaves it; such a failure ends this result and is shown,
    // as an unhandled error of an event would be, since it cannot cross the event loop.
    // During a search list only results of the current search's page, read while
    // it is being collected, count for it.
    const int page = FLaunchedOnPage.isEmpty() ? FPage : FLaunchedOnPage.takeFirst();
    // Example: a script launched on page 3 returns after a navigation has started page 4. With a
    // list active, 3 != 4 makes the result stale, and so does any result while the runner is
    // active but not collecting. With no list active, nothing is stale.
    FResultIsStale = FRunner->IsActive() && (page != FPage || !FRunner->IsCollecting());
    // The poll opens before the handler runs; the resultParsed hook closes it with EndPoll.
    FStatus.BeginPoll();
    try {
        FResultHandler.Handle(AResultObjectAsJson);
    } catch (const ELarkspireError &e) {
        Pub().MsgBox(e.message());
    } catch (const std::exception &e) {
        Pub().MsgBox(QString::fromLocal8Bit(e.what()));
    }
}

void TGoogleSubFrm::EdgeBrowserCreateWebViewCompleted(quint32 AResult)
{
    FLaunchedOnPage.clear(); // results of an earlier engine never come
    if (AResult == TEdgeResult::Ok) {
        setWindowTitle(CaptionLoading());
        return;
    }
    TMapDialog dialog;
    dialog.Title = tr("Edge initialisation error");
    dialog.Icon = TMapDialogIcon::Error;
    // The two known failure codes get their own text; any other code is described by
    // EdgeResultDescription.
    if (AResult == TEdgeResult::FileNotFound)
        dialog.Text = tr("Could not find Edge installation. Do you have a version installed that's "
                         "compatible with this WebView2 SDK version?");
    else if (AResult == TEdgeResult::Fail)
        dialog.Text = tr("Failed to initialise Edge loader");
    else
        dialog.Text = tr("Failed to initialise Edge: %1").arg(EdgeResultDescription(AResult));
    ShowMapDialog(dialog, FDialogs);
}

void TGoogleSubFrm::EdgeBrowserNavigationStarting(TNavigationStartingArgs &Args)
{
    // Each allowed top-level navigation counts as a new page, which makes results of scripts
    // launched before it stale. A blocked one is cancelled, the caption is reset, and a notice
    // page is shown, worded by whether the user started it.
    if (!IsBlockedHost(Args.Uri)) {
        ++FPage;
        return;
    }
    Args.Cancel = true;
    setWindowTitle(CaptionIdle());
    EdgeBrowser->NavigateToString(Args.IsUserInitiated ? BlockedByUser : BlockedOther);
}

void TGoogleSubFrm::EdgeBrowserFrameNavigationStarting(TNavigationStartingArgs &Args)
{
    // Frames from a blocked host are cancelled silently and do not change the page count.
    if (IsBlockedHost(Args.Uri))
        Args.Cancel = true;
}

void TGoogleSubFrm::EdgeBrowserNavigationCompleted(bool IsSuccess)
{
    setWindowTitle(CaptionIdle());
    const QUrl page = EdgeBrowser->Source();
    // Both the poll status and the runner learn of every finished load, failed ones included,
    // before the status line is rebuilt.
    FStatus.PageLoaded(page, IsSuccess);
    FRunner->PageLoaded(page, IsSuccess);
    UpdateStatus();
}

TIntakeOutcome TGoogleSubFrm::HandOver(const TFeedListing &Listing)
{
    // A search list's listings carry the search's text, whatever the search box shows.
    const bool listed = FRunner->IsCollecting();
    TFeedListing l = Listing;
    if (listed)
        l.KEYWORD = FRunner->Keyword();
    // Added is assumed when intake gives no answer. With FAddListing unset, FAddOneToMds (if set)
    // gets the seven fields but reports nothing; with neither set, the listing is still counted as
    // added.
    TIntakeOutcome outcome = TIntakeOutcome::Added;
    if (FAddListing)
        outcome = FAddListing(l);
    else if (FAddOneToMds)
        FAddOneToMds(l.NAME, l.PHONE, l.ADDRESS, l.URL, l.EMAIL, l.CLASS, l.KEYWORD);
    FStatus.Count(outcome);
    // Only added listings of a running list are credited to the runner; other outcomes are counted
    // in the status alone.
    if (listed && outcome == TIntakeOutcome::Added)
        FRunner->ListingAdded();
    return outcome;
}

QString TGoogleSubFrm::StatusText() const { return FStatusLine; }

void TGoogleSubFrm::UpdateStatus()
{
    // The stall threshold follows the runner's settings, which a list start may have changed.
    FStatus.StallPolls = FRunner->Settings.StallPolls;
    const QString run = FRunner->StatusText();
    const QString poll = FStatus.Text(CheckBox2->isChecked(), FListingCount ? FListingCount() : 0);
    // With no list under way, the runner's text is empty and only the poll part shows.
    const QString line = run.isEmpty() ? poll : run + QStringLiteral(" · ") + poll;
    // Most polls of a read list say the same again: then nothing is laid out or painted.
    if (line != FStatusLine) {
        FStatusLine = line;
        lblStatus->setText(lblStatus->fontMetrics().elidedText(FStatusLine, Qt::ElideRight, lblStatus->width()));
        lblStatus->setToolTip(FStatusLine);
    }
    // Back and forward are rechecked on every update, since any poll or load may follow a
    // navigation.
    btnBack->setEnabled(EdgeBrowser->CanGoBack());
    btnForward->setEnabled(EdgeBrowser->CanGoForward());
}

void TGoogleSubFrm::RunnerChanged()
{
    const TRunState state = FRunner->State();
    // The run buttons show only while a list is active. Paused and Blocked both offer to continue,
    // matching btnRunPauseClick.
    btnRunPause->setVisible(FRunner->IsActive());
    btnRunStop->setVisible(FRunner->IsActive());
    btnRunPause->setText(state == TRunState::Paused || state == TRunState::Blocked ? tr("继续批量搜索")
                                                                                   : tr("暂停批量搜索"));
    if (state == TRunState::Blocked) {
        // Only the user can answer Google's check; the list goes on once the page leaves it.
        if (isMinimized())
            showNormal();
        show();
        raise();
    }
    // An open search dialog is refreshed so it shows the same state.
    if (FSearchDlg)
        FSearchDlg->Refresh();
    UpdateStatus();
}

void TGoogleSubFrm::StartSearchList(const QList<TSearchItem> &Items, const TRunSettings &Settings)
{
    FRunner->Settings = Settings;
    // Settings are stored apart from the run, before it starts.
    if (FSearchStore)
        FSearchStore->SaveSettings(Settings);
    // A list is collected by the polls.
    CheckBox2->setChecked(true);
    FRunner->Start(Items);
}

void TGoogleSubFrm::OpenSavedPage(const QString &FileName)
{
    // The local file goes through normal navigation, so it counts as a new page and is polled like
    // any other.
    EdgeBrowser->Navigate(QUrl::fromLocalFile(FileName).toString());
}

void TGoogleSubFrm::btnBackClick() { EdgeBrowser->GoBack(); }

void TGoogleSubFrm::btnForwardClick() { EdgeBrowser->GoForward(); }

void TGoogleSubFrm::btnReloadClick() { EdgeBrowser->Reload(); }

void TGoogleSubFrm::btnOpenPageClick()
{
    // FChooseHtmlFile, given in the options, replaces the file dialog. An empty name from either
    // means cancelled, and nothing opens.
    const QString file = FChooseHtmlFile
        ? FChooseHtmlFile()
        : QFileDialog::getOpenFileName(this, tr("打开保存的网页"), QString(), tr("网页 (*.html *.htm);;所有文件 (*)"));
    if (!file.isEmpty())
        OpenSavedPage(file);
}

void TGoogleSubFrm::btnSearchListClick()
{
    // The dialog is made once and reused; the guarded pointer lets a new one be made if it was
    // destroyed. Prepare gets the browser's current address and size each time the dialog is
    // shown.
    if (!FSearchDlg) {
        FSearchDlg = new TSearchListDlg(this, FRunner);
        connect(FSearchDlg, &TSearchListDlg::StartRequested, this, &TGoogleSubFrm::StartSearchList);
    }
    FSearchDlg->Prepare(EdgeBrowser->Source(), EdgeBrowser->size());
    FSearchDlg->show();
    FSearchDlg->raise();
}

void TGoogleSubFrm::btnRunPauseClick()
{
    // Blocked counts as paused here, so the button resumes a list once the user has answered the
    // check.
    if (FRunner->State() == TRunState::Paused || FRunner->State() == TRunState::Blocked)
        FRunner->Resume();
    else
        FRunner->Pause();
}

void TGoogleSubFrm::btnRunStopClick() { FRunner->Stop(); }

void TGoogleSubFrm::EdgeBrowserDocumentTitleChanged(const QString &ATitle) { setWindowTitle(ATitle); }

void TGoogleSubFrm::EdgeBrowserZoomFactorChanged(qreal AZoomFactor)
{
    // A small nudge keeps factors such as 0.29 (0.29 * 100 = 28.999...) on their whole percent.
    const int percent = int(std::trunc(AZoomFactor * 100 + 1e-9));
    setWindowTitle(QStringLiteral("EdgeBrowser (Zoom: ") + QString::number(percent) + QStringLiteral("%)"));
}

void TGoogleSubFrm::EdgeBrowserContainsFullScreenElementChanged(bool AContainsFullScreenElement)
{
    // Changing the frameless flag hides the window, so each branch shows it again: maximized for
    // full-screen content, normal afterwards.
    if (AContainsFullScreenElement) {
        setWindowFlag(Qt::FramelessWindowHint, true);
        showMaximized();
    } else {
        setWindowFlag(Qt::FramelessWindowHint, false);
        showNormal();
    }
}

void TGoogleSubFrm::EdgeBrowserNewWindowRequested(TNewWindowRequestedArgs &Args)
{
    TMapDialog dialog;
    dialog.Title = tr("Confirm");
    dialog.Text = tr("Allow new window");
    dialog.Icon = TMapDialogIcon::Question;
    dialog.YesNo = true;
    // Only a No answer sets Handled; after Yes the arguments are left as they came.
    if (!ShowMapDialog(dialog, FDialogs))
        Args.Handled = true;
}

void TGoogleSubFrm::EdgeBrowserPermissionRequested(TPermissionRequestedArgs &Args)
{
    // A request with no address is left untouched, with no dialog and no state set.
    if (Args.Uri.isEmpty())
        return;
    TMapDialog dialog;
    dialog.Title = tr("Permission Request");
    dialog.Icon = TMapDialogIcon::Warning;
    dialog.YesNo = true;
    dialog.Text = tr("Do you want to grant permission for %1 to the website at %2?\n\n")
                      .arg(PermissionKindName(Args.Kind), Args.Uri.toString())
        + (Args.IsUserInitiated ? tr("This request came from a user gesture.")
                                : tr("This request did not come from a user gesture."));
    // Yes allows and No denies. Nothing is remembered, so every request asks again.
    Args.State = ShowMapDialog(dialog, FDialogs) ? TPermissionState::Allow : TPermissionState::Deny;
}

void TGoogleSubFrm::EdgeBrowserProcessFailed(TProcessFailedKind AFailureType)
{
    // The engine runs its browser part inside this program; the page's own
    // process is the one whose end leaves the window without a working page.
    if (AFailureType != TProcessFailedKind::BrowserProcessExited
        && AFailureType != TProcessFailedKind::RenderProcessExited)
        return;
    // Asked outside the engine's own notification, which must return first.
    QMetaObject::invokeMethod(this, &TGoogleSubFrm::AskRecreate, Qt::QueuedConnection);
}

void TGoogleSubFrm::AskRecreate()
{
    TMapDialog dialog;
    dialog.Title = tr("Browser process exited");
    dialog.Text = tr("Browser process exited unexpectedly. Recreate webview?");
    dialog.Icon = TMapDialogIcon::Question;
    dialog.YesNo = true;
    // The web view is rebuilt only on Yes.
    if (ShowMapDialog(dialog, FDialogs))
        EdgeBrowser->ReinitializeWebView();
}

// A page asking to close its window closes this whole window.
void TGoogleSubFrm::EdgeBrowserWindowCloseRequested() { close(); }
