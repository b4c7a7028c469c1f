#pragma once
// Writing the listings out: Excel workbook, text lists, vCard and CSV.
#include <QByteArray>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <functional>

#include "listings/ListingSnapshot.h"
#include "util/Errors.h"

enum class TExportFormat
{
    Excel,
    PhoneTxt,
    VCard,
    EmailTxt,
    UrlTxt,
    Csv
};

struct TExportOptions
{
    TExportFormat Format = TExportFormat::Excel;
    int PerFile = 10000; // listings per file
    QString NamePrefix;  // put in front of every name
    QString Folder;      // target folder, created when missing
    QDateTime When;      // stamp in the file names; now when invalid
    QLocale Locale;      // TIME is written as a person reads it in this locale
};

struct TExportProgress
{
    int FilesWritten = 0;
    qint64 RowsDone = 0;
    qint64 RowsTotal = 0;
};

// Returning false stops the export; the file being written is discarded.
using TExportProgressFn = std::function<bool(const TExportProgress &)>;

class EExportError : public ELarkspireError
{
public:
    using ELarkspireError::ELarkspireError;
};

class EExportCancelled : public EExportError
{
public:
    EExportCancelled();
};

namespace Exporters {

// Column titles of the workbook and the CSV: the grid's headers without surrounding
// blanks, then the titles of the card's further fields.
QStringList ColumnTitles();

// The count typed in the dialog: a whole number above 0, or EExportError.
int ParseCount(const QString &Text);

// Writes the listings in the chosen form and returns the paths written, in order.
// Nothing is written for an empty snapshot or when no entry of the chosen kind exists
// (EExportError); a failing file leaves nothing behind (EExportError, whose message says
// why, the disk being full included, and names the complete parts already written).
// Hidden parts that a killed export left in the folder are removed first.
QStringList Export(const TListingSnapshot &Rows, const TExportOptions &Options, const TExportProgressFn &Progress = {});

// File name without part number and extension: keyword and time stamp, safe for any folder.
QString BaseFileName(const QString &Keyword, const QDateTime &When);

// The cells of one listing in the columns' order, the name with its prefix.
QStringList RowCells(const TListingRow &Row, const QString &NamePrefix, const QLocale &Locale = QLocale());

// The ";"-separated entries of a cell, trimmed, blanks left out.
QStringList SplitEntries(const QString &Cell);

// vCard 3.0 pieces. Escaping drops control characters (a tab becomes a blank).
QString VCardEscape(const QString &Text);
QByteArray VCardFold(const QByteArray &Line);
QByteArray VCardOf(const TListingRow &Row, const QString &NamePrefix);

// One RFC 4180 record (CRLF included); cells a spreadsheet would run as formulas get a
// leading "'", except phone-like text in the cell at PhoneColumn.
QByteArray CsvRecord(const QStringList &Cells, int PhoneColumn = -1);

// Tab-separated lines (CR LF after each) as spreadsheets paste them: a cell holding a tab,
// a line break or a double quote is quoted, and cells are made safe as in CsvRecord.
QString TsvText(const QList<QStringList> &Lines, int PhoneColumn = -1);

} // namespace Exporters
