// The main window pointed at a shared list on a real PostgreSQL 15 server through the
// drawer's dialog: joining asks with the real message box, whose default keeps the list
// shown; the status strip keeps one message of the list's state, replaced as the server
// goes away and comes back, and never widens the window; listings the server refuses are
// counted on the strip, with their reasons, to be sent again or dropped; the settings file
// keeps the server but never the password, and clearing is refused while the list is shared.
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <memory>

#include "FindControl.h"
#include "MainWindowFixture.h"
#include "PgTestServer.h"
#include "ScriptedPresenter.h"
#include "gui/main/GoogleMainFrm.h"
#include "gui/main/SharedListDialog.h"
#include "gui/platform/QtMessagePresenter.h"
#include "listings/ListingModule.h"
#include "listings/ListingTable.h"
#include "listings/Settings.h"
#include "listings/SharedList.h"
#include "store/MemoryDataSet.h"
#include "util/Pub.h"

class SharedListWindowTest : public QObject, private TMainWindowFixture
{
    Q_OBJECT

private:
    TPgTestServer server;

    QString shared() const { return Control<QLabel>(window.get(), "lblShared")->text(); }
    QString count() const { return Control<QLabel>(window.get(), "lblAllCount")->text(); }
    void feed(int from, int to)
    {
        module->IsCollecting = true;
        for (int k = from; k < to; ++k)
            window->AddOneToMds(QStringLiteral("N%1").arg(k), QStringLiteral("555-%1").arg(k),
                                QStringLiteral("Street %1").arg(k), QStringLiteral("https://x%1.test/").arg(k),
                                QString(), QStringLiteral("Cafe"), QStringLiteral("coffee"));
    }
    // Rows of the list on the server's database (the test's unless named), -1 when it cannot be read.
    int onServer(const QString &list, const QString &database = QString()) const
    {
        int n = -1;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("check"));
            db.setHostName(QStringLiteral("127.0.0.1"));
            db.setPort(server.Port());
            db.setDatabaseName(database.isEmpty() ? server.Database : database);
            db.setUserName(server.User);
            db.setPassword(server.Password);
            if (db.open()) {
                QSqlQuery q(db);
                q.prepare(QStringLiteral("SELECT count(*) FROM larkspire_listings WHERE list = ?"));
                q.addBindValue(list);
                if (q.exec() && q.next())
                    n = q.value(0).toInt();
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("check"));
        return n;
    }
    // Runs Sql on the server as another client would; its error, empty when it went well.
    QString onServerRun(const QString &sql, const QString &database = QString()) const
    {
        QString error;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("other"));
            db.setHostName(QStringLiteral("127.0.0.1"));
            db.setPort(server.Port());
            db.setDatabaseName(database.isEmpty() ? server.Database : database);
            db.setUserName(server.User);
            db.setPassword(server.Password);
            db.setConnectOptions(QStringLiteral("options='-c client_min_messages=warning'"));
            QSqlQuery q(db);
            if (!db.open())
                error = db.lastError().text();
            else if (!q.exec(sql))
                error = q.lastError().text();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("other"));
        return error;
    }
    // Calls Act once the modal window it waits for is up: the dialog or a message box
    // opened by what runs after this.
    template<typename T>
    void whenShown(std::function<void(T *)> act)
    {
        auto *poll = new QTimer(this);
        connect(poll, &QTimer::timeout, this, [poll, act] {
            auto *modal = qobject_cast<T *>(QApplication::activeModalWidget());
            if (!modal || !modal->isVisible())
                return;
            poll->stop();
            poll->deleteLater();
            act(modal);
        });
        poll->start(20);
    }
    // Opens the drawer's dialog and fills it in for List (on Database, the test's unless named).
    void join(const QString &list, const QString &database = QString())
    {
        bool filled = false;
        whenShown<TSharedListDialog>([&](TSharedListDialog *d) {
            Control<QCheckBox>(d, "ckShared")->setChecked(true);
            Control<QLineEdit>(d, "edtHost")->setText(QStringLiteral("127.0.0.1"));
            Control<QSpinBox>(d, "edtPort")->setValue(server.Port());
            Control<QLineEdit>(d, "edtDatabase")->setText(database.isEmpty() ? server.Database : database);
            Control<QLineEdit>(d, "edtUser")->setText(server.User);
            Control<QLineEdit>(d, "edtList")->setText(list);
            Control<QLineEdit>(d, "edtPassword")->setText(server.Password);
            filled = true;
            d->accept();
        });
        window->SharedListClick();
        QVERIFY(filled);
    }
    QString connected(const QString &list) const { return QStringLiteral("共享列表“%1”：已连接").arg(list); }

private Q_SLOTS:
    // Up for every test, also after one that ended while it was stopped.
    void init() { QVERIFY2(server.Start(), qPrintable(server.Error())); }
    // Before the server stops, however a test ended; the next test starts in a folder of its own.
    void cleanup() { NewFolder(); }

    // The question asked when a list shown joins a shared list, answered in the real box:
    // Enter uploads it and keeps it shown, Escape changes nothing, and only the other
    // button takes it out of view (restorable once back on the local list).
    void joiningKeepsTheListShownUnlessToldOtherwise()
    {
        TQtMessagePresenter real;
        TPresenterScope scope(&real);
        struct Case
        {
            const char *what;
            std::function<void(QMessageBox *)> answer;
            bool joined;
            int shown, uploaded, restorable;
        };
        const QList<Case> cases = {
            {"enter", [](QMessageBox *box) { QTest::keyClick(box, Qt::Key_Return); }, true, 3, 3, 0},
            {"escape", [](QMessageBox *box) { QTest::keyClick(box, Qt::Key_Escape); }, false, 3, 0, 0},
            {"keep apart", [](QMessageBox *box) { box->button(QMessageBox::No)->click(); }, true, 0, 0, 3},
        };
        for (const Case &c : cases) {
            const QString list = QStringLiteral("join-") + QString::fromLatin1(c.what).replace(u' ', u'-');
            NewFolder();
            Start(TListings::Stored);
            QVERIFY(Show());
            feed(0, 3);
            QString defaultText, question;
            whenShown<QMessageBox>([&](QMessageBox *box) {
                question = box->text();
                defaultText = box->defaultButton() ? box->defaultButton()->text() : QString();
                c.answer(box);
            });
            join(list);
            QVERIFY2(question.contains(QStringLiteral("3")), c.what);
            QCOMPARE(defaultText, QStringLiteral("上传"));
            QCOMPARE(module->Shared() != nullptr, c.joined);
            if (c.joined)
                QTRY_COMPARE_WITH_TIMEOUT(shared(), connected(list), 20000);
            QTRY_COMPARE_WITH_TIMEOUT(module->ListingTable->RecordCount(), c.shown, 20000);
            QCOMPARE(onServer(list), c.joined ? c.uploaded : 0);
            QCOMPARE(module->ClearedCount(), c.restorable);
            // Written when the list is joined; a switch called off leaves the file as it was (or none).
            QFile settings(TSettingsFile::FileName(module->SettingsFolder));
            const QByteArray kept = settings.open(QIODevice::ReadOnly) ? settings.readAll() : QByteArray();
            QCOMPARE(kept.contains((QStringLiteral("pglist=") + list).toUtf8()), c.joined);
        }
    }

    // The strip's one message of the list: the reason the server cannot be reached while
    // it is away, only "connected" once it is back; a long one is cut, whole in its
    // tooltip, and the window keeps its width. Listings wait meanwhile; the settings keep
    // the server, never the password; the list cannot be cleared from one machine.
    void theStripKeepsOneMessageOfTheListAndItsWidth()
    {
        TScriptedPresenter presenter({mrYes});
        TPresenterScope scope(&presenter);
        Start(TListings::Stored);
        QVERIFY(Show());
        const int width = window->width();
        feed(0, 3);
        // Long enough that its line, whole, would not fit the window.
        const QString list = QStringLiteral("window-") + QString(150, u'w');
        join(list);
        QCOMPARE(presenter.Questions().size(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(shared(), connected(list), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(onServer(list), 3, 20000);
        QCOMPARE(count(), QStringLiteral("共3条"));

        QFile settings(TSettingsFile::FileName(module->SettingsFolder));
        QVERIFY(settings.open(QIODevice::ReadOnly));
        const QByteArray text = settings.readAll();
        QVERIFY(text.contains((QStringLiteral("pglist=") + list).toUtf8()));
        QVERIFY(!text.contains(server.Password.toUtf8()));

        window->ClearListClick();
        QCOMPARE(presenter.Messages().size(), 1);
        QCOMPARE(module->ListingTable->RecordCount(), 3);

        const QString port = QString::number(server.Port());
        // The strip's messages that name the server.
        const auto naming = [&] {
            int n = 0;
            for (const QLabel *label : Control<QWidget>(window.get(), "StatusBar")->findChildren<QLabel *>())
                n += label->isVisible() && (label->text().contains(port) || label->toolTip().contains(port));
            return n;
        };
        QVERIFY(server.Stop());
        QTRY_VERIFY_WITH_TIMEOUT(shared().contains(QStringLiteral("离线")), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(shared().contains(port), 20000);
        QCOMPARE(Control<QLabel>(window.get(), "lblShared")->toolTip(), shared());
        QCOMPARE(naming(), 1);
        feed(3, 5);
        QCOMPARE(count(), QStringLiteral("共5条"));
        QTRY_VERIFY2(shared().contains(QStringLiteral("2条待上传")), qPrintable(shared()));
        QTest::qWait(100); // a layout pass
        QCOMPARE(window->width(), width);
        QVERIFY(window->minimumSizeHint().width() <= width);

        QVERIFY2(server.Start(), qPrintable(server.Error()));
        QTRY_COMPARE_WITH_TIMEOUT(shared(), connected(list), 20000);
        QCOMPARE(naming(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(onServer(list), 5, 20000);
        QCOMPARE(count(), QStringLiteral("共5条"));
        QCOMPARE(window->width(), width);
    }

    // A listing the server refuses is counted on the strip with the server's reason;
    // dropping asks first (No keeps it), retrying after the column is mended sends it.
    void refusedListingsAreCountedOnTheStrip()
    {
        const QString database = QStringLiteral("larkspire_window_refused");
        QCOMPARE(onServerRun(QStringLiteral("DROP DATABASE IF EXISTS ") + database), QString());
        QCOMPARE(onServerRun(QStringLiteral("CREATE DATABASE ") + database), QString());
        TScriptedPresenter presenter;
        TPresenterScope scope(&presenter);
        Start(TListings::Stored);
        QVERIFY(Show());
        const QString list = QStringLiteral("window-refused");
        join(list, database);
        QTRY_COMPARE_WITH_TIMEOUT(shared(), connected(list), 20000);
        QCOMPARE(onServerRun(QStringLiteral("ALTER TABLE larkspire_listings ALTER COLUMN rating DROP DEFAULT, "
                                            "ALTER COLUMN rating TYPE integer USING 0"),
                             database),
                 QString());
        auto *refused = Control<QToolButton>(window.get(), "btnSharedRefused");
        QVERIFY(!refused->isVisible());
        module->IsCollecting = true;
        for (const char *rating : {"4.5", "4"}) {
            TFeedListing listing;
            listing.NAME = QStringLiteral("Rated %1").arg(QLatin1String(rating));
            listing.RATING = QLatin1String(rating);
            QCOMPARE(window->AddListing(listing), TIntakeOutcome::Added);
        }
        QTRY_VERIFY_WITH_TIMEOUT(refused->isVisible(), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(shared(), connected(list), 20000);
        QCOMPARE(refused->text(), QStringLiteral("1条数据无法共享"));
        QVERIFY2(refused->toolTip().contains(QStringLiteral("\"4.5\"")), qPrintable(refused->toolTip()));
        QCOMPARE(onServer(list, database), 1);
        QCOMPARE(count(), QStringLiteral("共2条"));

        presenter.QueueAnswer(mrNo);
        Control<QAction>(window.get(), "actDropRefused")->trigger();
        QCOMPARE(presenter.Questions().size(), 1);
        QVERIFY(refused->isVisible());
        QCOMPARE(count(), QStringLiteral("共2条"));

        QCOMPARE(onServerRun(QStringLiteral("ALTER TABLE larkspire_listings ALTER COLUMN rating TYPE text, "
                                            "ALTER COLUMN rating SET DEFAULT ''"),
                             database),
                 QString());
        Control<QAction>(window.get(), "actRetryRefused")->trigger();
        QVERIFY(!refused->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(onServer(list, database), 2, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(shared(), connected(list), 20000);
        QCOMPARE(count(), QStringLiteral("共2条"));

        // Dropped after a yes: off the strip and the list, never sent.
        QCOMPARE(onServerRun(QStringLiteral("ALTER TABLE larkspire_listings ALTER COLUMN rating DROP DEFAULT, "
                                            "ALTER COLUMN rating TYPE integer USING 0"),
                             database),
                 QString());
        TFeedListing late;
        late.NAME = QStringLiteral("Late");
        late.RATING = QStringLiteral("3.5");
        QCOMPARE(window->AddListing(late), TIntakeOutcome::Added);
        QTRY_VERIFY_WITH_TIMEOUT(refused->isVisible(), 20000);
        presenter.QueueAnswer(mrYes);
        Control<QAction>(window.get(), "actDropRefused")->trigger();
        QCOMPARE(presenter.Questions().size(), 2);
        QVERIFY(!refused->isVisible());
        QCOMPARE(count(), QStringLiteral("共2条"));
        QCOMPARE(onServer(list, database), 2);
    }

    // The dialog says a list's name is too long before it is used, and will not take it.
    void anOverlongListNameIsRefusedInTheDialog()
    {
        Start(TListings::Stored);
        QVERIFY(Show());
        TSharedListDialog dialog(TSharedListSettings {}, QString(), window.get());
        Control<QCheckBox>(&dialog, "ckShared")->setChecked(true);
        Control<QLineEdit>(&dialog, "edtHost")->setText(QStringLiteral("127.0.0.1"));
        auto *ok = dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok);
        auto *problem = Control<QLabel>(&dialog, "lblListProblem");
        for (const int length : {TSharedList::ListNameMaxChars, TSharedList::ListNameMaxChars + 1}) {
            Control<QLineEdit>(&dialog, "edtList")->setText(QString(length, u'n'));
            const bool fits = length <= TSharedList::ListNameMaxChars;
            QCOMPARE(ok->isEnabled(), fits);
            QCOMPARE(problem->isVisibleTo(&dialog), !fits);
            if (!fits)
                QVERIFY2(problem->text().contains(QString::number(TSharedList::ListNameMaxChars)),
                         qPrintable(problem->text()));
        }
    }
};

QTEST_MAIN(SharedListWindowTest)
#include "shared_list_window_test.moc"
