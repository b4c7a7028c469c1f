/*
 * A separate window that shows the help page from the resources in the interface language, sends
 * web links to the user's browser, and closes on Esc; ShowHelp keeps one such window per owner.
 */
#include "gui/common/HelpWindow.h"

#include <QKeyEvent>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "gui/platform/Shell.h"
#include "gui/platform/UiLanguage.h"

THelpWindow::THelpWindow(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(tr("使用帮助"));
    resize(760, 640);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    FBrowser = new QTextBrowser(this);
    FBrowser->setObjectName(QStringLiteral("HelpBrowser"));
    // Links to web sites go to the user's browser; the page's own anchors stay here.
    FBrowser->setOpenLinks(false);
    connect(FBrowser, &QTextBrowser::anchorClicked, this, [this](const QUrl &url) {
        if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
            OpenInShell(url.toString());
        else
            FBrowser->setSource(url);
    });
    layout->addWidget(FBrowser);
    FBrowser->setSource(QUrl(PageFor(UiLanguage::Current())));
}

void THelpWindow::keyPressEvent(QKeyEvent *event)
{
    // Only a bare Esc closes; other keys and Esc with modifiers go to QWidget.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

QString THelpWindow::PageFor(const QString &language)
{
    // Any language other than "zh" gets the English page, so "fr" gives "qrc:/help/help_en.html".
    return QStringLiteral("qrc:/help/help_%1.html")
        .arg(language == QLatin1String("zh") ? language : QStringLiteral("en"));
}

THelpWindow *ShowHelp(QWidget *owner)
{
    // Only a direct child is searched, so repeated calls raise the same window instead of opening
    // another.
    auto *help = owner->findChild<THelpWindow *>(QString(), Qt::FindDirectChildrenOnly);
    if (!help)
        help = new THelpWindow(owner);
    help->show();
    help->raise();
    help->activateWindow();
    return help;
}
