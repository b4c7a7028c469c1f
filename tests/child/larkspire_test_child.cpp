// The program's run (single-instance guard, module, store, main window) over a folder
// of the test's choosing, for tests that start, kill and start it again.
//
//   larkspire-test-child FOLDER feed POLL_SIZE INTERVAL_MS   take in listings, poll by poll
//   larkspire-test-child FOLDER idle                         just run
//
// It prints "restored N ok" (or "restored N bad ROW") once the window is up, "shown N"
// each time the count label is painted with N listings, "activated" when a later
// start asked it to come to the front, and "second" (exit 3) when it is that later start.
#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <cstdio>

#include "ScriptedPresenter.h"
#include "gui/main/GoogleMainFrm.h"
#include "listings/ListingTable.h"
#include "gui/main/LarkspireApp.h"
#include "listings/ListingSnapshot.h"
#include "listings/ListingModule.h"
#include "store/MemoryDataSet.h"
#include "util/Pub.h"

namespace {
void say(const QString &line)
{
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Listing k as the test expects it back.
QString nameOf(int k) { return QStringLiteral("Listing %1 «測試»").arg(k); }
QString addressOf(int k) { return QStringLiteral("%1 Main St").arg(k); }

class TPaintWatch : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            QString text = static_cast<QLabel *>(watched)->text();
            text.remove(0, 1).chop(1); // "共N条"
            say(QStringLiteral("shown ") + text);
        }
        return false;
    }
};
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Larkspire"));
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 2;
    TScriptedPresenter presenter; // a damaged store's message must not wait for a click
    Pub().SetPresenter(&presenter);

    TLarkspireApp run(TAppFolders::Beside(args[1]));
    if (run.Start() != TSingleInstance::First) {
        say(QStringLiteral("second"));
        return 3;
    }
    QObject::connect(&run, &TLarkspireApp::Activated, [] { say(QStringLiteral("activated")); });
    TGoogleMainFrm *window = run.MainWindow();
    TListingModule &module = run.Module();

    const TListingSnapshot rows = module.ListingTable->Snapshot();
    QString verdict = QStringLiteral("ok");
    for (size_t i = 0; i < rows.size(); ++i) {
        const int k = int(i) + 1;
        if (rows[i].NO != QString::number(k) || rows[i].NAME != nameOf(k) || rows[i].ADDRESS != addressOf(k)) {
            verdict = QStringLiteral("bad %1").arg(k);
            break;
        }
    }
    say(QStringLiteral("restored %1 %2").arg(rows.size()).arg(verdict));

    TPaintWatch watch;
    window->findChild<QLabel *>(QStringLiteral("lblAllCount"))->installEventFilter(&watch);
    if (args[2] == QLatin1String("feed") && args.size() >= 5) {
        const int pollSize = args[3].toInt();
        module.IsCollecting = true;
        auto *poll = new QTimer(window);
        QObject::connect(poll, &QTimer::timeout, window, [window, &module, pollSize] {
            const int first = module.ListingTable->RecordCount() + 1;
            for (int k = first; k < first + pollSize; ++k)
                window->AddOneToMds(nameOf(k), QStringLiteral("555-%1").arg(k), addressOf(k),
                                    QStringLiteral("https://%1.example/").arg(k), QString(), QStringLiteral("Cafe"),
                                    QStringLiteral("coffee"));
            // The poll's settings write, as the map window does after a poll.
            window->SaveData();
        });
        poll->start(args[4].toInt());
    }
    return app.exec();
}
