// The main window's e-mail lookup tells found, no address and unreachable sites apart,
// shows each row's outcome, and a second press retries only the unreachable sites.
#include <QProgressDialog>
#include <QTableWidget>
#include <QtTest>

#include "FindControl.h"
#include "FixtureServer.h"
#include "ScriptedPresenter.h"
#include "email/EmailLookup.h"
#include "gui/main/GoogleMainFrm.h"
#include "listings/ListingTable.h"
#include "listings/ListingModule.h"
#include "store/MemoryDataSet.h"
#include "util/Pub.h"

namespace {
// Numbers each row one past the current count, so rows get 1, 2, 3 and so on, with names built
// from that number; only the URL differs per row.
void AddListing(TListingTable *t, const QString &url)
{
    TListingRow row;
    row.NO = QString::number(t->RecordCount() + 1);
    row.NAME = QStringLiteral("店") + row.NO;
    row.URL = url;
    t->Append(row, TListingOrigin::Collected);
}

// Listens once on loopback to learn a free port; the server closes when it goes out of scope, so
// fetches to that port are refused until the test starts a server there.
quint16 FreePort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost);
    return s.serverPort();
}
} // namespace

class TEmailResultsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void summaryCountsEachOutcomeAndRetryAsksOnlyTheUnreachable()
    {
        TScriptedPresenter presenter;
        TPresenterScope scope(&presenter);
        TFixtureServer server;
        QVERIFY(server.IsListening());
        const quint16 downPort = FreePort(); // nothing listens there yet
        const QString down = QStringLiteral("http://127.0.0.1:%1/mailto.html").arg(downPort);
        TMainWindowOptions options;
        options.Email.AllowLoopback = true;
        TGoogleMainFrm w(nullptr, options);
        auto *grid = Control<QTableWidget>(&w, "StringGrid1");
        TListingTable *t = w.Module().ListingTable;
        AddListing(t, server.Url("mailto.html"));     // found
        AddListing(t, server.Url("no-address.html")); // a page without an address
        AddListing(t, down);                          // refused
        AddListing(t, server.Url("missing.html"));    // 404
        // Shows the first page, so the grid holds the four rows whose tooltips are checked below.
        w.ShowPage(1, false);

        w.Button14Click();
        // The first press looks up all four rows. The run counts as over when the presenter has
        // its single summary message, which the test waits up to 30 seconds for.
        QTRY_COMPARE_WITH_TIMEOUT(presenter.Messages().size(), 1, 30000);
        const QString summary = presenter.Messages().first();
        QVERIFY2(summary.contains(QStringLiteral("4/4")), qPrintable(summary));
        QVERIFY2(summary.contains(QStringLiteral("找到邮件地址的1个")), qPrintable(summary));
        QVERIFY2(summary.contains(QStringLiteral("网站上没有邮件地址的1个")), qPrintable(summary));
        QVERIFY2(summary.contains(QStringLiteral("无法访问的2个")), qPrintable(summary));
        QVERIFY2(summary.contains(QStringLiteral("只重试无法访问的网站")), qPrintable(summary));

        // Each row's outcome is the tooltip of its e-mail cell.
        const QStringList tips {QStringLiteral("找到邮件地址"), QStringLiteral("网站上没有邮件地址"),
                                QStringLiteral("网站无法访问：拒绝连接"),
                                QStringLiteral("网站无法访问：网站返回错误404")};
        // Column 5 is the e-mail column; the tooltip of row r must match the outcome of the r-th
        // listing added above.
        for (int r = 0; r < tips.size(); ++r)
            QCOMPARE(grid->item(r, 5)->toolTip(), tips[r]);

        // The refused site comes up; the next press fetches the two unreachable sites only.
        TFixtureServer later(downPort);
        QVERIFY(later.IsListening());
        const QStringList before = server.Requests();
        w.Button14Click();
        auto *box = Control<QProgressDialog>(&w, "EmailSupplementProgress");
        // A maximum of 2 shows that only the refused row and the 404 row are queued; the found row
        // and the row without an address are not fetched again.
        QCOMPARE(box->maximum(), 2);
        QTRY_COMPARE_WITH_TIMEOUT(presenter.Messages().size(), 2, 30000);
        // In this run the first server sees only /missing.html, and the new server on the formerly
        // refused port is asked for the page that holds addresses.
        QCOMPARE(server.Requests().mid(before.size()), QStringList {QStringLiteral("/missing.html")});
        QCOMPARE(later.Requests().first(), QStringLiteral("/mailto.html"));
        QVERIFY2(presenter.Messages().last().contains(QStringLiteral("2/2")), qPrintable(presenter.Messages().last()));
        // Row 2 was the refused one; its cell now holds both addresses joined by a semicolon.
        QCOMPARE(t->Cell(2, TListingField::EMAIL), QStringLiteral("Info@Shop-A.COM;orders@shop-a.com"));
        QCOMPARE(grid->item(2, 5)->toolTip(), QStringLiteral("找到邮件地址"));

        // Still one unreachable site: the press retries it again, nothing else.
        const int total = int(server.Requests().size()) + int(later.Requests().size());
        w.Button14Click();
        QTRY_COMPARE_WITH_TIMEOUT(presenter.Messages().size(), 3, 30000);
        QCOMPARE(int(server.Requests().size()) + int(later.Requests().size()), total + 1);
        QCOMPARE(server.Requests().last(), QStringLiteral("/missing.html"));
    }
};

QTEST_MAIN(TEmailResultsTest)
#include "email_results_test.moc"
