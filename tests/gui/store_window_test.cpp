// The main window over a real listing store: the list restored at the first show,
// a damaged store told and set aside, clearing that asks (No by default) and can be
// undone from the drawer, clearing that pauses the open map window's auto-collect,
// a settings write that fails said once in the status strip, and the grid as a user
// works in it: search, sort from the header's menu, several rows copied and deleted.
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <memory>

#include "MainWindowFixture.h"
#include "ScriptedPresenter.h"
#include "TestPaths.h"
#include "gui/main/GoogleMainFrm.h"
#include "listings/ListingTable.h"
#include "gui/map/GoogleSubFrm.h"
#include "gui/platform/QtMessagePresenter.h"
#include "listings/ListingStore.h"
#include "listings/ListingModule.h"
#include "store/MemoryDataSet.h"
#include "util/Pub.h"

class StoreWindowTest : public QObject, private TMainWindowFixture
{
    Q_OBJECT

private:
    void start(const TMainWindowOptions &options = {})
    {
        Start(TListings::Stored, options);
        QVERIFY(Show());
    }
    void feed(int from, int to)
    {
        module->IsCollecting = true;
        for (int k = from; k <= to; ++k)
            window->AddOneToMds(QStringLiteral("N%1").arg(k), QStringLiteral("555-%1").arg(k),
                                QStringLiteral("Street %1").arg(k), QStringLiteral("https://x%1.test/").arg(k),
                                QStringLiteral("m%1@x.test").arg(k), QStringLiteral("Cafe"), QStringLiteral("coffee"));
    }
    template<typename T>
    T *child(const char *name) const
    {
        return window->findChild<T *>(QLatin1String(name));
    }
    QString cell(int row, int col) const
    {
        const QTableWidgetItem *it = child<QTableWidget>("StringGrid1")->item(row, col);
        return it ? it->text() : QString();
    }
    QString count() const { return child<QLabel>("lblAllCount")->text(); }
    QString status() const { return child<QLabel>("lblStatus")->text(); }
    void drawerItem(const char *name)
    {
        QWidget *item = child<QWidget>(name);
        QVERIFY(item);
        QTest::mouseClick(item, Qt::LeftButton, {}, item->rect().center());
    }
    int rows() const { return module->ListingTable->RecordCount(); }

    // Right-clicks a header and picks the menu's entry `which` (0 ascending, 1 descending, 2 collection order).
    void sortBy(int column, int which)
    {
        auto *grid = child<QTableWidget>("StringGrid1");
        QHeaderView *header = grid->horizontalHeader();
        bool picked = false;
        QTimer::singleShot(0, this, [this, which, &picked] {
            auto *menu = window->findChild<QMenu *>(QStringLiteral("mnuSort"));
            if (!menu)
                return;
            menu->actions().at(which)->trigger();
            menu->close();
            picked = true;
        });
        const QPoint at(header->sectionViewportPosition(column) + 5, header->height() / 2);
        Q_EMIT header->customContextMenuRequested(at);
        QVERIFY(picked);
    }

private Q_SLOTS:
    void init() { NewFolder(); }
    void gridSearchesSortsCopiesAndDeletes()
    {
        start();
        module->IsCollecting = true;
        const QStringList names = {"Maple Bakery", "Rye Café", "maple dental", "Harbor Books"};
        const QStringList ratings = {"4.6", "", "3.9", "4.8"};
        const QStringList reviews = {"212", "", "1204", "95"};
        for (int k = 0; k < names.size(); ++k) {
            TFeedListing l {
                names[k], QStringLiteral("555-%1").arg(k), QStringLiteral("Street %1").arg(k), "", "", "Cafe", "kw"};
            l.RATING = ratings[k];
            l.REVIEWS = reviews[k];
            l.MAPURL = QStringLiteral("https://www.google.com/maps/place/P%1").arg(k);
            window->AddListing(l);
        }
        auto *grid = child<QTableWidget>("StringGrid1");
        QCOMPARE(grid->columnCount(), 17); // five of them hidden until shown
        QCOMPARE(cell(0, 9), QStringLiteral("4.6"));
        QCOMPARE(cell(0, 10), QStringLiteral("212"));
        QCOMPARE(cell(0, 11), QStringLiteral("https://www.google.com/maps/place/P0"));

        // Typing filters; the table's count stays, the filtered one is said beside it.
        auto *search = child<QLineEdit>("edtSearch");
        QTest::keyClicks(search, QStringLiteral("MAPLE"));
        QTRY_COMPARE(cell(2, 1), QString()); // the rows are looked at by a worker
        QCOMPARE(cell(0, 1), QStringLiteral("Maple Bakery"));
        QCOMPARE(cell(1, 1), QStringLiteral("maple dental"));
        QCOMPARE(cell(2, 1), QString());
        QCOMPARE(count(), QStringLiteral("共4条"));
        QVERIFY(child<QLabel>("lblFiltered")->isVisible());
        QCOMPARE(child<QLabel>("lblFiltered")->text(), QStringLiteral("筛选出2条"));
        QCOMPARE(child<QLabel>("lblPageInfo")->text(), QStringLiteral("1/1"));
        search->clear();
        QVERIFY(!child<QLabel>("lblFiltered")->isVisible());

        // Reviews as numbers: 1204 before 212; a row without any last.
        sortBy(10, 1);
        QCOMPARE(QStringList({cell(0, 1), cell(1, 1), cell(2, 1), cell(3, 1)}),
                 QStringList({"maple dental", "Maple Bakery", "Harbor Books", "Rye Café"}));
        // A plain click still widens the column.
        const int width = grid->columnWidth(10);
        QTest::mouseClick(grid->horizontalHeader()->viewport(), Qt::LeftButton, {},
                          QPoint(grid->horizontalHeader()->sectionViewportPosition(10) + 5, 10));
        QCOMPARE(grid->columnWidth(10), width + 8);

        // Two rows selected, copied as tab-separated lines under the header line.
        grid->setFocus();
        grid->selectRow(0);
        grid->selectionModel()->select(grid->model()->index(2, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
        const QStringList lines = QApplication::clipboard()->text().split(QStringLiteral("\r\n"));
        QCOMPARE(lines.size(), 4); // header, two rows, the empty text after the last break
        QCOMPARE(lines[0].split(u'\t').mid(0, 2), QStringList({"序号", "名称"}));
        QCOMPARE(lines[0].split(u'\t').at(6), QStringLiteral("类别"));         // without its blanks
        QCOMPARE(lines[1].split(u'\t').at(1), QStringLiteral("maple dental")); // in the order shown
        QCOMPARE(lines[1].split(u'\t').at(10), QStringLiteral("1204"));
        QCOMPARE(lines[2].split(u'\t').at(1), QStringLiteral("Harbor Books"));

        // Deleting asks first (No by default); Yes takes them out of the table and the store.
        {
            TScriptedPresenter presenter({mrNo});
            TPresenterScope scope(&presenter);
            QTest::keyClick(grid, Qt::Key_Delete);
            QCOMPARE(rows(), 4);
        }
        {
            TScriptedPresenter presenter({mrYes});
            TPresenterScope scope(&presenter);
            QTest::keyClick(grid, Qt::Key_Delete);
            QCOMPARE(rows(), 2);
            // The rows that moved up are not the ones picked: nothing stays selected, and a
            // second Delete has nothing to ask about.
            QVERIFY(grid->selectionModel()->selectedRows().isEmpty());
            QTest::keyClick(grid, Qt::Key_Delete);
            QCOMPARE(rows(), 2);
        }
        // Ctrl+Z brings them back with their numbers; deleted again, the store keeps them.
        QTest::keyClick(grid, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(rows(), 4);
        QVERIFY(status().contains(QStringLiteral("2")));
        grid->selectRow(0);
        grid->selectionModel()->select(grid->model()->index(2, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
        {
            TScriptedPresenter presenter({mrYes});
            TPresenterScope scope(&presenter);
            QTest::keyClick(grid, Qt::Key_Delete);
            QCOMPARE(rows(), 2);
        }
        sortBy(10, 2);
        QCOMPARE(QStringList({cell(0, 1), cell(1, 1), cell(2, 1)}), QStringList({"Maple Bakery", "Rye Café", ""}));
        start(); // the next run reads what the store kept
        QCOMPARE(rows(), 2);
        QCOMPARE(cell(1, 1), QStringLiteral("Rye Café"));
        QCOMPARE(cell(1, 0), QStringLiteral("2"));
        // The undo outlives the restart, from the drawer too.
        drawerItem("mnuUndoDelete");
        QCOMPARE(rows(), 4);
        QCOMPARE(QStringList({cell(0, 0), cell(1, 0), cell(2, 0), cell(3, 0)}), QStringList({"1", "2", "3", "4"}));
        QCOMPARE(cell(2, 1), QStringLiteral("maple dental"));
        drawerItem("mnuUndoDelete"); // nothing left: said so, nothing changes
        QCOMPARE(rows(), 4);
    }

    void searchKeepsUpWithTypingAndPolls()
    {
        start();
        feed(1, 30);
        auto *search = child<QLineEdit>("edtSearch");
        auto *filtered = child<QLabel>("lblFiltered");
        // Typed faster than the rows are looked at: only the last text's rows show.
        QTest::keyClicks(search, QStringLiteral("n2"));
        QTest::keyClick(search, Qt::Key_Backspace);
        QTest::keyClicks(search, QStringLiteral("3"));
        QTRY_COMPARE(filtered->text(), QStringLiteral("筛选出2条"));
        QCOMPARE(QStringList({cell(0, 1), cell(1, 1), cell(2, 1)}), QStringList({"N3", "N30", ""}));
        // A poll's rows that hold the search show as they come; the others do not.
        feed(31, 40);
        QCOMPARE(count(), QStringLiteral("共40条"));
        QCOMPARE(filtered->text(), QStringLiteral("筛选出11条"));
        QCOMPARE(cell(2, 1), QStringLiteral("N31"));
        QCOMPARE(cell(10, 1), QStringLiteral("N39"));
        QCOMPARE(cell(11, 1), QString());
    }

    void cleanup() { Close(); }

    void listRestoredAtFirstShowWithItsNumbers()
    {
        start();
        feed(1, 45);
        // Closed without a word, as the program ends.
        start();
        QCOMPARE(count(), QStringLiteral("共45条"));
        QCOMPARE(child<QLabel>("lblPageInfo")->text(), QStringLiteral("1/3"));
        QCOMPARE(cell(0, 0), QStringLiteral("1"));
        QCOMPARE(cell(0, 1), QStringLiteral("N1"));
        QCOMPARE(cell(19, 5), QStringLiteral("m20@x.test"));
        QVERIFY(status().isEmpty());
        feed(45, 46); // 45 is still held
        QCOMPARE(rows(), 46);
        QCOMPARE(module->ListingTable->Records().FieldByName(QStringLiteral("NO"))->RawCell(45), QStringLiteral("46"));
    }

    void damagedStoreIsToldAndSetAside()
    {
        // A store of ours cut down to its header: SQLite finds it damaged.
        start();
        feed(1, 3);
        Close();
        QByteArray junk;
        {
            QFile f(TListingStore::FileName(DataFolder()));
            QVERIFY(f.open(QIODevice::ReadWrite));
            junk = f.read(100);
            QVERIFY(f.resize(100));
        }
        TScriptedPresenter presenter;
        TPresenterScope scope(&presenter);
        start();
        QTRY_COMPARE(presenter.Messages().size(), 1);
        const QString message = presenter.Messages()[0];
        QVERIFY2(message.contains(QStringLiteral("已损坏")), qPrintable(message));
        QCOMPARE(status(), message);
        QCOMPARE(count(), QStringLiteral("共0条"));
        const QStringList aside = QDir(DataFolder()).entryList({QStringLiteral("listings.damaged-*.sqlite")});
        QCOMPARE(aside.size(), 1);
        QVERIFY(message.contains(aside[0]));
        QFile kept(DataFolder() + aside[0]);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), junk);
        // The new store keeps the next listings.
        feed(1, 3);
        start();
        QCOMPARE(count(), QStringLiteral("共3条"));
    }

    // Both clearing commands ask with the real message box; Enter answers No.
    void clearingAsksWithNoAsTheDefault()
    {
        TQtMessagePresenter real;
        TPresenterScope scope(&real);
        start();
        feed(1, 5);
        for (const char *command : {"mnuClearList", "mnuClearEmail"}) {
            QString seen;
            QTimer::singleShot(0, this, [&seen] {
                QTRY_VERIFY(qobject_cast<QMessageBox *>(QApplication::activeModalWidget()));
                auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
                seen = box->objectName();
                QCOMPARE(box->defaultButton(), box->button(QMessageBox::No));
                QVERIFY(box->button(QMessageBox::Yes));
                QVERIFY(!box->button(QMessageBox::Cancel));
                QTest::keyClick(box, Qt::Key_Return);
            });
            drawerItem(command);
            QTRY_COMPARE(seen, QStringLiteral("YesNoDefaultNoBox"));
            QCOMPARE(rows(), 5);
            QCOMPARE(module->ListingTable->Records().FieldByName(QStringLiteral("EMAIL"))->RawCell(4),
                     QStringLiteral("m5@x.test"));
        }
    }

    void clearedListComesBackFromTheDrawer()
    {
        TScriptedPresenter presenter({mrYes});
        TPresenterScope scope(&presenter);
        start();
        feed(1, 25);
        drawerItem("mnuClearList");
        QCOMPARE(presenter.Questions().size(), 1);
        QCOMPARE(count(), QStringLiteral("共0条"));
        feed(30, 30);
        // After a restart too.
        start();
        QCOMPARE(count(), QStringLiteral("共1条"));
        drawerItem("mnuRestoreList");
        QCOMPARE(count(), QStringLiteral("共26条"));
        QCOMPARE(cell(0, 1), QStringLiteral("N1"));
        QVERIFY2(status().contains(QStringLiteral("25")), qPrintable(status()));
        QCOMPARE(module->ListingTable->Records().FieldByName(QStringLiteral("NAME"))->RawCell(25),
                 QStringLiteral("N30"));
        QCOMPARE(module->ListingTable->Records().FieldByName(QStringLiteral("NO"))->RawCell(25), QStringLiteral("26"));
        // Nothing left to bring back.
        drawerItem("mnuRestoreList");
        QCOMPARE(presenter.Messages(), QStringList({QStringLiteral("没有可恢复的数据。")}));
        QCOMPARE(count(), QStringLiteral("共26条"));
        start();
        QCOMPARE(count(), QStringLiteral("共26条"));
    }

    // A clearing whose rows the store cannot keep (another process holds the file's write
    // lock) is refused and told; the list stays as it was, and clears once the lock is gone.
    void clearingTheStoreCannotKeepIsRefused()
    {
        TScriptedPresenter presenter({mrYes, mrYes});
        TPresenterScope scope(&presenter);
        start();
        feed(1, 5);
        QVERIFY(module->Store()->Commit());
        QProcess holder;
        holder.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        holder.start(TestPaths::program(QStringLiteral("larkspire-store-child")),
                     {TListingStore::FileName(DataFolder()), QStringLiteral("hold-write")});
        QVERIFY(holder.waitForReadyRead(30000));
        QCOMPARE(holder.readLine().trimmed(), QByteArray("holding"));

        drawerItem("mnuClearList");
        QCOMPARE(rows(), 5);
        QCOMPARE(count(), QStringLiteral("共5条"));
        QCOMPARE(presenter.Messages().size(), 1);
        const QString told = presenter.Messages()[0];
        QVERIFY2(told.contains(QStringLiteral("没有清空")) && told.contains(QStringLiteral("锁定")), qPrintable(told));
        QCOMPARE(status(), told);

        holder.write("release\n");
        holder.closeWriteChannel();
        QVERIFY(holder.waitForFinished(30000));
        drawerItem("mnuClearList");
        QCOMPARE(rows(), 0);
        drawerItem("mnuRestoreList");
        QCOMPARE(count(), QStringLiteral("共5条"));
    }

    void clearingPausesTheOpenMapWindow()
    {
        TScriptedPresenter presenter({mrYes});
        TPresenterScope scope(&presenter);
        TMainWindowOptions options;
        options.Map.StartPage = QStringLiteral("about:blank");
        start(options);
        window->btnStartClick();
        auto *map = window->findChild<TGoogleSubFrm *>();
        QVERIFY(map);
        QVERIFY(module->IsCollecting);
        auto *autoCollect = map->findChild<QCheckBox *>(QStringLiteral("CheckBox2"));
        QVERIFY(autoCollect);
        QFile result(TestPaths::data(QStringLiteral("feed/genc_en.json")));
        QVERIFY(result.open(QIODevice::ReadOnly));
        const QString json = QString::fromUtf8(result.readAll());
        map->EdgeBrowserExecuteScript(0, json);
        const int held = rows();
        QVERIFY(held > 0);

        drawerItem("mnuClearList");
        QCOMPARE(rows(), 0);
        QVERIFY(!autoCollect->isChecked());
        QVERIFY2(status().contains(QStringLiteral("自动采集已暂停")), qPrintable(status()));
        // A result asked for before the clearing does not refill the list...
        map->EdgeBrowserExecuteScript(0, json);
        QCOMPARE(rows(), 0);
        // ...but collecting by hand does.
        map->Panel4Click();
        map->EdgeBrowserExecuteScript(0, json);
        QCOMPARE(rows(), held);
    }

    void failedSettingsWriteIsSaidOnce()
    {
        start();
        // A folder that cannot be made, even by root: its parent is a file.
        QFile blocker(Folder() + QStringLiteral("/blocker"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QString good = module->SettingsFolder;
        module->SettingsFolder = blocker.fileName() + QStringLiteral("/setting/");
        auto *nophone = child<QCheckBox>("cknophone");
        nophone->setChecked(true);
        window->SaveData();
        QVERIFY2(status().contains(QStringLiteral("设置无法保存")), qPrintable(status()));
        child<QLabel>("lblStatus")->clear();
        window->SaveData();
        QVERIFY(status().isEmpty());
        // A write that works again, then fails again, is said again.
        module->SettingsFolder = good;
        window->SaveData();
        QVERIFY(QFile::exists(good + QStringLiteral("ggsetting.ini")));
        module->SettingsFolder = blocker.fileName() + QStringLiteral("/setting/");
        window->SaveData();
        QVERIFY(status().contains(QStringLiteral("设置无法保存")));
    }
};

QTEST_MAIN(StoreWindowTest)
#include "store_window_test.moc"
