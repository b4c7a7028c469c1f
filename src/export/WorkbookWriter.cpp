#include "export/WorkbookWriter.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <xlsxwriter.h>

#include "export/AtomicTarget.h"
#include "export/CellText.h"
#include "export/ExportColumns.h"
#include "export/ExportTicker.h"
#include "export/MomentReader.h"
#include "util/NumberText.h"

#include <algorithm>
#include <charconv>

namespace Exporters {
namespace {

// What the workbook makes of a column's cells: numbers and the moment of intake are
// written as such (sortable, usable in sums), everything else as text.
enum class TCellKind
{
    Text,
    Number,
    Moment,
};

TCellKind KindOf(int column)
{
    const QString TListingRow::*f = kColumnFields[column];
    if (f == &TListingRow::NO || f == &TListingRow::RATING || f == &TListingRow::REVIEWS || f == &TListingRow::LAT
        || f == &TListingRow::LNG)
        return TCellKind::Number;
    return f == &TListingRow::TIME ? TCellKind::Moment : TCellKind::Text;
}

// A number cell's value. Plain decimals ("4.6", "-73.98", "1204") are read with from_chars,
// which rounds as the general reader does; anything else goes to the general reader.
bool NumberOf(QStringView text, double &value)
{
    const qsizetype n = text.size();
    char buf[24];
    const auto isDigit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
    const qsizetype first = n > 0 && text[0] == u'-' ? 1 : 0;
    bool plain
        = n > first && n <= qsizetype(sizeof buf) && isDigit(text[first].unicode()) && isDigit(text[n - 1].unicode());
    int points = 0;
    for (qsizetype i = 0; plain && i < n; ++i) {
        const char16_t c = text[i].unicode();
        points += c == u'.';
        plain = (isDigit(c) || c == u'.' || i < first) && points <= 1;
        buf[i] = char(c);
    }
    if (plain) {
        const auto [end, ec] = std::from_chars(buf, buf + n, value);
        if (ec == std::errc() && end == buf + n)
            return true;
    }
    return NumberText::PlainValue(text, value);
}

} // namespace

void WriteExcel(const TListingSnapshot &rows, size_t from, size_t to, const TExportOptions &options,
                const TAtomicTarget &target, TTicker &tick)
{
    const QString &prefix = options.NamePrefix;
    const QString &path = target.TempPath();
    const QStringList &titles = ColumnTitles();
    constexpr int cols = kColumns;
    int widths[cols];
    TCellKind kinds[cols];
    for (int c = 0; c < cols; ++c) {
        kinds[c] = KindOf(c);
        // Room for the filter button beside the title, and for a whole moment.
        widths[c] = DisplayWidth(titles[c]) + 2;
        if (kinds[c] == TCellKind::Moment)
            widths[c] = std::max(widths[c], 19);
    }

    const QByteArray pathUtf8 = QFile::encodeName(path);
    lxw_workbook_options opts {};
    // Rows go straight to disk: memory stays flat however many listings a file holds. They
    // wait in a file beside the target, not in a /tmp that may be small or in memory.
    opts.constant_memory = LXW_TRUE;
    QByteArray tmpDir = QFile::encodeName(QFileInfo(path).absolutePath());
    opts.tmpdir = tmpDir.data();
    lxw_workbook *wb = workbook_new_opt(pathUtf8.constData(), &opts);
    if (!wb)
        throw EExportError(QCoreApplication::translate("Exporters", "无法创建Excel文件。"));
    lxw_worksheet *ws = workbook_add_worksheet(wb, nullptr);
    lxw_format *text = workbook_add_format(wb);
    format_set_num_format(text, "@");
    lxw_format *head = workbook_add_format(wb);
    format_set_num_format(head, "@");
    format_set_bold(head);
    lxw_format *moment = workbook_add_format(wb);
    format_set_num_format(moment, "yyyy-mm-dd hh:mm:ss");
    TMomentReader moments(options.Locale);

    TCellText cell;
    worksheet_freeze_panes(ws, 1, 0);
    for (int c = 0; c < cols; ++c)
        worksheet_write_string(ws, 0, lxw_col_t(c), cell.Of({}, titles[c]), head);

    const int prefixWidth = DisplayWidth(prefix);
    bool cancelled = false;
    lxw_row_t row = 1;
    for (size_t r = from; r < to; ++r, ++row) {
        const TListingRow &listing = rows[r];
        for (int c = 0; c < cols; ++c) {
            const QString &v = listing.*kColumnFields[c];
            const QStringView pre = c == 1 ? QStringView(prefix) : QStringView();
            if (v.isEmpty() && pre.isEmpty())
                continue;
            double number = 0;
            lxw_datetime when;
            if (kinds[c] == TCellKind::Number && NumberOf(v, number)) {
                worksheet_write_number(ws, row, lxw_col_t(c), number, nullptr);
                continue;
            }
            if (kinds[c] == TCellKind::Moment && moments.Read(v, when)) {
                worksheet_write_datetime(ws, row, lxw_col_t(c), &when, moment);
                continue;
            }
            // Other cells are strings (t="inlineStr"), so phone numbers keep leading zeros and
            // plus signs; the text columns carry the text format for anything typed in later.
            int w = 0;
            worksheet_write_string(ws, row, lxw_col_t(c), cell.Of(pre, v, &w), nullptr);
            w += c == 1 ? prefixWidth : 0;
            if (w > widths[c])
                widths[c] = std::min(w, 60);
        }
        try {
            tick.Row();
        } catch (const EExportCancelled &) {
            cancelled = true;
            break;
        }
    }
    // Column settings and the filter are kept apart from the rows and written when the workbook closes.
    for (int c = 0; c < cols; ++c)
        worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), std::clamp(widths[c] + 2, 6, 62),
                             kinds[c] == TCellKind::Text         ? text
                                 : kinds[c] == TCellKind::Moment ? moment
                                                                 : nullptr);
    worksheet_autofilter(ws, 0, 0, row > 1 ? row - 1 : 1, lxw_col_t(cols - 1));
    // Closing also frees the workbook, so it runs even when the file is going to be discarded.
    const lxw_error err = workbook_close(wb);
    if (cancelled)
        throw EExportCancelled();
    if (err != LXW_NO_ERROR)
        target.Fail(QString::fromUtf8(lxw_strerror(err)));
}

} // namespace Exporters
