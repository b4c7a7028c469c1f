#include "collect/CardRows.h"

#include "collect/FeedTags.h"
#include "collect/FeedTextScan.h"
#include "collect/HtmlText.h"
#include "util/TextUnits.h"

#include <QChar>
#include <QVarLengthArray>

#include <iterator>
#include <utility>

using namespace FeedTags;

namespace {

struct TRowItem
{
    QStringView part; // the text while it is one piece
    QString joined;   // the text once it has several
    bool several = false;
    bool phoneClass = false;
    bool styled = false; // holds an element with its own style: the hours' coloured words
    bool first = false;  // first item of its row
    QStringView text;    // as read on the card: a view of the markup or of textBuffer
    QString textBuffer;

    void Add(QStringView piece)
    {
        if (!several && part.isNull()) {
            if (TextUnits::Trim(piece).isEmpty())
                return; // leading blanks are trimmed off in the end: no copy for them

            part = piece;
            return;
        }
        if (!several) {
            joined = part.toString();
            several = true;
        }
        joined += piece;
    }
    QStringView Raw() const { return several ? QStringView(joined) : part; }
};

using TRowItems = QVarLengthArray<TRowItem, 8>;

struct TCardRow
{
    TRowItems items;
    qsizetype parent = -1; // start of the element around the row; -1 when unknown
    bool stars = false;    // holds the rating's stars
    bool bodyText = false; // holds an element of the body text's own class: "No reviews"
    bool hasText = false;
};

using TCardRows = QVarLengthArray<TCardRow, 6>;

// Whether the element whose content starts at `p` starts with a span: an info row.
// Rows holding other elements first (the rating's wrapper, groups of rows) are containers.
bool StartsWithSpan(QStringView s, qsizetype p)
{
    const qsizetype n = s.size();
    while (p < n && TextUnits::IsBlank(s[p]))
        ++p;
    return s.mid(p, 5) == u"<span" && !(p + 5 < n && IsNameChar(s[p + 5]));
}

// Reads one info row's items from `pos` (just after the row's start tag) to its
// closing tag; returns the index after that closing tag (or the end of `s`).
qsizetype ReadRowItems(QStringView s, qsizetype pos, TCardRow &row)
{
    TRowItems &items = row.items;
    const qsizetype n = s.size();
    int depth = 0;       // depth inside the row
    int hiddenDepth = 0; // depth of the hidden element or icon being skipped, 0 for none
    bool inItem = false;
    bool firstItem = true;
    while (pos < n) {
        const qsizetype lt = FindUnit(s, u'<', pos);
        const qsizetype textEnd = lt < 0 ? n : lt;
        if (textEnd > pos && inItem && hiddenDepth == 0)
            items.last().Add(s.mid(pos, textEnd - pos));
        if (lt < 0)
            return n;
        pos = lt;
        if (pos + 3 < n && s[pos + 1] == u'!' && s[pos + 2] == u'-' && s[pos + 3] == u'-') {
            const qsizetype e = s.indexOf(u"-->", pos + 4);
            pos = e < 0 ? n : e + 3;
            continue;
        }
        if (pos + 1 < n && s[pos + 1] == u'/') {
            const qsizetype gt = FindUnit(s, u'>', pos);
            pos = gt < 0 ? n : gt + 1;
            if (hiddenDepth == depth)
                hiddenDepth = 0;
            --depth;
            if (depth < 0)
                return pos;
            if (depth == 0)
                inItem = false;
            continue;
        }
        TTagInfo tag;
        if (!ParseStartTag(s, pos, tag)) {
            if (inItem && hiddenDepth == 0)
                items.last().Add(s.mid(pos, 1));
            ++pos;
            continue;
        }
        pos = tag.end;
        if (tag.selfClosing || IsVoidElement(tag.name))
            continue;
        if (depth == 0) {
            items.append(TRowItem());
            items.last().first = firstItem;
            firstItem = false;
            inItem = true;
        }
        ++depth;
        const bool iconFont = HasClassToken(tag.classes, kIconFontClass);
        if (tag.roleImg && !iconFont) {
            const QStringView label = TextUnits::Trim(tag.ariaLabel);
            row.stars = row.stars || (!label.isEmpty() && label[0].isDigit());
        }
        if ((tag.ariaHidden || tag.roleImg || iconFont) && hiddenDepth == 0)
            hiddenDepth = depth;
        if (inItem) {
            TRowItem &item = items.last();
            item.phoneClass = item.phoneClass || HasClassToken(tag.classes, kPhoneClass);
            item.styled = item.styled || tag.hasStyle;
        }
        row.bodyText = row.bodyText || HasClassToken(tag.classes, kBodyTextClass);
    }
    return n;
}

// The rows Google's class names mark, up to the one holding the phone's own class:
// nothing later changes the fields.
void RowsByClass(QStringView block, qsizetype from, TCardRows &rows)
{
    const qsizetype n = block.size();
    TTagInfo tag;
    while (from < n && NextTagHolding(block, kInfoRowClass, from, tag)) {
        if (!HasClassToken(tag.classes, kInfoRowClass) || tag.selfClosing || !StartsWithSpan(block, tag.end))
            continue;
        rows.append(TCardRow());
        from = ReadRowItems(block, tag.end, rows.last());
        // The marks are for rows found by structure; these rows are the info rows.
        rows.last().stars = rows.last().bodyText = false;
        for (const TRowItem &item : rows.last().items)
            if (item.phoneClass)
                return;
    }
}

// Index after the end of the element whose start tag ends at `pos`.
qsizetype SkipElement(QStringView s, qsizetype pos)
{
    const qsizetype n = s.size();
    int depth = 0;
    while (pos < n) {
        const qsizetype lt = FindUnit(s, u'<', pos);
        if (lt < 0)
            return n;
        pos = lt;
        if (pos + 1 < n && s[pos + 1] == u'/') {
            const qsizetype gt = FindUnit(s, u'>', pos);
            pos = gt < 0 ? n : gt + 1;
            if (--depth < 0)
                return pos;
            continue;
        }
        TTagInfo tag;
        if (!ParseStartTag(s, pos, tag)) {
            ++pos;
            continue;
        }
        pos = tag.end;
        if (!tag.selfClosing && !IsVoidElement(tag.name))
            ++depth;
    }
    return n;
}

// The rows as a person sees them: every div that starts with a span, in reading order,
// outside links and buttons, with the element each one stands in.
void RowsByStructure(QStringView s, qsizetype pos, TCardRows &rows)
{
    QVarLengthArray<qsizetype, 32> open; // start tags of the elements around `pos`
    const qsizetype n = s.size();
    while (pos < n) {
        const qsizetype lt = FindUnit(s, u'<', pos);
        if (lt < 0)
            return;
        pos = lt;
        if (pos + 3 < n && s[pos + 1] == u'!' && s[pos + 2] == u'-' && s[pos + 3] == u'-') {
            const qsizetype e = s.indexOf(u"-->", pos + 4);
            pos = e < 0 ? n : e + 3;
            continue;
        }
        if (pos + 1 < n && s[pos + 1] == u'/') {
            const qsizetype gt = FindUnit(s, u'>', pos);
            pos = gt < 0 ? n : gt + 1;
            if (!open.isEmpty())
                open.removeLast();
            continue;
        }
        const qsizetype at = pos;
        TTagInfo tag;
        if (!ParseStartTag(s, pos, tag)) {
            ++pos;
            continue;
        }
        pos = tag.end;
        if (tag.selfClosing || IsVoidElement(tag.name))
            continue;
        if (Same(tag.name, u"a") || Same(tag.name, u"button")) {
            pos = SkipElement(s, pos); // the place link and the action buttons hold no info row
            continue;
        }
        if (Same(tag.name, u"div") && StartsWithSpan(s, pos)) {
            rows.append(TCardRow());
            rows.last().parent = open.isEmpty() ? -1 : open.last();
            pos = ReadRowItems(s, pos, rows.last());
            continue;
        }
        open.append(at);
    }
}

// The row where the rating stands, found by structure: it holds the stars or the body
// text's own element ("No reviews"), or it is the first row, alone in a group of its
// own ahead of the info rows.
bool IsRatingRow(const TCardRows &rows, qsizetype i)
{
    const TCardRow &row = rows[i];
    if (row.stars || row.bodyText)
        return true;
    return i == 0 && row.parent >= 0 && rows.size() > 1 && rows[1].parent != row.parent;
}

// Whether `t` holds a run of blanks that a page shows as one (pieces of a saved page
// joined across its line breaks).
bool HasBlankRun(QStringView t)
{
    for (qsizetype i = 0; i + 1 < t.size(); ++i)
        if (TextUnits::IsBlank(t[i]) && TextUnits::IsBlank(t[i + 1]))
            return true;
    return false;
}

// An item's text as read on the card: a view of `raw` or of `buffer`.
QStringView ItemText(QStringView raw, QString &buffer)
{
    QStringView t = ReadableView(raw, buffer);
    if (HasBlankRun(t)) {
        QString single;
        single.reserve(t.size());
        for (qsizetype i = 0; i < t.size(); ++i)
            if (!TextUnits::IsBlank(t[i]) || (i > 0 && !TextUnits::IsBlank(t[i - 1])))
                single += TextUnits::IsBlank(t[i]) ? QChar(u' ') : t[i];
        buffer = std::move(single);
        t = buffer;
    }
    // A separator dot left visible by the page is not part of the item.
    while (!t.isEmpty() && (t[0] == QChar(0x00B7) || t[0] == QChar(0x22C5)))
        t = TextUnits::Trim(t.mid(1));
    if (IsIconGlyphText(t))
        return QStringView(); // an icon font's glyph, not text
    return t;
}

// Digits with blanks and the punctuation of phone numbers, no letters.
bool LooksLikePhone(QStringView s, int minDigits)
{
    int digits = 0;
    for (QChar c : s) {
        if (c.isDigit())
            ++digits;
        else if (!(TextUnits::IsBlank(c) || c == u'+' || c == u'-' || c == u'(' || c == u')' || c == u'.' || c == u'/'
                   || c == QChar(0x00A0) || c == QChar(0x2011) || c == QChar(0x202F)))
            return false;
    }
    return digits >= minDigits;
}

bool HasInnerDot(QStringView s)
{
    for (QChar c : s)
        if (c == QChar(0x00B7) || c == QChar(0x22C5))
            return true;
    return false;
}

// The phone's item in a row after the category's: the one with the phone's class, or
// one that reads as a number (not the first, which is the hours, by class names; any,
// by structure, where the number must be longer). -1 for none.
int PhoneItem(const TCardRow &row, bool structural, bool &byClass)
{
    byClass = false;
    int fallback = -1;
    for (int k = 0; k < row.items.size(); ++k) {
        const TRowItem &item = row.items[k];
        if (item.text.isEmpty())
            continue;
        if (structural) {
            if (LooksLikePhone(item.text, 6))
                return k;
        } else if (item.phoneClass) {
            byClass = true;
            return k;
        } else if (fallback < 0 && !item.first && LooksLikePhone(item.text, 5)) {
            fallback = k;
        }
    }
    return fallback;
}

TCardFields FieldsOfRows(TCardRows &rows, bool structural)
{
    TCardFields f;
    for (TCardRow &row : rows) { // no item moves from here on: the views stay valid
        for (TRowItem &item : row.items) {
            item.text = ItemText(item.Raw(), item.textBuffer);
            row.hasText = row.hasText || !item.text.isEmpty();
        }
    }
    bool haveCategory = false;
    bool phoneByClass = false;
    int rowsAfterCategory = 0;
    for (qsizetype r = 0; r < rows.size(); ++r) {
        const TCardRow &row = rows[r];
        if (!row.hasText || (structural && IsRatingRow(rows, r)))
            continue;
        if (!haveCategory) {
            // The category, then the next item a person reads: the address.
            haveCategory = true;
            bool labelTaken = false;
            for (const TRowItem &item : row.items) {
                if (item.text.isEmpty())
                    continue; // icon items
                if (!labelTaken) {
                    f.category = item.text.toString();
                    labelTaken = true;
                } else {
                    f.address = item.text.toString();
                    break;
                }
            }
            continue;
        }
        ++rowsAfterCategory;
        bool byClass = false;
        const int phone = PhoneItem(row, structural, byClass);
        if (phone >= 0 && (f.phone.isEmpty() || (byClass && !phoneByClass))) {
            f.phone = row.items[phone].text.toString();
            phoneByClass = byClass;
        }
        int textItems = 0;
        const TRowItem *lead = nullptr; // the first item with text besides the phone
        bool leadSaysClosed = false;
        for (int k = 0; k < row.items.size(); ++k) {
            const TRowItem &item = row.items[k];
            if (item.text.isEmpty() || k == phone)
                continue;
            ++textItems;
            QString closure = ClosureStatus(item.text);
            if (!lead) {
                lead = &item;
                leadSaysClosed = !closure.isEmpty();
            }
            if (f.status.isEmpty())
                f.status = std::move(closure);
        }
        if (!lead || leadSaysClosed)
            continue;
        // The hours: coloured words ("Open", "Closed"), a dot inside ("Open · Closes 6 PM"),
        // or the item before the phone. The row right after the category's, holding one
        // item and none of that, is the description.
        if (lead->styled || HasInnerDot(lead->text) || phone >= 0) {
            if (f.hours.isEmpty())
                f.hours = lead->text.toString();
        } else if (rowsAfterCategory == 1 && textItems == 1 && f.description.isEmpty()) {
            f.description = lead->text.toString();
        }
    }
    return f;
}

struct TClosureWords
{
    const char16_t *status;
    QStringView words[20];
};

// How the card says it, by the page's language; compared at the item's start, in any case.
const TClosureWords kClosures[] = {
    {u"closed-permanently",
     {u"Permanently closed", u"Closed permanently", u"Dauerhaft geschlossen", u"Fermé définitivement",
      u"Définitivement fermé", u"Cerrado permanentemente", u"Cerrado definitivamente", u"Fechado permanentemente",
      u"Fechado definitivamente", u"Chiuso definitivamente", u"Chiuso permanentemente", u"Permanent gesloten",
      u"Definitief gesloten", u"Tutup permanen", u"永久停业", u"永久歇業", u"永久停業", u"閉業", u"폐업"}},
    {u"closed-temporarily",
     {u"Temporarily closed", u"Closed temporarily", u"Vorübergehend geschlossen", u"Fermé temporairement",
      u"Temporairement fermé", u"Cerrado temporalmente", u"Fechado temporariamente", u"Chiuso temporaneamente",
      u"Tijdelijk gesloten", u"Tutup sementara", u"暂时停业", u"暂停营业", u"暫時停業", u"暫停營業", u"臨時休業",
      u"一時休業", u"임시 휴업"}},
};

} // namespace

QString ClosureStatus(QStringView text)
{
    // Most items are hours, addresses and names: settled by their first letter.
    if (text.isEmpty())
        return QString();
    const char16_t first = text[0].toLower().unicode();
    if (first < 0x80 && first != u'p' && first != u'c' && first != u'd' && first != u'f' && first != u't'
        && first != u'v')
        return QString();
    for (const TClosureWords &closure : kClosures)
        for (QStringView words : closure.words)
            if (!words.isEmpty() && text.startsWith(words, Qt::CaseInsensitive))
                return QString::fromUtf16(closure.status);
    return QString();
}

TCardFields ReadCardFields(QStringView block, qsizetype from, TCardReading reading)
{
    TCardRows rows;
    if (reading == TCardReading::Auto)
        RowsByClass(block, from, rows);
    const bool byStructure = rows.isEmpty();
    if (byStructure)
        RowsByStructure(block, from, rows);
    return FieldsOfRows(rows, byStructure);
}
