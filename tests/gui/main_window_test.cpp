// The main window driven as a user drives it: page bar, go-to edit, drawer and
// its commands, filter controls feeding intake, settings across a restart.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDesktopServices>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTextBrowser>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "FindControl.h"
#include "MainWindowFixture.h"
#include "ScriptedPresenter.h"
#include "listings/ListingModule.h"
#include "listings/ListingTable.h"
#include "gui/common/HelpWindow.h"
#include "gui/common/MakerInfo.h"
#include "listings/Settings.h"
#include "gui/main/GoogleMainFrm.h"
#include "gui/platform/Shell.h"
#include "store/MemoryDataSet.h"
#include "util/Pub.h"

// Collects the addresses Qt would hand to the default browser for the given schemes, while
// it lives; however a test ends, the schemes go back to the default browser.
class UrlSink : public QObject
{
    Q_OBJECT
public:
    // Registers this object's open slot for every listed scheme, so QDesktopServices::openUrl on
    // such an address lands in opened instead of reaching a browser.
    explicit UrlSink(const QStringList &schemes)
        : FSchemes(schemes)
    {
        // The handler is named by the string "open", so the slot below must keep that exact name
        // and a QUrl argument or nothing is recorded.
        for (const QString &scheme : FSchemes)
            QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    // Unsets every scheme the constructor registered, including those no address ever came for.
    ~UrlSink() override
    {
        for (const QString &scheme : FSchemes)
            QDesktopServices::unsetUrlHandler(scheme);
    }
    // Addresses in the order they arrived; tests compare the whole list, so an extra or repeated
    // open fails the comparison.
    QList<QUrl> opened;
public Q_SLOTS:
    void open(const QUrl &url) { opened.append(url); }

private:
    // Kept so the destructor unsets exactly the schemes the constructor set.
    QStringList FSchemes;
};

// Each private slot below runs as one test; QtTest calls init before each and cleanup after it, so
// every test starts from a fresh folder, an in-memory store and a shown window from the fixture it
// privately inherits.
class MainWindowTest : public QObject, private TMainWindowFixture
{
    Q_OBJECT

private:
    // Typed lookup in the current window; since tests reset and rebuild the window, a pointer
    // fetched here must be fetched again after makeWindow.
    template<typename T>
    T *ctl(const char *name) const
    {
        return Control<T>(window.get(), name);
    }

    // Builds a new window over the same module and settings folder, so it reads whatever the
    // previous window wrote; a failed QVERIFY here returns from this helper only, though the
    // failure is still recorded.
    void makeWindow()
    {
        NewWindow();
        QVERIFY(Show());
    }
    void feed(int count, const QString &prefix = QStringLiteral("N"))
    {
        for (int i = 1; i <= count; ++i)
            window->AddOneToMds(prefix + QString::number(i), QStringLiteral("555-%1").arg(i),
                                QStringLiteral("Street %1").arg(i), QStringLiteral("https://x%1.test/").arg(i),
                                QString(), QStringLiteral("Cafe"), QStringLiteral("coffee"));
    }
    // A missing item reads as an empty string, so a blank padding row and an empty cell compare
    // the same.
    QString cell(int row, int col) const
    {
        const QTableWidgetItem *it = ctl<QTableWidget>("StringGrid1")->item(row, col);
        return it ? it->text() : QString();
    }
    // Clicks the centre so the press lands on the widget itself and not on a border.
    void click(QWidget *w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }
    // Right-clicks the header of `column` and hands the menu that opens to `use`, then closes it.
    void headerMenu(int column, const std::function<void(QMenu *)> &use)
    {
        // The grid's header, whose context-menu signal opens the sort menu named mnuSort.
        QHeaderView *header = ctl<QTableWidget>("StringGrid1")->horizontalHeader();
        bool opened = false;
        // Queued before the signal is emitted; it fires inside the menu's own event loop while the
        // menu is open, which is why opened and use, captured by reference, are still alive when
        // it runs.
        QTimer::singleShot(0, this, [&] {
            auto *menu = window->findChild<QMenu *>(QStringLiteral("mnuSort"));
            if (!menu)
                return;
            opened = true;
            use(menu);
            // Closing the menu ends its event loop, so the emit below returns.
            menu->close();
        });
        // Five pixels past the section's left edge and halfway down, so the point falls inside
        // `column`; the sort entries act on the column clicked.
        Q_EMIT header->customContextMenuRequested(
            QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
        // Stays false when no menu named mnuSort was found, and then the check fails.
        QVERIFY(opened);
    }
    // Shows or hides an optional column as the user does, through the header's menu.
    void toggleColumn(const char *field)
    {
        // Column 1 only serves to open the menu; the entry is found by object name, so "STATUS"
        // looks for mnuColumnSTATUS.
        headerMenu(1, [field](QMenu *menu) {
            auto *action = menu->findChild<QAction *>(QStringLiteral("mnuColumn") + QLatin1String(field));
            QVERIFY(action);
            action->trigger();
        });
    }
    QString filtered() const { return ctl<QLabel>("lblFiltered")->text(); }
    // Returns an empty array when the file is absent, so a comparison with expected contents fails
    // instead of reading stale data.
    QByteArray settingsBytes() const
    {
        QFile f(TSettingsFile::FileName(module->SettingsFolder));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Typed one key at a time after clearing, so the edit reacts to each prefix: "-1" arrives as
    // "-" and then "-1", and "x2" as "x" and then "x2".
    void typeGo(const QString &text)
    {
        ctl<QLineEdit>("edtGo")->clear();
        QTest::keyClicks(ctl<QLineEdit>("edtGo"), text);
    }
    // The drawer moves by animation, so its y is polled for up to 2000 ms rather than read once.
    void waitDrawerAt(int y) { QTRY_COMPARE_WITH_TIMEOUT(ctl<QFrame>("Rectangle2")->y(), y, 2000); }
    void openDrawer()
    {
        click(ctl<QPushButton>("btn_AllMenu"));
        // Returns only once the drawer has reached its open position, so the next click meets a
        // drawer at rest.
        waitDrawerAt(window->DrawerOpenY());
    }
    void openDrawerIfClosed()
    {
        // Opens only when the drawer sits exactly at the closed position; a drawer already open is
        // left as it is.
        if (ctl<QFrame>("Rectangle2")->y() == window->DrawerClosedY())
            openDrawer();
    }

private Q_SLOTS:
    void init()
    {
        // A fresh folder for each test, so no settings file exists at the start, which
        // settingsSurviveRestart checks.
        NewFolder();
        Start(TListings::InMemory);
        QVERIFY(Show());
    }
    void cleanup() { Close(); }

    void startsEmpty()
    {
        // The window title is a fixed string.
        QCOMPARE(window->windowTitle(), QStringLiteral("Larkspire"));
        QCOMPARE(ctl<QTableWidget>("StringGrid1")->rowCount(), 0);
        // The nine, then rating, reviews, map link; then hours, status, ad, description and
        // plus code, hidden until shown from the header's menu.
        QCOMPARE(ctl<QTableWidget>("StringGrid1")->columnCount(), 17);
        // Columns 0 to 11 are shown and 12 to 16 hidden at start.
        for (int c = 0; c < 17; ++c)
            QCOMPARE(ctl<QTableWidget>("StringGrid1")->isColumnHidden(c), c >= 12);
        QVERIFY(!ctl<QCheckBox>("ckskipclosed")->isChecked());
        QVERIFY(!ctl<QCheckBox>("ckskipsponsored")->isChecked());
        QCOMPARE(ctl<QLabel>("lblAllCount")->text(), QStringLiteral("共0条"));
        QCOMPARE(ctl<QLabel>("lblPageInfo")->text(), QStringLiteral("0/0"));
        QCOMPARE(ctl<QFrame>("Rectangle2")->y(), window->DrawerClosedY());
        QVERIFY(!ctl<QCheckBox>("cknophone")->isChecked());
        QVERIFY(!ctl<QCheckBox>("cknoweb")->isChecked());
        QVERIFY(ctl<QRadioButton>("radionameaddress")->isChecked());
        // Before the map window has been opened nothing is taken in.
        feed(1);
        // Every other test sets IsCollecting before feeding; here it is left as the fixture starts
        // it, and nothing is stored.
        QCOMPARE(module->ListingTable->RecordCount(), 0);
        QCOMPARE(ctl<QLabel>("lblAllCount")->text(), QStringLiteral("共0条"));
    }

    // Twenty rows to a page, rounded up: 0 rows give 0 pages, 20 give 1, 21 give 2 and 41 give 3.
    void paging_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("pages");
        QTest::newRow("0") << 0 << 0;
        QTest::newRow("20") << 20 << 1;
        QTest::newRow("21") << 21 << 2;
        QTest::newRow("41") << 41 << 3;
    }
    void paging()
    {
        QFETCH(int, rows);
        QFETCH(int, pages);
        // Without this, intake stores nothing, as startsEmpty shows.
        module->IsCollecting = true;
        feed(rows);
        const QString total = QStringLiteral("共%1条").arg(rows);
        const auto pageInfo = [&](int page) { return QStringLiteral("%1/%2").arg(page).arg(pages); };
        QCOMPARE(ctl<QLabel>("lblAllCount")->text(), total);
        QCOMPARE(window->PageCount(), pages);
        // With no rows, first, next, last, previous and the go-to edit all leave 0/0, and the grid
        // has no rows at all rather than twenty blank ones.
        if (rows == 0) {
            for (TClickLabel *link : {ctl<TClickLabel>("Label4"), ctl<TClickLabel>("Label7"),
                                      ctl<TClickLabel>("Label6"), ctl<TClickLabel>("Label5")})
                click(link);
            typeGo(QStringLiteral("1"));
            QCOMPARE(ctl<QLabel>("lblPageInfo")->text(), QStringLiteral("0/0"));
            QCOMPARE(ctl<QTableWidget>("StringGrid1")->rowCount(), 0);
            return;
        }
        // Intake brought page 1 up.
        QCOMPARE(ctl<QLabel>("lblPageInfo")->text(), pageInfo(1));
        // A page always shows twenty grid rows, however few listings it holds.
        QCOMPARE(ctl<QTableWidget>("StringGrid1")->rowCount(), 20);
        // Column 0 is the running number, column 1 the name and column 4 the web address.
        QCOMPARE(cell(0, 0), QStringLiteral("1"));
        QCOMPARE(cell(0, 1), QStringLiteral("N1"));
        QCOMPARE(cell(0, 4), QStringLiteral("https://x1.test/"));
        QCOMPARE(cell(0, 6), QStringLiteral("Cafe"));

        click(ctl<TClickLabel>("Label5")); // previous, already on the first page
        QCOMPARE(ctl<QLabel>("lblPageInfo")->text(), pageInfo(1));
        click(ctl<TClickLabel>("Label7")); // next
        // With one page, next stays on page 1; otherwise it reaches page 2.
        QCOMPARE(ctl<QLabel>("lblPageInfo")->text(), pageInfo(std::min(2, pages)));
        click(ctl<TClickLabel>("Label6")); // last
        QCOMPARE(ctl<QLabel>("lblPageInfo")->text(), pageInfo(pages));
        // Rows on the last page: for 41 rows and 3 pages that is 41 - 40 = 1, so the first cell
        // reads 41 and rows 1 to 19 are blank; for 20 rows it is 20 and the blank check has
        // nothing to do.
        const int onLast = rows - (pages - 1) * 20;
        QCOMPARE(cell(0, 0), QString::number((pages - 1) * 20 + 1));
        QCOMPARE(cell(onLast - 1, 1), QStringLiteral("N%1").arg(rows));
        for (int r = onLast; r < 20; ++r)
            QVERIFY2(cell(r, 1).isEmpty() && cell(r, 0).isEmpty(), qPrintable(QString::number(r)));
        QCOMPARE(ctl<QTableWidget>("StringGrid1")->rowCount(), 20);
        click(ctl<TClickLabel>("Label7")); // next on the last page
        QCOMPARE(ctl<QLabel>("lblPageInfo")->text(), pageInfo(pages));
        click(ctl<TClickLabel>("Label5")); // previous
        // Previous from the last page goes one back, but not below page 1.
        QCOMPARE(ctl<QLabel>("lblPageInfo")->text(), pageInfo(std::max(1, pages - 1)));
        click(ctl<TClickLabel>("Label4")); // first
        QCOMPARE(ctl<QLabel>("lblPageInfo")->text(), pageInfo(1));

        // The go-to edit: valid pages are shown, anything else changes nothing.
        typeGo(QString::number(pages));
        QCOMPARE(ctl<QLabel>("lblPageInfo")->text(), pageInfo(pages));
        // Zero, a negative number, text with a letter and one past the last page all leave the
        // shown page as it was.
        for (const QString &bad :
             {QStringLiteral("0"), QStringLiteral("-1"), QStringLiteral("x2"), QString::number(pages + 1)}) {
            typeGo(bad);
            QCOMPARE(ctl<QLabel>("lblPageInfo")->text(), pageInfo(pages));
        }
        // The edit keeps the rejected text, so after the loop it still reads pages + 1, for
        // example 4 when there are 3 pages.
        QCOMPARE(ctl<QLineEdit>("edtGo")->text(), QString::number(pages + 1));
    }

    void intakeRefreshesFirstPageWhileFilling()
    {
        module->IsCollecting = true;
        // Twenty-five listings make 2 pages: page 1 full and 5 rows on page 2.
        feed(25);
        click(ctl<TClickLabel>("Label7"));
        QCOMPARE(ctl<QLabel>("lblPageInfo")->text(), QStringLiteral("2/2"));
        // Fewer than 41 rows: the next listing takes the user back to page 1.
        window->AddOneToMds("New", "1", "Elsewhere", "", "", "", "");
        QCOMPARE(ctl<QLabel>("lblPageInfo")->text(), QStringLiteral("1/2"));
        QCOMPARE(ctl<QLabel>("lblAllCount")->text(), QStringLiteral("共26条"));
        // From 41 rows on, page 2 stays.
        feed(20, QStringLiteral("M"));
        click(ctl<TClickLabel>("Label7"));
        QCOMPARE(ctl<QLabel>("lblPageInfo")->text(), QStringLiteral("2/3"));
        window->AddOneToMds("Later", "1", "Elsewhere", "", "", "", "");
        // The 47th listing leaves the user on page 2.
        QCOMPARE(ctl<QLabel>("lblPageInfo")->text(), QStringLiteral("2/3"));
        QCOMPARE(ctl<QLabel>("lblAllCount")->text(), QStringLiteral("共47条"));
    }

    void filterControlsFeedIntake()
    {
        module->IsCollecting = true;
        // With cknophone ticked, a phone made of a single blank counts as no phone and the listing
        // is dropped.
        click(ctl<QCheckBox>("cknophone"));
        QVERIFY(ctl<QCheckBox>("cknophone")->isChecked());
        window->AddOneToMds("A", " ", "X", "u", "", "", "");
        QCOMPARE(module->ListingTable->RecordCount(), 0);
        click(ctl<QCheckBox>("cknophone"));
        click(ctl<QCheckBox>("cknoweb"));
        // With cknoweb ticked, an empty web address drops the listing, while "u" on the next line
        // is taken.
        window->AddOneToMds("A", "1", "X", "", "", "", "");
        QCOMPARE(module->ListingTable->RecordCount(), 0);
        window->AddOneToMds("A", "1", "X", "u", "", "", "");
        QCOMPARE(module->ListingTable->RecordCount(), 1);
        click(ctl<QCheckBox>("cknoweb"));

        // Name and address rule: same name and address is a duplicate, same web address is not.
        window->AddOneToMds("A ", "2", "X", "v", "", "", "");
        window->AddOneToMds("B", "2", "Y", "u", "", "", "");
        QCOMPARE(module->ListingTable->RecordCount(), 2);
        // Web address rule, switched mid-collection.
        click(ctl<QRadioButton>("radiourl"));
        QVERIFY(ctl<QRadioButton>("radiourl")->isChecked() && !ctl<QRadioButton>("radionameaddress")->isChecked());
        // " u " matches the stored "u" once trimmed, so under the web address rule it is dropped.
        window->AddOneToMds("C", "3", "Z", " u ", "", "", "");
        QCOMPARE(module->ListingTable->RecordCount(), 2);
        // Same name and address as the first listing but a new site "w", so the web address rule
        // takes it.
        window->AddOneToMds("A", "3", "X", "w", "", "", "");
        QCOMPARE(module->ListingTable->RecordCount(), 3);
        QCOMPARE(ctl<QLabel>("lblAllCount")->text(), QStringLiteral("共3条"));
    }

    void drawerOpensOnceWhileSlidingAndClosesOnClicks()
    {
        const int closedY = window->DrawerClosedY();
        // The closed position lies fully above view by the drawer's height plus 58 pixels; a
        // 200-pixel drawer closes at -258.
        QCOMPARE(closedY, -(ctl<QFrame>("Rectangle2")->height() + 38 + 20));
        click(ctl<QPushButton>("btn_AllMenu"));
        click(ctl<QPushButton>("btn_AllMenu")); // second press while it slides: no effect
        // The second press started nothing new; the first slide is still running.
        QCOMPARE(ctl<QPropertyAnimation>("FloatAnimation2")->state(), QAbstractAnimation::Running);
        waitDrawerAt(window->DrawerOpenY());
        // Waits a further 300 ms to show the second press did not queue a close once the opening
        // slide had finished.
        QTest::qWait(300);
        QCOMPARE(ctl<QFrame>("Rectangle2")->y(), window->DrawerOpenY());
        QCOMPARE(ctl<QFrame>("Rectangle2")->width(), window->centralWidget()->width());
        QVERIFY(ctl<QFrame>("Rectangle2")->isVisible());

        // A click inside the drawer (not on an item) keeps it open.
        QTest::mouseClick(ctl<QFrame>("Rectangle2"), Qt::LeftButton, {}, QPoint(5, 42));
        // Stopped means no closing slide was started by that click.
        QCOMPARE(ctl<QPropertyAnimation>("FloatAnimation2")->state(), QAbstractAnimation::Stopped);

        // Clicks elsewhere close it: the grid, the toolbar, the status strip, the count box.
        for (QWidget *target : {ctl<QTableWidget>("StringGrid1")->viewport(), ctl<QWidget>("LayoutMain"),
                                ctl<QWidget>("StatusBar"), static_cast<QWidget *>(ctl<QLabel>("lblAllCount"))}) {
            openDrawerIfClosed();
            QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(3, 3));
            waitDrawerAt(closedY);
        }
        // The same click while closed does nothing.
        QTest::mouseClick(ctl<QWidget>("LayoutMain"), Qt::LeftButton, {}, QPoint(3, 3));
        QCOMPARE(ctl<QPropertyAnimation>("FloatAnimation2")->state(), QAbstractAnimation::Stopped);
        QCOMPARE(ctl<QFrame>("Rectangle2")->y(), closedY);
        // The menu button closes an open drawer.
        openDrawer();
        click(ctl<QPushButton>("btn_AllMenu"));
        waitDrawerAt(closedY);
    }

    void clearListCommand()
    {
        // The scripted presenter, installed for this scope by TPresenterScope, supplies the answer
        // to the question the command asks.
        TScriptedPresenter presenter({}, mrYes); // the clearing asks first
        TPresenterScope scope(&presenter);
        module->IsCollecting = true;
        feed(25);
        const QString breakFile = TSettingsFile::BreakFileName(module->SettingsFolder);
        // Creates an empty break file under the settings folder, so the test can check that
        // clearing removes it.
        QDir().mkpath(module->SettingsFolder);
        {
            QFile f(breakFile);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        openDrawer();
        click(ctl<TClickLabel>("mnuClearList"));
        QVERIFY(!QFile::exists(breakFile));
        QCOMPARE(module->ListingTable->RecordCount(), 0);
        QCOMPARE(ctl<QLabel>("lblAllCount")->text(), QStringLiteral("共0条"));
        QCOMPARE(ctl<QLabel>("lblPageInfo")->text(), QStringLiteral("0/0"));
        // After clearing, the grid keeps twenty blank rows, unlike a fresh window, which has none.
        QCOMPARE(ctl<QTableWidget>("StringGrid1")->rowCount(), 20);
        for (int r = 0; r < 20; ++r)
            for (int c = 0; c < 9; ++c)
                QVERIFY(cell(r, c).isEmpty());
        // The command closes the drawer by itself.
        waitDrawerAt(window->DrawerClosedY());

        // Numbering starts again and an earlier listing is new again.
        feed(1);
        QCOMPARE(cell(0, 0), QStringLiteral("1"));
        QCOMPARE(ctl<QLabel>("lblPageInfo")->text(), QStringLiteral("1/1"));

        // On an empty list (no break.ini either) it leaves the labels at zero.
        openDrawer();
        click(ctl<TClickLabel>("mnuClearList"));
        openDrawer();
        click(ctl<TClickLabel>("mnuClearList"));
        QCOMPARE(ctl<QLabel>("lblAllCount")->text(), QStringLiteral("共0条"));
        QCOMPARE(ctl<QLabel>("lblPageInfo")->text(), QStringLiteral("0/0"));
    }

    void clearEmailCommand()
    {
        module->IsCollecting = true;
        for (int i = 1; i <= 22; ++i)
            window->AddOneToMds(QStringLiteral("N%1").arg(i), "1", "X", "", QStringLiteral("m%1@x.test").arg(i), "",
                                "");
        click(ctl<TClickLabel>("Label7"));
        QCOMPARE(ctl<QLabel>("lblPageInfo")->text(), QStringLiteral("2/2"));

        // Answers are used in order: No, Cancel, then Yes.
        TScriptedPresenter presenter({mrNo, mrCancel, mrYes});
        TPresenterScope scope(&presenter);
        const QString question = QStringLiteral("确认要清空所有的邮件地址吗？");
        for (int answer = 0; answer < 2; ++answer) { // No, then Cancel: nothing changes
            openDrawer();
            click(ctl<TClickLabel>("mnuClearEmail"));
            QCOMPARE(module->ListingTable->Records().FieldByName("EMAIL")->RawCell(21), QStringLiteral("m22@x.test"));
            QCOMPARE(ctl<QLabel>("lblPageInfo")->text(), QStringLiteral("2/2"));
        }
        openDrawer();
        click(ctl<TClickLabel>("mnuClearEmail"));
        // The same question is asked on each of the three runs.
        QCOMPARE(presenter.Questions(), QStringList({question, question, question}));
        for (int r = 0; r < 22; ++r)
            QVERIFY(module->ListingTable->Records().FieldByName("EMAIL")->RawCell(r).isEmpty());
        // Clearing addresses brings the user back to page 1 but keeps all 22 listings.
        QCOMPARE(ctl<QLabel>("lblPageInfo")->text(), QStringLiteral("1/2"));
        QVERIFY(cell(0, 5).isEmpty());
        QCOMPARE(module->ListingTable->RecordCount(), 22);
        // The lock is free again.
        QVERIFY(module->ListingLock.try_lock());
        module->ListingLock.unlock();
    }

    void clearEmailOnEmptyListShowsNoPage()
    {
        TScriptedPresenter presenter({mrYes});
        TPresenterScope scope(&presenter);
        openDrawer();
        click(ctl<TClickLabel>("mnuClearEmail"));
        // On an empty list the question is still asked once, and the grid still shows no rows.
        QCOMPARE(presenter.Questions().size(), 1);
        QCOMPARE(ctl<QTableWidget>("StringGrid1")->rowCount(), 0);
        QCOMPARE(ctl<QLabel>("lblPageInfo")->text(), QStringLiteral("0/0"));
    }

    void headerClickWidensColumnAndHeaderIsPainted()
    {
        QHeaderView *header = ctl<QTableWidget>("StringGrid1")->horizontalHeader();
        // The header is 40 pixels high, and -1 marks a column whose width is not checked.
        QCOMPARE(header->height(), 40);
        const int widths[9] = {50, 180, 150, 220, -1, 150, -1, -1, 150};
        for (int c = 0; c < 9; ++c)
            if (widths[c] > 0)
                QCOMPARE(header->sectionSize(c), widths[c]);
        const int before = header->sectionSize(6);
        const QPoint at(header->sectionViewportPosition(6) + 10, 20);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
        // A left click on a section widens it by 8 pixels.
        QCOMPARE(header->sectionSize(6), before + 8);

        const QImage img = header->viewport()->grab().toImage();
        // Colours sampled two pixels in from the top-left corner of the first two sections.
        QCOMPARE(QColor(img.pixel(header->sectionViewportPosition(0) + 2, 2)), QColor(0x00, 0x80, 0x00));
        QCOMPARE(QColor(img.pixel(header->sectionViewportPosition(1) + 2, 2)), QColor(0x9A, 0xCD, 0x32));
    }

    void doubleClickOpensOnlyWebAddresses()
    {
        UrlSink sink({QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("file"), QStringLiteral("ftp"),
                      QStringLiteral("javascript")});
        module->IsCollecting = true;
        // Of these five addresses only the first is an http(s) one; it is stored with blanks
        // around it.
        window->AddOneToMds("A", "1", "X", " https://shop.test/a ", "", "", "");
        window->AddOneToMds("B", "1", "X", "file:///etc/passwd", "", "", "");
        window->AddOneToMds("C", "1", "X", "   ", "", "", "");
        window->AddOneToMds("D", "1", "X", "/home/user/x.html", "", "", "");
        window->AddOneToMds("E", "1", "X", "javascript:alert(1)", "", "", "");
        QTableWidget *grid = ctl<QTableWidget>("StringGrid1");
        // Each row is selected with a click and then double-clicked on its name column.
        for (int row = 0; row < 5; ++row) {
            const QRect r = grid->visualRect(grid->model()->index(row, 1));
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, r.center());
            QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, r.center());
        }
        // Only the first address reaches the sink, with its blanks trimmed.
        QCOMPARE(sink.opened, QList<QUrl>({QUrl("https://shop.test/a")}));

        // On the map link's column the map link opens, again only an http(s) one.
        sink.opened.clear();
        // The name doubles as the map link, so the two listings differ by name and both are taken
        // despite the shared site.
        for (const char *map : {"https://www.google.com/maps/place/F", "javascript:alert(2)"}) {
            TFeedListing l {map, "1", "Y", "https://shop.test/f", "", "", ""};
            l.MAPURL = QString::fromLatin1(map);
            window->AddListing(l);
        }
        // Scrolled fully right so column 11 is on screen before its rectangle is taken.
        grid->horizontalScrollBar()->setValue(grid->horizontalScrollBar()->maximum());
        for (int row = 5; row < 7; ++row) {
            const QRect r = grid->visualRect(grid->model()->index(row, 11));
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, r.center());
            QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, r.center());
        }
        QCOMPARE(sink.opened, QList<QUrl>({QUrl("https://www.google.com/maps/place/F")}));
    }

    // Expected result per address; an empty expected string means the address is refused.
    void shellOpensOnlyWebAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("opened");
        QTest::newRow("https") << "https://shop.test/a?b=1"
                               << "https://shop.test/a?b=1";
        QTest::newRow("http trimmed") << " \thttp://shop.test/ \r\n"
                                      << "http://shop.test/";
        // Scheme and host come back in lower case.
        QTest::newRow("scheme in capitals") << "HTTPS://Shop.test/"
                                            << "https://shop.test/";
        QTest::newRow("blank") << "   "
                               << "";
        QTest::newRow("file url") << "file:///etc/passwd"
                                  << "";
        QTest::newRow("plain path") << "/home/user/page.html"
                                    << "";
        QTest::newRow("no scheme") << "shop.test/a"
                                   << "";
        // An http address without a host is refused.
        QTest::newRow("no host") << "http:///a"
                                 << "";
        QTest::newRow("javascript") << "javascript:alert(1)"
                                    << "";
        QTest::newRow("mailto") << "mailto:a@shop.test"
                                << "";
        QTest::newRow("blank inside") << "http://sh op.test/"
                                      << "";
        // Any user part, even an empty one, makes the address refused.
        QTest::newRow("user and password") << "http://user:pw@shop.test/"
                                           << "";
        QTest::newRow("user that looks like a host") << "https://bank.test@evil.test/"
                                                     << "";
        QTest::newRow("empty user") << "https://@evil.test/"
                                    << "";
        const QString longest = QStringLiteral("https://shop.test/") + QString(kMaxShellUrl - 18, QLatin1Char('a'));
        QTest::newRow("longest") << longest << longest;
        QTest::newRow("too long") << longest + QLatin1Char('a') << "";
        // The character count stays at kMaxShellUrl, but é percent-encodes as %C3%A9, six
        // characters for one, so the encoded form is too long.
        QTest::newRow("too long once encoded") << longest.chopped(1) + QStringLiteral("é") << "";
    }
    void shellOpensOnlyWebAddresses()
    {
        QFETCH(QString, address);
        QFETCH(QString, opened);
        QCOMPARE(ShellOpenableUrl(address), opened);
        // OpenInShell is only called for refused addresses, so an accepted one never reaches a
        // real browser.
        if (opened.isEmpty())
            QVERIFY(!OpenInShell(address));
    }

    void helpAndContactOpenMakerPages()
    {
        // Configured details are shown, and "联系我们" opens the maker's site.
        const TMakerInfo saved = MakerInfo();
        // Contact number first, then the maker's site; it is set before makeWindow so the new
        // window reads it.
        MakerInfo() = {QStringLiteral("10000000"), QStringLiteral("https://maker.test/larkspire/")};
        makeWindow();
        // Registered after the window is built, for the schemes the contact command may use.
        UrlSink sink({QStringLiteral("https"), QStringLiteral("http")});
        openDrawer();
        click(ctl<TClickLabel>("mnuHelp"));
        waitDrawerAt(window->DrawerClosedY());
        openDrawer();
        click(ctl<TClickLabel>("mnuContact"));
        waitDrawerAt(window->DrawerClosedY());
        // Help does not reach the sink; only the contact entry opens an address through
        // QDesktopServices.
        QCOMPARE(sink.opened, QList<QUrl>({QUrl(QStringLiteral("https://maker.test/larkspire/"))}));
        // Help is the page that ships with the program, in a window of its own.
        auto *help = window->findChild<THelpWindow *>();
        QVERIFY(help && help->isVisible());
        QVERIFY(help->Browser()->source().toString().startsWith(QStringLiteral("qrc:/help/")));
        QVERIFY(help->Browser()->toPlainText().contains(QStringLiteral("Ctrl+M")));
        // The configured number shows both in the drawer entry and at the end of the contact
        // label.
        QVERIFY(ctl<TClickLabel>("mnuContact")->text().contains(QStringLiteral("10000000")));
        QVERIFY(ctl<QLabel>("lblContact")->text().endsWith(QStringLiteral("10000000")));
        QVERIFY(!ctl<QLabel>("lblContact")->isHidden());

        // Not configured: nothing of it is shown.
        MakerInfo() = {};
        makeWindow();
        QVERIFY(ctl<QLabel>("lblContact")->isHidden());
        QVERIFY(ctl<TClickLabel>("mnuContact")->isHidden());
        // Puts back the info saved at the start, so later tests see it unchanged.
        MakerInfo() = saved;
    }

    void settingsSurviveRestart()
    {
        QVERIFY(!QFile::exists(TSettingsFile::FileName(module->SettingsFolder)));
        click(ctl<QCheckBox>("cknophone"));
        click(ctl<QRadioButton>("radiourl"));
        // Closing the window writes the settings file.
        window->close();
        QCOMPARE(QFile::exists(TSettingsFile::FileName(module->SettingsFolder)), true);
        click(ctl<QCheckBox>("cknoweb")); // after the close: written again when the window goes
        window.reset();

        makeWindow();
        QVERIFY(ctl<QCheckBox>("cknophone")->isChecked());
        QVERIFY(ctl<QCheckBox>("cknoweb")->isChecked());
        // Ticks and the chosen rule all come back in the new window.
        QVERIFY(ctl<QRadioButton>("radiourl")->isChecked());
        QVERIFY(!ctl<QRadioButton>("radionameaddress")->isChecked());
        // The restored rule is the one intake uses.
        module->IsCollecting = true;
        window->AddOneToMds("A", "1", "X", "u", "", "", "");
        window->AddOneToMds("B", "1", "Y", "u", "", "", "");
        // A and B share the site "u", so the restored web address rule drops B.
        QCOMPARE(module->ListingTable->RecordCount(), 1);
    }

    // The place rule and the minimums, typed as a user types them, feed intake and come back.
    void placeRuleAndMinimumsFeedIntakeAndSurviveRestart()
    {
        click(ctl<QRadioButton>("radioplace"));
        QTest::keyClicks(ctl<QLineEdit>("edtMinRating"), QStringLiteral("4,5x"));
        QTest::keyClicks(ctl<QLineEdit>("edtMinReviews"), QStringLiteral("10a"));
        // The comma passes and the letter is refused; the same refusal keeps "10" out of "10a".
        QCOMPARE(ctl<QLineEdit>("edtMinRating")->text(), QStringLiteral("4,5")); // the letter is refused
        QCOMPARE(ctl<QLineEdit>("edtMinReviews")->text(), QStringLiteral("10"));
        module->IsCollecting = true;
        const auto card = [](const char *name, const char *place, const char *rating, const char *reviews) {
            TFeedListing l {name, "1", "X", "", "", "", ""};
            l.PLACEID = place;
            l.RATING = rating;
            l.REVIEWS = reviews;
            return l;
        };
        // A passes both minimums; B repeats place P1, C is below 4.5, D has fewer than 10 reviews,
        // and E sits exactly on 4.5 and 10, so the minimums count as met when equal.
        window->AddListing(card("A", "P1", "4.6", "212"));
        window->AddListing(card("B", "P1", "4.9", "99"));  // the same place
        window->AddListing(card("C", "P2", "4.4", "500")); // rated too low
        window->AddListing(card("D", "P3", "5.0", "9"));   // too few reviews
        window->AddListing(card("E", "P4", "4.5", "10"));
        QCOMPARE(module->ListingTable->RecordCount(), 2);
        QCOMPARE(module->ListingTable->Records().FieldByName(QStringLiteral("PLACEID"))->RawCell(1),
                 QStringLiteral("P4"));
        window.reset();

        makeWindow();
        QVERIFY(ctl<QRadioButton>("radioplace")->isChecked());
        // The rating typed with a comma comes back written with a dot.
        QCOMPARE(ctl<QLineEdit>("edtMinRating")->text(), QStringLiteral("4.5"));
        QCOMPARE(ctl<QLineEdit>("edtMinReviews")->text(), QStringLiteral("10"));
    }

    // The two switches drop closed places and ads at intake, and come back after a restart.
    void closedAndAdSwitchesFeedIntakeAndSurviveRestart()
    {
        const auto card = [](const char *name, const char *status, const char *sponsored) {
            // The name also serves as the address, so no two listings are duplicates.
            TFeedListing l {name, "1", name, "", "", "", ""};
            l.STATUS = status;
            l.SPONSORED = sponsored;
            return l;
        };
        module->IsCollecting = true;
        click(ctl<QCheckBox>("ckskipclosed"));
        QCOMPARE(window->AddListing(card("A", "closed-permanently", "")), TIntakeOutcome::Filtered);
        QCOMPARE(window->AddListing(card("B", "", "1")), TIntakeOutcome::Added); // ads still welcome
        click(ctl<QCheckBox>("ckskipsponsored"));
        QCOMPARE(window->AddListing(card("C", "", "1")), TIntakeOutcome::Filtered);
        // A temporarily closed place is dropped too while ckskipclosed is ticked.
        QCOMPARE(window->AddListing(card("D", "closed-temporarily", "")), TIntakeOutcome::Filtered);
        QCOMPARE(window->AddListing(card("E", "", "")), TIntakeOutcome::Added);
        QCOMPARE(ctl<QLabel>("lblAllCount")->text(), QStringLiteral("共2条"));
        window.reset();
        // Each ticked switch adds its own line to the file written when the window goes.
        QCOMPARE(settingsBytes(), QByteArray("nophone=0\r\nnoweb=0\r\nrep=1\r\nskipclosed=1\r\nskipsponsored=1\r\n"));

        makeWindow();
        module->IsCollecting = true; // a new window starts without collecting
        QVERIFY(ctl<QCheckBox>("ckskipclosed")->isChecked());
        QVERIFY(ctl<QCheckBox>("ckskipsponsored")->isChecked());
        QCOMPARE(window->AddListing(card("F", "closed-permanently", "")), TIntakeOutcome::Filtered);
        click(ctl<QCheckBox>("ckskipclosed"));
        click(ctl<QCheckBox>("ckskipsponsored"));
        // With both switches off, a closed place that is also an ad is taken.
        QCOMPARE(window->AddListing(card("G", "closed-permanently", "1")), TIntakeOutcome::Added);
        window.reset();
        // Switches turned off leave no line of their own behind.
        QCOMPARE(settingsBytes(), QByteArray("nophone=0\r\nnoweb=0\r\nrep=1\r\n")); // the defaults' three lines
    }

    // The header's menu shows and hides the optional columns; a shown column reads its codes
    // as words, is searched and copied, and stays shown after a restart.
    void headerMenuShowsOptionalColumns()
    {
        module->IsCollecting = true;
        // One listing with every optional field set, and one with only a status.
        TFeedListing closed {"Rye Café", "1", "Elm St", "https://rye.test/", "", "Bakery", "k"};
        closed.MAPURL = QStringLiteral("https://www.google.com/maps/place/Rye");
        closed.HOURS = QStringLiteral("Closed · Opens 9 AM");
        closed.STATUS = QStringLiteral("closed-permanently");
        closed.SPONSORED = QStringLiteral("1");
        closed.DESCRIPTION = QStringLiteral("Sourdough since 1998");
        closed.PLUSCODE = QStringLiteral("87G8Q2JM+GC");
        TFeedListing open {"Maple Bakery", "2", "Oak St", "", "", "Bakery", "k"};
        open.STATUS = QStringLiteral("closed-temporarily");
        window->AddListing(closed);
        window->AddListing(open);
        auto *grid = ctl<QTableWidget>("StringGrid1");
        // Hidden, the cells are filled all the same, as a person reads them.
        QCOMPARE(QStringList({cell(0, 11), cell(0, 12), cell(0, 13), cell(0, 14), cell(0, 15), cell(0, 16)}),
                 QStringList({"https://www.google.com/maps/place/Rye", "Closed · Opens 9 AM", "永久停业", "是",
                              "Sourdough since 1998", "87G8Q2JM+GC"}));
        // A temporarily closed status gets its own word, and an empty ad code stays empty.
        QCOMPARE(QStringList({cell(1, 13), cell(1, 14)}), QStringList({"暂时停业", ""}));

        // The sorting entries, a separator, then one checkable entry a column, none ticked.
        headerMenu(3, [grid](QMenu *menu) {
            const QList<QAction *> actions = menu->actions();
            QCOMPARE(actions.size(), 9);
            QVERIFY(actions[3]->isSeparator());
            QStringList texts;
            // Entry i stands for column 8 + i, so entries 4 to 8 match header columns 12 to 16.
            for (int i = 4; i < 9; ++i) {
                QVERIFY(actions[i]->isCheckable());
                QVERIFY(!actions[i]->isChecked());
                texts << actions[i]->text();
                QCOMPARE(actions[i]->text(), grid->horizontalHeaderItem(8 + i)->text());
            }
            QCOMPARE(texts, QStringList({"营业时间", "营业状态", "广告", "简介", "Plus Code"}));
        });

        // A search for a status word finds nothing while its column is hidden.
        ctl<QLineEdit>("edtSearch")->setText(QStringLiteral("停业")); // as a typed text that is no key
        // setText does not type, so the filter is applied later and its label is polled.
        QTRY_COMPARE(filtered(), QStringLiteral("筛选出0条"));
        toggleColumn("STATUS");
        QVERIFY(!grid->isColumnHidden(13));
        // Once the status column is shown, both status words contain the searched text.
        QCOMPARE(filtered(), QStringLiteral("筛选出2条"));
        toggleColumn("SPONSORED");
        QVERIFY(!grid->isColumnHidden(14));
        // Shown optional columns are written on a columns line, in the order they were shown.
        QCOMPARE(settingsBytes(), QByteArray("nophone=0\r\nnoweb=0\r\nrep=1\r\ncolumns=STATUS,SPONSORED\r\n"));
        ctl<QLineEdit>("edtSearch")->setText(QStringLiteral("永久"));
        QTRY_COMPARE(filtered(), QStringLiteral("筛选出1条"));
        QCOMPARE(cell(0, 1), QStringLiteral("Rye Café"));

        // Copied as shown: the columns on screen, the words for the codes.
        grid->setFocus();
        grid->selectRow(0);
        QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
        const QStringList lines = QApplication::clipboard()->text().split(QStringLiteral("\r\n"));
        QCOMPARE(lines.size(), 3);
        // Fields from index 11 are the shown columns 11, 13 and 14; hidden hours and description
        // are left out.
        QCOMPARE(lines[0].split(u'\t').mid(11), QStringList({"地图链接", "营业状态", "广告"}));
        QCOMPARE(lines[1].split(u'\t').mid(11),
                 QStringList({"https://www.google.com/maps/place/Rye", "永久停业", "是"}));

        // Hidden again, the column leaves the search and the settings.
        toggleColumn("STATUS");
        QVERIFY(grid->isColumnHidden(13));
        // With the column hidden again, the search for 永久 finds nothing.
        QCOMPARE(filtered(), QStringLiteral("筛选出0条"));
        QCOMPARE(settingsBytes(), QByteArray("nophone=0\r\nnoweb=0\r\nrep=1\r\ncolumns=SPONSORED\r\n"));
        ctl<QLineEdit>("edtSearch")->clear();

        // Sorted by a shown column, then hidden: back to the collection order.
        toggleColumn("STATUS");
        headerMenu(13, [](QMenu *menu) { menu->actions().at(1)->trigger(); }); // descending: 永久 before 暂时
        QCOMPARE(QStringList({cell(0, 1), cell(1, 1)}), QStringList({"Rye Café", "Maple Bakery"}));
        // Action 0 sorts ascending, which puts the temporarily closed listing first.
        headerMenu(13, [](QMenu *menu) { menu->actions().at(0)->trigger(); });
        QCOMPARE(QStringList({cell(0, 1), cell(1, 1)}), QStringList({"Maple Bakery", "Rye Café"}));
        toggleColumn("STATUS");
        // Hiding the sorted column drops the sort and brings back the order of collection.
        QCOMPARE(QStringList({cell(0, 1), cell(1, 1)}), QStringList({"Rye Café", "Maple Bakery"}));

        // The columns come back as they were left.
        toggleColumn("PLUSCODE");
        // Leaves SPONSORED and PLUSCODE shown, which the new window must restore as columns 14 and
        // 16.
        window.reset();
        makeWindow();
        // The old grid went with the old window, so it is fetched again.
        grid = ctl<QTableWidget>("StringGrid1");
        for (int c = 12; c < 17; ++c)
            QCOMPARE(grid->isColumnHidden(c), c != 14 && c != 16);
    }

    void exitWritesSettings()
    {
        click(ctl<QCheckBox>("cknoweb"));
        openDrawer();
        // The exit entry in the drawer; resetting the window afterwards ensures it is gone before
        // the file is read.
        click(ctl<TClickLabel>("mnuExit"));
        window.reset();
        TListingOptions options;
        // The file left behind must load, and its options must carry the cknoweb tick.
        QVERIFY(TSettingsFile::Load(module->SettingsFolder, options));
        QCOMPARE(options, (TListingOptions {false, true, true}));
    }
};

// Creates the application and runs each private slot; the moc include builds the Q_OBJECT classes
// declared in this file.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
