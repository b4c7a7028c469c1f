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

namespace {
constexpr int PageSize = 20;
constexpr int ToolbarHeight = 38;
constexpr int TopBandHeight = 90;
constexpr int DrawerItemHeight = 41;
constexpr int DrawerSeparatorHeight = 4;

// Runs a user action; its failures end it quietly, as paging and the commands report none.
template<typename F>
void quietly(F &&action)
{
    try {
        action();
    } catch (const std::exception &) {
    }
}

// The nine of the paged grid, then what the card shows besides.
constexpr TListingField GridFields[] = {
    TListingField::NO,      TListingField::NAME, TListingField::PHONE,  TListingField::ADDRESS,
    TListingField::URL,     TListingField::EMAIL, TListingField::CLASS, TListingField::KEYWORD,
    TListingField::TIME,    TListingField::RATING, TListingField::REVIEWS, TListingField::MAPURL};
constexpr int GridColumns = int(std::size(GridFields));
constexpr int UrlColumn = 4;
constexpr int MapUrlColumn = 11;

QStringList GridFieldNames()
{
    QStringList names;
    for (TListingField f : GridFields)
        names << ListingSchema::Name(f).toString();
    return names;
}

// Vertical gradient: the colour at the bottom, white at the top.
QString gradientCss(const char *selector, const char *colour)
{
    return QStringLiteral("%1 { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #FFFFFF, stop:1 %2); }")
        .arg(QLatin1String(selector), QLatin1String(colour));
}

// The grid's column header: green and yellow-green sections with azure bold text.
class TGridHeader : public QHeaderView
{
public:
    explicit TGridHeader(QWidget *parent)
        : QHeaderView(Qt::Horizontal, parent)
    { }

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override
    {
        if (!rect.isValid())
            return;
        painter->save();
        painter->fillRect(rect, logicalIndex % 2 == 0 ? QColor(0x00, 0x80, 0x00) : QColor(0x9A, 0xCD, 0x32));
        QFont font = painter->font();
        font.setBold(true);
        font.setPixelSize(15);
        painter->setFont(font);
        painter->setPen(QColor(0xF0, 0xFF, 0xFF));
        const QString text = model() ? model()->headerData(logicalIndex, orientation()).toString() : QString();
        painter->drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, PubString::Trim(text));
        painter->restore();
    }
};
} // namespace

TSwitch::TSwitch(QWidget *parent)
    : QCheckBox(parent)
{
    setFixedSize(TSwitch::sizeHint()); // no virtual dispatch in a constructor anyway
    setCursor(Qt::PointingHandCursor);
}

void TSwitch::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(1, 3, -1, -3);
    p.setPen(Qt::NoPen);
    p.setBrush(isChecked() ? QColor(0x2E, 0x9E, 0x48) : QColor(0xC8, 0xC8, 0xC8));
    p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    const qreal d = height() - 4;
    const qreal x = isChecked() ? width() - d - 2 : 2;
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(x, 2, d, d));
}

TGoogleMainFrm::TGoogleMainFrm(TListingModule *module, TMainWindowOptions options, QWidget *parent)
    : QMainWindow(parent)
    , FOptions(std::move(options))
{
    if (!module) {
        FOwnModule = std::make_unique<TListingModule>();
        module = FOwnModule.get();
    }
    FModule = module;
    FView = std::make_unique<TListingView>(GridFieldNames());
    FView->SetSearchElsewhere(true);
    // The grid's view follows the table; appended rows it takes in by itself.
    TListingTable *table = FModule->ListingTable;
    connect(table, &TListingTable::RowsRemoved, this, [this](const QList<int> &Rows) { FView->RowsRemoved(Rows); });
    connect(table, &TListingTable::CellChanged, this, [this](int Row) { FView->RowsChanged({Row}); });
    connect(table, &TListingTable::FieldCleared, this, [this] { FView->Invalidate(); });
    connect(table, &TListingTable::RowsTruncated, this, [this] { FView->Invalidate(); });
    connect(table, &TListingTable::TableReset, this, [this] { FView->Invalidate(); });
    BuildUi();
    FormCreate();
}

TGoogleMainFrm::~TGoogleMainFrm()
{
    SaveData();
}

TListingOptions TGoogleMainFrm::ChosenOptions() const
{
    TListingOptions options;
    options.NoPhone = cknophone->isChecked();
    options.NoWeb = cknoweb->isChecked();
    options.ByNameAddress = radionameaddress->isChecked();
    options.ByPlace = radioplace->isChecked();
    options.Language = UiLanguage::Choice();
    options.Shared = FSharedSettings;
    options.MinRating = edtMinRating->text();
    options.MinReviews = edtMinReviews->text();
    return options;
}

// ---------------------------------------------------------------- layout

void TGoogleMainFrm::BuildUi()
{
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
    column->addWidget(BuildGrid(), 1);
    column->addWidget(BuildPageBar());
    column->addWidget(BuildStatusBar());
    BuildDrawer(body);

    for (QWidget *w : {static_cast<QWidget *>(body), LayoutMain, StatusBar, PageBar,
                       static_cast<QWidget *>(lblAllCount), static_cast<QWidget *>(Rectangle2)})
        w->installEventFilter(this);
    StringGrid1->viewport()->installEventFilter(this);
    BuildHints();
}

QWidget *TGoogleMainFrm::BuildToolbar()
{
    LayoutMain = new QWidget;
    LayoutMain->setObjectName(QStringLiteral("LayoutMain"));
    LayoutMain->setFixedHeight(ToolbarHeight);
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
    LayoutTop->setStyleSheet(
        gradientCss("#LayoutTop", "#97ECEC"));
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
    second->setFixedHeight(TopBandHeight - 40);
    auto *secondRow = new QHBoxLayout(second);
    secondRow->setContentsMargins(0, 0, 0, 0);
    secondRow->setSpacing(8);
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
    edtMinRating = minimum("edtMinRating", tr("最低评分"), tr("不限"),
                           new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-5]([.,][0-9])?")), this));
    secondRow->addSpacing(16);
    edtMinReviews = minimum("edtMinReviews", tr("最少评论数"), tr("不限"),
                            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{1,9}")), this));
    secondRow->addStretch(1);
    // A translated text longer than the Chinese one widens its button instead of being cut.
    const auto button = [](const char *name, const QString &text, int width) {
        auto *b = new QPushButton(text);
        b->setObjectName(QLatin1String(name));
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
    StringGrid1 = new QTableWidget(0, GridColumns);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    auto *header = new TGridHeader(StringGrid1);
    StringGrid1->setHorizontalHeader(header);
    StringGrid1->setHorizontalHeaderLabels({tr("序号"), tr("名称"),
                                            tr("电话"), tr("地址"),
                                            tr("网址"), tr("邮件地址"),
                                            tr("  类别"), tr("采集关键词"),
                                            tr("采集时间"), tr("评分"),
                                            tr("评论数"), tr("地图链接")});
    header->setFixedHeight(40);
    header->setSectionsClickable(true);
    header->setHighlightSections(false);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(false);
    const int widths[GridColumns] = {50, 180, 150, 220, -1, 150, -1, -1, 150, 50, 60, -1};
    for (int c = 0; c < GridColumns; ++c)
        if (widths[c] > 0)
            StringGrid1->setColumnWidth(c, widths[c]);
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
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);

    connect(StringGrid1, &QTableWidget::cellClicked, this, [this] { CloseDrawer(); });
    connect(StringGrid1, &QTableWidget::cellDoubleClicked, this, [this] { GridDoubleClick(); });

    // A right click on a header sorts by that column; a plain click still widens it.
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header, &QWidget::customContextMenuRequested, this, [this, header](const QPoint &at) {
        const int column = header->logicalIndexAt(at);
        if (column < 0)
            return;
        QMenu menu(this);
        menu.setObjectName(QStringLiteral("mnuSort"));
        using O = TListingView::TOrder;
        for (const auto &[text, order] : {std::pair {tr("升序排列"), O::Ascending}, std::pair {tr("降序排列"), O::Descending},
                                          std::pair {tr("按采集顺序排列"), O::Collection}})
            connect(menu.addAction(text), &QAction::triggered, this, [this, column, order = order] { SortGrid(column, order); });
        menu.exec(header->mapToGlobal(at));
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
    connect(edtSearch, &QLineEdit::textChanged, this, &TGoogleMainFrm::SearchChanged);
    row->addStretch(1);
    lblFiltered = new QLabel;
    lblFiltered->setObjectName(QStringLiteral("lblFiltered"));
    lblFiltered->setAlignment(Qt::AlignCenter);
    lblFiltered->setContentsMargins(8, 0, 8, 0);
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
            if (FModule->CurrentPage > 1)
                ShowPage(FModule->CurrentPage - 1, false);
        });
    });
    connect(Label7, &TClickLabel::clicked, this, [this] {
        quietly([this] {
            if (FModule->CurrentPage < PageCount())
                ShowPage(FModule->CurrentPage + 1, false);
        });
    });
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
    lblStatus = new QLabel;
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setFont(f);
    row->addWidget(lblStatus, 1);
    lblShared = new QLabel;
    lblShared->setObjectName(QStringLiteral("lblShared"));
    lblShared->setFont(f);
    lblShared->setVisible(false);
    row->addWidget(lblShared);
    return StatusBar;
}

void TGoogleMainFrm::BuildDrawer(QWidget *host)
{
    Rectangle2 = new QFrame(host);
    Rectangle2->setObjectName(QStringLiteral("Rectangle2"));
    Rectangle2->setAttribute(Qt::WA_StyledBackground);
    Rectangle2->setStyleSheet(QStringLiteral(
        "#Rectangle2 { background: white; border: none;"
        " border-bottom-left-radius: 8px; border-bottom-right-radius: 8px; }"
        " #Rectangle2 QLabel { font-size: 14px; } #Rectangle2 QLabel:hover { background: #EEF4FF; }"));
    auto *shadow = new QGraphicsDropShadowEffect(Rectangle2);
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
    QFrame *contactLine = separator();
    const TMakerInfo &maker = MakerInfo();
    mnuContact = item("mnuContact", maker.ContactNumber.isEmpty() ? tr("联系我们") : tr("联系我们(%1)").arg(maker.ContactNumber));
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
    const int itemCount = contact ? 8 : 7;
    Rectangle2->setFixedHeight(itemCount * DrawerItemHeight + (itemCount - 1) * DrawerSeparatorHeight);
    Rectangle2->resize(width(), Rectangle2->height());

    FloatAnimation2 = new QPropertyAnimation(Rectangle2, "pos", this);
    FloatAnimation2->setObjectName(QStringLiteral("FloatAnimation2"));
    FloatAnimation2->setDuration(200);

    connect(mnuHelp, &TClickLabel::clicked, this, &TGoogleMainFrm::HelpClick);
    connect(mnuClearList, &TClickLabel::clicked, this, &TGoogleMainFrm::ClearListClick);
    connect(mnuClearEmail, &TClickLabel::clicked, this, &TGoogleMainFrm::ClearEmailClick);
    connect(mnuRestoreList, &TClickLabel::clicked, this, &TGoogleMainFrm::RestoreListClick);
    connect(mnuContact, &TClickLabel::clicked, this, &TGoogleMainFrm::ContactClick);
    connect(mnuLanguage, &TClickLabel::clicked, this, &TGoogleMainFrm::LanguageClick);
    connect(mnuSharedList, &TClickLabel::clicked, this, &TGoogleMainFrm::SharedListClick);
    connect(mnuExit, &TClickLabel::clicked, this, &TGoogleMainFrm::ExitClick);
}

// ---------------------------------------------------------------- life cycle

void TGoogleMainFrm::FormCreate()
{
    FModule->CurrentPage = 0;
    FModule->IsCollecting = false;
    StringGrid1->setRowCount(0);
    Rectangle2->move(0, DrawerClosedY());
    LayoutTop->setFixedHeight(TopBandHeight);
}

void TGoogleMainFrm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (FShownOnce)
        return;
    FShownOnce = true;
    Rectangle2->raise();
    setWindowTitle(lblCaption->text());
    QGuiApplication::setApplicationDisplayName(windowTitle());
    LoadData();
    RestoreListings();
}

void TGoogleMainFrm::closeEvent(QCloseEvent *event)
{
    SaveData();
    event->accept();
}

void TGoogleMainFrm::RestoreListings()
{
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
    if (!TSettingsFile::Load(FModule->SettingsFolder, options))
        return;
    cknophone->setChecked(options.NoPhone);
    cknoweb->setChecked(options.NoWeb);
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
    if (TSettingsFile::Save(FModule->SettingsFolder, ChosenOptions())) {
        FSettingsFailureShown = false;
        return;
    }
    if (FSettingsFailureShown)
        return;
    FSettingsFailureShown = true;
    ShowStatus(tr("设置无法保存到“%1”。").arg(QDir::toNativeSeparators(TSettingsFile::FileName(FModule->SettingsFolder))));
}

TQavMemoryDataSet *TGoogleMainFrm::GetMds()
{
    if (ExportFrm) {
        // The dialog's grid reference is its "StringGrid1" property.
        ExportFrm->setProperty("StringGrid1", QVariant::fromValue<QObject *>(StringGrid1));
    }
    return &FModule->ListingTable->Records();
}

// ---------------------------------------------------------------- intake

void TGoogleMainFrm::AddOneToMds(const QString &NAME, const QString &PHONE, const QString &ADDRESS,
                                 const QString &URL, const QString &EMAIL, const QString &ACLASS,
                                 const QString &KEYWORD)
{
    // The controls are read at every call: the user may switch them mid-collection.
    if (FModule->Intake().Add(ChosenOptions(), NAME, PHONE, ADDRESS, URL, EMAIL, ACLASS, KEYWORD) == TIntakeOutcome::Added)
        RefreshAfterAppend();
}

TIntakeOutcome TGoogleMainFrm::AddListing(const TFeedListing &Listing)
{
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

// ---------------------------------------------------------------- paging

TListingView &TGoogleMainFrm::View() const
{
    FView->Update(FModule->ListingTable->Records());
    if (FView->SearchPending())
        StartSearch();
    return *FView;
}

void TGoogleMainFrm::StartSearch() const
{
    auto job = std::make_shared<const TListingView::TSearchJob>(FView->SearchJob());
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
    watcher->setFuture(QtConcurrent::run([job] { return TListingView::RunSearch(*job); }));
}

void TGoogleMainFrm::ShowSearchResult()
{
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
    return int(std::ceil(double(n) / PageSize));
}

void TGoogleMainFrm::ClearGridCells()
{
    for (int r = 0; r < StringGrid1->rowCount(); ++r)
        for (int c = 0; c < StringGrid1->columnCount(); ++c)
            if (QTableWidgetItem *it = StringGrid1->item(r, c))
                it->setText(QString());
    StringGrid1->viewport()->update();
}

void TGoogleMainFrm::ShowPage(int Page, bool Lock)
{
    std::unique_lock<std::mutex> guard(FModule->ListingLock, std::defer_lock);
    if (Lock)
        guard.lock();
    if (Page > PageCount() || Page < 1)
        return;
    ClearGridCells();
    StringGrid1->setRowCount(PageSize);
    const TQavMemoryDataSet *t = &FModule->ListingTable->Records();
    const TMField *fields[GridColumns];
    for (int c = 0; c < GridColumns; ++c)
        fields[c] = t->FieldByName(ListingSchema::Name(GridFields[c]).toString());
    const TListingView &view = View();
    const int count = view.Count();
    for (int i = 0; i < PageSize; ++i) {
        const int shown = (Page - 1) * PageSize + i;
        if (shown == count)
            break;
        const int row = view.TableRow(shown);
        for (int c = 0; c < GridColumns; ++c) {
            const QString value = fields[c]->AsStringEx(row);
            if (QTableWidgetItem *it = StringGrid1->item(i, c))
                it->setText(value);
            else
                StringGrid1->setItem(i, c, new QTableWidgetItem(value));
        }
    }
    FModule->CurrentPage = Page;
    UpdateCounters();
    ShowEmailStatus();
}

void TGoogleMainFrm::UpdateCounters()
{
    lblAllCount->setText(tr("共%1条").arg(FModule->ListingTable->RecordCount()));
    const TListingView &view = View();
    lblFiltered->setVisible(!view.Search().trimmed().isEmpty());
    lblFiltered->setText(tr("筛选出%1条").arg(view.Count()));
    lblPageInfo->setText(QString::number(FModule->CurrentPage) + u'/' + QString::number(PageCount()));
}

QString TGoogleMainFrm::CellText(int row, int col) const
{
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
    OpenInShell(CellText(row, StringGrid1->currentColumn() == MapUrlColumn ? MapUrlColumn : UrlColumn));
}

void TGoogleMainFrm::SearchChanged(const QString &text)
{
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
    quietly([this] { ShowPage(1, false); });
}

TListingSnapshot TGoogleMainFrm::ShownRows() const
{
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
    for (const QModelIndex &index : StringGrid1->selectionModel()->selectedRows())
        gridRows << index.row();
    std::sort(gridRows.begin(), gridRows.end());
    for (int gridRow : gridRows) {
        const int shown = (page - 1) * PageSize + gridRow;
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
    QList<QStringList> lines;
    QStringList header;
    for (int c = 0; c < GridColumns; ++c)
        header << PubString::Trim(StringGrid1->horizontalHeaderItem(c)->text());
    lines << header;
    const QStringList names = GridFieldNames();
    for (int row : rows) {
        QStringList cells;
        for (const QString &name : names)
            cells << FModule->ListingTable->Records().FieldByName(name)->AsStringEx(row);
        lines << cells;
    }
    QGuiApplication::clipboard()->setText(Exporters::TsvText(lines, 2));
    ShowStatus(tr("已复制%1条数据。").arg(rows.size()));
}

void TGoogleMainFrm::DeleteSelectedRows()
{
    const QList<int> rows = SelectedTableRows();
    if (rows.isEmpty() || RefusedWhileShared())
        return;
    if (!Pub().MsgYesNoDefaultNoBox(tr("确认要删除选中的%1条数据吗？").arg(rows.size())))
        return;
    std::lock_guard<std::mutex> guard(FModule->ListingLock);
    quietly([this, &rows] {
        FModule->DeleteRows(rows);
        const int page = std::min(std::max(FModule->CurrentPage, 1), PageCount());
        if (page > 0) {
            ShowPage(page, false);
        } else {
            ClearGridCells();
            FModule->CurrentPage = 0;
            UpdateCounters();
        }
    });
    ShowStatus(tr("已删除%1条数据。").arg(rows.size()));
}

// ---------------------------------------------------------------- drawer

int TGoogleMainFrm::DrawerClosedY() const
{
    return -(Rectangle2->height() + ToolbarHeight + 20);
}

int TGoogleMainFrm::DrawerOpenY() const
{
    return ToolbarHeight;
}

void TGoogleMainFrm::OpenDrawer()
{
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
    FloatAnimation2->stop();
    FloatAnimation2->setStartValue(QPoint(Rectangle2->x(), DrawerOpenY()));
    FloatAnimation2->setEndValue(QPoint(Rectangle2->x(), DrawerClosedY()));
    FloatAnimation2->start();
}

void TGoogleMainFrm::btn_AllMenuClick()
{
    Rectangle2->resize(centralWidget()->width(), Rectangle2->height());
    if (Rectangle2->y() == DrawerClosedY())
        OpenDrawer();
    else
        CloseDrawer();
}

bool TGoogleMainFrm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == StringGrid1 && (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
        auto *key = static_cast<QKeyEvent *>(event);
        const bool copy = key->matches(QKeySequence::Copy), remove = key->matches(QKeySequence::Delete);
        if (copy || remove) {
            event->accept();
            if (event->type() == QEvent::KeyPress)
                copy ? CopySelectedRows() : DeleteSelectedRows();
            return true;
        }
    }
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

void TGoogleMainFrm::ExitClick()
{
    QCoreApplication::quit();
}

void TGoogleMainFrm::ClearListClick()
{
    CloseDrawer();
    if (RefusedWhileShared())
        return;
    if (!Pub().MsgYesNoDefaultNoBox(tr("确认要清空列表中的所有数据吗？清空后可用菜单“恢复上次清空的数据”找回。")))
        return;
    // The open map page would refill the list at its next poll.
    if (auto *map = qobject_cast<TGoogleSubFrm *>(FMapWindow.data()); map && map->PauseAutoCollect())
        ShowStatus(tr("列表已清空，地图窗口的自动采集已暂停；勾选“自动采集”可继续采集。"));
    QFile::remove(TSettingsFile::BreakFileName(FModule->SettingsFolder));
    quietly([this] {
        FModule->ClearList();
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
    if (restored == 0) {
        Pub().MsgBox(tr("没有可恢复的数据。"));
        return;
    }
    quietly([this] { ShowPage(1, false); });
    UpdateCounters();
    ShowStatus(tr("已恢复上次清空的%1条数据。").arg(restored));
}

// ---------------------------------------------------------------- shared list

bool TGoogleMainFrm::RefusedWhileShared()
{
    if (!FModule->Shared())
        return false;
    // The list is the team's: one machine neither empties it nor adds an old list to it.
    Pub().MsgBox(tr("共享列表由团队共用，不能在本机清空、删除或恢复。要从空列表开始，请在“共享列表设置”中换一个列表名称；要恢复本机清空的数据，请先切换回本机列表。"));
    return true;
}

void TGoogleMainFrm::SharedListClick()
{
    CloseDrawer();
    TSharedListDialog dialog(FSharedSettings, FSharedPassword, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const TSharedListSettings settings = dialog.Settings();
    if (settings == FSharedSettings && dialog.Password() == FSharedPassword && (FModule->Shared() || !settings.IsSet()))
        return;
    SwitchShared(settings, dialog.Password(), true);
    SaveData();
}

void TGoogleMainFrm::SwitchShared(const TSharedListSettings &Settings, const QString &Password, bool Ask)
{
    FSharedSettings = Settings;
    FSharedPassword = Password;
    FPasswordAsked = !Password.isEmpty();
    bool upload = false;
    const int rows = FModule->ListingTable->RecordCount();
    if (Ask && Settings.IsSet() && rows > 0) {
        // Nothing is copied without asking; a list not sent up is kept as the last cleared one.
        upload = Pub().MsgYesNoBox(tr("是否把当前列表的%1条数据上传到共享列表“%2”？\n选“否”则当前列表被清空，切换回本机列表后可用菜单“恢复上次清空的数据”找回。")
                                       .arg(rows)
                                       .arg(Settings.ListName));
        if (!upload)
            quietly([this] { FModule->ClearList(); });
    }
    FModule->SetShared(Settings, Password);
    if (TSharedList *shared = FModule->Shared()) {
        connect(shared, &TSharedList::StateChanged, this, &TGoogleMainFrm::SharedStateChanged, Qt::UniqueConnection);
        connect(shared, &TSharedList::TableChanged, this, &TGoogleMainFrm::SharedTableChanged, Qt::UniqueConnection);
        if (upload)
            shared->UploadTable(ChosenOptions());
    }
    SharedTableChanged();
    SharedStateChanged();
}

void TGoogleMainFrm::SharedStateChanged()
{
    TSharedList *shared = FModule->Shared();
    lblShared->setVisible(shared != nullptr);
    if (!shared)
        return;
    const QString list = shared->Settings().ListName;
    switch (shared->State()) {
    case TSharedState::Off:
    case TSharedState::Offline:
        lblShared->setText(tr("共享列表“%1”：离线，%2条待上传").arg(list).arg(shared->PendingCount()));
        break;
    case TSharedState::CatchingUp:
        lblShared->setText(tr("共享列表“%1”：正在同步").arg(list));
        break;
    case TSharedState::Connected:
        lblShared->setText(tr("共享列表“%1”：已连接").arg(list));
        break;
    }
    if (!shared->Message().isEmpty())
        ShowStatus(shared->Message());
    // The password is asked once a run, when ~/.pgpass has none.
    const TSharedFault fault = shared->Fault();
    if ((fault == TSharedFault::NoPassword || fault == TSharedFault::WrongPassword) && !FPasswordAsked && isVisible()) {
        FPasswordAsked = true;
        QTimer::singleShot(0, this, [this] {
            bool ok = false;
            const QString password = QInputDialog::getText(this, tr("共享列表设置"), tr("用户“%1”的密码：").arg(FSharedSettings.User),
                                                           QLineEdit::Password, QString(), &ok);
            if (ok && !password.isEmpty())
                SwitchShared(FSharedSettings, password, false);
        });
    }
}

void TGoogleMainFrm::SharedTableChanged()
{
    quietly([this] { ShowPage(std::max(1, FModule->CurrentPage), false); });
    UpdateCounters();
}
