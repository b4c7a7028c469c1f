// The main window pointed at a shared list on a real PostgreSQL 15 server through the
// drawer's dialog: the list shown goes up when the user says yes, the status strip
// follows the server going away and coming back, the settings file keeps the server but
// never the password, and clearing is refused while the list is shared.
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>
#include <memory>

#include "MainWindowFixture.h"
#include "PgTestServer.h"
#include "ScriptedPresenter.h"
#include "gui/main/GoogleMainFrm.h"
#include "listings/ListingTable.h"
#include "gui/main/SharedListDialog.h"
#include "listings/ListingModule.h"
#include "listings/Settings.h"
#include "listings/SharedList.h"
#include "store/MemoryDataSet.h"
#include "util/Pub.h"

class SharedListWindowTest : public QObject, private TMainWindowFixture
{
    Q_OBJECT

private:
    TPgTestServer server;

    template<typename T>
    T *child(QWidget *in, const char *name) const
    {
        return in->findChild<T *>(QLatin1String(name));
    }
    QString shared() const { return child<QLabel>(window.get(), "lblShared")->text(); }
    QString count() const { return child<QLabel>(window.get(), "lblAllCount")->text(); }
    void feed(int from, int to)
    {
        module->IsCollecting = true;
        for (int k = from; k < to; ++k)
            window->AddOneToMds(QStringLiteral("N%1").arg(k), QStringLiteral("555-%1").arg(k),
                                QStringLiteral("Street %1").arg(k), QStringLiteral("https://x%1.test/").arg(k),
                                QString(), QStringLiteral("Cafe"), QStringLiteral("coffee"));
    }
    int onServer() const
    {
        int n = -1;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("check"));
            db.setHostName(QStringLiteral("127.0.0.1"));
            db.setPort(server.Port());
            db.setDatabaseName(server.Database);
            db.setUserName(server.User);
            db.setPassword(server.Password);
            QSqlQuery q(db);
            if (db.open() && q.exec(QStringLiteral("SELECT count(*) FROM larkspire_listings WHERE list = 'window'"))
                && q.next())
                n = q.value(0).toInt();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("check"));
        return n;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY2(server.Start(), qPrintable(server.Error())); }
    // Before the server stops, however a test ended.
    void cleanup() { Close(); }

    void switchingUploadsAndTheStripFollowsTheServer()
    {
        Start(TListings::Stored);
        QVERIFY(Show());
        feed(0, 3);
        QCOMPARE(count(), QStringLiteral("共3条"));

        TScriptedPresenter presenter({mrYes});
        TPresenterScope scope(&presenter);
        bool filled = false;
        QTimer::singleShot(0, this, [&] {
            QTRY_VERIFY(qobject_cast<TSharedListDialog *>(QApplication::activeModalWidget()));
            QWidget *d = QApplication::activeModalWidget();
            child<QCheckBox>(d, "ckShared")->setChecked(true);
            child<QLineEdit>(d, "edtHost")->setText(QStringLiteral("127.0.0.1"));
            child<QSpinBox>(d, "edtPort")->setValue(server.Port());
            child<QLineEdit>(d, "edtDatabase")->setText(server.Database);
            child<QLineEdit>(d, "edtUser")->setText(server.User);
            child<QLineEdit>(d, "edtList")->setText(QStringLiteral("window"));
            child<QLineEdit>(d, "edtPassword")->setText(server.Password);
            qobject_cast<QDialog *>(d)->accept();
            filled = true;
        });
        window->SharedListClick();
        QVERIFY(filled);
        QCOMPARE(presenter.Questions().size(), 1);
        QVERIFY(presenter.Questions().first().contains(QStringLiteral("3")));
        QTRY_COMPARE_WITH_TIMEOUT(shared(), QStringLiteral("共享列表“window”：已连接"), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(onServer(), 3, 20000);
        QCOMPARE(count(), QStringLiteral("共3条"));

        // The server, never the password.
        QFile settings(TSettingsFile::FileName(module->SettingsFolder));
        QVERIFY(settings.open(QIODevice::ReadOnly));
        const QByteArray text = settings.readAll();
        QVERIFY(text.contains("pglist=window"));
        QVERIFY(!text.contains(server.Password.toUtf8()));

        // The list is the team's.
        window->ClearListClick();
        QCOMPARE(presenter.Messages().size(), 1);
        QCOMPARE(module->ListingTable->RecordCount(), 3);

        QVERIFY(server.Stop());
        QTRY_VERIFY_WITH_TIMEOUT(shared().contains(QStringLiteral("离线")), 20000);
        feed(3, 5);
        QCOMPARE(count(), QStringLiteral("共5条"));
        QVERIFY(child<QLabel>(window.get(), "lblStatus")->text().contains(QString::number(server.Port())));
        QVERIFY2(server.Start(), qPrintable(server.Error()));
        QTRY_COMPARE_WITH_TIMEOUT(shared(), QStringLiteral("共享列表“window”：已连接"), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(onServer(), 5, 20000);
        QCOMPARE(count(), QStringLiteral("共5条"));
    }
};

QTEST_MAIN(SharedListWindowTest)
#include "shared_list_window_test.moc"
