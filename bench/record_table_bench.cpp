// The listing table at full size: 100,000 rows of the ten listing fields with
// mixed Chinese, accented and plain texts. Measures building it (Append + S),
// the First/V/Next scan, saving and loading in both layouts, and the table's
// memory against the UTF-16 size of its texts.
//
// `record_table_bench --write-rows=FILE` writes the same rows as JSON lines
// (for bench/record_table_vs_csv.py) and exits.
#include "store/MemoryDataSet.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Row count used for building, for the item counters and for the check after loading.
constexpr int kRows = 100000;
// Comma-separated field list given to SetFieldList; its order matches kFieldNames and the Row
// indexes, so cell f of a Row is stored under kFieldNames[f].
const QString kFields = QStringLiteral("NO,NAME,PHONE,ADDRESS,URL,EMAIL,CLASS,KEYWORD,TIME,SOURCE");
const char16_t *const kFieldNames[]
    = {u"NO", u"NAME", u"PHONE", u"ADDRESS", u"URL", u"EMAIL", u"CLASS", u"KEYWORD", u"TIME", u"SOURCE"};

using Row = std::array<QString, 10>;

// Returns one entry chosen uniformly; N is deduced from the array, so the bounds 0..N-1 always
// stay inside it.
template<size_t N>
const char *pick(std::mt19937 &rng, const char *const (&list)[N])
{
    return list[std::uniform_int_distribution<size_t>(0, N - 1)(rng)];
}

// Builds n random decimal digits, each rng() % 10 added to '0'; n of 0 gives an empty string.
QString digits(std::mt19937 &rng, int n)
{
    QString s;
    for (int i = 0; i < n; ++i)
        s += QChar(u'0' + int(rng() % 10));
    return s;
}

// Builds every row from one seeded generator, so each run and each --write-rows file gets the same
// texts; a draw of rng() % 10 splits the rows about 4:4:2 into Chinese, accented and plain English
// names, phones and addresses.
std::vector<Row> makeRows()
{
    static const char *const cnCity[] = {"北京", "上海", "广州", "深圳", "成都", "杭州", "西安", "重庆"};
    static const char *const cnBrand[] = {"全聚德", "老字号", "川味坊", "海底捞", "小龙坎", "鼎泰丰", "外婆家", "绿茶"};
    static const char *const cnKind[] = {"烤鸭店", "火锅店", "面馆", "咖啡馆", "贸易有限公司", "大酒店", "茶餐厅"};
    static const char *const cnStreet[] = {"前门大街", "南京东路", "天河路", "深南大道", "春熙路", "西湖大道"};
    static const char *const cnDistrict[] = {"东城区", "黄浦区", "天河区", "福田区", "锦江区", "上城区"};
    static const char *const euWord[] = {"Café", "Brasserie", "Pâtisserie", "Crème",   "Müller",   "Señor",
                                         "São",  "Zoë's",     "Bäckerei",   "Château", "L'Étoile", "Øster"};
    static const char *const euTail[]
        = {"de la Gare", "Chez Zoë", "am Markt", "del Sol", "Paulista", "du Vieux Port", "Gourmet", "& Söhne"};
    static const char *const euStreet[] = {"Rue de l'Échelle", "Königsallee", "Calle de Alcalá",
                                           "Avenida Paulista", "Strøget",     "Boulevard Saint-Germain"};
    static const char *const euCity[]
        = {"75001 Paris", "40212 Düsseldorf", "28014 Madrid", "01310-100 São Paulo", "1160 København", "75006 Paris"};
    static const char *const enWord[] = {"Joe's", "Golden", "Blue Door", "Sunrise", "Harbor", "Main Street"};
    static const char *const enKind[] = {"Pizza", "Diner", "Coffee Roasters", "Bakery", "Hardware", "Dental Care"};
    static const char *const enCity[] = {"Springfield, IL 62704", "Portland, OR 97205", "Austin, TX 78701"};
    static const char *const classes[]
        = {"餐厅", "Restaurant", "Café", "Hotel", "酒店", "Boulangerie", "Coffee shop", "Bäckerei", "火锅店"};
    static const char *const keywords[]
        = {"北京 烤鸭", "café paris", "pizza new york", "上海 火锅", "bäckerei düsseldorf", "coffee austin"};

    // Fixed seed: the same sequence on every run, so timings and the written rows compare across
    // runs.
    std::mt19937 rng(20240305);
    std::vector<Row> rows;
    rows.reserve(kRows);
    for (int i = 0; i < kRows; ++i) {
        Row r;
        r[0] = QString::number(i + 1);
        // Values 0 to 3 choose the Chinese texts, 4 to 7 the accented ones, 8 and 9 the English
        // ones.
        const int kind = int(rng() % 10);
        if (kind < 4) {
            r[1] = QString::fromUtf8(pick(rng, cnCity)) + QString::fromUtf8(pick(rng, cnBrand))
                + QString::fromUtf8(pick(rng, cnKind));
            r[2] = QStringLiteral("+86 ") + digits(rng, 2) + u' ' + digits(rng, 4) + u' ' + digits(rng, 4);
            r[3] = QString::fromUtf8(pick(rng, cnDistrict)) + QString::fromUtf8(pick(rng, cnStreet))
                + QString::number(rng() % 300 + 1) + QStringLiteral("号");
        } else if (kind < 8) {
            r[1] = QString::fromUtf8(pick(rng, euWord)) + u' ' + QString::fromUtf8(pick(rng, euTail));
            r[2] = QStringLiteral("+33 ") + digits(rng, 1) + u' ' + digits(rng, 2) + u' ' + digits(rng, 2) + u' '
                + digits(rng, 2) + u' ' + digits(rng, 2);
            r[3] = QString::number(rng() % 200 + 1) + u' ' + QString::fromUtf8(pick(rng, euStreet))
                + QStringLiteral(", ") + QString::fromUtf8(pick(rng, euCity));
        } else {
            r[1] = QString::fromUtf8(pick(rng, enWord)) + u' ' + QString::fromUtf8(pick(rng, enKind));
            r[2] = u'(' + digits(rng, 3) + QStringLiteral(") ") + digits(rng, 3) + u'-' + digits(rng, 4);
            r[3] = QString::number(rng() % 9000 + 100) + QStringLiteral(" Main St, ")
                + QString::fromUtf8(pick(rng, enCity));
        }
        // About four rows in five get a URL; the rest leave cell 4 empty.
        if (rng() % 5 != 0)
            r[4] = QStringLiteral("https://www.listing-%1.example.com/?hl=zh-CN&ref=maps").arg(rng() % 100000);
        // About three rows in ten get an e-mail address, so EMAIL is mostly empty.
        if (rng() % 10 < 3)
            r[5] = QStringLiteral("info%1@listing-%2.example.com").arg(rng() % 100).arg(rng() % 100000);
        r[6] = QString::fromUtf8(pick(rng, classes));
        r[7] = QString::fromUtf8(pick(rng, keywords));
        // The time comes from the row index, zero-padded to two digits: i = 3725 gives hour 8 +
        // 3725 / 3600 % 12 = 9, minute 3725 / 60 % 60 = 2 and second 5, so "09:02:05"; hours cycle
        // from 08 to 19.
        r[8] = QStringLiteral("2024-03-05 %1:%2:%3")
                   .arg(8 + i / 3600 % 12, 2, 10, QChar(u'0'))
                   .arg(i / 60 % 60, 2, 10, QChar(u'0'))
                   .arg(i % 60, 2, 10, QChar(u'0'));
        r[9] = QStringLiteral("Google Maps");
        rows.push_back(std::move(r));
    }
    return rows;
}

// Function-local static: the rows are built once on first call and reused by every benchmark and
// by writeRows.
const std::vector<Row> &rows()
{
    static const std::vector<Row> all = makeRows();
    return all;
}

// Sets the field list first, since S is called with names from kFieldNames, then Append and S per
// cell, the path BM_AppendAndS times.
void fill(TQavMemoryDataSet &t)
{
    t.SetFieldList(kFields);
    for (const Row &r : rows()) {
        t.Append();
        for (int f = 0; f < 10; ++f)
            t.S(kFieldNames[f], r[size_t(f)]);
    }
}

// One table for the scan, save and load benchmarks, built on first use and never deleted, so it
// lives until the program exits.
TQavMemoryDataSet &sharedTable()
{
    static TQavMemoryDataSet *t = [] {
        auto *table = new TQavMemoryDataSet;
        fill(*table);
        return table;
    }();
    return *t;
}

// Function-local static: the directory is created on first use and removed with its files when the
// program ends.
QTemporaryDir &tempDir()
{
    static QTemporaryDir dir;
    return dir;
}

void BM_AppendAndS(benchmark::State &state)
{
    // Builds the rows before the loop so their creation is not timed in the first iteration.
    rows();
    for (auto _ : state) {
        TQavMemoryDataSet t;
        fill(t);
        benchmark::DoNotOptimize(t.RecordCount());
    }
    // Items are counted in rows, not cells.
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_AppendAndS)->Unit(benchmark::kMillisecond);

// Reads all ten fields of every row through V while First, Eof and Next walk the table; the
// character sum goes to DoNotOptimize so the reads are kept.
void BM_ScanFirstVNext(benchmark::State &state)
{
    TQavMemoryDataSet &t = sharedTable();
    for (auto _ : state) {
        qsizetype chars = 0;
        t.First();
        while (!t.Eof()) {
            for (const char16_t *name : kFieldNames)
                chars += t.V(name).size();
            t.Next();
        }
        benchmark::DoNotOptimize(chars);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_ScanFirstVNext)->Unit(benchmark::kMillisecond);

// One file per layout, so the packaged and plain saves do not overwrite each other.
QString layoutFile(bool packaged)
{
    return tempDir().filePath(packaged ? QStringLiteral("listings.mds") : QStringLiteral("listings.txt"));
}

void BM_SaveToFile(benchmark::State &state)
{
    // Arg 0 is the plain layout, 1 the packaged one; the setting stays on the shared table after
    // this benchmark, which is why BM_LoadFromFile sets it again.
    const bool packaged = state.range(0) != 0;
    TQavMemoryDataSet &t = sharedTable();
    t.SetNeedProcessBlob(packaged);
    for (auto _ : state)
        t.SaveToFile(layoutFile(packaged));
    state.SetLabel(packaged ? "packaged" : "plain");
    // Size of the file left by the last save, reported as a counter.
    state.counters["bytes"] = double(QFile(layoutFile(packaged)).size());
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_SaveToFile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_LoadFromFile(benchmark::State &state)
{
    const bool packaged = state.range(0) != 0;
    TQavMemoryDataSet &source = sharedTable();
    source.SetNeedProcessBlob(packaged);
    // Saves once, untimed, so a file in the layout under test exists even when this benchmark runs
    // alone.
    source.SaveToFile(layoutFile(packaged));
    for (auto _ : state) {
        TQavMemoryDataSet t;
        // The loading table needs the same layout setting as the one that saved the file.
        t.SetNeedProcessBlob(packaged);
        t.LoadFromFile(layoutFile(packaged));
        // Checked in every iteration; a different count marks the run as failed.
        if (t.RecordCount() != kRows)
            state.SkipWithError("row count differs after loading");
        benchmark::DoNotOptimize(t.RecordCount());
    }
    state.SetLabel(packaged ? "packaged" : "plain");
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_LoadFromFile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Small blocks plus the large ones malloc maps on their own.
size_t heapInUse()
{
    // mallinfo2 is glibc's: uordblks counts bytes in use from the heap, hblkhd those in separately
    // mapped blocks.
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

// Heap growth while building the table, against the UTF-16 bytes of its cells.
// Target: at most 3 times the text.
void BM_Memory(benchmark::State &state)
{
    rows();
    double tableBytes = 0, textBytes = 0;
    for (auto _ : state) {
        malloc_trim(0);
        const size_t before = heapInUse();
        // Allocated here and deleted after the second reading, so only the table's own growth
        // falls between the two readings.
        auto *t = new TQavMemoryDataSet;
        fill(*t);
        const size_t after = heapInUse();
        // The rows were built earlier by rows(), so this growth is only what fill allocated.
        tableBytes = double(after - before);
        textBytes = 0;
        // Two bytes per UTF-16 code unit of every cell, empty cells adding nothing; a 5-character
        // name adds 10 bytes.
        for (const Row &r : rows())
            for (const QString &cell : r)
                textBytes += 2.0 * double(cell.size());
        delete t;
    }
    state.counters["table_MB"] = tableBytes / 1e6;
    state.counters["text_MB"] = textBytes / 1e6;
    // Compared with the stated target of 3 in the line printed below.
    state.counters["ratio"] = tableBytes / textBytes;
    std::printf("memory: table %.1f MB, UTF-16 text %.1f MB, ratio %.2f (target <= 3)\n", tableBytes / 1e6,
                textBytes / 1e6, tableBytes / textBytes);
}
// One iteration: the result is the heap reading, not the time.
BENCHMARK(BM_Memory)->Iterations(1)->Unit(benchmark::kMillisecond);

// Writes one compact JSON array of the ten cells per line; returns 1 if the file cannot be opened,
// otherwise 0.
int writeRows(const char *path)
{
    // The path comes from the command line, so it is taken in the local 8-bit encoding.
    QFile out(QString::fromLocal8Bit(path));
    if (!out.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "cannot write %s\n", path);
        return 1;
    }
    for (const Row &r : rows()) {
        QJsonArray a;
        for (const QString &cell : r)
            a.append(cell);
        out.write(QJsonDocument(a).toJson(QJsonDocument::Compact));
        out.write("\n");
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // Checked before benchmark::Initialize so the flag never reaches the library; 13 is the length
    // of "--write-rows=", and what follows it is the path.
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--write-rows=", 13) == 0)
            return writeRows(argv[i] + 13);
    benchmark::Initialize(&argc, argv);
    // Any other argument the library does not know ends the program with 1.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
