// Tooltips, keyboard shortcuts and the interface-language choice of the main window.
#include "gui/main/GoogleMainFrm.h"

#include <QActionGroup>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>

#include "gui/common/HelpWindow.h"
#include "gui/platform/UiLanguage.h"
#include "util/Pub.h"

namespace {
// A button's tooltip names its shortcut, so the keys can be found where the mouse goes.
void SetShortcut(QPushButton *button, const QKeySequence &keys, const QString &tip)
{
    // The key text is in the platform's native form, so the tooltip shows the keys as the user's
    // system writes them.
    button->setShortcut(keys);
    button->setToolTip(tip + QStringLiteral(" (") + keys.toString(QKeySequence::NativeText) + u')');
}
} // namespace

// Every widget named here must already exist; BuildUi calls this method last. The window-wide
// shortcuts are parented to the window, so they live as long as it does.
void TGoogleMainFrm::BuildHints()
{
    cknophone->setToolTip(tr("打开后，没有电话的数据不加入列表"));
    cknoweb->setToolTip(tr("打开后，没有网址的数据不加入列表"));
    ckskipclosed->setToolTip(tr("打开后，永久或暂时停业的地点不加入列表"));
    ckskipsponsored->setToolTip(tr("打开后，标为广告（赞助）的结果不加入列表"));
    radionameaddress->setToolTip(tr("名称和地址都相同的数据只保留一条"));
    radiourl->setToolTip(tr("网址相同的数据只保留一条；没有网址的按名称和地址区分"));
    radioplace->setToolTip(tr("谷歌地图上同一地点的数据只保留一条；没有地点编号的按名称和地址区分"));
    edtMinRating->setToolTip(tr("评分低于此值或没有评分的数据不加入列表；空着为不限"));
    edtSearch->setToolTip(tr("在显示的任一列中查找（不分大小写）；右键点击列标题可排序或显示更多列"));
    edtMinReviews->setToolTip(tr("评论数少于此值或没有评论数的数据不加入列表；空着为不限"));
    SetShortcut(btnStart, QKeySequence(Qt::CTRL | Qt::Key_M),
                tr("打开谷歌地图窗口，在地图的搜索框中搜索后自动采集结果"));
    SetShortcut(Button14, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E),
                tr("访问每条数据的网站查找邮件地址；都查过以后再按，只重试无法访问的网站"));
    SetShortcut(btnExport, QKeySequence(Qt::CTRL | Qt::Key_E), tr("把列表导出为Excel、CSV、文本或VCard文件"));
    SetShortcut(btn_AllMenu, QKeySequence(Qt::Key_F10), tr("菜单：帮助、清空、界面语言、退出"));
    Label4->setToolTip(tr("第一页"));
    Label5->setToolTip(tr("上一页"));
    Label7->setToolTip(tr("下一页"));
    Label6->setToolTip(tr("最后一页"));
    edtGo->setToolTip(tr("输入页码，跳到该页"));
    // The help item is a label and has no shortcut of its own, so F1 is named here by hand and
    // bound by the QShortcut below.
    mnuHelp->setToolTip(tr("打开使用帮助") + QStringLiteral(" (F1)"));
    mnuClearList->setToolTip(tr("删除列表中的所有数据"));
    mnuClearEmail->setToolTip(tr("删除所有数据的邮件地址（会先询问）"));
    mnuContact->setToolTip(tr("用默认浏览器打开制作者的网站"));
    mnuLanguage->setToolTip(tr("选择界面语言，下次启动时生效"));
    mnuSharedList->setToolTip(tr("与团队共用一个 PostgreSQL 服务器上的列表，或只保存在本机"));
    mnuExit->setToolTip(tr("保存设置并退出程序"));

    auto *help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(help, &QShortcut::activated, this, [this] { ShowHelp(this); });
    // QKeySequence::Undo follows the platform's undo keys and restores rows removed by Delete.
    auto *undo = new QShortcut(QKeySequence::Undo, this);
    connect(undo, &QShortcut::activated, this, &TGoogleMainFrm::UndoDeleteClick);
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &TGoogleMainFrm::CloseDrawer);
}

void TGoogleMainFrm::LanguageClick()
{
    // The drawer is closed first, so the menu does not open over it.
    CloseDrawer();
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("LanguageMenu"));
    // The action group makes the three choices exclusive. It is parented to the menu and goes with
    // it.
    auto *group = new QActionGroup(&menu);
    // The languages are named in their own words, so either can be found in the other.
    const QList<std::pair<QString, QString>> choices {{QString(), tr("跟随系统")},
                                                      {QStringLiteral("zh"), QStringLiteral("中文")},
                                                      {QStringLiteral("en"), QStringLiteral("English")}};
    for (const auto &[code, text] : choices) {
        QAction *a = menu.addAction(text);
        a->setData(code);
        a->setCheckable(true);
        // The tick shows the stored choice, not the language currently running.
        a->setChecked(UiLanguage::Choice() == code);
        group->addAction(a);
    }
    const QAction *chosen = menu.exec(mnuLanguage->mapToGlobal(mnuLanguage->rect().center()));
    // A menu dismissed without a choice changes nothing.
    if (!chosen)
        return;
    const QString code = chosen->data().toString();
    UiLanguage::SetChoice(code);
    SaveData();
    // The restart message appears only when the chosen language resolves to one other than the
    // running one. Choosing the running language just saves it.
    if (UiLanguage::Resolve(code) != UiLanguage::Current())
        Pub().MsgBox(tr("界面语言将在下次启动程序时更改。"));
}
