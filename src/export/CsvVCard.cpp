#include "export/Exporters.h"

#include "util/NumberText.h"
#include "util/TextUnits.h"

#include <algorithm>

namespace Exporters {
namespace {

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
    // A point on the globe only: a row read back from a file or another collector's
    // server may hold any number.
    double lat = 0, lng = 0;
    if (NumberText::PlainValue(Row.LAT, lat) && NumberText::PlainValue(Row.LNG, lng) && lat >= -90 && lat <= 90
        && lng >= -180 && lng <= 180)
        out += line(QStringLiteral("GEO:") + TextUnits::Trim(Row.LAT) + u';' + TextUnits::Trim(Row.LNG));
    for (const QString &e : SplitEntries(Row.EMAIL))
        out += line(QStringLiteral("EMAIL;TYPE=INTERNET:") + VCardEscape(e));
    if (!TextUnits::Trim(Row.CLASS).isEmpty())
        out += line(QStringLiteral("CATEGORIES:") + VCardEscape(TextUnits::Trim(Row.CLASS).toString()));
    // One NOTE: the search keyword where there is one, else the card's description.
    if (!TextUnits::Trim(Row.KEYWORD).isEmpty())
        out += line(QStringLiteral("NOTE:") + VCardEscape(Row.KEYWORD));
    else if (!TextUnits::Trim(Row.DESCRIPTION).isEmpty())
        out += line(QStringLiteral("NOTE:") + VCardEscape(Row.DESCRIPTION));
    out += "END:VCARD\r\n";
    return out;
}

QByteArray CsvRecord(const QStringList &Cells, int PhoneColumn)
{
    return DelimitedLine(Cells, u',', PhoneColumn).toUtf8();
}

} // namespace Exporters
