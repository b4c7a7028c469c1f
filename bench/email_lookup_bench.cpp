// The e-mail lookup's run over many sites against local servers that answer every
// request after 300 ms, as a slow small-business host does: each site a name of its own
// (all on 127.0.0.1), a home page linking to three contact pages (contact, imprint,
// about), so four requests a site one after the other. With the program's options
// (8 sites at once, one page a site at a time, at most 2 requests a host). Target: at
// least 120 sites a minute. Also the run where every site shares one host: the two
// requests a host allows bound it.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>

#include "HttpResponder.h"
#include "email/EmailLookup.h"
#include "email/EmailSites.h"

namespace {

constexpr int kDelayMs = 300;
constexpr double kTargetSitesPerMinute = 120;

THttpReply Answer(const THttpRequest &request)
{
    const QByteArray host = request.Header("host").split(':').first();
    THttpReply reply;
    reply.DelayMs = kDelayMs;
    if (request.Target == "/" || request.Target.startsWith("/?"))
        reply.Body = "<html><body><nav><a href=\"/\">Home</a> <a href=\"/products\">Products</a> "
                     "<a href=\"/contact\">Contact</a> <a href=\"/impressum\">Impressum</a> "
                     "<a href=\"/about-us\">About us</a></nav><h1>Welcome</h1>"
                     "<p>Since 1990.</p></body></html>";
    else
        reply.Body = "<html><body><p>Write to info@" + host + " or " + request.Target.mid(1) + "@" + host
            + "</p></body></html>";
    return reply;
}

struct TRunResult
{
    double seconds = 0;
    int sites = 0, found = 0, fourPages = 0;
};

TRunResult Run(int siteCount, bool oneHost)
{
    THttpResponder server(Answer);
    if (!server.Listen())
        std::abort();
    TEmailLookupOptions options;
    options.AllowLoopback = true;
    QList<TEmailSite> sites;
    for (int i = 0; i < siteCount; ++i) {
        const QString host = oneHost ? QStringLiteral("shared-host.test") : QStringLiteral("site%1.test").arg(i);
        options.HostAddresses.insert(host, QHostAddress(QHostAddress::LocalHost));
        // On one host the sites are its folders; "/" then is each one's home.
        sites.push_back({QString::number(i),
                         QStringLiteral("http://%1:%2/").arg(host).arg(server.Port())
                             + (oneHost ? QStringLiteral("?site=%1").arg(i) : QString())});
    }
    TEmailLookup lookup;
    lookup.SetOptions(options);
    QEventLoop loop;
    QObject::connect(&lookup, &TEmailLookup::Finished, &loop, &QEventLoop::quit);
    QElapsedTimer clock;
    clock.start();
    lookup.Start(sites);
    loop.exec();
    TRunResult r;
    r.seconds = double(clock.nsecsElapsed()) * 1e-9;
    r.sites = lookup.SitesDone();
    r.found = lookup.SitesFound();
    for (const TEmailSite &s : sites)
        r.fourPages += lookup.Results().value(EmailResultKey(s.Key, s.Url)).PagesRead.size() == 4 ? 1 : 0;
    return r;
}

void BM_LookupRun(benchmark::State &state)
{
    const int count = int(state.range(0));
    const bool oneHost = state.range(1) != 0;
    TRunResult r;
    for (auto _ : state)
        r = Run(count, oneHost);
    const double perMinute = r.sites / r.seconds * 60;
    state.counters["sites_per_minute"] = perMinute;
    state.counters["sites_found"] = r.found;
    std::printf("%d sites%s, %d of them read with 4 pages, %d with addresses: %.1f s, %.0f sites a minute", r.sites,
                oneHost ? " on one host" : "", r.fourPages, r.found, r.seconds, perMinute);
    if (!oneHost)
        std::printf(" (target >= %.0f): %s", kTargetSitesPerMinute,
                    perMinute >= kTargetSitesPerMinute && r.fourPages == count ? "met" : "NOT met");
    std::printf("\n");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::RegisterBenchmark("BM_LookupRun", BM_LookupRun)
        ->ArgNames({"sites", "one_host"})
        ->Args({160, 0})
        ->Args({24, 1})
        ->Iterations(1)
        ->Unit(benchmark::kSecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
