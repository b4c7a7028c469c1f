// Collection does not depend on the map window being seen: minimised, or hidden by
// its close box, the page keeps loading results and the polls keep taking them in.
// Runs on a real display (xvfb), where minimising and hiding reach the engine.
#include <QtTest>

#include <QWebEnginePage>
#include <QWebEngineView>

#include "FindControl.h"
#include "MapsStandIn.h"
#include "PageScript.h"
#include "gui/map/GoogleSubFrm.h"

class TMapBackgroundTest : public QObject
{
    Q_OBJECT

    TMapsStandIn FServer;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(FServer.IsListening());
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs a display: minimising and hiding mean nothing to the offscreen platform");
        FServer.SetList(QStringLiteral("dentist"), {300, true, false});
    }

    void listKeepsGrowingOutOfSight_data()
    {
        QTest::addColumn<bool>("minimise");
        QTest::newRow("minimised") << true;
        QTest::newRow("hidden by its close box") << false;
    }

    void listKeepsGrowingOutOfSight()
    {
        QFETCH(bool, minimise);
        TMapWindowOptions options;
        options.StartPage = FServer.Base() + QStringLiteral("dentist");
        options.PollIntervalMs = 300;
        TGoogleSubFrm map(nullptr, options);
        // Every poll hands over every card the list holds; what grows is the set of names.
        QSet<QString> names;
        map.FAddOneToMds = [&](const QString &NAME, auto &&...) { names.insert(NAME); };
        auto taken = [&] { return int(names.size()); };
        map.show();
        map.FIsStarting = true;
        TEdgeBrowser *browser = Control<TEdgeBrowser>(&map, "EdgeBrowser");
        QTRY_VERIFY_WITH_TIMEOUT(taken() >= 9, 30000);

        if (minimise) {
            map.showMinimized();
            QTRY_VERIFY_WITH_TIMEOUT(map.isMinimized(), 10000);
        } else {
            map.close();
            QVERIFY(!map.isVisible());
        }
        QTest::qWait(500);
        const int before = taken();
        // Three cards a scroll: several more polls' worth must arrive out of sight.
        QTRY_VERIFY_WITH_TIMEOUT(taken() >= before + 12, 20000);
        QCOMPARE(RunJs(browser, QStringLiteral("document.visibilityState")).toString(), QStringLiteral("visible"));
        QVERIFY(minimise ? map.isMinimized() : !map.isVisible());

        // Back in sight, the view is in its window again.
        map.showNormal();
        QTRY_VERIFY_WITH_TIMEOUT(browser->View()->window() == &map, 10000);
        QVERIFY(!browser->IsParked());
        const int shown = taken();
        QTRY_VERIFY_WITH_TIMEOUT(taken() >= shown + 6, 20000);
    }
};

QTEST_MAIN(TMapBackgroundTest)
#include "map_background_test.moc"
