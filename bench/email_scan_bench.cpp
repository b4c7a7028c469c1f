// The e-mail lookup's page scan (decoding, addresses, contact links, profiles, phones) on
// hostile pages of 0.5, 1 and 2 MB: one character repeated ("&", "@", "."), the shapes
// that made earlier patterns quadratic, and shapes aimed at each reader: Cloudflare's
// protected forms, linked data, script strings and the joins of a script, disguises and
// "replace X with @" notes, nested footers, many distinct links. Target: linear time, a
// 2 MB page under 4 times the 0.5 MB one. Also how long a scan runs on once its stop flag
// is set (target: under a second).
#include "email/EmailScan.h"

#include <QByteArray>
#include <QUrl>

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>
#include <time.h>

namespace {

constexpr qsizetype kSizes[] = {512 * 1024, 1024 * 1024, 2 * 1024 * 1024};

const struct Shape
{
    const char *name;
    const char *unit;        // repeated to the page size; "%1" counts up when present
    const char *prefix = ""; // once, before the repeats
} kShapes[] = {
    {"&", "&"},
    {"@", "@"},
    {".", "."},
    {"& every 40", "&aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"},
    {"&#", "&#"},
    {"<a ", "<a "},
    {"<a href=x>", "<a href=x>"},
    {"a-", "a-"},
    {"x@a", "x@a"},
    {"a.", "a."},
    {" [ ", " [ "},
    {"mailto:", "mailto:"},
    {"\\u", "\\u"},
    // the readers added for the contacts
    {"data-cfemail", "<span data-cfemail=\"5a3b1a\">"},
    {"cf link", "<a href=\"/cdn-cgi/l/email-protection#5a3b1a2834\">x</a>"},
    {"ld+json [", "[", "<script type=\"application/ld+json\">"},
    {"ld+json email", "{\"email\":\"a%1@b.co\",\"sameAs\":[\"https://x.com/a%1\"]},",
     "<script type=\"application/ld+json\">["},
    {"script 'a'+", "'a'+", "<script>"},
    {"script x=x+x", "x=x+x;", "<script>var x='ab';"},
    {"script \"", "\"", "<script>"},
    {"script /", "/", "<script>"},
    {"onclick", "<a onclick=\"location.href='ma'+'ilto:'+'a'+'@'+'b.co'\">"},
    {" at ", "a at "},
    {" dot ", "a dot "},
    {"[at]", "a[at]"},
    {"replace #", "a#", "replace # with @ "},
    {"footer div", "<div class=\"footer\">design "},
    {"links %1", "<a href=\"/kontakt/%1\">Kontakt</a>"},
    {"profiles %1", "<a href=\"https://www.facebook.com/p%1\">f</a>"},
    {"tel %1", "<a href=\"tel:+44 1632 %1\">t</a>"},
    {"\xEF\xBC\xA0", "a\xEF\xBC\xA0"},
};

QByteArray page(const Shape &shape, qsizetype size)
{
    QByteArray out(shape.prefix);
    const QByteArray u(shape.unit);
    if (!u.contains("%1"))
        return out + u.repeated((size - out.size()) / u.size() + 1).left(size - out.size());
    for (int i = 0; out.size() < size; ++i)
        out += QByteArray(u).replace("%1", QByteArray::number(i));
    return out.left(size);
}

// CPU time of this thread: other work on a shared machine does not count.
double threadSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Median run of each shape and size, in seconds of CPU time.
std::map<std::pair<std::string, qsizetype>, double> &median()
{
    static std::map<std::pair<std::string, qsizetype>, double> m;
    return m;
}

void BM_ScanPage(benchmark::State &state, const Shape &shape)
{
    const qsizetype size = state.range(0);
    const QByteArray body = page(shape, size);
    const QUrl url(QStringLiteral("http://shop.example/"));
    std::vector<double> runs;
    for (auto _ : state) {
        const double t0 = threadSeconds();
        benchmark::DoNotOptimize(EmailScan::ScanPage(body, "text/html", url, 3));
        runs.push_back(threadSeconds() - t0);
    }
    std::nth_element(runs.begin(), runs.begin() + runs.size() / 2, runs.end());
    median()[{shape.name, size}] = runs[runs.size() / 2];
    state.SetBytesProcessed(state.iterations() * size);
}

// Sets the stop flag while a 2 MB "&" page is being scanned and measures how long the
// scan still runs.
void BM_StopLatency(benchmark::State &state)
{
    const QByteArray body = page(kShapes[0], 2 * 1024 * 1024);
    double worst = 0;
    for (auto _ : state) {
        EmailScan::TStopFlag stop(false);
        std::chrono::steady_clock::time_point done;
        std::thread scan([&] {
            EmailScan::ScanPage(body, "text/html", QUrl(QStringLiteral("http://shop.example/")), 3, &stop);
            done = std::chrono::steady_clock::now();
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const auto stopped = std::chrono::steady_clock::now();
        stop = true;
        scan.join();
        worst = std::max(worst, std::chrono::duration<double>(done - stopped).count());
    }
    state.counters["after_stop_ms"] = worst * 1e3;
    std::printf("stop: the scan ran on %.1f ms after its stop flag was set (target < 1000 ms): %s\n", worst * 1e3,
                worst < 1.0 ? "met" : "NOT met");
}

// Linear time makes the 2 MB page take about 4 times the 0.5 MB one, quadratic time 16
// times. "Under 4 times" sits right on linear, so cache effects alone can miss it; the
// second verdict allows up to 8 times, halfway (on a log scale) to quadratic.
void report()
{
    std::printf("\nmedian CPU time of a scan; ratio = 2 MB / 0.5 MB\n");
    std::printf("%-12s %10s %10s %10s %7s  %-12s %s\n", "page of", "0.5 MB ms", "1 MB ms", "2 MB ms", "ratio",
                "ratio < 4", "ratio < 8 (linear)");
    bool under4 = true, under8 = true;
    for (const Shape &s : kShapes) {
        const auto at = [&s](qsizetype size) {
            const auto it = median().find({s.name, size});
            return it == median().end() ? -1.0 : it->second;
        };
        const double a = at(kSizes[0]), b = at(kSizes[1]), c = at(kSizes[2]);
        if (a <= 0 || c < 0)
            continue;
        under4 = under4 && c < 4 * a;
        under8 = under8 && c < 8 * a;
        std::printf("%-12s %10.1f %10.1f %10.1f %7.2f  %-12s %s\n", s.name, a * 1e3, b * 1e3, c * 1e3, c / a,
                    c < 4 * a ? "met" : "NOT met", c < 8 * a ? "met" : "NOT met");
    }
    std::printf("every page, 2 MB under 4 x 0.5 MB: %s\n", under4 ? "met" : "NOT met");
    std::printf("every page, linear (2 MB under 8 x 0.5 MB): %s\n", under8 ? "met" : "NOT met");
}

} // namespace

int main(int argc, char **argv)
{
    // Big texts come from the heap and go back to it, for every page size alike: otherwise
    // pages of 1 MB and more get fresh memory from the system on every run, and its page
    // faults, not the scan, decide the ratio.
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    for (const Shape &s : kShapes) {
        auto *b = benchmark::RegisterBenchmark((std::string("BM_ScanPage/") + s.name).c_str(),
                                               [&s](benchmark::State &st) { BM_ScanPage(st, s); });
        for (qsizetype size : kSizes)
            b->Arg(size);
        b->Unit(benchmark::kMillisecond)->MinTime(0.5);
    }
    benchmark::RegisterBenchmark("BM_StopLatency", BM_StopLatency)->Iterations(5)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    report();
    return 0;
}
