// The export dialog's controls and wiring, exports driven through it, and the main window's
// export and e-mail buttons against a local HTTP server.
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include "FindControl.h"
#include "util/AppFolders.h"
#include "listings/ListingSnapshot.h"
#include "FixtureServer.h"
#include "ScriptedPresenter.h"
#include "TestPaths.h"
#include "email/EmailLookup.h"
#include "export/Exporters.h"
#include "listings/ListingModule.h"
#include "listings/ListingTable.h"
#include "gui/export/ExportFrm.h"
#include "gui/main/GoogleMainFrm.h"
#include "store/MemoryDataSet.h"
#include "util/Pub.h"

namespace {

// Appends a record and passes each value with its field name. NO is the record count after the
// append, so numbers run 1, 2, 3.
void AddListing(TQavMemoryDataSet *t, const QString &name, const QString &phone, const QString &url,
                const QString &email = {})
{
    t->Append();
    t->S(u"NO", QString::number(t->RecordCount()));
    t->S(u"NAME", name);
    t->S(u"PHONE", phone);
    t->S(u"ADDRESS", QStringLiteral("地址"));
    t->S(u"URL", url);
    t->S(u"EMAIL", email);
    t->S(u"CLASS", QStringLiteral("餐馆"));
    t->S(u"KEYWORD", QStringLiteral("面馆"));
    t->S(u"TIME", QStringLiteral("2026/3/4 5:06:07"));
}

// The same listing taken into the main window's table, which announces it.
void AddListing(TListingTable *t, const QString &name, const QString &phone, const QString &url,
                const QString &email = {})
{
    TListingRow row;
    // Numbered one past the current count, so the first row is 1, as in the data-set overload.
    row.NO = QString::number(t->RecordCount() + 1);
    row.NAME = name;
    row.PHONE = phone;
    row.ADDRESS = QStringLiteral("地址");
    row.URL = url;
    row.EMAIL = email;
    row.CLASS = QStringLiteral("餐馆");
    row.KEYWORD = QStringLiteral("面馆");
    row.TIME = QStringLiteral("2026/3/4 5:06:07");
    t->Append(row, TListingOrigin::Collected);
}

std::unique_ptr<TQavMemoryDataSet> MakeTable(int rows)
{
    // The caller owns the data set and hands its raw pointer to dialogs, so it must outlive them.
    // Rows are named from 名称1 upward, each with a distinct phone and no URL or e-mail.
    auto t = std::make_unique<TQavMemoryDataSet>();
    t->SetFieldList(QStringLiteral("NO,NAME,PHONE,ADDRESS,URL,EMAIL,CLASS,KEYWORD,TIME,SOURCE"));
    for (int i = 0; i < rows; ++i)
        AddListing(t.get(), QStringLiteral("名称%1").arg(i + 1), QStringLiteral("010-%1").arg(i), {});
    return t;
}

void FlushDeletes()
{
    // Delivers pending DeferredDelete events at once and then other events, so a QPointer to a
    // window removed through deleteLater reads null in the next check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// The e-mail lookup may reach the fixture server on 127.0.0.1.
TMainWindowOptions LocalSitesOptions()
{
    TMainWindowOptions options;
    options.Email.AllowLoopback = true;
    return options;
}

} // namespace

class TExportDialogTest : public QObject
{
    Q_OBJECT
    QTemporaryDir FFolders; // the run's settings and data folders, apart from any other run's
private Q_SLOTS:
    // Sets the program's folders from this run's temporary folder before any test runs, so
    // whatever an export remembers stays inside this run.
    void initTestCase() { TAppFolders::SetCurrent(TAppFolders::Beside(FFolders.path())); }
    void defaultsOnEveryOpening();
    void dialogsAreIndependentAndDestroyedOnClose();
    void gridArrivesThroughItsProperty();
    void exportsTheTableThroughTheDialog();
    void refusalsWriteNothing();
    void closingWhileExportingLeavesNoPartialFile();
    void mainWindowOpensOneMoreDialogPerPress();
    void mainWindowFillsEmailsFromLocalSites();
    void mainWindowStopsTheLookup();
    // Qt Test runs these slots in declaration order; this test stores the last folder and format,
    // so it is declared last and the earlier tests still see the defaults.
    void remembersFolderAndFormAndExportsTheRowsShown();
};

void TExportDialogTest::defaultsOnEveryOpening()
{
    // Two rounds: the second dialog must show the defaults again, although the first round changed
    // the count before its dialog was deleted.
    for (int round = 0; round < 2; ++round) {
        auto *dlg = new TExportFrm;
        QCOMPARE(dlg->windowTitle(), QStringLiteral("数据导出"));
        QCOMPARE(dlg->size(), QSize(603, 546));
        QCOMPARE(Control<QLineEdit>(dlg, "edtCount")->text(), QStringLiteral("10000"));
        QCOMPARE(Control<QLineEdit>(dlg, "edtAddCon")->text(), QString());
        QVERIFY(Control<QRadioButton>(dlg, "RadioButton1")->isChecked());
        QVERIFY(Control<QProgressBar>(dlg, "ProgressBar1")->isHidden());
        QVERIFY(Control<QProgressBar>(dlg, "AniIndicator1")->isHidden());
        QVERIFY(dlg->Mds == nullptr);
        QCOMPARE(Control<QLabel>(dlg, "lblHint")->text(), QString());
        QCOMPARE(Control<QPushButton>(dlg, "btnStart")->text(), QStringLiteral("开始导出"));
        QCOMPARE(Control<QPushButton>(dlg, "Button1")->text(), QStringLiteral("返回"));
        QCOMPARE(Control<QLabel>(dlg, "Label1")->text(), QStringLiteral("导出文件格式"));
        QList<QRadioButton *> options;
        for (const char *name :
             {"RadioButton1", "RadioButton2", "RadioButton3", "RadioButton5", "RadioButton6", "RadioButton7"})
            options.append(Control<QRadioButton>(dlg, name));
        const QStringList texts {QStringLiteral("导出到Excel"),       QStringLiteral("导出电话到Txt文件"),
                                 QStringLiteral("导出到VCF(VCard)"),  QStringLiteral("导出邮件地址到Txt文件"),
                                 QStringLiteral("导出网址到Txt文件"), QStringLiteral("导出到CSV(Excel兼容)")};
        // formats[i] is what SelectedFormat must report once options[i] is clicked; this list
        // lines up by index with the button names above, which skip RadioButton4.
        const QList<TExportFormat> formats {TExportFormat::Excel,    TExportFormat::PhoneTxt, TExportFormat::VCard,
                                            TExportFormat::EmailTxt, TExportFormat::UrlTxt,   TExportFormat::Csv};
        for (int i = 0; i < options.size(); ++i) {
            QCOMPARE(options[i]->text(), texts[i]);
            options[i]->click();
            QVERIFY(options[i]->isChecked());
            QVERIFY(dlg->SelectedFormat() == formats[i]);
            // Clicking one option must uncheck every other, so the six buttons behave as one
            // exclusive group.
            for (int j = 0; j < options.size(); ++j)
                if (j != i)
                    QVERIFY(!options[j]->isChecked());
        }
        // Choices made here must not carry over to the next dialog.
        Control<QLineEdit>(dlg, "edtCount")->setText(QStringLiteral("5"));
        delete dlg;
    }
}

void TExportDialogTest::dialogsAreIndependentAndDestroyedOnClose()
{
    // Two dialogs on one owner must keep separate state, and each is deleted, not just hidden,
    // when closed through its back button or close().
    QWidget owner;
    QPointer<TExportFrm> a = new TExportFrm(&owner);
    QPointer<TExportFrm> b = new TExportFrm(&owner);
    a->show();
    b->show();
    Control<QLineEdit>(a, "edtCount")->setText(QStringLiteral("7"));
    Control<QRadioButton>(a, "RadioButton3")->setChecked(true);
    QCOMPARE(Control<QLineEdit>(b, "edtCount")->text(), QStringLiteral("10000"));
    QVERIFY(Control<QRadioButton>(b, "RadioButton1")->isChecked());
    // After the back button is clicked, FlushDeletes lets the deferred deletion run before the
    // QPointer is checked.
    Control<QPushButton>(a, "Button1")->click();
    FlushDeletes();
    QVERIFY(a.isNull());
    QVERIFY(!b.isNull());
    QVERIFY(b->isVisible());
    // Only b is left among the owner's child dialogs.
    QCOMPARE(owner.findChildren<TExportFrm *>().size(), 1);
    b->close();
    FlushDeletes();
    QVERIFY(b.isNull());
}

void TExportDialogTest::gridArrivesThroughItsProperty()
{
    TExportFrm dlg;
    QTableWidget grid;
    // setProperty returns true only for a declared Qt property, so this proves StringGrid1 is such
    // a property and that it stores the pointer in the member.
    QVERIFY(dlg.setProperty("StringGrid1", QVariant::fromValue<QObject *>(&grid)));
    QCOMPARE(dlg.StringGrid1.data(), &grid);
    QCOMPARE(dlg.property("StringGrid1").value<QObject *>(), static_cast<QObject *>(&grid));
}

void TExportDialogTest::exportsTheTableThroughTheDialog()
{
    TScriptedPresenter presenter;
    TPresenterScope scope(&presenter);
    QTemporaryDir dir;
    // The dialog gets a stale one-row table in Mds and a three-row table through GetMds. The file
    // holding 名称2 proves the export read the table that GetMds supplies.
    auto stale = MakeTable(1);
    auto current = MakeTable(3);
    TExportFrm dlg;
    dlg.Mds = stale.get();
    dlg.GetMds = [&]() { return current.get(); };
    QString askedStart;
    // Records the folder the dialog offers first and answers with the temporary folder.
    dlg.ChooseFolder = [&](const QString &start) {
        askedStart = start;
        return dir.path();
    };
    Control<QRadioButton>(&dlg, "RadioButton7")->setChecked(true);
    Control<QLineEdit>(&dlg, "edtAddCon")->setText(QStringLiteral("[客户]"));
    // A count of 2 splits the three rows into two files of 2 and 1 rows, hence two file names and
    // a hint about 2 files. The edtAddCon text is expected in front of each name in the file.
    Control<QLineEdit>(&dlg, "edtCount")->setText(QStringLiteral("2"));
    QSignalSpy done(&dlg, &TExportFrm::ExportFinished);
    Control<QPushButton>(&dlg, "btnStart")->click();
    // The export may still be running after the click or may already have finished; in the second
    // case the signal has fired once.
    QVERIFY(dlg.IsExporting() || done.count() == 1);
    // The folder offered first is the data folder, ending with either separator.
    QVERIFY(askedStart.endsWith(QStringLiteral("data") + QDir::separator())
            || askedStart.endsWith(QStringLiteral("data/")));
    QVERIFY(done.count() == 1 || done.wait(30000));
    // ExportFinished carries the written file names and an error text, which is empty here.
    const QStringList files = done.first().at(0).toStringList();
    QCOMPARE(done.first().at(1).toString(), QString());
    QCOMPARE(files.size(), 2);
    QFile f(files[0]);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString csv = QString::fromUtf8(f.readAll());
    QVERIFY(csv.contains(QStringLiteral("[客户]名称1")));
    QVERIFY(csv.contains(QStringLiteral("[客户]名称2")));
    QVERIFY(Control<QPushButton>(&dlg, "btnStart")->isEnabled());
    QVERIFY(Control<QProgressBar>(&dlg, "ProgressBar1")->isHidden());
    QVERIFY(Control<QProgressBar>(&dlg, "AniIndicator1")->isHidden());
    QVERIFY(Control<QLabel>(&dlg, "lblHint")->text().contains(QStringLiteral("2个文件")));
    // The done message offers the folder; Cancel (the script's answer) opens nothing.
    QCOMPARE(presenter.Questions().size(), 1);
    QVERIFY(presenter.Questions().first().contains(QStringLiteral("2个文件")));
}

void TExportDialogTest::refusalsWriteNothing()
{
    TScriptedPresenter presenter;
    TPresenterScope scope(&presenter);
    QTemporaryDir dir;
    auto table = MakeTable(2);
    auto empty = MakeTable(0);
    int asked = 0;
    auto dlg = std::make_unique<TExportFrm>();
    dlg->ChooseFolder = [&](const QString &) {
        ++asked;
        return dir.path();
    };
    dlg->Mds = table.get();
    // Each count that is not a positive whole number is refused with a message before any folder
    // is asked for: zero, a negative number, letters, an empty field and a fraction.
    for (const char *bad : {"0", "-1", "abc", "", "2.5"}) {
        Control<QLineEdit>(dlg.get(), "edtCount")->setText(QString::fromLatin1(bad));
        Control<QPushButton>(dlg.get(), "btnStart")->click();
    }
    // One message per refusal.
    QCOMPARE(presenter.Messages().size(), 5);
    QVERIFY(presenter.Messages().first().contains(QStringLiteral("整数")));
    Control<QLineEdit>(dlg.get(), "edtCount")->setText(QStringLiteral("10"));
    dlg->Mds = empty.get();
    // An empty table is refused after a valid count, again without asking for a folder, as asked
    // staying at 0 shows.
    Control<QPushButton>(dlg.get(), "btnStart")->click();
    QCOMPARE(presenter.Messages().last(), QStringLiteral("没有可导出的数据。"));
    QCOMPARE(asked, 0);
    QVERIFY(!dlg->IsExporting());
    // Cancelling the folder choice writes nothing and shows nothing.
    dlg->Mds = table.get();
    // The hook returns an empty path, which the dialog treats as a cancelled choice: no export
    // starts and no message is added.
    dlg->ChooseFolder = [&](const QString &) { return QString(); };
    Control<QPushButton>(dlg.get(), "btnStart")->click();
    QVERIFY(!dlg->IsExporting());
    QCOMPARE(presenter.Messages().size(), 6);
    // Hidden files are listed too, so no temporary file may be left behind either.
    QVERIFY(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

void TExportDialogTest::closingWhileExportingLeavesNoPartialFile()
{
    TScriptedPresenter presenter;
    TPresenterScope scope(&presenter);
    QTemporaryDir dir;
    // With 60000 rows and a count of 100000, all rows go into one file, and the export must still
    // be running when the checks and the close below come.
    auto table = MakeTable(60000);
    QPointer<TExportFrm> dlg = new TExportFrm;
    dlg->Mds = table.get();
    dlg->ChooseFolder = [&](const QString &) { return dir.path(); };
    Control<QLineEdit>(dlg, "edtCount")->setText(QStringLiteral("100000"));
    dlg->show();
    Control<QPushButton>(dlg, "btnStart")->click();
    QVERIFY(dlg->IsExporting());
    QVERIFY(Control<QProgressBar>(dlg, "AniIndicator1")->isVisible());
    QVERIFY(Control<QProgressBar>(dlg, "ProgressBar1")->isVisible());
    QVERIFY(!Control<QPushButton>(dlg, "btnStart")->isEnabled());
    // Closing mid-export deletes the dialog; the check below accepts only one finished file or an
    // empty folder.
    dlg->close();
    FlushDeletes();
    QVERIFY(dlg.isNull());
    // Either the single file was finished before the close, or nothing is left at all.
    const QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    // The default format is Excel, and its single finished file must end in -1.xlsx.
    QVERIFY2(left.isEmpty() || (left.size() == 1 && left[0].endsWith(QStringLiteral("-1.xlsx"))),
             qPrintable(left.join(u' ')));
}

void TExportDialogTest::mainWindowOpensOneMoreDialogPerPress()
{
    TGoogleMainFrm w;
    // Each press makes a new dialog, and the window's current reference moves to it while the
    // first dialog stays open.
    w.btnExportClick();
    QPointer<QWidget> first = w.CurrentExportFrm();
    w.btnExportClick();
    QPointer<QWidget> second = w.CurrentExportFrm();
    QVERIFY(first && second && first != second);
    auto *d1 = qobject_cast<TExportFrm *>(first.data());
    auto *d2 = qobject_cast<TExportFrm *>(second.data());
    QVERIFY(d1 && d2);
    QVERIFY(d1->isVisible() && d2->isVisible());
    // The newest dialog gets the module's record table both directly and through GetMds, gets the
    // main grid, and has the window as its parent.
    QCOMPARE(d2->Mds, &w.Module().ListingTable->Records());
    QCOMPARE(d2->StringGrid1.data(), Control<QTableWidget>(&w, "StringGrid1"));
    QVERIFY(d2->GetMds);
    QCOMPARE(d2->GetMds(), &w.Module().ListingTable->Records());
    QCOMPARE(d2->parent(), &w);
    // Closing the dialog held by the window clears the window's reference at once.
    d2->close();
    QVERIFY(!w.CurrentExportFrm());
    FlushDeletes();
    QVERIFY(second.isNull());
    QVERIFY(!w.CurrentExportFrm());
    // The older dialog stopped being the window's current one at the second press, yet its GetMds
    // still reaches the module's table.
    QVERIFY(!first.isNull());
    QCOMPARE(d1->GetMds(), &w.Module().ListingTable->Records());
    d1->close();
    FlushDeletes();
    QVERIFY(first.isNull());
}

void TExportDialogTest::mainWindowFillsEmailsFromLocalSites()
{
    TScriptedPresenter presenter;
    TPresenterScope scope(&presenter);
    TFixtureServer server;
    QVERIFY(server.IsListening());
    TGoogleMainFrm w(nullptr, LocalSitesOptions());
    TListingTable *t = w.Module().ListingTable;
    // Of the five rows, only the three with a URL and no address (rows 0, 1 and 4) are looked up,
    // hence 3/3. The row that already has an address and the row without a URL are skipped.
    AddListing(t, QStringLiteral("甲"), QStringLiteral("1"), server.Url("mailto.html"));
    AddListing(t, QStringLiteral("乙"), QStringLiteral("2"), server.Url("obfuscated.html"));
    AddListing(t, QStringLiteral("丙"), QStringLiteral("3"), server.Url("obfuscated.html"),
               QStringLiteral("own@kept.com"));
    AddListing(t, QStringLiteral("丁"), QStringLiteral("4"), QString());
    AddListing(t, QStringLiteral("戊"), QStringLiteral("5"), server.Url("missing.html"));
    w.ShowPage(1, false);
    w.Button14Click();
    // The progress dialog is a child of the window; it shows while the lookup runs and is hidden
    // once the summary arrives.
    auto *box = w.findChild<QProgressDialog *>();
    QVERIFY(box);
    QVERIFY(box->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(presenter.Messages().size(), 1, 30000);
    QVERIFY(presenter.Messages().first().contains(QStringLiteral("3/3")));
    QVERIFY(box->isHidden());
    TMField *email = t->Records().FieldByName(QStringLiteral("EMAIL"));
    QCOMPARE(email->RawCell(0), QStringLiteral("Info@Shop-A.COM;orders@shop-a.com"));
    QVERIFY(email->RawCell(1).startsWith(QStringLiteral("office@shop-c.com;")));
    // A row that already had an address keeps it unchanged.
    QCOMPARE(email->RawCell(2), QStringLiteral("own@kept.com"));
    QCOMPARE(email->RawCell(3), QString());
    // The 404 row and the row without a URL stay empty.
    QCOMPARE(email->RawCell(4), QString());
    // The page shown was rebuilt with the new addresses.
    QCOMPARE(Control<QTableWidget>(&w, "StringGrid1")->item(0, 5)->text(),
             QStringLiteral("Info@Shop-A.COM;orders@shop-a.com"));

    // Nothing left to look up (the site without an address loses its web address): a message, no run.
    t->SetCell(4, TListingField::URL, QString());
    // With no row left that has a URL and no address, the press only adds a message and the
    // progress dialog stays hidden.
    w.Button14Click();
    QCOMPARE(presenter.Messages().size(), 2);
    QVERIFY(box->isHidden());
}

void TExportDialogTest::mainWindowStopsTheLookup()
{
    TScriptedPresenter presenter;
    TPresenterScope scope(&presenter);
    QTcpServer silent; // accepts and never answers
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    TGoogleMainFrm w(nullptr, LocalSitesOptions());
    TListingTable *t = w.Module().ListingTable;
    // All twelve rows point at a server that never answers, so the count still reads 0/12 at the
    // check and the lookup runs until it is stopped.
    for (int i = 0; i < 12; ++i)
        AddListing(t, QStringLiteral("店%1").arg(i), QString(),
                   QStringLiteral("http://127.0.0.1:%1/%2").arg(silent.serverPort()).arg(i));
    w.Button14Click();
    auto *box = w.findChild<QProgressDialog *>();
    QVERIFY(box && box->isVisible());
    QVERIFY(box->labelText().contains(QStringLiteral("0/12")));
    // A second press while running only brings the progress window back.
    w.Button14Click();
    QVERIFY(presenter.Messages().isEmpty());
    QPushButton *stop = nullptr;
    // The stop button is found by its caption among the progress dialog's buttons.
    for (QPushButton *b : box->findChildren<QPushButton *>())
        if (b->text() == QStringLiteral("停止"))
            stop = b;
    QVERIFY(stop);
    stop->click();
    QTRY_COMPARE_WITH_TIMEOUT(presenter.Messages().size(), 1, 30000);
    QVERIFY(presenter.Messages().first().startsWith(QStringLiteral("已停止补采")));
    QVERIFY(box->isHidden());
    // Stopping leaves every e-mail cell empty, since no page answered.
    for (int r = 0; r < t->RecordCount(); ++r)
        QCOMPARE(t->Cell(r, TListingField::EMAIL), QString());
}

QTEST_MAIN(TExportDialogTest)
#include "export_dialog_test.moc"

void TExportDialogTest::remembersFolderAndFormAndExportsTheRowsShown()
{
    // The scripted answer Yes makes the closing question open the folder, which the OpenFolder
    // hook records below.
    TScriptedPresenter presenter({mrYes});
    TPresenterScope scope(&presenter);
    QTemporaryDir dir;
    auto table = MakeTable(3);
    QStringList opened;
    {
        TExportFrm dlg;
        dlg.Mds = table.get();
        dlg.ChooseFolder = [&](const QString &) { return dir.path(); };
        dlg.OpenFolder = [&](const QString &folder) { opened << folder; };
        // The grid shows the third and the first row, in this order.
        dlg.GetShownRows = [&] {
            const TListingSnapshot all = TakeListingSnapshot(table.get());
            return TListingSnapshot {all[2], all[0]};
        };
        Control<QRadioButton>(&dlg, "RadioButton7")->setChecked(true);
        // With ckShownOnly checked, the export takes its rows from GetShownRows, in that order,
        // instead of the whole table.
        Control<QCheckBox>(&dlg, "ckShownOnly")->setChecked(true);
        QSignalSpy done(&dlg, &TExportFrm::ExportFinished);
        Control<QPushButton>(&dlg, "btnStart")->click();
        QVERIFY(done.count() == 1 || done.wait(30000));
        const QStringList files = done.first().at(0).toStringList();
        QCOMPARE(files.size(), 1);
        QFile f(files[0]);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Three lines: one line before the rows, then the third record and then the first.
        const QStringList lines = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 3);
        QVERIFY(lines[1].startsWith(QStringLiteral("3,名称3")));
        QVERIFY(lines[2].startsWith(QStringLiteral("1,名称1")));
        QCOMPARE(opened, QStringList {dir.path()}); // Yes opens the folder
    }
    // The next dialog starts with the form and the folder of this export.
    TExportFrm next;
    QVERIFY(Control<QRadioButton>(&next, "RadioButton7")->isChecked());
    QString askedStart;
    next.Mds = table.get();
    next.ChooseFolder = [&](const QString &start) {
        askedStart = start;
        return QString(); // cancelled
    };
    Control<QPushButton>(&next, "btnStart")->click();
    // The folder offered first is the folder of the last export, not the default data folder.
    QCOMPARE(askedStart, dir.path());
}
