/*
 * Builds the export window and runs one export at a time. The user picks a format, a count per
 * file, a name prefix, and whether only the main list's shown rows go out. btnStartClick checks
 * the count, copies the rows, asks for a folder, remembers folder and format, and hands the copy
 * with its TExportOptions to TExportRunner. The runner reports through its Progress and Finished
 * signals, handled by OnProgress and OnFinished, while SetBusy locks the inputs in between. The
 * data comes from GetMds, Mds or GetShownRows as the owner sets them; the folder dialog and folder
 * opener are function members that can be swapped.
 */
#include "gui/export/ExportFrm.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDesktopServices>
#include <QUrl>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "export/ExportMemory.h"
#include "export/ExportRunner.h"
#include "export/Exporters.h"
#include "listings/ListingSnapshot.h"
#include "util/Pub.h"
#include "util/AppFolders.h"
#include "util/PubApp.h"

#include <QShortcut>

TExportFrm::TExportFrm(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("ExportFrm"));
    // Closing deletes the window, and with it the runner, which is its child.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("数据导出"));
    resize(603, 546);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto *toolbar = new QWidget(this);
    toolbar->setObjectName(QStringLiteral("ToolBar1"));
    toolbar->setFixedHeight(60);
    auto *tl = new QHBoxLayout(toolbar);
    lblCaption = new QLabel(tr("数据导出"), toolbar);
    lblCaption->setObjectName(QStringLiteral("lblCaption"));
    QFont capFont(QStringLiteral("黑体"));
    capFont.setPointSize(15);
    lblCaption->setFont(capFont);
    btnStart = new QPushButton(tr("开始导出"), toolbar);
    btnStart->setObjectName(QStringLiteral("btnStart"));
    Button1 = new QPushButton(tr("返回"), toolbar);
    Button1->setObjectName(QStringLiteral("Button1"));
    btnStart->setToolTip(tr("选择文件夹并开始导出"));
    Button1->setToolTip(tr("关闭这个窗口") + QStringLiteral(" (Esc)"));
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Esc goes through the button's click, so it takes the same path as "返回": close, then
    // closeEvent.
    connect(escape, &QShortcut::activated, Button1, &QPushButton::click);
    tl->addWidget(lblCaption);
    tl->addStretch(1);
    tl->addWidget(btnStart);
    tl->addWidget(Button1);
    root->addWidget(toolbar);

    auto *area = new QWidget(this);
    area->setObjectName(QStringLiteral("OptionArea"));
    area->setAttribute(Qt::WA_StyledBackground);
    area->setStyleSheet(QStringLiteral("#OptionArea { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, "
                                       "stop:0 #E7BCBC, stop:1 white); }"));
    auto *al = new QVBoxLayout(area);
    al->setContentsMargins(40, 20, 40, 20);
    Label1 = new QLabel(tr("导出文件格式"), area);
    Label1->setObjectName(QStringLiteral("Label1"));
    al->addWidget(Label1);
    // Exclusive, so exactly one format is checked; SelectedFormat reads the buttons one by one.
    auto *group = new QButtonGroup(this);
    auto option = [&](QRadioButton *&rb, const char *name, const QString &text, const QString &tip) {
        rb = new QRadioButton(text, area);
        rb->setToolTip(tip);
        rb->setObjectName(QLatin1String(name));
        group->addButton(rb);
        al->addWidget(rb);
    };
    option(RadioButton1, "RadioButton1", tr("导出到Excel"), tr("每条数据一行的Excel工作簿（.xlsx）"));
    option(RadioButton2, "RadioButton2", tr("导出电话到Txt文件"), tr("电话号码的文本文件，每行一个"));
    option(RadioButton3, "RadioButton3", tr("导出到VCF(VCard)"),
           tr("通讯录名片文件（vCard 3.0），可导入手机或邮件程序"));
    option(RadioButton5, "RadioButton5", tr("导出邮件地址到Txt文件"), tr("邮件地址的文本文件，每行一个"));
    option(RadioButton6, "RadioButton6", tr("导出网址到Txt文件"), tr("网址的文本文件，每行一个"));
    option(RadioButton7, "RadioButton7", tr("导出到CSV(Excel兼容)"), tr("UTF-8编码的CSV文件，Excel可以直接打开"));
    group->setExclusive(true);

    auto *countRow = new QHBoxLayout();
    Label2 = new QLabel(tr("每"), area);
    Label2->setObjectName(QStringLiteral("Label2"));
    edtCount = new QLineEdit(area);
    edtCount->setObjectName(QStringLiteral("edtCount"));
    edtCount->setFixedWidth(100);
    edtCount->setToolTip(tr("每个文件最多的数据条数"));
    Label4 = new QLabel(tr("条一个文件"), area);
    Label4->setObjectName(QStringLiteral("Label4"));
    countRow->addWidget(Label2);
    countRow->addWidget(edtCount);
    countRow->addWidget(Label4);
    countRow->addStretch(1);
    al->addSpacing(12);
    al->addLayout(countRow);

    auto *prefixRow = new QHBoxLayout();
    Label3 = new QLabel(tr("每条的名称前加"), area);
    Label3->setObjectName(QStringLiteral("Label3"));
    edtAddCon = new QLineEdit(area);
    edtAddCon->setObjectName(QStringLiteral("edtAddCon"));
    edtAddCon->setFixedWidth(200);
    edtAddCon->setToolTip(tr("加在每条数据名称前面的文字，可以不填"));
    prefixRow->addWidget(Label3);
    prefixRow->addWidget(edtAddCon);
    prefixRow->addStretch(1);
    al->addLayout(prefixRow);

    ckShownOnly = new QCheckBox(tr("只导出列表中显示的数据（按搜索和排序）"), area);
    ckShownOnly->setObjectName(QStringLiteral("ckShownOnly"));
    ckShownOnly->setToolTip(tr("只导出主窗口列表按当前搜索筛选出的数据，顺序与列表相同"));
    al->addWidget(ckShownOnly);

    // Busy indicator: an endless bar, centred.
    AniIndicator1 = new QProgressBar(area);
    AniIndicator1->setObjectName(QStringLiteral("AniIndicator1"));
    // A range of 0 to 0 makes the bar run its endless busy animation instead of showing a value.
    AniIndicator1->setRange(0, 0);
    AniIndicator1->setTextVisible(false);
    AniIndicator1->setFixedWidth(160);
    AniIndicator1->hide();
    al->addStretch(1);
    al->addWidget(AniIndicator1, 0, Qt::AlignHCenter);
    al->addStretch(1);
    root->addWidget(area, 1);

    auto *status = new QWidget(this);
    status->setObjectName(QStringLiteral("StatusBar1"));
    status->setAttribute(Qt::WA_StyledBackground);
    status->setFixedHeight(25);
    status->setStyleSheet(QStringLiteral("#StatusBar1 { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, "
                                         "stop:0 #F2BFF2, stop:1 white); }"));
    auto *sl = new QHBoxLayout(status);
    sl->setContentsMargins(8, 0, 8, 0);
    lblHint = new QLabel(status);
    lblHint->setObjectName(QStringLiteral("lblHint"));
    QFont hintFont = lblHint->font();
    hintFont.setPointSize(13);
    lblHint->setFont(hintFont);
    lblHint->setStyleSheet(QStringLiteral("color: crimson;"));
    ProgressBar1 = new QProgressBar(status);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setFixedWidth(200);
    ProgressBar1->setMaximumHeight(18);
    sl->addWidget(lblHint, 1);
    sl->addWidget(ProgressBar1);
    root->addWidget(status);

    FRunner = new TExportRunner(this);
    connect(FRunner, &TExportRunner::Progress, this, &TExportFrm::OnProgress);
    connect(FRunner, &TExportRunner::Finished, this, &TExportFrm::OnFinished);
    connect(btnStart, &QPushButton::clicked, this, &TExportFrm::btnStartClick);
    connect(Button1, &QPushButton::clicked, this, &TExportFrm::Button1Click);

    // Kept as members so another folder dialog or opener can be put in; btnStartClick treats a
    // missing ChooseFolder like a cancelled dialog.
    OpenFolder = [](const QString &folder) { QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); };
    ChooseFolder
        = [this](const QString &start) { return QFileDialog::getExistingDirectory(this, tr("选择导出文件夹"), start); };
    FormCreate();
}

// The runner, a child, stops and waits for a running export: the part being written is dropped.
TExportFrm::~TExportFrm() = default;

void TExportFrm::FormCreate()
{
    // 10000 matches TExportOptions' default per file; ShowRemembered may then change the format,
    // but not this count.
    edtCount->setText(QStringLiteral("10000"));
    RadioButton1->setChecked(true);
    ProgressBar1->hide();
    Mds = nullptr;
    SettingsFolder = TAppFolders::Current().Settings;
    ShowRemembered();
}

void TExportFrm::ShowRemembered()
{
    const TExportMemory memory = TExportMemory::Load(SettingsFolder);
    // With no format remembered, the Excel choice made in FormCreate stays.
    if (!memory.Format)
        return;
    // Each button is checked in turn until SelectedFormat equals the remembered one; if none does,
    // Excel is checked again.
    for (QRadioButton *rb : {RadioButton1, RadioButton2, RadioButton3, RadioButton5, RadioButton6, RadioButton7}) {
        rb->setChecked(true);
        if (SelectedFormat() == *memory.Format)
            return;
    }
    RadioButton1->setChecked(true);
}

QObject *TExportFrm::StringGrid1Object() const { return StringGrid1.data(); }

// A grid that is not a QTableWidget gives null here.
void TExportFrm::SetStringGrid1Object(QObject *Grid) { StringGrid1 = qobject_cast<QTableWidget *>(Grid); }

bool TExportFrm::IsExporting() const { return FRunner->IsRunning(); }

TExportFormat TExportFrm::SelectedFormat() const
{
    if (RadioButton2->isChecked())
        return TExportFormat::PhoneTxt;
    if (RadioButton3->isChecked())
        return TExportFormat::VCard;
    if (RadioButton5->isChecked())
        return TExportFormat::EmailTxt;
    if (RadioButton6->isChecked())
        return TExportFormat::UrlTxt;
    if (RadioButton7->isChecked())
        return TExportFormat::Csv;
    // Excel when RadioButton1 is checked, and also when no other one is.
    return TExportFormat::Excel;
}

void TExportFrm::Button1Click() { close(); }

void TExportFrm::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    // Closed is sent only for an accepted close, so listeners never hear of one that was refused.
    if (event->isAccepted())
        Q_EMIT Closed();
}

void TExportFrm::btnStartClick()
{
    // A second start while running is ignored; SetBusy also disables the button.
    if (FRunner->IsRunning())
        return;
    int perFile = 0;
    try {
        // ParseCount throws EExportError for anything but a whole number above 0, such as "0" or
        // "abc"; the message goes to the hint and a box, and focus returns to the field.
        perFile = Exporters::ParseCount(edtCount->text());
    } catch (const EExportError &e) {
        lblHint->setText(e.message());
        Pub().MsgBox(e.message());
        edtCount->setFocus();
        return;
    }
    // The table as it is now; collection may go on while the copy is written.
    TQavMemoryDataSet *table = GetMds ? GetMds() : Mds;
    if (!table)
        table = Mds;
    // The shown-only choice counts only when the owner supplied GetShownRows; without it, the
    // whole table is taken.
    const bool shownOnly = ckShownOnly->isChecked() && GetShownRows;
    TListingSnapshot rows = shownOnly ? GetShownRows() : TakeListingSnapshot(table);
    if (rows.empty()) {
        const QString msg = tr("没有可导出的数据。");
        lblHint->setText(msg);
        Pub().MsgBox(msg);
        return;
    }
    // The folder of the last export while it is there, else the data folder.
    TExportMemory memory = TExportMemory::Load(SettingsFolder);
    QString start = memory.Folder;
    if (start.isEmpty() || !QDir(start).exists()) {
        start = TAppFolders::Current().Data;
        // Created so the dialog can open in it on first use.
        QDir().mkpath(start);
    }
    const QString folder = ChooseFolder ? ChooseFolder(start) : QString();
    // An empty answer means the dialog was cancelled: nothing is saved and nothing starts.
    if (folder.isEmpty())
        return;
    memory.Folder = folder;
    memory.Format = SelectedFormat();
    TExportMemory::Save(SettingsFolder, memory);

    TExportOptions options;
    options.Format = SelectedFormat();
    options.PerFile = perFile;
    options.NamePrefix = edtAddCon->text();
    options.Folder = folder;
    // One stamp for the whole run, so every part file of this export carries the same time.
    options.When = QDateTime::currentDateTime();
    FFolder = folder;
    // The bar takes an int, so a count above INT_MAX is shown as INT_MAX; 3000000000 rows give
    // 2147483647.
    const int total = int(std::min<size_t>(rows.size(), size_t(INT_MAX)));
    ProgressBar1->setRange(0, total);
    ProgressBar1->setValue(0);
    lblHint->setText(tr("正在导出%1条数据…").arg(total));
    SetBusy(true);
    // The rows move into the runner; this function's copy is empty afterwards.
    FRunner->Start(std::move(rows), options);
}

void TExportFrm::SetBusy(bool Busy)
{
    // Inputs read by btnStartClick are locked while the runner works, and both bars are shown only
    // then.
    btnStart->setEnabled(!Busy);
    edtCount->setEnabled(!Busy);
    edtAddCon->setEnabled(!Busy);
    ProgressBar1->setVisible(Busy);
    AniIndicator1->setVisible(Busy);
}

void TExportFrm::OnProgress(int FilesWritten, qint64 RowsDone, qint64 RowsTotal)
{
    // Clamped to the bar's maximum, which may have been capped at INT_MAX in btnStartClick.
    ProgressBar1->setValue(int(std::min<qint64>(RowsDone, ProgressBar1->maximum())));
    lblHint->setText(tr("已写入%1个文件，已处理%2/%3条").arg(FilesWritten).arg(RowsDone).arg(RowsTotal));
}

void TExportFrm::OnFinished(const QStringList &Files, const QString &Error, bool Cancelled)
{
    SetBusy(false);
    // A cancel shows no message box; listeners get the hint text and whatever files were already
    // written.
    if (Cancelled) {
        lblHint->setText(tr("导出已取消。"));
        Q_EMIT ExportFinished(Files, lblHint->text());
        return;
    }
    // On failure, Files still lists the complete parts written before the error, and listeners get
    // them with the message.
    if (!Error.isEmpty()) {
        lblHint->setText(Error);
        Q_EMIT ExportFinished(Files, Error);
        Pub().MsgBox(Error);
        return;
    }
    const QString msg
        = tr("导出完成：共%1个文件，保存在“%2”。").arg(Files.size()).arg(QDir::toNativeSeparators(FFolder));
    lblHint->setText(msg);
    Q_EMIT ExportFinished(Files, QString());
    // The folder opens only when the user answers yes.
    if (Pub().MsgYesNoBox(msg + u'\n' + tr("要打开这个文件夹吗？")))
        OpenFolder(FFolder);
}
