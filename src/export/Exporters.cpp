#include "export/Exporters.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStorageInfo>
#include <QStringEncoder>
#include <QTemporaryFile>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <xlsxwriter.h>

#include "util/DateText.h"
#include "util/NumberText.h"
#include "util/Pub.h"
#include "util/TextUnits.h"

#include <algorithm>
#include <charconv>
#include <memory>

EExportCancelled::EExportCancelled()
    : EExportError(QCoreApplication::translate("Exporters", "导出已取消。"))
{ }

namespace Exporters {
namespace {

constexpr int kExcelMaxDataRows = 1048575; // one sheet holds 1048576 rows, the header included
constexpr int kExcelMaxCellChars = 32767;
constexpr qint64 kProgressStep = 512;
constexpr int kPhoneColumn = 2; // in RowCells

QString Extension(TExportFormat f)
{
    switch (f) {
    case TExportFormat::Excel: return QStringLiteral(".xlsx");
    case TExportFormat::VCard: return QStringLiteral(".vcf");
    case TExportFormat::Csv: return QStringLiteral(".csv");
    default: return QStringLiteral(".txt");
    }
}

QString KindSuffix(TExportFormat f)
{
    switch (f) {
    case TExportFormat::PhoneTxt: return QCoreApplication::translate("Exporters", "-电话");
    case TExportFormat::EmailTxt: return QCoreApplication::translate("Exporters", "-邮件地址");
    case TExportFormat::UrlTxt: return QCoreApplication::translate("Exporters", "-网址");
    default: return QString();
    }
}

// Tracks progress and honours a stop request between rows.
class TTicker
{
public:
    TTicker(const TExportProgressFn &fn, qint64 total)
        : FFn(fn)
    {
        FState.RowsTotal = total;
    }
    void Row()
    {
        ++FState.RowsDone;
        if (FState.RowsDone % kProgressStep == 0)
            Report();
    }
    void File()
    {
        ++FState.FilesWritten;
        Report();
    }
    void Report()
    {
        if (FFn && !FFn(FState))
            throw EExportCancelled();
    }
    int Files() const { return FState.FilesWritten; }

private:
    const TExportProgressFn &FFn;
    TExportProgress FState;
};

// Why a write into Folder failed: the platform's text, said plainly when the disk is full.
QString WriteFailure(const QString &folder, const QString &detail)
{
    constexpr qint64 kNearlyFull = 1 << 20;
    const QStorageInfo disk(folder);
    if (disk.isValid() && disk.bytesAvailable() >= 0 && disk.bytesAvailable() < kNearlyFull)
        return QCoreApplication::translate("Exporters", "磁盘空间不足（%1）").arg(detail);
    return detail;
}

const QString kPartPattern = QStringLiteral(".larkspire-XXXXXX.part");

// Parts left behind by an export that was killed: no export holds their lock, and they
// have not changed for a minute (a part just made gets its lock a moment later).
void RemoveStaleParts(const QString &folder)
{
    const QDateTime settled = QDateTime::currentDateTimeUtc().addSecs(-60);
    const QFileInfoList parts = QDir(folder).entryInfoList({QStringLiteral(".larkspire-*.part")}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &part : parts) {
        if (part.lastModified().toUTC() > settled)
            continue;
        const int fd = ::open(QFile::encodeName(part.absoluteFilePath()).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            QFile::remove(part.absoluteFilePath());
        ::close(fd);
    }
}

// A file is first written under a hidden temporary name in the target folder and only
// renamed to its final name when complete; the rename never replaces an existing file.
// The temporary file stays locked while this exists, so a later export can tell a part
// in progress from one a killed export left.
class TAtomicTarget
{
public:
    TAtomicTarget(const QString &folder, const QString &finalName)
        : FFolder(folder)
        , FName(finalName)
    {
        QTemporaryFile tmp(QDir(folder).filePath(kPartPattern));
        tmp.setAutoRemove(false);
        if (!tmp.open())
            throw EExportError(QCoreApplication::translate("Exporters", "无法写入文件夹“%1”：%2")
                                   .arg(QDir::toNativeSeparators(folder), WriteFailure(folder, tmp.errorString())));
        FTmp = tmp.fileName();
        FLock = ::open(QFile::encodeName(FTmp).constData(), O_RDONLY | O_CLOEXEC);
        if (FLock >= 0)
            ::flock(FLock, LOCK_EX);
        tmp.close();
        // Temporary files are private; the finished export should get ordinary permissions.
        QFile::setPermissions(FTmp, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    }
    ~TAtomicTarget()
    {
        if (!FCommitted)
            QFile::remove(FTmp);
        if (FLock >= 0)
            ::close(FLock);
    }
    TAtomicTarget(const TAtomicTarget &) = delete;
    TAtomicTarget &operator=(const TAtomicTarget &) = delete;
    const QString &TempPath() const { return FTmp; }

    QString Commit()
    {
        for (int attempt = 0; attempt < 100; ++attempt) {
            QString target = Pub().FileGetUniqueFileName(FFolder, FName);
            QFile tmp(FTmp);
            if (tmp.rename(target)) {
                FCommitted = true;
                return target;
            }
            if (!QFileInfo::exists(target))
                throw EExportError(QCoreApplication::translate("Exporters", "写入文件“%1”失败：%2")
                                       .arg(QDir::toNativeSeparators(target), WriteFailure(FFolder, tmp.errorString())));
            // Someone took the name between the check and the rename: look again.
        }
        throw EExportError(QCoreApplication::translate("Exporters", "写入文件“%1”失败。").arg(FName));
    }

    void WriteAll(const QByteArray &data)
    {
        QFile f(FTmp);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(data) != data.size() || !f.flush())
            Fail(f.errorString());
        f.close();
        if (f.error() != QFileDevice::NoError)
            Fail(f.errorString());
    }

    [[noreturn]] void Fail(const QString &detail) const
    {
        throw EExportError(QCoreApplication::translate("Exporters", "写入文件“%1”失败：%2")
                               .arg(QDir::toNativeSeparators(QDir(FFolder).filePath(FName)), WriteFailure(FFolder, detail)));
    }

private:
    QString FFolder, FName, FTmp;
    int FLock = -1;
    bool FCommitted = false;
};

// Fields in the order of the workbook's and the CSV's columns: the nine of the grid, then
// what the card shows besides. The name gets its prefix separately.
constexpr QString TListingRow::*kColumnFields[] = {
    &TListingRow::NO,     &TListingRow::NAME,    &TListingRow::PHONE,   &TListingRow::ADDRESS, &TListingRow::URL,
    &TListingRow::EMAIL,  &TListingRow::CLASS,   &TListingRow::KEYWORD, &TListingRow::TIME,    &TListingRow::RATING,
    &TListingRow::REVIEWS, &TListingRow::PRICE,  &TListingRow::MAPURL,  &TListingRow::LAT,     &TListingRow::LNG,
    &TListingRow::PLACEID};
constexpr int kColumns = int(std::size(kColumnFields));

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

// The TIME texts as the listing table wrote them with the locale's patterns. The locale's
// parser costs more than the rest of a row, so a text is read by the order of the patterns'
// numeric fields, the locale's parser serving only patterns with names in them; and rows
// of one poll share their second, so the last text read is kept.
class TMomentReader
{
public:
    explicit TMomentReader(const QLocale &locale)
        : FForm(locale)
    {
        const QString pattern = FForm.DatePattern() + u' ' + FForm.TimePattern();
        // y, M, d, h, m, s in the order the pattern writes them; names (MMM, ddd) need the parser.
        for (qsizetype i = 0; i < pattern.size(); ++i) {
            const QChar c = pattern[i];
            if (c == u'\'') { // quoted text
                const qsizetype end = pattern.indexOf(u'\'', i + 1);
                i = end < 0 ? pattern.size() : end;
                continue;
            }
            qsizetype run = 1;
            while (i + run < pattern.size() && pattern[i + run] == c)
                ++run;
            const int field = QStringView(u"yMdHhms").indexOf(c);
            if (field >= 0) {
                if ((c == u'M' || c == u'd') && run > 2)
                    FFast = false;
                FOrder.append(field == 4 ? 3 : field > 4 ? field - 1 : field);
            }
            FTwelveHours = FTwelveHours || c == u'h';
            i += run - 1;
        }
        FFast = FFast && FOrder.size() == 6;
    }
    bool Read(const QString &text, lxw_datetime &out)
    {
        if (text != FLast) {
            FLast = text;
            lxw_datetime v {};
            bool ok = FFast && ReadFields(text, v);
            if (!ok) {
                const QDateTime m = ReadWithParser(text);
                ok = m.isValid();
                if (ok)
                    v = {m.date().year(), m.date().month(), m.date().day(), m.time().hour(), m.time().minute(),
                         double(m.time().second())};
            }
            FValid = ok && v.year >= 1900 && v.year <= 9999;
            FValue = v;
        }
        out = FValue;
        return FValid;
    }

private:
    // The fields as written, checked as a date and a time of day; no QDateTime, whose local
    // time would look up the time zone (a file system call) for every row.
    bool ReadFields(QStringView text, lxw_datetime &out) const
    {
        int value[6] = {0, 0, 0, 0, 0, 0}; // y M d h m s
        int found = 0;
        qsizetype i = 0;
        while (i < text.size() && found <= 6) {
            if (text[i].category() != QChar::Number_DecimalDigit) {
                ++i;
                continue;
            }
            int n = 0, digits = 0;
            while (i < text.size() && text[i].category() == QChar::Number_DecimalDigit && digits < 5) {
                n = n * 10 + text[i].digitValue();
                ++digits;
                ++i;
            }
            if (found < 6)
                value[FOrder[found]] = n;
            ++found;
        }
        if (found != 6 && found != 3) // the date alone: exact midnight
            return false;
        int hour = value[3];
        if (found == 6 && FTwelveHours) {
            const bool pm = !FForm.Locale().pmText().isEmpty() && text.contains(FForm.Locale().pmText());
            const bool am = !FForm.Locale().amText().isEmpty() && text.contains(FForm.Locale().amText());
            if (pm == am || hour < 1 || hour > 12)
                return false; // the parser decides
            hour = hour % 12 + (pm ? 12 : 0);
        }
        if (!QDate::isValid(value[0], value[1], value[2]) || !QTime::isValid(hour, value[4], value[5]))
            return false;
        out = {value[0], value[1], value[2], hour, value[4], double(value[5])};
        return true;
    }

    QDateTime ReadWithParser(const QString &text) const
    {
        const QString t = TextUnits::Trim(text).toString();
        QDateTime m = FForm.Locale().toDateTime(t, FForm.DatePattern() + u' ' + FForm.TimePattern());
        if (m.isValid())
            return m;
        const QDate d = FForm.Locale().toDate(t, FForm.DatePattern());
        return d.isValid() ? QDateTime(d, QTime(0, 0)) : QDateTime();
    }

    DateText::TDateTimeForm FForm;
    QList<int> FOrder; // for each numeric field of the text: 0 y, 1 M, 2 d, 3 h, 4 m, 5 s
    bool FFast = true;
    bool FTwelveHours = false;
    QString FLast;
    bool FValid = false;
    lxw_datetime FValue {};
};

// Rough on-screen width: East Asian characters take two columns.
int DisplayWidth(QStringView s)
{
    int w = 0;
    for (QChar c : s) {
        if (c.isLowSurrogate())
            continue;
        w += c.unicode() >= 0x1100 ? 2 : 1;
    }
    return w;
}

// A cell's text as UTF-8 in a reused buffer: characters that XML 1.0 cannot carry become
// blanks, CR LF becomes LF (Excel's line break in a cell), overlong texts are cut to what a
// cell holds. Common texts are encoded and measured in one pass.
class TCellText
{
public:
    // Width: the text's DisplayWidth, the prefix left out.
    const char *Of(QStringView prefix, QStringView text, int *width = nullptr)
    {
        if (prefix.size() + text.size() > kExcelMaxCellChars)
            return Measured(Slow(prefix, text), text, width);
        const qsizetype need = 3 * (prefix.size() + text.size()) + 1;
        if (FBuf.size() < need)
            FBuf.resize(need);
        char *p = FBuf.data();
        int w = 0;
        TPass pass = Encode(prefix, p, w);
        w = 0;
        if (pass == TPass::Done)
            pass = Encode(text, p, w);
        if (pass == TPass::Unsafe)
            return Measured(Slow(prefix, text), text, width);
        if (pass == TPass::LoneSurrogate)
            return Measured(Encoded(prefix, text), text, width);
        *p = 0;
        if (width)
            *width = w;
        return FBuf.constData();
    }

private:
    enum class TPass
    {
        Done,
        Unsafe,        // control characters or non-characters: the careful path
        LoneSurrogate, // left to the encoder's replacement
    };

    static TPass Encode(QStringView s, char *&p, int &width)
    {
        const char16_t *u = s.utf16();
        const qsizetype n = s.size();
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t c = u[i];
            if (c < 0x80) {
                if (c < 32)
                    return TPass::Unsafe;
                *p++ = char(c);
                ++width;
            } else if (c < 0x800) {
                *p++ = char(0xC0 | (c >> 6));
                *p++ = char(0x80 | (c & 0x3F));
                ++width;
            } else if (c >= 0xD800 && c <= 0xDFFF) {
                if (c >= 0xDC00 || i + 1 == n || u[i + 1] < 0xDC00 || u[i + 1] > 0xDFFF)
                    return TPass::LoneSurrogate;
                const char32_t cp = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(u[++i]) - 0xDC00);
                *p++ = char(0xF0 | (cp >> 18));
                *p++ = char(0x80 | ((cp >> 12) & 0x3F));
                *p++ = char(0x80 | ((cp >> 6) & 0x3F));
                *p++ = char(0x80 | (cp & 0x3F));
                width += 2;
            } else {
                if (c >= 0xFFFE)
                    return TPass::Unsafe;
                *p++ = char(0xE0 | (c >> 12));
                *p++ = char(0x80 | ((c >> 6) & 0x3F));
                *p++ = char(0x80 | (c & 0x3F));
                width += c >= 0x1100 ? 2 : 1;
            }
        }
        return TPass::Done;
    }

    static const char *Measured(const char *utf8, QStringView text, int *width)
    {
        if (width)
            *width = DisplayWidth(text);
        return utf8;
    }

    const char *Encoded(QStringView prefix, QStringView text)
    {
        const qsizetype need = FEnc.requiredSpace(prefix.size() + text.size()) + 1;
        if (FBuf.size() < need)
            FBuf.resize(need);
        char *end = FEnc.appendToBuffer(FBuf.data(), prefix);
        end = FEnc.appendToBuffer(end, text);
        *end = 0;
        return FBuf.constData();
    }

    const char *Slow(QStringView prefix, QStringView text)
    {
        QString t = prefix.toString() + text.toString();
        if (t.size() > kExcelMaxCellChars)
            t.truncate(kExcelMaxCellChars);
        if (!t.isEmpty() && t.back().isHighSurrogate())
            t.chop(1);
        t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        for (QChar &c : t) {
            const ushort u = c.unicode();
            if ((u < 32 && u != 9 && u != 10) || u == 0xFFFE || u == 0xFFFF)
                c = QLatin1Char(' ');
        }
        FSlow = t.toUtf8();
        return FSlow.constData();
    }

    QStringEncoder FEnc {QStringConverter::Utf8};
    QByteArray FBuf, FSlow;
};

// A number cell's value. Plain decimals ("4.6", "-73.98", "1204") are read with from_chars,
// which rounds as the general reader does; anything else goes to the general reader.
bool NumberOf(QStringView text, double &value)
{
    const qsizetype n = text.size();
    char buf[24];
    const auto isDigit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
    const qsizetype first = n > 0 && text[0] == u'-' ? 1 : 0;
    bool plain = n > first && n <= qsizetype(sizeof buf) && isDigit(text[first].unicode())
                 && isDigit(text[n - 1].unicode());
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
                             kinds[c] == TCellKind::Text ? text : kinds[c] == TCellKind::Moment ? moment : nullptr);
    worksheet_autofilter(ws, 0, 0, row > 1 ? row - 1 : 1, lxw_col_t(cols - 1));
    // Closing also frees the workbook, so it runs even when the file is going to be discarded.
    const lxw_error err = workbook_close(wb);
    if (cancelled)
        throw EExportCancelled();
    if (err != LXW_NO_ERROR)
        target.Fail(QString::fromUtf8(lxw_strerror(err)));
}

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

// A leading = + - @ makes spreadsheet programs read a CSV cell as a formula. Only a phone
// cell made of digits, blanks and + - ( ) . / is left alone, so "+49 30 1234" stays as it
// is: such a text can do sums at most, never call anything.
QString CsvSafe(const QString &s, bool phone)
{
    if (s.isEmpty())
        return s;
    const QChar c0 = s.at(0);
    if (c0 != QLatin1Char('=') && c0 != QLatin1Char('+') && c0 != QLatin1Char('-') && c0 != QLatin1Char('@')
        && c0 != QLatin1Char('\t') && c0 != QLatin1Char('\r'))
        return s;
    if ((c0 == u'+' || c0 == u'-') && !NumberText::DecimalText(QStringView(s).mid(1)).isEmpty() && !s.contains(u','))
        return s; // a signed plain number such as a longitude: nothing to run
    if (phone && (c0 == QLatin1Char('+') || c0 == QLatin1Char('-'))) {
        bool digit = false, phoneLike = true;
        for (QChar c : s) {
            const char16_t u = c.unicode();
            digit = digit || (u >= '0' && u <= '9');
            if (!((u >= '0' && u <= '9') || u == ' ' || QStringView(u"+-()./").contains(c))) {
                phoneLike = false;
                break;
            }
        }
        if (phoneLike && digit)
            return s;
    }
    return QLatin1Char('\'') + s;
}

// One line of cells between separators, CR LF at its end: a cell holding the separator, a
// double quote or a line break goes between double quotes, its quotes doubled.
QString DelimitedLine(const QStringList &Cells, QChar Separator, int PhoneColumn)
{
    QString out;
    for (qsizetype i = 0; i < Cells.size(); ++i) {
        if (i)
            out += Separator;
        const QString s = CsvSafe(Cells[i], i == PhoneColumn);
        if (s.contains(Separator) || s.contains(u'"') || s.contains(u'\r') || s.contains(u'\n'))
            out += u'"' + QString(s).replace(u'"', QStringLiteral("\"\"")) + u'"';
        else
            out += s;
    }
    out += QStringLiteral("\r\n");
    return out;
}

} // namespace

QString TsvText(const QList<QStringList> &Lines, int PhoneColumn)
{
    QString out;
    for (const QStringList &line : Lines)
        out += DelimitedLine(line, u'\t', PhoneColumn);
    return out;
}

QStringList ColumnTitles()
{
    // Built at each call: the interface language may have been set after the first.
    static const char *const sources[] = {"序号", "名称", "电话", "地址", "网址", "邮件地址", "  类别", "采集关键词", "采集时间",
                                          "评分", "评论数", "价格", "地图链接", "纬度", "经度", "地点编号"};
    static_assert(std::size(sources) == std::size(kColumnFields));
    QStringList titles;
    for (const char *source : sources)
        titles << TextUnits::Trim(QCoreApplication::translate("Exporters", source)).toString();
    return titles;
}

int ParseCount(const QString &Text)
{
    const QString t = TextUnits::Trim(Text).toString();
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
        if (u < 32 || QStringLiteral("\\/:*?\"<>|").contains(c))
            c = QLatin1Char('_');
    }
    while (k.startsWith(QLatin1Char('.')))
        k.remove(0, 1);
    if (k.size() > 60)
        k.truncate(60);
    if (!k.isEmpty() && k.back().isHighSurrogate())
        k.chop(1);
    k = TextUnits::Trim(k).toString();
    if (k.isEmpty())
        k = QCoreApplication::translate("Exporters", "导出数据");
    return k + QLatin1Char('-') + When.toString(QStringLiteral("yyyyMMdd-HHmmss"));
}

QStringList RowCells(const TListingRow &Row, const QString &NamePrefix)
{
    QStringList cells;
    cells.reserve(kColumns);
    for (const QString TListingRow::*f : kColumnFields)
        cells << (f == &TListingRow::NAME ? NamePrefix + Row.*f : Row.*f);
    return cells;
}

QStringList SplitEntries(const QString &Cell)
{
    QStringList out;
    for (const QString &part : Cell.split(QLatin1Char(';'))) {
        const QString t = TextUnits::Trim(part).toString();
        if (!t.isEmpty())
            out << t;
    }
    return out;
}

QString VCardEscape(const QString &Text)
{
    QString out;
    out.reserve(Text.size() + 8);
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const QChar c = Text.at(i);
        switch (c.unicode()) {
        case '\\': out += QStringLiteral("\\\\"); break;
        case ',': out += QStringLiteral("\\,"); break;
        case ';': out += QStringLiteral("\\;"); break;
        case '\r':
            if (i + 1 < Text.size() && Text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            out += QStringLiteral("\\n");
            break;
        case '\n': out += QStringLiteral("\\n"); break;
        case '\t': out += QLatin1Char(' '); break;
        default:
            // other control characters have no place in a vCard text; readers choke on them
            if (c.unicode() >= 32 && c.unicode() != 0x7F)
                out += c;
        }
    }
    return out;
}

QByteArray VCardFold(const QByteArray &Line)
{
    constexpr int kMax = 75;
    if (Line.size() <= kMax)
        return Line + "\r\n";
    QByteArray out;
    qsizetype pos = 0;
    int room = kMax;
    while (pos < Line.size()) {
        qsizetype end = std::min<qsizetype>(pos + room, Line.size());
        // Never cut inside a UTF-8 sequence: back off to the start of the character.
        while (end < Line.size() && end > pos && (static_cast<unsigned char>(Line.at(end)) & 0xC0) == 0x80)
            --end;
        if (pos > 0)
            out += ' ';
        out += Line.mid(pos, end - pos);
        out += "\r\n";
        pos = end;
        room = kMax - 1;
    }
    return out;
}

QByteArray VCardOf(const TListingRow &Row, const QString &NamePrefix)
{
    auto line = [](const QString &s) { return VCardFold(s.toUtf8()); };
    auto oneLine = [](const QString &s) {
        QString t = TextUnits::Trim(s).toString();
        t.remove(QLatin1Char('\r'));
        t.remove(QLatin1Char('\n'));
        return t;
    };
    const QString fullName = NamePrefix + Row.NAME;
    QByteArray out = "BEGIN:VCARD\r\nVERSION:3.0\r\n";
    out += line(QStringLiteral("N:") + VCardEscape(fullName) + QStringLiteral(";;;;"));
    out += line(QStringLiteral("FN:") + VCardEscape(fullName));
    if (!TextUnits::Trim(Row.NAME).isEmpty())
        out += line(QStringLiteral("ORG:") + VCardEscape(Row.NAME));
    for (const QString &p : SplitEntries(Row.PHONE))
        out += line(QStringLiteral("TEL;TYPE=WORK,VOICE:") + VCardEscape(p));
    if (!TextUnits::Trim(Row.ADDRESS).isEmpty())
        out += line(QStringLiteral("ADR;TYPE=WORK:;;") + VCardEscape(Row.ADDRESS) + QStringLiteral(";;;;"));
    const QString url = oneLine(Row.URL);
    if (!url.isEmpty())
        out += line(QStringLiteral("URL:") + VCardEscape(url)); // readers split unescaped commas
    const QString map = oneLine(Row.MAPURL);
    if (!map.isEmpty())
        out += line(QStringLiteral("URL;TYPE=map:") + VCardEscape(map));
    double lat = 0, lng = 0;
    if (NumberText::PlainValue(Row.LAT, lat) && NumberText::PlainValue(Row.LNG, lng))
        out += line(QStringLiteral("GEO:") + TextUnits::Trim(Row.LAT) + u';' + TextUnits::Trim(Row.LNG));
    for (const QString &e : SplitEntries(Row.EMAIL))
        out += line(QStringLiteral("EMAIL;TYPE=INTERNET:") + VCardEscape(e));
    if (!TextUnits::Trim(Row.CLASS).isEmpty())
        out += line(QStringLiteral("CATEGORIES:") + VCardEscape(TextUnits::Trim(Row.CLASS).toString()));
    if (!TextUnits::Trim(Row.KEYWORD).isEmpty())
        out += line(QStringLiteral("NOTE:") + VCardEscape(Row.KEYWORD));
    out += "END:VCARD\r\n";
    return out;
}

QByteArray CsvRecord(const QStringList &Cells, int PhoneColumn)
{
    return DelimitedLine(Cells, u',', PhoneColumn).toUtf8();
}

QStringList Export(const TListingSnapshot &Rows, const TExportOptions &Options, const TExportProgressFn &Progress)
{
    if (Options.PerFile <= 0)
        throw EExportError(QCoreApplication::translate("Exporters", "每个文件的条数必须是大于0的整数。"));
    if (Rows.empty())
        throw EExportError(QCoreApplication::translate("Exporters", "没有可导出的数据。"));
    if (Options.Folder.isEmpty() || !QDir().mkpath(Options.Folder))
        throw EExportError(QCoreApplication::translate("Exporters", "无法创建文件夹“%1”。").arg(QDir::toNativeSeparators(Options.Folder)));
    RemoveStaleParts(Options.Folder);

    const TExportFormat fmt = Options.Format;
    const QDateTime when = Options.When.isValid() ? Options.When : QDateTime::currentDateTime();
    const QString base = BaseFileName(Rows.front().KEYWORD, when) + KindSuffix(fmt);
    const QString ext = Extension(fmt);
    size_t perFile = static_cast<size_t>(Options.PerFile);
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
                const size_t rowsInPart = std::min(Rows.size(), (i + 1) * perFile) - i * perFile;
                if (!parts[i].isEmpty()) {
                    TAtomicTarget target(Options.Folder, nameOf(++part));
                    target.WriteAll(TextFileOf(parts[i]));
                    written << target.Commit();
                }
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
                    data = "\xEF\xBB\xBF";
                    data += CsvRecord(ColumnTitles());
                }
                for (size_t r = from; r < to; ++r) {
                    if (fmt == TExportFormat::Csv)
                        data += CsvRecord(RowCells(Rows[r], Options.NamePrefix), kPhoneColumn);
                    else
                        data += VCardOf(Rows[r], Options.NamePrefix);
                    tick.Row();
                }
                target.WriteAll(data);
            }
            written << target.Commit();
            tick.File();
        }
        return written;
    } catch (const EExportCancelled &) {
        throw;
    } catch (const EExportError &e) {
        if (written.isEmpty())
            throw;
        // The parts written so far are complete and stay; the user should know which.
        QStringList names;
        for (const QString &path : std::as_const(written))
            names << QFileInfo(path).fileName();
        throw EExportError(e.message() + QCoreApplication::translate("Exporters", "\n已写完并保留的文件（%1个）：%2").arg(names.size()).arg(names.join(QCoreApplication::translate("Exporters", "、"))));
    }
}

} // namespace Exporters
