// Writing 100,000 listings: the workbook (compared with openpyxl by export_vs_openpyxl.py),
// and the CSV and vCard forms for reference. Rows come from the same generator as the script's:
// the nine texts of the grid and the card's fields, numbers and the moment written as such.
#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "export/Exporters.h"

namespace {

// Builds n rows whose fields all derive from the index i. For i = 1 the phone is "011-0007919":
// the area part is 10 + 1 % 89 = 11 after a leading 0, and the rest is 7919 % 10000000, padded to
// seven digits with zeros. Every third row (i % 3 == 0) has an e-mail address and every fourth has
// a price; the other rows leave these fields empty.
TListingSnapshot MakeRows(int n)
{
    TListingSnapshot rows;
    rows.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        TListingRow r;
        r.NO = QString::number(i + 1);
        r.NAME = QStringLiteral("商户名称%1 Shop %2").arg(i).arg(i % 97);
        r.PHONE = QStringLiteral("0%1-%2").arg(10 + i % 89).arg((qint64(i) * 7919) % 10000000, 7, 10, QLatin1Char('0'));
        r.ADDRESS = QStringLiteral("北京市朝阳区建国路%1号 %2层").arg(i % 300).arg(i % 20);
        r.URL = QStringLiteral("https://shop%1.example.cn/").arg(i);
        r.EMAIL = i % 3 == 0 ? QStringLiteral("info@shop%1.cn").arg(i) : QString();
        r.CLASS = QStringLiteral("餐馆");
        r.KEYWORD = QStringLiteral("北京 面馆");
        // Only the seconds vary, i % 60, padded to two digits, so row 5 gets "05:06:05".
        r.TIME = QStringLiteral("2026/3/4 05:06:%1").arg(i % 60, 2, 10, QLatin1Char('0'));
        r.RATING = QStringLiteral("4.%1").arg(i % 10);
        r.REVIEWS = QString::number(i % 5000);
        r.PRICE = i % 4 == 0 ? QStringLiteral("¥¥") : QString();
        r.MAPURL = QStringLiteral("https://www.google.com/maps/place/Shop%1/data=!3d39.9!4d116.4!19sChIJ%1").arg(i);
        r.LAT = QStringLiteral("39.9");
        r.LNG = QStringLiteral("116.4");
        r.PLACEID = QStringLiteral("ChIJ%1").arg(i);
        rows.push_back(std::move(r));
    }
    return rows;
}

// The rows are built once, outside the timed loop. Each iteration writes into a fresh temporary
// folder. That folder is removed when it goes out of scope at the end of the iteration, so the
// removal counts in the timing.
void WriteAs(benchmark::State &state, TExportFormat format)
{
    const int n = int(state.range(0));
    const TListingSnapshot rows = MakeRows(n);
    for (auto _ : state) {
        QTemporaryDir dir;
        TExportOptions o;
        o.Format = format;
        o.Folder = dir.path();
        o.PerFile = n;
        o.Locale = QLocale(QLocale::Chinese, QLocale::China); // whose patterns TIME is in
        const QStringList files = Exporters::Export(rows, o);
        // Keeps the returned file list alive, so the export call cannot be dropped as unused.
        benchmark::DoNotOptimize(files);
    }
    // Reports rows per second: iterations times n rows each.
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_ExportXlsx(benchmark::State &state) { WriteAs(state, TExportFormat::Excel); }
void BM_ExportCsv(benchmark::State &state) { WriteAs(state, TExportFormat::Csv); }
void BM_ExportVCard(benchmark::State &state) { WriteAs(state, TExportFormat::VCard); }

// Each format runs exactly three times over 100,000 rows, with results shown in milliseconds.
BENCHMARK(BM_ExportXlsx)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ExportCsv)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ExportVCard)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
