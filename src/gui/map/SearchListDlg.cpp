/*
 * Builds the batch-search dialog. At construction it reads the runner's settings into the spin
 * boxes, then shows the run through Refresh, which the owner calls again whenever the run changes.
 * Prepare must be given the map's page and view size before Searches can make tiles. Start does
 * not start the runner: it emits StartRequested with the items and settings. Pause and Stop act on
 * the runner directly.
 */
#include "gui/map/SearchListDlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

// The search a search page shows: the part of its address after /maps/search/.
QString SearchOf(const QUrl &page)
{
    // The decoded path turns percent escapes into characters but leaves '+' as it is, so the
    // replace below turns it into a space.
    const QString path = page.path(QUrl::FullyDecoded);
    const QString root = QStringLiteral("/maps/search/");
    // The root is searched for anywhere in the path, not only at its start; no match gives an
    // empty search.
    const qsizetype at = path.indexOf(root);
    if (at < 0)
        return QString();
    const QString rest = path.mid(at + root.size());
    // The search ends at the next '/' or at the end of the path. Example:
    // "/maps/search/coffee+shop/@x" leaves rest "coffee+shop/@x"; the slash at 11 cuts it to
    // "coffee+shop", which becomes "coffee shop".
    return rest.left(rest.indexOf(u'/') < 0 ? rest.size() : rest.indexOf(u'/')).replace(u'+', u' ');
}

} // namespace

TSearchListDlg::TSearchListDlg(QWidget *parent, TSearchRunner *runner)
    : QDialog(parent)
    , FRunner(runner)
{
    setObjectName(QStringLiteral("SearchListDlg"));
    setWindowTitle(tr("批量搜索"));
    resize(640, 560);

    edtKeywords = new QPlainTextEdit(this);
    edtKeywords->setPlaceholderText(tr("关键词，每行一个"));
    edtPlaces = new QPlainTextEdit(this);
    edtPlaces->setPlaceholderText(tr("地区，每行一个（可不填）"));
    radioPlaces = new QRadioButton(tr("每个关键词配每个地区"), this);
    radioPlaces->setChecked(true);
    radioTiles = new QRadioButton(tr("把地图上当前区域分成 N×N 块，每块搜索每个关键词"), this);
    spinTiles = new QSpinBox(this);
    // A tile grid is 2 x 2 to 10 x 10 and starts at 3 x 3.
    spinTiles->setRange(2, 10);
    spinTiles->setValue(3);
    spinStall = new QSpinBox(this);
    spinStall->setRange(1, 100);
    spinPauseMin = new QSpinBox(this);
    spinPauseMax = new QSpinBox(this);
    // Pauses are entered in whole seconds (0 to 600) and turned into milliseconds by Settings.
    for (QSpinBox *spin : {spinPauseMin, spinPauseMax}) {
        spin->setRange(0, 600);
        spin->setSuffix(tr(" 秒"));
    }
    lblRun = new QLabel(this);
    // Column 0 holds the search text (with its place, if any); column 1 holds the count of
    // listings it added.
    gridSearches = new QTableWidget(0, 2, this);
    gridSearches->setHorizontalHeaderLabels({tr("搜索"), tr("新增")});
    gridSearches->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    gridSearches->setEditTriggers(QAbstractItemView::NoEditTriggers);
    btnStart = new QPushButton(tr("开始"), this);
    btnStart->setToolTip(tr("按上面的设置开始新的批量搜索（代替正在进行的）"));
    btnPause = new QPushButton(tr("暂停"), this);
    btnStop = new QPushButton(tr("停止"), this);
    auto *btnClose = new QPushButton(tr("关闭"), this);

    auto *lists = new QGridLayout;
    lists->addWidget(new QLabel(tr("关键词："), this), 0, 0);
    lists->addWidget(new QLabel(tr("地区："), this), 0, 1);
    lists->addWidget(edtKeywords, 1, 0);
    lists->addWidget(edtPlaces, 1, 1);
    auto *tiles = new QHBoxLayout;
    tiles->addWidget(radioTiles);
    tiles->addWidget(spinTiles);
    tiles->addStretch(1);
    auto *form = new QFormLayout;
    form->addRow(tr("连续几次没有新结果就换下一个搜索："), spinStall);
    auto *pause = new QHBoxLayout;
    pause->addWidget(spinPauseMin);
    pause->addWidget(new QLabel(tr("到"), this));
    pause->addWidget(spinPauseMax);
    pause->addStretch(1);
    form->addRow(tr("两个搜索之间随机停顿："), pause);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {btnStart, btnPause, btnStop})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(btnClose);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(lists, 2);
    layout->addWidget(radioPlaces);
    layout->addLayout(tiles);
    layout->addLayout(form);
    layout->addWidget(lblRun);
    layout->addWidget(gridSearches, 3);
    layout->addLayout(buttons);

    // Each control gets an object name equal to its member name, so findChild can reach it by that
    // name.
    const std::pair<QObject *, const char *> names[]
        = {{edtKeywords, "edtKeywords"},   {edtPlaces, "edtPlaces"},       {radioPlaces, "radioPlaces"},
           {radioTiles, "radioTiles"},     {spinTiles, "spinTiles"},       {spinStall, "spinStall"},
           {spinPauseMin, "spinPauseMin"}, {spinPauseMax, "spinPauseMax"}, {lblRun, "lblRun"},
           {gridSearches, "gridSearches"}, {btnStart, "btnStart"},         {btnPause, "btnPause"},
           {btnStop, "btnStop"},           {btnClose, "btnClose"}};
    for (const auto &[control, name] : names)
        control->setObjectName(QLatin1String(name));

    connect(btnStart, &QPushButton::clicked, this, &TSearchListDlg::btnStartClick);
    // Pause and resume share one button: a Paused or Blocked run is resumed, any other state is
    // paused. Refresh keeps the label in step with the state.
    connect(btnPause, &QPushButton::clicked, this, [this] {
        if (FRunner->State() == TRunState::Paused || FRunner->State() == TRunState::Blocked)
            FRunner->Resume();
        else
            FRunner->Pause();
    });
    connect(btnStop, &QPushButton::clicked, FRunner, &TSearchRunner::Stop);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::close);

    // Only the stall count and the pause range come from the runner; the mode and tile count keep
    // their defaults. Division truncates, so 2500 ms shows as 2 s.
    const TRunSettings settings = FRunner->Settings;
    spinStall->setValue(settings.StallPolls);
    spinPauseMin->setValue(settings.PauseMinMs / 1000);
    spinPauseMax->setValue(settings.PauseMaxMs / 1000);
    Refresh();
}

// Tiles need a map view in the page's address. Without one, both tile controls are disabled and
// the places mode is forced. The page's own search fills the keywords only while that box is
// blank, so typed keywords are never replaced.
void TSearchListDlg::Prepare(const QUrl &page, QSize viewPx)
{
    FPage = page;
    FViewPx = viewPx;
    const bool hasView = SearchPlan::ViewOf(page).has_value();
    radioTiles->setEnabled(hasView);
    spinTiles->setEnabled(hasView);
    if (!hasView)
        radioPlaces->setChecked(true);
    const QString search = SearchOf(page);
    if (edtKeywords->toPlainText().trimmed().isEmpty() && !search.isEmpty())
        edtKeywords->setPlainText(search);
}

QList<TSearchItem> TSearchListDlg::Searches() const
{
    // Places mode pairs keywords with places through FromKeywords. Tiles mode appends each
    // keyword's tiles in keyword order and gives an empty list when FPage has no view.
    const QStringList keywords = SearchPlan::Lines(edtKeywords->toPlainText());
    if (!radioTiles->isChecked())
        return SearchPlan::FromKeywords(keywords, SearchPlan::Lines(edtPlaces->toPlainText()));
    QList<TSearchItem> out;
    if (const auto view = SearchPlan::ViewOf(FPage)) {
        for (const QString &keyword : keywords)
            out += SearchPlan::Tiles(keyword, *view, FViewPx, spinTiles->value());
    }
    return out;
}

TRunSettings TSearchListDlg::Settings() const
{
    TRunSettings settings;
    settings.StallPolls = spinStall->value();
    settings.PauseMinMs = spinPauseMin->value() * 1000;
    // The larger value becomes the maximum, so the range is never inverted. Example: min 30 and
    // max 10 give PauseMinMs 30000 and PauseMaxMs 30000.
    settings.PauseMaxMs = std::max(spinPauseMin->value(), spinPauseMax->value()) * 1000;
    return settings;
}

void TSearchListDlg::btnStartClick()
{
    const QList<TSearchItem> items = Searches();
    // An empty list emits nothing and shows a hint in lblRun; the next Refresh replaces the hint
    // with the run status.
    if (items.isEmpty()) {
        lblRun->setText(tr("请先填写至少一个关键词。"));
        return;
    }
    Q_EMIT StartRequested(items, Settings());
}

void TSearchListDlg::Refresh()
{
    // A reference into the runner's current run, read fresh on every call.
    const TSearchRun &run = FRunner->Run();
    const QString status = FRunner->StatusText();
    lblRun->setText(status.isEmpty() ? tr("没有进行中的批量搜索。") : status);
    // setRowCount drops rows beyond the run's size and adds empty ones. Existing cells are reused,
    // and missing ones are created below.
    gridSearches->setRowCount(int(run.Items.size()));
    for (int i = 0; i < run.Items.size(); ++i) {
        const TSearchItem &item = run.Items[i];
        // A search with a place shows as "text place"; one without shows only its text.
        const QString texts[2]
            = {item.At.isEmpty() ? item.Text : item.Text + u' ' + item.At, QString::number(item.Added)};
        for (int c = 0; c < 2; ++c) {
            QTableWidgetItem *cell = gridSearches->item(i, c);
            if (!cell) {
                cell = new QTableWidgetItem;
                gridSearches->setItem(i, c, cell);
            }
            cell->setText(texts[c]);
            QFont font = cell->font();
            // Only the runner's current item is bold, and only while the runner is active; every
            // other cell has bold cleared.
            font.setBold(i == run.Current && FRunner->IsActive());
            cell->setFont(font);
        }
    }
    const bool active = FRunner->IsActive();
    btnPause->setEnabled(active);
    btnStop->setEnabled(active);
    // The button reads as "resume" in exactly the states where the click handler resumes.
    btnPause->setText(FRunner->State() == TRunState::Paused || FRunner->State() == TRunState::Blocked ? tr("继续")
                                                                                                      : tr("暂停"));
}
