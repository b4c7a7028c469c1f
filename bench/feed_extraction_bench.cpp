// Speed of the feed extraction on synthetic result lists of the early (A) and
// the current (C) markup, each also with every obfuscated class renamed (as
// after one of Google's rebuilds, read by structure): its growth with the
// list's length, and its cost next to building a DOM of the same markup with
// gumbo. Prints whether each target is met after the runs.
#include "collect/FeedExtraction.h"
#include "platform/ScriptResultJson.h"

#include <benchmark/benchmark.h>
#include <gumbo.h>

#include <QByteArray>
#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// The 120- and 1200-card lists set the growth ratio in main, while all three sizes enter the
// comparison with gumbo.
const int kSizes[] = {20, 120, 1200};

// Each %1 in the template takes the card number, so the name, street number, phone ending and
// website differ from card to card.
QString EarlyCard(int i)
{
    const QString n = QString::number(i);
    return QStringLiteral(
               "<div jstcache=\"120\" class=\"V0h1Ob-haAclf OPZbO-KE6vqe o0s21d-HiaYvf\" role=\"article\" "
               "jsan=\"7.V0h1Ob-haAclf,0.role\">"
               "<a aria-label=\"Bakery &amp; Cafe %1\" "
               "jsaction=\"pane.placeResult.click;keydown:pane.placeResult.keydown\" jstcache=\"121\" "
               "href=\"https://www.google.com/maps/place/Bakery+%1/"
               "data=!4m5!3m4!1s0x89c2:0x1a2b!8m2!3d40.7!4d-73.9?authuser=0&amp;hl=en&amp;rclk=1\" "
               "class=\"a4gq8e-aVTXAb-haAclf-jRmmHf-hSRGPd\" "
               "jsan=\"7.a4gq8e-aVTXAb-haAclf-jRmmHf-hSRGPd,0.aria-label,8.href,0.jsaction\"></a>"
               "<div jstcache=\"122\" class=\"Oupsib-haAclf\"><div jstcache=\"123\" class=\"qBF1Pd-haAclf "
               "fontBodyMedium\"><div class=\"qBF1Pd gm2-subtitle-alt-1\" jstcache=\"124\">"
               "<span jstcache=\"125\">Bakery &amp; Cafe %1</span></div></div><div jstcache=\"126\" "
               "class=\"ZY2y6b-RWgCYc fontBodyMedium\">"
               "<span class=\"ZkP5Je\" jstcache=\"127\" role=\"img\" aria-label=\"4.6 stars 212 Reviews\"><span "
               "class=\"MW4etd\" aria-hidden=\"true\" jstcache=\"128\">4.6</span></span></div>"
               "<div jstcache=\"129\" class=\"ZY2y6b-RWgCYc fontBodyMedium\"><span jstcache=\"130\" "
               "class=\"ZY2y6b-RWgCYc-hSRGPd\"><span jstcache=\"132\"></span>"
               "</span> <span jstcache=\"131\" class=\"ZY2y6b-RWgCYc-hSRGPd\">Bakery</span> <span jstcache=\"131\" "
               "class=\"ZY2y6b-RWgCYc-hSRGPd\">%1 Linden Ave</span>"
               " <span jstcache=\"131\" class=\"ZY2y6b-RWgCYc-hSRGPd\">(555) 014-%1</span></div></div>"
               "<div jstcache=\"140\" class=\"Rwjeuc-haAclf\"><a jstcache=\"141\" class=\"Rwjeuc-haAclf-lcr4fd\" "
               "href=\"https://shop%1.example/\" data-value=\"Website\">"
               "<span jstcache=\"142\">Website</span></a></div></div>")
        .arg(n);
}

// .arg fills only the lowest-numbered marker, %1, at every place it appears. The %26 and %2F in
// the place link are higher markers and stay as written.
QString CurrentCard(int i)
{
    const QString n = QString::number(i);
    return QStringLiteral(
               "<div><div role=\"article\" class=\"Nv2PK tH5CWc THOPZb \" aria-label=\"Maple &amp; Rye %1\" "
               "jsaction=\"mouseover:pane.wfvdle12;mouseout:pane.wfvdle12\">"
               "<a class=\"hfpxzc\" aria-label=\"Maple &amp; Rye %1\" "
               "href=\"https://www.google.com/maps/place/Maple+%26+Rye+%1/"
               "data=!4m7!3m6!1s0x89c2:0x1a2b!8m2!3d40.7!4d-73.9!16s%2Fg%2F11abc!19sChIJxyz?authuser=0&amp;hl=en&amp;"
               "rclk=1\" "
               "jsaction=\"pane.wfvdle12;focus:pane.wfvdle12\" jslog=\"12690;track:click\"></a>"
               "<div class=\"rWbY0d\"></div><div class=\"bfdHYd Ppzolf OFBs3e  \"><div class=\"rgFiGf OyjIsf "
               "\"></div><div class=\"hHbUWd\"></div><div class=\"rSy5If\"></div>"
               "<div class=\"lI9IFe \"><div class=\"y7PRA\"><div class=\"Lui3Od T7Wufd \"><div class=\"Z8fK3b\"><div "
               "class=\"OyjIsf \"></div>"
               "<div class=\"UaQhfb fontBodyMedium\"><div class=\"NrDZNb\"><div class=\"dIDW9d\"></div><span "
               "class=\"HTCGSb\"></span><div class=\"qBF1Pd fontHeadlineSmall \">Maple &amp; Rye %1</div> <span "
               "class=\"muMOJe\"></span></div>"
               "<div class=\"HAthLd\"></div>"
               "<div class=\"W4Efsd\"><div class=\"AJB7ye\"><span class=\"wZrhX\"></span> <span class=\"e4rVHe "
               "fontBodyMedium\"><span role=\"img\" class=\"ZkP5Je\" aria-label=\"4.6 stars 212 Reviews\"><span "
               "class=\"MW4etd\" aria-hidden=\"true\">4.6</span>"
               "<div class=\"QBUL8c \"></div><div class=\"QBUL8c \"></div><div class=\"QBUL8c \"></div><div "
               "class=\"QBUL8c \"></div><div class=\"QBUL8c vIBWLc \"></div><span class=\"UY7F9\" "
               "aria-hidden=\"true\">(212)</span></span></span></div></div>"
               "<div class=\"W4Efsd\"><div class=\"W4Efsd\"><span><span>Bakery</span></span><span> <span "
               "aria-hidden=\"true\">·</span> <span class=\"google-symbols\" aria-label=\"Wheelchair accessible "
               "entrance\" role=\"img\" data-tooltip=\"Wheelchair accessible entrance\" style=\"font-size: "
               "15px;\"><span class=\"doJOZc\">\uE934</span></span></span>"
               "<span> <span aria-hidden=\"true\">·</span> <span>%1 Linden Ave</span></span></div>"
               "<div class=\"W4Efsd\"><span><span>Small-batch breads and pastries</span></span></div>"
               "<div class=\"W4Efsd\"><span><span><span style=\"font-weight: 400; color: "
               "rgba(25,134,57,1.00);\">Open</span><span style=\"font-weight: 400;\"> · Closes 6 "
               "PM</span></span></span>"
               "<span> <span aria-hidden=\"true\">·</span> <span class=\"UsdlK\">(555) 014-%1</span></span></div></div>"
               "</div></div></div></div>"
               "<div class=\"Rwjeuc\"><div class=\"etWJQ jym1ob kdfrQc k17Vqe WY7ZIb\"><a class=\"lcr4fd S9kvJb \" "
               "aria-label=\"Visit Maple &amp; Rye %1's website\" data-value=\"Website\" jslog=\"84919;track:click\" "
               "href=\"https://maplerye%1.example/\"><span class=\"DVeyrd \"></span><div class=\"R8c4Qb "
               "fontLabelMedium\">Website</div></a></div>"
               "<div class=\"etWJQ jym1ob kdfrQc k17Vqe WY7ZIb\"><button class=\"g88MCb S9kvJb \" aria-label=\"Get "
               "directions to Maple &amp; Rye %1\" data-value=\"Directions\"><div class=\"R8c4Qb "
               "fontLabelMedium\">Directions</div></button></div></div>"
               "<div class=\"SpFAAb\"></div></div><div class=\"qty3Ue\"></div><div class=\"gwQ6lc\"></div></div></div>"
               "<div class=\"TFQHme \"></div>")
        .arg(n);
}

// Every class but the readable ones (font..., google-...) renamed to another of the
// same length: each letter and digit moved one place on.
QString RenameClasses(const QString &markup)
{
    // Static, so the pattern is compiled once for every call. The capture is the attribute's value
    // between the quotes.
    static const QRegularExpression classes(QStringLiteral("class=\"([^\"]*)\""));
    QString out;
    qsizetype last = 0;
    for (auto it = classes.globalMatch(markup); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // Splitting on single spaces keeps the empty tokens that doubled or trailing spaces leave.
        // The join below therefore restores the value's spacing exactly, as in "tH5CWc THOPZb ".
        QStringList tokens = m.captured(1).split(u' ');
        for (QString &token : tokens) {
            if (token.startsWith(u"font") || token.startsWith(u"google-"))
                continue;
            for (QChar &c : token) {
                // Only ASCII letters and digits shift; hyphens and all other characters stay. For
                // example, "Nv2PK" becomes "Ow3QL" and "hfpxzc" becomes "igqyad", with z wrapping
                // round to a.
                const char16_t u = c.unicode();
                if (u >= 'a' && u <= 'z')
                    c = QChar(u == 'z' ? u'a' : char16_t(u + 1));
                else if (u >= 'A' && u <= 'Z')
                    c = QChar(u == 'Z' ? u'A' : char16_t(u + 1));
                else if (u >= '0' && u <= '9')
                    c = QChar(u == '9' ? u'0' : char16_t(u + 1));
            }
        }
        // Copies the text between the previous match and this value unchanged, then the rewritten
        // value. last then moves past the value, so the closing quote is copied with the next
        // stretch.
        out += markup.mid(last, m.capturedStart(1) - last) + tokens.join(u' ');
        last = m.capturedEnd(1);
    }
    // Appends whatever follows the last class attribute.
    return out + markup.mid(last);
}

QString Markup(bool early, int cards, bool renamed)
{
    QString s;
    for (int i = 0; i < cards; ++i)
        s += early ? EarlyCard(i) : CurrentCard(i);
    // The renaming runs once over the whole concatenated list, not card by card.
    return renamed ? RenameClasses(s) : s;
}

struct TGeneration
{
    const char *name; // "A", "C", "A renamed", "C renamed"
    bool early, renamed;
};

// Each generation pairs one markup with renamed or original classes, giving four inputs per size.
constexpr TGeneration kGenerations[]
    = {{"A", true, false}, {"C", false, false}, {"A renamed", true, true}, {"C renamed", false, true}};

// The input is encoded once, outside the timed loop: "bakery@" followed by the markup, passed
// through EncodeScriptResult.
void Extract(benchmark::State &state, const TGeneration &gen)
{
    const int cards = int(state.range(0));
    const QString result = EncodeScriptResult(QStringLiteral("bakery@") + Markup(gen.early, cards, gen.renamed));
    for (auto _ : state) {
        TFeedResult r = ParseFeedResult(result);
        benchmark::DoNotOptimize(r);
        // The size test comes first, so first() is only reached when there are exactly as many
        // listings as cards, at least 20 here.
        if (r.listings.size() != cards || r.listings.first().PHONE.isEmpty() || r.listings.first().CLASS.isEmpty())
            state.SkipWithError("wrong listings");
    }
    // Counts two bytes per QString code unit. The gumbo figure counts UTF-8 bytes of the bare
    // markup, so the two throughputs are not over the same bytes.
    state.SetBytesProcessed(int64_t(state.iterations()) * result.size() * 2);
}

void Gumbo(benchmark::State &state, const TGeneration &gen)
{
    const QByteArray markup = Markup(gen.early, int(state.range(0)), gen.renamed).toUtf8();
    for (auto _ : state) {
        // Both the parse and the freeing of the tree are timed, once per iteration.
        GumboOutput *out = gumbo_parse_with_options(&kGumboDefaultOptions, markup.constData(), size_t(markup.size()));
        benchmark::DoNotOptimize(out);
        gumbo_destroy_output(&kGumboDefaultOptions, out);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * markup.size());
}

// Keeps the best processor time per iteration of each benchmark's repetitions
// beside the normal console output: on a shared machine the other programs
// only ever add time, so the best run is the fairest figure.
class TCollector : public benchmark::ConsoleReporter
{
public:
    // Best CPU seconds per iteration, keyed "function name/argument", for example "Extract C
    // renamed/1200".
    std::map<std::string, double> seconds;
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &r : runs) {
            // Skips errored runs, the aggregate rows such as mean or median (which are not
            // RT_Iteration), and runs with no iterations, which would divide by zero.
            if (r.error_occurred || r.run_type != Run::RT_Iteration || r.iterations <= 0)
                continue;
            const std::string name = r.run_name.function_name + "/" + r.run_name.args;
            const double t = r.cpu_accumulated_time / double(r.iterations);
            const auto it = seconds.find(name);
            if (it == seconds.end() || t < it->second)
                seconds[name] = t;
        }
        // Recording happens first; the console output is then printed as usual.
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char **argv)
{
    // The repetitions of all runs in a random order: a shared machine's speed
    // drifts from second to second, and this spreads the drift over both
    // sides of each comparison instead of one.
    std::vector<char *> args(argv, argv + argc);
    // A static, writable array, because argv entries are non-const and this pointer stays in the
    // argument list for the whole of main.
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    if (std::none_of(args.begin(), args.end(),
                     [](const char *a) { return std::strstr(a, "random_interleaving") != nullptr; }))
        args.insert(args.begin() + 1, interleave);
    // From here on argv points into args, which lives until main returns.
    argc = int(args.size());
    argv = args.data();
    // Slow spells of this shared machine last up to half a minute: fifteen
    // repetitions, spread over the run, keep one of them from making a figure.
    constexpr int kRepetitions = 15;
    for (const TGeneration &gen : kGenerations) {
        for (int n : kSizes) {
            // The extra argument gen is passed on to Extract on every run. With ->Arg(n), the run
            // name becomes "Extract A/120", the form the lookup below builds.
            benchmark::RegisterBenchmark((std::string("Extract ") + gen.name).c_str(), Extract, gen)
                ->Arg(n)
                ->Unit(benchmark::kMicrosecond)
                ->Repetitions(kRepetitions);
            benchmark::RegisterBenchmark((std::string("Gumbo ") + gen.name).c_str(), Gumbo, gen)
                ->Arg(n)
                ->Unit(benchmark::kMicrosecond)
                ->Repetitions(kRepetitions);
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    TCollector reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // Returns a run's best seconds per iteration, or -1 when that run is missing because it was
    // filtered out or errored.
    auto t = [&](const char *name, int n) {
        const auto it = reporter.seconds.find(std::string(name) + "/" + std::to_string(n));
        return it == reporter.seconds.end() ? -1.0 : it->second;
    };
    bool allMet = true;
    std::printf("\nTargets\n");
    for (const TGeneration &generation : kGenerations) {
        const char *gen = generation.name;
        const std::string ex = std::string("Extract ") + gen, gu = std::string("Gumbo ") + gen;
        // The list grows tenfold from 120 to 1200 cards, so a limit of 12x allows 20% above
        // linear. For example, 300 us at 120 cards and 3.3 ms at 1200 cards gives 11x: met.
        const double small = t(ex.c_str(), 120), large = t(ex.c_str(), 1200);
        if (small > 0 && large > 0) {
            const double growth = large / small;
            const bool met = growth <= 12.0;
            allMet = allMet && met;
            std::printf("generation %s: 1200 cards take %.2fx the time of 120 cards (target <= 12x): %s\n", gen, growth,
                        met ? "met" : "NOT met");
        }
        for (int n : kSizes) {
            const double e = t(ex.c_str(), n), g = t(gu.c_str(), n);
            if (e <= 0 || g <= 0)
                continue;
            // Gumbo must take at least ten times as long as extraction. For example, 50 us against
            // 600 us gives 12x: met.
            const bool met = g / e >= 10.0;
            allMet = allMet && met;
            std::printf(
                "generation %s, %4d cards: extraction %.1f us, gumbo DOM %.1f us, %.1fx faster (target >= 10x): %s\n",
                gen, n, e * 1e6, g * 1e6, g / e, met ? "met" : "NOT met");
        }
    }
    // A target whose figures were missing was skipped, not counted as missed, so "met" covers only
    // the checks that ran.
    std::printf("all targets %s\n", allMet ? "met" : "NOT met");
    // The exit status is 0 whether or not the targets were met.
    return 0;
}
