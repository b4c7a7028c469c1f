// The interface language: chosen or taken from the locale, kept in the settings file, and
// applied to every window, to Qt's own dialogs and to the map engine's requests.
#include <QAbstractButton>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QPushButton>
#include <QTableWidget>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QWebEngineProfile>
#include <QtTest>
#include <functional>
#include <memory>

#include "FindControl.h"
#include "HttpResponder.h"
#include "email/EmailLookup.h"
#include "gui/common/HelpWindow.h"
#include "gui/export/ExportFrm.h"
#include "gui/main/GoogleMainFrm.h"
#include "listings/ListingTable.h"
#include "gui/map/GoogleSubFrm.h"
#include "gui/platform/QtMessagePresenter.h"
#include "gui/platform/UiLanguage.h"
#include "listings/ListingModule.h"
#include "listings/Settings.h"
#include "store/MemoryDataSet.h"
#include "util/StringList.h"

namespace {

// Chinese characters and the full-width punctuation that goes with them.
bool HasChinese(const QString &text)
{
    // The ranges are CJK Unified Ideographs (0x4E00–0x9FFF), CJK Symbols and Punctuation
    // (0x3000–0x303F) and Halfwidth and Fullwidth Forms (0xFF00–0xFFEF); a single code unit in any
    // of them is enough.
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= 0x4E00 && u <= 0x9FFF) || (u >= 0x3000 && u <= 0x303F) || (u >= 0xFF00 && u <= 0xFFEF))
            return true;
    }
    return false;
}

// Every text a user can see in a window: captions, labels, buttons, tooltips, headers, pages.
QStringList VisibleTexts(QWidget *window)
{
    // Starts from the title, then walks the window and all its descendants, skipping any child not
    // visible within the window. Empty strings are dropped at the end, so a window without text
    // yields an empty list.
    QStringList out {window->windowTitle()};
    QList<QWidget *> widgets = window->findChildren<QWidget *>();
    widgets.prepend(window);
    for (QWidget *w : std::as_const(widgets)) {
        if (w != window && !w->isVisibleTo(window))
            continue;
        out << w->toolTip();
        if (auto *l = qobject_cast<QLabel *>(w))
            out << l->text();
        if (auto *b = qobject_cast<QAbstractButton *>(w))
            out << b->text();
        if (auto *e = qobject_cast<QLineEdit *>(w))
            out << e->placeholderText();
        if (auto *t = qobject_cast<QTableWidget *>(w)) {
            for (int c = 0; c < t->columnCount(); ++c)
                if (const QTableWidgetItem *h = t->horizontalHeaderItem(c))
                    out << h->text();
        }
        if (auto *b = qobject_cast<QTextBrowser *>(w))
            out << b->toPlainText().remove(QStringLiteral("中文")); // the language's own name
    }
    out.removeAll(QString());
    return out;
}

// A window shown for the check, with whatever must live as long as it.
struct TShown
{
    // Deletes the owner, and with it the window, when the TShown goes out of scope; Window is
    // either the owner itself or a child of it.
    std::unique_ptr<QObject> Owner;
    QWidget *Window = nullptr;
};

// Answers every browser request (and the main page) with a plain page, noting the
// Accept-Language header of the requests.
class TLanguageServer
{
public:
    // Starts listening at once; IsListening tells the test whether a port was obtained.
    TLanguageServer() { FServer.Listen(); }
    bool IsListening() const { return FServer.IsListening(); }
    QString Url() const { return QStringLiteral("http://127.0.0.1:%1/maps").arg(FServer.Port()); }
    QStringList AcceptLanguages;

private:
    // Matches the header name in lower case, records every Accept-Language value, and answers
    // every path with the same small page.
    THttpReply Serve(const THttpRequest &request)
    {
        for (const auto &[name, value] : request.Headers)
            if (name == "accept-language")
                AcceptLanguages << QString::fromLatin1(value);
        THttpReply reply;
        reply.Body = "<html><head><title>t</title></head><body>ok</body></html>";
        return reply;
    }

    // Declared last, so it is built after AcceptLanguages and destroyed before it; its handler
    // calls back into this object.
    THttpResponder FServer {[this](const THttpRequest &request) { return Serve(request); }};
};

} // namespace

class TLanguageTest : public QObject
{
    Q_OBJECT

    QTemporaryDir FDir;
    QTcpServer FSilent; // accepts and never answers: keeps an e-mail lookup running

    // A main window with a module of its own, its settings in the test's folder.
    TGoogleMainFrm *NewMainWindow()
    {
        // The caller owns the returned window. Its settings go to a setting subfolder of the
        // test's temporary folder, so SaveData and Load meet there.
        TMainWindowOptions options;
        options.Email.AllowLoopback = true; // the lookup's progress window is kept up by a local server
        auto *w = new TGoogleMainFrm(nullptr, options);
        w->Module().SettingsFolder = FDir.path() + QStringLiteral("/setting/");
        return w;
    }

    // The windows of the program, each built as a user reaches it.
    QList<std::pair<const char *, std::function<TShown()>>> Windows()
    {
        // Each factory builds a fresh window on every call, so a test can make one per language;
        // the owner is what TShown deletes.
        return {
            {"main window",
             [this] {
                 auto *w = NewMainWindow();
                 w->show();
                 return TShown {std::unique_ptr<QObject>(w), w};
             }},
            {"export dialog",
             [] {
                 // The dialog is made a child of an owner widget, so deleting the owner removes
                 // the dialog too.
                 auto *owner = new QWidget;
                 auto *d = new TExportFrm(owner);
                 d->show();
                 return TShown {std::unique_ptr<QObject>(owner), d};
             }},
            {"map window",
             [] {
                 auto *owner = new QWidget;
                 TMapWindowOptions options;
                 options.StartPage = QStringLiteral("about:blank");
                 auto *m = new TGoogleSubFrm(owner, options);
                 m->show();
                 return TShown {std::unique_ptr<QObject>(owner), m};
             }},
            {"help window",
             [] {
                 auto *owner = new QWidget;
                 return TShown {std::unique_ptr<QObject>(owner), ShowHelp(owner)};
             }},
            {"e-mail lookup progress",
             [this] {
                 // A single row pointing at the silent server keeps the lookup's progress window
                 // up while its texts are read.
                 auto *w = NewMainWindow();
                 TListingRow row;
                 row.NO = QStringLiteral("1");
                 row.URL = QStringLiteral("http://127.0.0.1:%1/").arg(FSilent.serverPort());
                 w->Module().ListingTable->Append(row, TListingOrigin::Collected);
                 w->Button14Click();
                 return TShown {std::unique_ptr<QObject>(w), Control<QProgressDialog>(w, "EmailSupplementProgress")};
             }},
            {"question box",
             [] {
                 // The title is plain Latin text, so apart from it the visible texts are the
                 // standard buttons, and this case checks Qt's own translations.
                 auto *box = new QMessageBox(QMessageBox::Question, QStringLiteral("Larkspire"), QString(),
                                             QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
                 box->show();
                 return TShown {std::unique_ptr<QObject>(box), box};
             }},
            {"file dialog",
             [] {
                 auto *d = new QFileDialog;
                 // The non-native dialog is made of Qt widgets, so its labels can be read like
                 // those of any other window.
                 d->setOption(QFileDialog::DontUseNativeDialog);
                 d->setFileMode(QFileDialog::Directory);
                 d->show();
                 return TShown {std::unique_ptr<QObject>(d), d};
             }},
        };
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(FDir.isValid());
        QVERIFY(FSilent.listen(QHostAddress::LocalHost));
    }
    // Resets to no choice so that a language applied here does not stay applied after the tests.
    void cleanupTestCase() { UiLanguage::Apply(QString()); }

    void languageFollowsTheChoiceThenTheLocale_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("shown");
        // With an empty choice the locale decides: both Chinese locales give zh and the others
        // give en. A known choice wins over the locale, and an unknown one, including one in the
        // wrong case, counts as no choice.
        QTest::newRow("system zh_CN") << ""
                                      << "zh_CN"
                                      << "zh";
        QTest::newRow("system zh_TW") << ""
                                      << "zh_TW"
                                      << "zh";
        QTest::newRow("system en_GB") << ""
                                      << "en_GB"
                                      << "en";
        QTest::newRow("system de_DE") << ""
                                      << "de_DE"
                                      << "en";
        QTest::newRow("system C") << ""
                                  << "C"
                                  << "en";
        QTest::newRow("English on a Chinese system") << "en"
                                                     << "zh_CN"
                                                     << "en";
        QTest::newRow("Chinese on a German system") << "zh"
                                                    << "de_DE"
                                                    << "zh";
        QTest::newRow("unknown value follows the system") << "fr"
                                                          << "zh_CN"
                                                          << "zh";
        QTest::newRow("wrong case is unknown") << "EN"
                                               << "zh_CN"
                                               << "zh";
    }
    void languageFollowsTheChoiceThenTheLocale()
    {
        QFETCH(QString, choice);
        QFETCH(QString, locale);
        QFETCH(QString, shown);
        QCOMPARE(UiLanguage::Resolve(choice, QLocale(locale)), shown);
    }

    void choiceIsKeptInTheSettingsFile()
    {
        TListingOptions chosen;
        chosen.Language = QStringLiteral("en");
        // A chosen language is written as a lang= line; with no choice the file has three lines
        // and none of them is for the language.
        QVERIFY(TSettingsFile::WriteLines(chosen).Text().contains(QStringLiteral("lang=en\r\n")));
        QCOMPARE(TSettingsFile::WriteLines(TListingOptions()).Count(), 3); // no choice, no line

        // The drawer's choice is written by the window and read back at the next start.
        std::unique_ptr<TGoogleMainFrm> w(NewMainWindow());
        // The choice is set as the drawer sets it; SaveData then writes it and Load reads it back
        // from the same folder.
        UiLanguage::SetChoice(QStringLiteral("en"));
        w->SaveData();
        TListingOptions read;
        QVERIFY(TSettingsFile::Load(w->Module().SettingsFolder, read));
        QCOMPARE(read.Language, QStringLiteral("en"));
        // Cleared again so later tests start with no choice.
        UiLanguage::SetChoice(QString());
    }

    void everyWindowIsTranslated_data()
    {
        QTest::addColumn<int>("window");
        const auto windows = Windows();
        for (int i = 0; i < windows.size(); ++i)
            QTest::newRow(windows[i].first) << i;
    }
    void everyWindowIsTranslated()
    {
        QFETCH(int, window);
        // Windows() is rebuilt here because each data row stores only an index.
        const auto make = Windows().at(window).second;

        // In English no visible text may hold a Chinese character; the window is destroyed at the
        // end of its scope, before the language switches.
        UiLanguage::Apply(QStringLiteral("en"));
        QCOMPARE(UiLanguage::Current(), QStringLiteral("en"));
        {
            TShown shown = make();
            QVERIFY(shown.Window);
            const QStringList texts = VisibleTexts(shown.Window);
            QVERIFY(!texts.isEmpty());
            for (const QString &t : texts)
                QVERIFY2(!HasChinese(t), qPrintable(t));
        }

        // In Chinese at least one text must hold one, which shows the switch reaches windows made
        // after it.
        UiLanguage::Apply(QStringLiteral("zh"));
        {
            TShown shown = make();
            QVERIFY(shown.Window);
            const QStringList texts = VisibleTexts(shown.Window);
            QVERIFY2(std::any_of(texts.begin(), texts.end(), HasChinese), qPrintable(texts.join(u'|')));
        }
        // Back to English, so the next data row starts from the same state.
        UiLanguage::Apply(QStringLiteral("en"));
    }

    // The help page ships in both languages, with its picture and every shortcut.
    void helpPageShipsInBothLanguages_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("heading");
        QTest::newRow("zh") << "zh"
                            << "使用帮助";
        QTest::newRow("en") << "en"
                            << "Larkspire help";
    }
    void helpPageShipsInBothLanguages()
    {
        QFETCH(QString, language);
        QFETCH(QString, heading);
        UiLanguage::Apply(language);
        QWidget owner;
        THelpWindow *help = ShowHelp(&owner);
        // The browser must show the page meant for the language.
        QCOMPARE(help->Browser()->source(), QUrl(THelpWindow::PageFor(language)));
        const QString text = help->Browser()->toPlainText();
        QVERIFY(text.contains(heading));
        for (const char *keys : {"Ctrl+M", "Ctrl+E", "Ctrl+Shift+E", "F10", "F1", "Esc"})
            QVERIFY2(text.contains(QLatin1String(keys)), keys);
        // The picture is resolved against the page's URL, so it must ship next to each language's
        // page.
        const QUrl picture(QStringLiteral("main_%1.png").arg(language));
        QVERIFY(!help->Browser()
                     ->loadResource(QTextDocument::ImageResource, help->Browser()->source().resolved(picture))
                     .isNull());
        // Esc in the browser must hide the help window.
        QTest::keyClick(help->Browser(), Qt::Key_Escape);
        QVERIFY(!help->isVisible());
        UiLanguage::Apply(QStringLiteral("en"));
    }

    // Esc closes the export dialog, as its "返回" button does.
    void escapeClosesTheExportDialog()
    {
        QWidget owner;
        QPointer<TExportFrm> dialog = new TExportFrm(&owner);
        dialog->show();
        dialog->activateWindow();
        // The dialog must be active for the key to reach it; the check then accepts either
        // deletion or a hidden dialog.
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        QTest::keyClick(Control<QLineEdit>(dialog, "edtCount"), Qt::Key_Escape);
        QTRY_VERIFY(dialog.isNull() || !dialog->isVisible());
    }

    // The clearing question speaks the language too, and Enter answers No.
    void destructiveQuestionDefaultsToNo()
    {
        UiLanguage::Apply(QStringLiteral("en"));
        TQtMessagePresenter presenter;
        TPresenterScope scope(&presenter);
        std::unique_ptr<TGoogleMainFrm> w(NewMainWindow());
        w->show();
        TListingTable *t = w->Module().ListingTable;
        TListingRow row;
        row.EMAIL = QStringLiteral("kept@shop.test");
        t->Append(row, TListingOrigin::Collected);
        QString question;
        // The question box is modal and blocks inside ClearEmailClick, so the check is queued on a
        // zero timer and runs from the box's own event loop: it reads the text, checks that No is
        // the default and presses Return.
        QTimer::singleShot(0, this, [&question]() {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            QVERIFY(box);
            question = box->text();
            QCOMPARE(static_cast<QAbstractButton *>(box->defaultButton()), box->button(QMessageBox::No));
            QTest::keyClick(box, Qt::Key_Return);
        });
        w->ClearEmailClick();
        QCOMPARE(question, QStringLiteral("Clear all e-mail addresses?"));
        // Return chose No, so the address stays.
        QCOMPARE(t->Cell(0, TListingField::EMAIL), QStringLiteral("kept@shop.test"));
    }

    // The engine asks pages in the interface's language.
    void mapEngineAsksForTheInterfaceLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("expected");
        QTest::newRow("en") << "en"
                            << "en-US,en";
        QTest::newRow("zh") << "zh"
                            << "zh-CN,zh";
    }
    void mapEngineAsksForTheInterfaceLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, expected);
        UiLanguage::Apply(language);
        TLanguageServer server;
        QVERIFY(server.IsListening());
        QWidget owner;
        TMapWindowOptions options;
        options.StartPage = server.Url();
        auto *map = new TGoogleSubFrm(&owner, options);
        map->show();
        // Waits up to 60 seconds for the engine's first request to reach the server.
        QTRY_VERIFY_WITH_TIMEOUT(!server.AcceptLanguages.isEmpty(), 60000);
        // The engine may add its own weights to the list; the order is what counts.
        QString header = server.AcceptLanguages.first();
        // Strips weights such as ;q=0.9 so that only the order of the language tags is compared.
        header.remove(QRegularExpression(QStringLiteral(";q=[0-9.]+")));
        QVERIFY2(header.startsWith(expected), qPrintable(header));
        UiLanguage::Apply(QStringLiteral("en"));
    }
};

QTEST_MAIN(TLanguageTest)
#include "language_test.moc"
