/*
 * Splits a listing snapshot into numbered files of at most PerFile rows in the chosen format and
 * writes each one through TAtomicTarget, so a file appears only when complete. Export checks its
 * input, sweeps stale parts, and builds a base name from the first row's keyword and the time. The
 * three text formats then gather unique entries across all rows before writing anything, while the
 * other formats write row by row. A TTicker reports progress and turns a stop request into
 * EExportCancelled.
 */
#include "export/Exporters.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSet>

#include "export/AtomicTarget.h"
#include "export/ExportColumns.h"
#include "export/ExportTicker.h"
#include "export/WorkbookWriter.h"
#include "listings/ListingTime.h"
#include "util/TextUnits.h"

#include <algorithm>
#include <vector>

EExportCancelled::EExportCancelled()
    : EExportError(QCoreApplication::translate("Exporters", "导出已取消。"))
{ }

namespace Exporters {
namespace {

QString Extension(TExportFormat f)
{
    switch (f) {
    case TExportFormat::Excel: return QStringLiteral(".xlsx");
    case TExportFormat::VCard: return QStringLiteral(".vcf");
    case TExportFormat::Csv: return QStringLiteral(".csv");
    default: return QStringLiteral(".txt");
    }
}

// Only the three text lists get a suffix, so phones and emails taken from one run still get
// different names.
QString KindSuffix(TExportFormat f)
{
    switch (f) {
    case TExportFormat::PhoneTxt: return QCoreApplication::translate("Exporters", "-电话");
    case TExportFormat::EmailTxt: return QCoreApplication::translate("Exporters", "-邮件地址");
    case TExportFormat::UrlTxt: return QCoreApplication::translate("Exporters", "-网址");
    default: return QString();
    }
}

// Every entry, including the last, ends with CR LF.
QByteArray TextFileOf(const QStringList &entries)
{
    QByteArray out;
    for (const QString &e : entries) {
        out += e.toUtf8();
        out += "\r\n";
    }
    return out;
}

QStringList EntriesOf(const TListingRow &row, TExportFormat f)
{
    switch (f) {
    case TExportFormat::PhoneTxt: return SplitEntries(row.PHONE);
    case TExportFormat::EmailTxt: return SplitEntries(row.EMAIL);
    // URL list: one trimmed URL per row, or none when the field is blank.
    default: {
        const QString u = TextUnits::Trim(row.URL).toString();
        return u.isEmpty() ? QStringList() : QStringList {u};
    }
    }
}

QString NoEntriesMessage(TExportFormat f)
{
    switch (f) {
    case TExportFormat::PhoneTxt: return QCoreApplication::translate("Exporters", "没有可导出的电话号码。");
    case TExportFormat::EmailTxt: return QCoreApplication::translate("Exporters", "没有可导出的邮件地址。");
    default: return QCoreApplication::translate("Exporters", "没有可导出的网址。");
    }
}

} // namespace

QStringList ColumnTitles()
{
    // Built at each call: the interface language may have been set after the first.
    static const char *const sources[]
        = {"序号",       "名称",     "电话",     "地址",     "网址", "邮件地址", "  类别",
           "采集关键词", "采集时间", "评分",     "评论数",   "价格", "地图链接", "纬度",
           "经度",       "地点编号", "营业时间", "营业状态", "广告", "简介",     "Plus Code"};
    // The titles must line up one for one with kColumnFields.
    static_assert(std::size(sources) == std::size(kColumnFields));
    QStringList titles;
    for (const char *source : sources)
        titles << TextUnits::Trim(QCoreApplication::translate("Exporters", source)).toString();
    return titles;
}

int ParseCount(const QString &Text)
{
    const QString t = TextUnits::Trim(Text).toString();
    // Only ASCII digits pass after trimming, so " 5 " gives 5 while "+5", "-3" and "5.0" throw;
    // toInt fails on overflow, so a number beyond int's range throws too.
    bool digits = !t.isEmpty();
    for (QChar c : t)
        digits = digits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    bool ok = false;
    const int n = digits ? t.toInt(&ok) : 0;
    if (!ok || n <= 0)
        throw EExportError(QCoreApplication::translate("Exporters", "每个文件的条数必须是大于0的整数。"));
    return n;
}

QString BaseFileName(const QString &Keyword, const QDateTime &When)
{
    QString k = TextUnits::Trim(Keyword).toString();
    for (QChar &c : k) {
        const ushort u = c.unicode();
        // Control characters and characters Windows forbids in file names become underscores:
        // "a/b?" gives "a_b_".
        if (u < 32 || QStringLiteral("\\/:*?\"<>|").contains(c))
            c = QLatin1Char('_');
    }
    // Leading dots are removed, since they would make the file hidden on Unix-like systems.
    while (k.startsWith(QLatin1Char('.')))
        k.remove(0, 1);
    // The name is cut to 60 UTF-16 units; if the cut splits a surrogate pair, the stray high half
    // is dropped.
    if (k.size() > 60)
        k.truncate(60);
    if (!k.isEmpty() && k.back().isHighSurrogate())
        k.chop(1);
    k = TextUnits::Trim(k).toString();
    if (k.isEmpty())
        k = QCoreApplication::translate("Exporters", "导出数据");
    // The time is appended down to the second as yyyyMMdd-HHmmss after a hyphen, and Export later
    // adds the kind suffix, part number and extension.
    return k + QLatin1Char('-') + When.toString(QStringLiteral("yyyyMMdd-HHmmss"));
}

QStringList RowCells(const TListingRow &Row, const QString &NamePrefix, const QLocale &Locale)
{
    QStringList cells;
    cells.reserve(kColumns);
    // Only NAME gets the prefix and only TIME is reformatted for the locale; every other field
    // passes through as stored.
    for (const QString TListingRow::*f : kColumnFields)
        cells << (f == &TListingRow::NAME       ? NamePrefix + Row.*f
                      : f == &TListingRow::TIME ? ListingTime::Shown(Row.*f, Locale)
                                                : Row.*f);
    return cells;
}

QStringList SplitEntries(const QString &Cell)
{
    QStringList out;
    // A cell holds entries separated by ';', and blank ones are dropped: "a; ;b" gives a and b.
    for (const QString &part : Cell.split(QLatin1Char(';'))) {
        const QString t = TextUnits::Trim(part).toString();
        if (!t.isEmpty())
            out << t;
    }
    return out;
}

QStringList Export(const TListingSnapshot &Rows, const TExportOptions &Options, const TExportProgressFn &Progress)
{
    // PerFile is checked again here, since a caller need not have gone through ParseCount.
    if (Options.PerFile <= 0)
        throw EExportError(QCoreApplication::translate("Exporters", "每个文件的条数必须是大于0的整数。"));
    if (Rows.empty())
        throw EExportError(QCoreApplication::translate("Exporters", "没有可导出的数据。"));
    if (Options.Folder.isEmpty() || !QDir().mkpath(Options.Folder))
        throw EExportError(QCoreApplication::translate("Exporters", "无法创建文件夹“%1”。")
                               .arg(QDir::toNativeSeparators(Options.Folder)));
    // Parts left by earlier killed exports are swept out before any new part is created.
    RemoveStaleParts(Options.Folder);

    const TExportFormat fmt = Options.Format;
    const QDateTime when = Options.When.isValid() ? Options.When : QDateTime::currentDateTime();
    // Only the first row's keyword names the files.
    const QString base = BaseFileName(Rows.front().KEYWORD, when) + KindSuffix(fmt);
    const QString ext = Extension(fmt);
    size_t perFile = static_cast<size_t>(Options.PerFile);
    // Excel's row limit caps the rows per workbook even when PerFile is larger.
    if (fmt == TExportFormat::Excel)
        perFile = std::min<size_t>(perFile, kExcelMaxDataRows);

    TTicker tick(Progress, static_cast<qint64>(Rows.size()));
    QStringList written;
    auto nameOf = [&](int part) -> QString { return base + QLatin1Char('-') + QString::number(part) + ext; };

    try {
        if (fmt == TExportFormat::PhoneTxt || fmt == TExportFormat::EmailTxt || fmt == TExportFormat::UrlTxt) {
            // Collect first, so an export without a single entry writes nothing at all.
            QSet<QString> seen;
            std::vector<QStringList> parts;
            for (size_t from = 0; from < Rows.size(); from += perFile) {
                QStringList entries;
                for (size_t r = from; r < std::min(Rows.size(), from + perFile); ++r) {
                    for (const QString &e : EntriesOf(Rows[r], fmt)) {
                        if (!seen.contains(e)) {
                            seen.insert(e);
                            entries << e;
                        }
                    }
                }
                parts.push_back(entries);
            }
            if (seen.isEmpty())
                throw EExportError(NoEntriesMessage(fmt));
            int part = 0;
            for (size_t i = 0; i < parts.size(); ++i) {
                // The number of rows this part covered: with 1200 rows and perFile 500, the parts
                // cover 500, 500 and 200.
                const size_t rowsInPart = std::min(Rows.size(), (i + 1) * perFile) - i * perFile;
                // A part whose rows gave only repeats or blanks writes no file and uses no number,
                // so the file numbers stay consecutive.
                if (!parts[i].isEmpty()) {
                    TAtomicTarget target(Options.Folder, nameOf(++part));
                    target.WriteAll(TextFileOf(parts[i]));
                    written << target.Commit();
                }
                // Rows are counted even when their part wrote no file, so RowsDone still reaches
                // RowsTotal.
                for (size_t r = 0; r < rowsInPart; ++r)
                    tick.Row();
                if (!parts[i].isEmpty())
                    tick.File();
            }
            return written;
        }

        int part = 0;
        for (size_t from = 0; from < Rows.size(); from += perFile) {
            const size_t to = std::min(Rows.size(), from + perFile);
            TAtomicTarget target(Options.Folder, nameOf(++part));
            if (fmt == TExportFormat::Excel) {
                WriteExcel(Rows, from, to, Options, target, tick);
            } else {
                QByteArray data;
                if (fmt == TExportFormat::Csv) {
                    // A UTF-8 byte order mark lets spreadsheet programs recognise the encoding.
                    data = "\xEF\xBB\xBF";
                    data += CsvRecord(ColumnTitles());
                }
                for (size_t r = from; r < to; ++r) {
                    if (fmt == TExportFormat::Csv)
                        data += CsvRecord(RowCells(Rows[r], Options.NamePrefix, Options.Locale), kPhoneColumn);
                    else
                        data += VCardOf(Rows[r], Options.NamePrefix);
                    tick.Row();
                }
                target.WriteAll(data);
            }
            // The commit comes before tick.File, so a cancellation raised by that report leaves
            // the file already renamed and kept.
            written << target.Commit();
            tick.File();
        }
        return written;
    } catch (const EExportCancelled &) {
        throw;
    } catch (const EExportError &e) {
        // If nothing was written yet, the original message says all that is needed.
        if (written.isEmpty())
            throw;
        // The parts written so far are complete and stay; the user should know which.
        QStringList names;
        for (const QString &path : std::as_const(written))
            names << QFileInfo(path).fileName();
        throw EExportError(e.message()
                           + QCoreApplication::translate("Exporters", "\n已写完并保留的文件（%1个）：%2")
                                 .arg(names.size())
                                 .arg(names.join(QCoreApplication::translate("Exporters", "、"))));
    }
}

} // namespace Exporters
