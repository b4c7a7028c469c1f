// The main window over a real listing store: the list restored at the first show,
// a damaged store told and set aside, clearing that asks (No by default) and can be
// undone from the drawer, clearing that pauses the open map window's auto-collect,
// and a settings write that fails said once in the status strip.
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

#include "TestPaths.h"
#include "gui/main/GoogleMainFrm.h"
#include "gui/map/GoogleSubFrm.h"
#include "gui/platform/QtMessagePresenter.h"
#include "listings/ListingStore.h"
#include "listings/MainModule.h"
#include "store/MemoryDataSet.h"
#include "util/Pub.h"

class StoreWindowTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<TMainModule> module;
    std::unique_ptr<TGoogleMainFrm> window;

    QString dataFolder() const { return dir->path() + QStringLiteral("/data/"); }
    void start(const TMainWindowOptions &options = {})
    {
        window.reset();
        module = std::make_unique<TMainModule>();
        module->SettingsFolder = dir->path() + QStringLiteral("/setting/");
        module->DataFolder = dataFolder();
        window = std::make_unique<TGoogleMainFrm>(module.get(), options);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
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

private Q_SLOTS:
    void init() { dir = std::make_unique<QTemporaryDir>(); }
    void cleanup()
    {
        window.reset();
        module.reset();
        dir.reset();
    }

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
        QCOMPARE(module->ListingTable->FieldByName(QStringLiteral("NO"))->RawCell(45), QStringLiteral("46"));
    }

    void damagedStoreIsToldAndSetAside()
    {
        QDir().mkpath(dataFolder());
        const QByteArray junk = QByteArray("this is not a database\n").repeated(100);
        {
            QFile f(TListingStore::FileName(dataFolder()));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(junk);
        }
        TScriptedPresenter presenter;
        TPresenterScope scope(&presenter);
        start();
        QTRY_COMPARE(presenter.Messages().size(), 1);
        const QString message = presenter.Messages()[0];
        QVERIFY2(message.contains(QStringLiteral("已损坏")), qPrintable(message));
        QCOMPARE(status(), message);
        QCOMPARE(count(), QStringLiteral("共0条"));
        const QStringList aside = QDir(dataFolder()).entryList({QStringLiteral("listings.damaged-*.sqlite")});
        QCOMPARE(aside.size(), 1);
        QVERIFY(message.contains(aside[0]));
        QFile kept(dataFolder() + aside[0]);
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
            QCOMPARE(module->ListingTable->FieldByName(QStringLiteral("EMAIL"))->RawCell(4), QStringLiteral("m5@x.test"));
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
        QCOMPARE(module->ListingTable->FieldByName(QStringLiteral("NAME"))->RawCell(25), QStringLiteral("N30"));
        QCOMPARE(module->ListingTable->FieldByName(QStringLiteral("NO"))->RawCell(25), QStringLiteral("26"));
        // Nothing left to bring back.
        drawerItem("mnuRestoreList");
        QCOMPARE(presenter.Messages(), QStringList({QStringLiteral("没有可恢复的数据。")}));
        QCOMPARE(count(), QStringLiteral("共26条"));
        start();
        QCOMPARE(count(), QStringLiteral("共26条"));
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
        QFile blocker(dir->path() + QStringLiteral("/blocker"));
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
