// One collector of a shared list, without a display: the module with its local store
// over FOLDER, following the list on a PostgreSQL server, taking in listings FROM..TO-1
// through intake, POLL listings every INTERVAL_MS as a map window's poll would.
//
//   larkspire-shared-child FOLDER HOST PORT DATABASE USER LIST FROM TO POLL INTERVAL_MS EXPECT
//
// The password comes from libpq's password file (PGPASSFILE). Once every listing of its
// own is on the server and the table holds EXPECT rows, it prints the table, one
// "NO<TAB>NAME" line a row, then "done", and exits 0 ("state offline" lines come first
// when the server went away); after 180 s it prints "timeout"
// and what it has, and exits 2.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>

#include "listings/ListingIntake.h"
#include "listings/ListingStore.h"
#include "listings/ListingModule.h"
#include "listings/ListingTable.h"
#include "listings/SharedList.h"
#include "store/MemoryDataSet.h"

namespace {
void say(const QString &line)
{
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() != 12) {
        say(QStringLiteral("usage: FOLDER HOST PORT DATABASE USER LIST FROM TO POLL INTERVAL_MS EXPECT"));
        return 1;
    }
    TListingModule module;
    module.DataFolder = a[1] + u'/';
    module.IsCollecting = true;
    module.OpenStore();
    module.Store()->RetrySeconds = 0;
    TSharedListSettings settings;
    settings.Host = a[2];
    settings.Port = a[3].toInt();
    settings.Database = a[4];
    settings.User = a[5];
    settings.ListName = a[6];
    int next = a[7].toInt();
    const int to = a[8].toInt(), poll = a[9].toInt(), interval = a[10].toInt(), expect = a[11].toInt();
    module.SetShared(settings, QString());
    TSharedList &shared = *module.Shared();
    shared.PollMs = 200;
    shared.RetryMs = 300;
    // Tells the test that a server stop was noticed while collecting.
    QObject::connect(&shared, &TSharedList::StateChanged, [](TSharedState state) {
        if (state == TSharedState::Offline)
            say(QStringLiteral("state offline"));
    });

    const auto finish = [&](const QString &last, int code) {
        const TQavMemoryDataSet &t = module.ListingTable->Records();
        for (int row = 0; row < t.RecordCount(); ++row)
            say(t.FieldByName(QStringLiteral("NO"))->AsStringEx(row) + u'\t'
                + t.FieldByName(QStringLiteral("NAME"))->AsStringEx(row));
        say(last);
        app.exit(code);
    };
    QElapsedTimer clock;
    clock.start();
    QTimer feed;
    QObject::connect(&feed, &QTimer::timeout, [&] {
        for (int i = 0; i < poll && next < to; ++i, ++next)
            module.Intake().Add(TListingOptions {}, QStringLiteral("Listing %1").arg(next),
                                QStringLiteral("555-%1").arg(next), QStringLiteral("%1 Main St").arg(next),
                                QStringLiteral("https://%1.example/").arg(next), QString(), QStringLiteral("Cafe"),
                                QStringLiteral("coffee"));
        module.Store()->Commit();
        if (next >= to && shared.PendingCount() == 0 && shared.State() == TSharedState::Connected
            && module.ListingTable->RecordCount() == expect) {
            feed.stop();
            finish(QStringLiteral("done"), 0);
        } else if (clock.elapsed() > 180000) {
            feed.stop();
            say(shared.Message());
            finish(QStringLiteral("timeout"), 2);
        }
    });
    feed.start(interval);
    return app.exec();
}
