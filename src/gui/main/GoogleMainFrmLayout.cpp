/*
 * Builds the main window's widgets: a column of toolbar, filter band, listing grid, page bar and
 * status strip, plus a drawer menu that floats over the body. Each Build method creates its
 * widgets, stores them in the window's members and connects their signals to the window's
 * handlers. BuildUi must therefore run before any handler or hint uses those members. Object names
 * are set throughout and are what the style sheets select on. The body, the bars, the grid and the
 * drawer get the window as their event filter, so it sees their events before they handle them.
 */
#include "gui/main/GoogleMainFrm.h"
#include "gui/main/GridHeader.h"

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
#include "gui/common/ElidedLabel.h"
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

// ---------------------------------------------------------------- layout

void TGoogleMainFrm::BuildUi()
{
    // The order matters. BuildGrid calls ShowGridColumn, which reaches FView, so the view must
    // exist before BuildUi runs. Every widget must exist before the event filters are installed
    // and before BuildHints runs.
    setObjectName(QStringLiteral("GoogleMainFrm"));
    setWindowTitle(QStringLiteral("Larkspire"));
    auto *body = new QWidget(this);
    body->setObjectName(QStringLiteral("Body"));
    setCentralWidget(body);
    resize(1114, 695);

    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(BuildToolbar());
    column->addWidget(BuildTopBand());
    // Only the grid has stretch factor 1, so it takes all spare height while the bars keep their
    // fixed heights.
    column->addWidget(BuildGrid(), 1);
    column->addWidget(BuildPageBar());
    column->addWidget(BuildStatusBar());
    // The drawer is a child of the body but not part of the column layout. It lies over the other
    // widgets and is moved by its animation.
    BuildDrawer(body);

    for (QWidget *w : {static_cast<QWidget *>(body), LayoutMain, StatusBar, PageBar,
                       static_cast<QWidget *>(lblAllCount), static_cast<QWidget *>(Rectangle2)})
        w->installEventFilter(this);
    // The grid's mouse events arrive on its viewport, so the filter goes there too.
    StringGrid1->viewport()->installEventFilter(this);
    BuildHints();
}

QWidget *TGoogleMainFrm::BuildToolbar()
{
    LayoutMain = new QWidget;
    LayoutMain->setObjectName(QStringLiteral("LayoutMain"));
    LayoutMain->setFixedHeight(ToolbarHeight);
    // Without WA_StyledBackground, a plain QWidget would not paint the style sheet's background.
    LayoutMain->setAttribute(Qt::WA_StyledBackground);
    LayoutMain->setStyleSheet(QStringLiteral("#LayoutMain { background: #F4F6F8; border-bottom: 1px solid #D0D4D8; }"));
    auto *row = new QHBoxLayout(LayoutMain);
    row->setContentsMargins(10, 0, 0, 0);
    row->setSpacing(0);
    lblCaption = new QLabel(QStringLiteral("Larkspire"));
    lblCaption->setObjectName(QStringLiteral("lblCaption"));
    QFont captionFont(QStringLiteral("黑体"));
    captionFont.setPixelSize(15);
    lblCaption->setFont(captionFont);
    row->addWidget(lblCaption);
    row->addStretch(1);
    btn_AllMenu = new QPushButton(QStringLiteral("☰"));
    btn_AllMenu->setObjectName(QStringLiteral("btn_AllMenu"));
    btn_AllMenu->setFixedSize(48, 48);
    btn_AllMenu->setFlat(true);
    btn_AllMenu->setStyleSheet(QStringLiteral("#btn_AllMenu { font-size: 20px; border: none; }"));
    row->addWidget(btn_AllMenu, 0, Qt::AlignVCenter);
    connect(btn_AllMenu, &QPushButton::clicked, this, &TGoogleMainFrm::btn_AllMenuClick);
    return LayoutMain;
}

QWidget *TGoogleMainFrm::BuildTopBand()
{
    LayoutTop = new QWidget;
    LayoutTop->setObjectName(QStringLiteral("LayoutTop"));
    LayoutTop->setAttribute(Qt::WA_StyledBackground);
    // gradientCss builds the band's style sheet from the selector and colour.
    LayoutTop->setStyleSheet(gradientCss("#LayoutTop", "#97ECEC"));
    auto *band = new QVBoxLayout(LayoutTop);
    band->setContentsMargins(10, 0, 10, 0);
    band->setSpacing(0);

    auto *first = new QWidget;
    first->setFixedHeight(40);
    auto *firstRow = new QHBoxLayout(first);
    firstRow->setContentsMargins(0, 0, 0, 0);
    firstRow->setSpacing(8);
    cknophone = new TSwitch;
    cknophone->setObjectName(QStringLiteral("cknophone"));
    cknoweb = new TSwitch;
    cknoweb->setObjectName(QStringLiteral("cknoweb"));
    radionameaddress = new QRadioButton(tr("名称和地址相同去重"));
    radionameaddress->setObjectName(QStringLiteral("radionameaddress"));
    radiourl = new QRadioButton(tr("网址相同去重"));
    radiourl->setObjectName(QStringLiteral("radiourl"));
    radioplace = new QRadioButton(tr("同一地点去重"));
    radioplace->setObjectName(QStringLiteral("radioplace"));
    // The three radio buttons share one parent, which makes them exclusive. The name-and-address
    // rule is the default.
    radionameaddress->setChecked(true);
    firstRow->addWidget(new QLabel(tr("不要没有电话的数据")));
    firstRow->addWidget(cknophone);
    firstRow->addSpacing(16);
    firstRow->addWidget(new QLabel(tr("不要没有网址的数据")));
    firstRow->addWidget(cknoweb);
    firstRow->addSpacing(24);
    firstRow->addWidget(radionameaddress);
    firstRow->addWidget(radiourl);
    firstRow->addWidget(radioplace);
    firstRow->addStretch(1);
    band->addWidget(first);

    // The second row takes what the first leaves of the band, so the 50-high buttons are not cut.
    auto *second = new QWidget;
    // TopBandHeight minus the 40 of the first row.
    second->setFixedHeight(TopBandHeight - 40);
    auto *secondRow = new QHBoxLayout(second);
    secondRow->setContentsMargins(0, 0, 0, 0);
    secondRow->setSpacing(8);
    ckskipclosed = new TSwitch;
    ckskipclosed->setObjectName(QStringLiteral("ckskipclosed"));
    ckskipsponsored = new TSwitch;
    ckskipsponsored->setObjectName(QStringLiteral("ckskipsponsored"));
    secondRow->addWidget(new QLabel(tr("不要已停业的地点")));
    secondRow->addWidget(ckskipclosed);
    secondRow->addSpacing(16);
    secondRow->addWidget(new QLabel(tr("不要广告")));
    secondRow->addWidget(ckskipsponsored);
    secondRow->addSpacing(24);
    // Minimums of the card's figures; empty is no filter. Read at every intake, like the switches.
    const auto minimum = [&](const char *name, const QString &label, const QString &hint, QValidator *validator) {
        auto *edit = new QLineEdit;
        edit->setObjectName(QLatin1String(name));
        edit->setFixedWidth(60);
        edit->setPlaceholderText(hint);
        edit->setValidator(validator);
        secondRow->addWidget(new QLabel(label));
        secondRow->addWidget(edit);
        return edit;
    };
    edtMinRating
        = minimum("edtMinRating", tr("最低评分"), tr("不限"),
                  new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-5]([.,][0-9])?")), this));
    secondRow->addSpacing(16);
    edtMinReviews = minimum("edtMinReviews", tr("最少评论数"), tr("不限"),
                            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{1,9}")), this));
    secondRow->addStretch(1);
    // A translated text longer than the Chinese one widens its button instead of being cut.
    const auto button = [](const char *name, const QString &text, int width) {
        auto *b = new QPushButton(text);
        b->setObjectName(QLatin1String(name));
        // For example, a width of 87 stays 87 unless the text needs more. Every button is 50 high.
        b->setFixedSize(std::max(width, b->sizeHint().width()), 50);
        return b;
    };
    btnStart = button("btnStart", tr("打开地图采集"), 87);
    Button14 = button("Button14", tr("补采邮件地址"), 87);
    btnExport = button("btnExport", tr("导出数据"), 80);
    for (QPushButton *b : {btnStart, Button14, btnExport})
        secondRow->addWidget(b);
    band->addWidget(second);

    connect(btnStart, &QPushButton::clicked, this, &TGoogleMainFrm::btnStartClick);
    connect(Button14, &QPushButton::clicked, this, &TGoogleMainFrm::Button14Click);
    connect(btnExport, &QPushButton::clicked, this, &TGoogleMainFrm::btnExportClick);
    return LayoutTop;
}

QWidget *TGoogleMainFrm::BuildGrid()
{
    // The grid starts with no rows; ShowPage sets the row count when a page is shown.
    StringGrid1 = new QTableWidget(0, GridColumns);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    auto *header = new TGridHeader(StringGrid1);
    StringGrid1->setHorizontalHeader(header);
    // The labels follow the column order the rest of the window relies on: column 0 is the number,
    // 2 the phone, 4 the web address and 5 the e-mail address.
    StringGrid1->setHorizontalHeaderLabels({tr("序号"), tr("名称"), tr("电话"), tr("地址"), tr("网址"), tr("邮件地址"),
                                            tr("  类别"), tr("采集关键词"), tr("采集时间"), tr("评分"), tr("评论数"),
                                            tr("地图链接"), tr("营业时间"), tr("营业状态"), tr("广告"), tr("简介"),
                                            tr("Plus Code")});
    header->setFixedHeight(40);
    header->setSectionsClickable(true);
    header->setHighlightSections(false);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(false);
    // A width of -1 leaves that column at the default width.
    const int widths[GridColumns] = {50, 180, 150, 220, -1, 150, -1, -1, 150, 50, 60, -1, 160, 80, 50, 220, 110};
    for (int c = 0; c < GridColumns; ++c)
        if (widths[c] > 0)
            StringGrid1->setColumnWidth(c, widths[c]);
    // All optional columns start hidden, in both the grid and the view.
    for (int c = FirstOptionalColumn; c < GridColumns; ++c)
        ShowGridColumn(c, false);
    connect(header, &QHeaderView::sectionClicked, this,
            [this](int c) { StringGrid1->setColumnWidth(c, StringGrid1->columnWidth(c) + 8); });

    StringGrid1->verticalHeader()->hide();
    StringGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    StringGrid1->verticalHeader()->setDefaultSectionSize(30);
    QFont cellFont = StringGrid1->font();
    cellFont.setPixelSize(13);
    StringGrid1->setFont(cellFont);
    header->setFont(cellFont);
    QPalette pal = StringGrid1->palette();
    pal.setColor(QPalette::Text, QColor(0xA5, 0x2A, 0x2A));
    StringGrid1->setPalette(pal);
    StringGrid1->setAlternatingRowColors(true);
    StringGrid1->setShowGrid(true);
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGrid1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    StringGrid1->setTabKeyNavigation(true);
    // The cells cannot be edited; their text only ever comes from ShowPage.
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);

    // Clicking a cell closes the drawer, as clicks elsewhere in the window can.
    connect(StringGrid1, &QTableWidget::cellClicked, this, [this] { CloseDrawer(); });
    connect(StringGrid1, &QTableWidget::cellDoubleClicked, this, [this] { GridDoubleClick(); });

    // A right click on a header sorts by that column or shows another; a plain click still widens it.
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header, &QWidget::customContextMenuRequested, this, [this, header](const QPoint &at) {
        const int column = header->logicalIndexAt(at);
        // logicalIndexAt returns -1 when the click lies past the last column; no menu opens then.
        if (column >= 0)
            GridHeaderMenu(column, header->mapToGlobal(at));
    });
    // Ctrl+C and Delete reach the window first (eventFilter): the view alone copies one cell.
    StringGrid1->installEventFilter(this);
    return StringGrid1;
}

QWidget *TGoogleMainFrm::BuildPageBar()
{
    PageBar = new QWidget;
    PageBar->setObjectName(QStringLiteral("PageBar"));
    PageBar->setFixedHeight(31);
    PageBar->setAttribute(Qt::WA_StyledBackground);
    // One style sheet covers the bar, the page area and the total-count label, all selected by
    // object name.
    PageBar->setStyleSheet(gradientCss("#PageBar", "#ECEDCB") + gradientCss("#PageArea", "#F0F4B8")
                           + QStringLiteral("#lblAllCount { background: #FCC45B; }"));
    auto *row = new QHBoxLayout(PageBar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    edtSearch = new QLineEdit;
    edtSearch->setObjectName(QStringLiteral("edtSearch"));
    edtSearch->setPlaceholderText(tr("搜索列表"));
    edtSearch->setClearButtonEnabled(true);
    edtSearch->setFixedWidth(220);
    row->addSpacing(10);
    row->addWidget(edtSearch);
    // Every keystroke in the search box updates the view's search.
    connect(edtSearch, &QLineEdit::textChanged, this, &TGoogleMainFrm::SearchChanged);
    row->addStretch(1);
    lblFiltered = new QLabel;
    lblFiltered->setObjectName(QStringLiteral("lblFiltered"));
    lblFiltered->setAlignment(Qt::AlignCenter);
    lblFiltered->setContentsMargins(8, 0, 8, 0);
    // Hidden until a search is typed; UpdateCounters shows it then.
    lblFiltered->hide();
    row->addWidget(lblFiltered);
    lblAllCount = new QLabel(tr("共%1条").arg(0));
    lblAllCount->setObjectName(QStringLiteral("lblAllCount"));
    lblAllCount->setFixedWidth(94);
    lblAllCount->setAlignment(Qt::AlignCenter);
    row->addWidget(lblAllCount);

    PageArea = new QWidget;
    PageArea->setObjectName(QStringLiteral("PageArea"));
    PageArea->setAttribute(Qt::WA_StyledBackground);
    PageArea->setFixedWidth(270);
    auto *links = new QHBoxLayout(PageArea);
    links->setContentsMargins(0, 0, 0, 0);
    links->setSpacing(0);
    const auto link = [links](const char *name, const QString &text) {
        auto *l = new TClickLabel(text);
        l->setObjectName(QLatin1String(name));
        l->setFixedWidth(45);
        l->setAlignment(Qt::AlignCenter);
        l->setCursor(Qt::PointingHandCursor);
        links->addWidget(l);
        return l;
    };
    Label4 = link("Label4", tr("首页"));
    Label5 = link("Label5", tr("前页"));
    Label7 = link("Label7", tr("下页"));
    Label6 = link("Label6", tr("尾页"));
    // The page box starts at 1. Each change of its text tries to jump to that page.
    edtGo = new QLineEdit(QStringLiteral("1"));
    edtGo->setObjectName(QStringLiteral("edtGo"));
    edtGo->setFixedWidth(30);
    links->addWidget(edtGo);
    lblPageInfo = new QLabel(QStringLiteral("0/0"));
    lblPageInfo->setObjectName(QStringLiteral("lblPageInfo"));
    lblPageInfo->setAlignment(Qt::AlignCenter);
    links->addWidget(lblPageInfo, 1);
    row->addWidget(PageArea);

    connect(Label4, &TClickLabel::clicked, this, [this] { quietly([this] { ShowPage(1, false); }); });
    connect(Label5, &TClickLabel::clicked, this, [this] {
        quietly([this] {
            // The previous link does nothing on page 1 or on page 0.
            if (FModule->CurrentPage > 1)
                ShowPage(FModule->CurrentPage - 1, false);
        });
    });
    connect(Label7, &TClickLabel::clicked, this, [this] {
        quietly([this] {
            // The next link does nothing on the last page.
            if (FModule->CurrentPage < PageCount())
                ShowPage(FModule->CurrentPage + 1, false);
        });
    });
    // With no pages, PageCount is 0 and ShowPage ignores page 0.
    connect(Label6, &TClickLabel::clicked, this, [this] { quietly([this] { ShowPage(PageCount(), false); }); });
    connect(edtGo, &QLineEdit::textChanged, this, &TGoogleMainFrm::GoChanged);
    return PageBar;
}

QWidget *TGoogleMainFrm::BuildStatusBar()
{
    StatusBar = new QWidget;
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setFixedHeight(25);
    StatusBar->setAttribute(Qt::WA_StyledBackground);
    StatusBar->setStyleSheet(gradientCss("#StatusBar", "#F2BFF2"));
    auto *row = new QHBoxLayout(StatusBar);
    row->setContentsMargins(10, 0, 10, 0);
    lblContact = new QLabel(tr("联系QQ:") + MakerInfo().ContactNumber);
    lblContact->setObjectName(QStringLiteral("lblContact"));
    lblContact->setVisible(!MakerInfo().ContactNumber.isEmpty()); // nothing to show until configured
    QFont f = lblContact->font();
    f.setPixelSize(13);
    lblContact->setFont(f);
    QPalette pal = lblContact->palette();
    pal.setColor(QPalette::WindowText, QColor(0xDC, 0x14, 0x3C));
    lblContact->setPalette(pal);
    row->addWidget(lblContact);
    row->addSpacing(24);
    // Messages are cut to the strip's width (whole in their tooltips): the strip never widens the window.
    lblStatus = new TElidedLabel;
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setFont(f);
    row->addWidget(lblStatus, 1);
    lblShared = new TElidedLabel;
    lblShared->setObjectName(QStringLiteral("lblShared"));
    lblShared->setFont(f);
    // The shared-list label and the refused-rows button start hidden.
    lblShared->setVisible(false);
    row->addWidget(lblShared);
    btnSharedRefused = new QToolButton;
    btnSharedRefused->setObjectName(QStringLiteral("btnSharedRefused"));
    btnSharedRefused->setFont(f);
    btnSharedRefused->setAutoRaise(true);
    btnSharedRefused->setPalette(pal);
    // InstantPopup opens the retry/drop menu on a plain click.
    btnSharedRefused->setPopupMode(QToolButton::InstantPopup);
    btnSharedRefused->setVisible(false);
    auto *refusedMenu = new QMenu(btnSharedRefused);
    QAction *retry = refusedMenu->addAction(tr("重新上传"));
    retry->setObjectName(QStringLiteral("actRetryRefused"));
    connect(retry, &QAction::triggered, this, &TGoogleMainFrm::RetryRefusedClick);
    QAction *drop = refusedMenu->addAction(tr("丢弃…"));
    drop->setObjectName(QStringLiteral("actDropRefused"));
    connect(drop, &QAction::triggered, this, &TGoogleMainFrm::DropRefusedClick);
    btnSharedRefused->setMenu(refusedMenu);
    row->addWidget(btnSharedRefused);
    return StatusBar;
}

void TGoogleMainFrm::BuildDrawer(QWidget *host)
{
    // The frame is parented to the body rather than placed in a layout, so its position is set
    // only by hand and by the animation.
    Rectangle2 = new QFrame(host);
    Rectangle2->setObjectName(QStringLiteral("Rectangle2"));
    Rectangle2->setAttribute(Qt::WA_StyledBackground);
    Rectangle2->setStyleSheet(
        QStringLiteral("#Rectangle2 { background: white; border: none;"
                       " border-bottom-left-radius: 8px; border-bottom-right-radius: 8px; }"
                       " #Rectangle2 QLabel { font-size: 14px; } #Rectangle2 QLabel:hover { background: #EEF4FF; }"));
    auto *shadow = new QGraphicsDropShadowEffect(Rectangle2);
    // An alpha of 0.6 × 255, that is 153.
    shadow->setColor(QColor(0, 0, 0, int(0.6 * 255)));
    // Distance 3 at 45 degrees; softness 0.3 of the platform's full blur.
    const qreal d = 3.0 * std::cos(M_PI / 4);
    shadow->setOffset(d, d);
    shadow->setBlurRadius(9);
    Rectangle2->setGraphicsEffect(shadow);

    auto *items = new QVBoxLayout(Rectangle2);
    items->setContentsMargins(0, 0, 0, 0);
    items->setSpacing(0);
    const auto item = [items](const char *name, const QString &text) {
        auto *l = new TClickLabel(text);
        l->setObjectName(QLatin1String(name));
        l->setFixedHeight(DrawerItemHeight);
        l->setAlignment(Qt::AlignCenter);
        l->setCursor(Qt::PointingHandCursor);
        items->addWidget(l);
        return l;
    };
    const auto separator = [items] {
        auto *line = new QFrame;
        line->setObjectName(QStringLiteral("DrawerSeparator"));
        line->setFixedHeight(DrawerSeparatorHeight);
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);
        items->addWidget(line);
        return line;
    };
    mnuHelp = item("mnuHelp", tr("使用帮助"));
    separator();
    mnuClearList = item("mnuClearList", tr("清空列表数据"));
    separator();
    mnuClearEmail = item("mnuClearEmail", tr("清空邮件地址"));
    separator();
    mnuRestoreList = item("mnuRestoreList", tr("恢复上次清空的数据"));
    separator();
    mnuUndoDelete = item("mnuUndoDelete", tr("撤销删除(Ctrl+Z)"));
    // The separator above the contact item is kept, so that it can be hidden along with the item.
    QFrame *contactLine = separator();
    const TMakerInfo &maker = MakerInfo();
    mnuContact = item("mnuContact",
                      maker.ContactNumber.isEmpty() ? tr("联系我们") : tr("联系我们(%1)").arg(maker.ContactNumber));
    separator();
    mnuLanguage = item("mnuLanguage", tr("界面语言"));
    separator();
    mnuSharedList = item("mnuSharedList", tr("共享列表设置"));
    separator();
    mnuExit = item("mnuExit", tr("退出"));
    // Without the maker's web site there is nothing to contact.
    const bool contact = !maker.ContactUrl.isEmpty();
    mnuContact->setVisible(contact);
    contactLine->setVisible(contact);
    // The height counts only visible items, with one separator fewer than items. With the contact
    // item there are 9 items and 8 separators, giving 9 item heights plus 8 separator heights;
    // without it, 8 and 7.
    const int itemCount = contact ? 9 : 8;
    Rectangle2->setFixedHeight(itemCount * DrawerItemHeight + (itemCount - 1) * DrawerSeparatorHeight);
    // The width is the window's width at build time.
    Rectangle2->resize(width(), Rectangle2->height());

    // The drawer slides by animating its position over 200 ms.
    FloatAnimation2 = new QPropertyAnimation(Rectangle2, "pos", this);
    FloatAnimation2->setObjectName(QStringLiteral("FloatAnimation2"));
    FloatAnimation2->setDuration(200);

    connect(mnuHelp, &TClickLabel::clicked, this, &TGoogleMainFrm::HelpClick);
    connect(mnuClearList, &TClickLabel::clicked, this, &TGoogleMainFrm::ClearListClick);
    connect(mnuClearEmail, &TClickLabel::clicked, this, &TGoogleMainFrm::ClearEmailClick);
    connect(mnuRestoreList, &TClickLabel::clicked, this, &TGoogleMainFrm::RestoreListClick);
    connect(mnuUndoDelete, &TClickLabel::clicked, this, &TGoogleMainFrm::UndoDeleteClick);
    connect(mnuContact, &TClickLabel::clicked, this, &TGoogleMainFrm::ContactClick);
    connect(mnuLanguage, &TClickLabel::clicked, this, &TGoogleMainFrm::LanguageClick);
    connect(mnuSharedList, &TClickLabel::clicked, this, &TGoogleMainFrm::SharedListClick);
    connect(mnuExit, &TClickLabel::clicked, this, &TGoogleMainFrm::ExitClick);
}
