#include "collect/FeedExtraction.h"

#include <QCoreApplication>

#include "collect/FeedTextScan.h"
#include "collect/HtmlText.h"
#include "collect/PlaceLink.h"
#include "util/NumberText.h"
#include "util/TextUnits.h"

#include <QChar>
#include <QVarLengthArray>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>

namespace {

// Literals of the early list markup.
constexpr QStringView kAt = u"@";
constexpr QStringView kQuote = u"\"";
constexpr QStringView kArticle = u"role=\"article\"";
constexpr QStringView kNameLink = u"<a aria-label=\"";
constexpr QStringView kHref = u"href=\"";
constexpr QStringView kDetailClass = u"fontBodyMedium";
constexpr QStringView kSeparator = u"</span> <span jstcache=\"";
constexpr QStringView kEndZh = u">没有其他结果了。</span><span";
constexpr QStringView kEndEn = u"ve reached the end of the list.</span>";

// Class names of the later markup (language independent).
constexpr QStringView kPlaceLinkClass = u"hfpxzc";
constexpr QStringView kPlacePath = u"/maps/place/";
constexpr QStringView kAdLinkClass = u"bm892c";
constexpr QStringView kInfoRowClass = u"W4Efsd";
constexpr QStringView kPhoneClass = u"UsdlK";
constexpr QStringView kIconFontClass = u"google-symbols";
constexpr QStringView kEndOfListClass = u"HlvSq";
constexpr QStringView kRoleImg = u"role=\"img\"";

constexpr QStringView kEndMarkers[3] = {kEndZh, kEndEn, kEndOfListClass};
constexpr int kEndOfListMarker = 2; // the one that must be an element's class

// The part after the first `delim`, or the whole text when it does not occur.
QStringView After(QStringView text, QStringView delim)
{
    const qsizetype i = FindText(text, delim);
    return i < 0 ? text : text.mid(i + delim.size());
}

// The part before the first `delim`, or the whole text when it does not occur.
QStringView Before(QStringView text, QStringView delim)
{
    const qsizetype i = FindText(text, delim);
    return i < 0 ? text : text.left(i);
}

// Inline equality; the attribute and class checks run for every tag scanned.
// The length compared is the second text's, a literal's in most calls, so the
// compiler compares in place rather than calling memcmp.
bool Same(QStringView a, QStringView b)
{
    return a.size() == b.size() && std::memcmp(a.utf16(), b.utf16(), size_t(b.size()) * sizeof(char16_t)) == 0;
}

bool HasClassToken(QStringView classes, QStringView token)
{
    qsizetype i = 0;
    const qsizetype n = classes.size();
    while (i < n) {
        while (i < n && TextUnits::IsBlank(classes[i]))
            ++i;
        const qsizetype start = i;
        while (i < n && !TextUnits::IsBlank(classes[i]))
            ++i;
        if (i > start && Same(classes.mid(start, i - start), token))
            return true;
    }
    return false;
}

// Start of the tag holding position `at`: the last "<" before it, or -1.
qsizetype TagStartBefore(QStringView s, qsizetype at)
{
    const char16_t *p = s.utf16();
    for (qsizetype i = at - 1; i >= 0; --i)
        if (p[i] == u'<')
            return i;
    return -1;
}

bool IsNameChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-' || u == ':';
}

bool IsAsciiLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
}

// Blanks (up to U+0020), "=", ">" and "/", by a table: every attribute name read
// goes through this, unit by unit.
constexpr auto kAttributeNameEnds = [] {
    struct
    {
        bool of[128] = {};
    } t;
    for (int c = 0; c <= 32; ++c)
        t.of[c] = true;
    t.of[int('=')] = t.of[int('>')] = t.of[int('/')] = true;
    return t;
}();

bool EndsAttributeName(char16_t c) { return c < 128 && kAttributeNameEnds.of[c]; }

// Reads attributes from `pos` (inside a start tag) to the tag's closing ">",
// calling onAttr(name, value) for each; returns the index after ">" (or the
// text's end when the tag is not closed). Sets `selfClosing` for "/>".
template<typename F>
qsizetype ScanAttributes(QStringView s, qsizetype pos, F &&onAttr, bool *selfClosing = nullptr)
{
    const qsizetype n = s.size();
    if (selfClosing)
        *selfClosing = false;
    // The list's markup is laid out as innerHTML writes it: ` name="value"` read
    // straight on; anything else, from where it starts, by the general reading below.
    const char16_t *h = s.utf16();
    while (pos < n && h[pos] == u' ') {
        qsizetype q = pos + 1;
        while (q < n && !EndsAttributeName(h[q]))
            ++q;
        if (q == pos + 1 || q + 1 >= n || h[q] != u'=' || h[q + 1] != u'"')
            break;
        const qsizetype close = FindUnit(s, u'"', q + 2);
        if (close < 0)
            break;
        onAttr(s.mid(pos + 1, q - pos - 1), s.mid(q + 2, close - q - 2));
        pos = close + 1;
    }
    while (pos < n) {
        const QChar c = s[pos];
        if (c == u'>')
            return pos + 1;
        if (TextUnits::IsBlank(c)) {
            ++pos;
            continue;
        }
        if (c == u'/') {
            ++pos;
            if (pos < n && s[pos] == u'>') {
                if (selfClosing)
                    *selfClosing = true;
                return pos + 1;
            }
            continue;
        }
        // Mid-tag starts may land inside a value: a stray quote ends nothing.
        const qsizetype nameStart = pos;
        while (pos < n && !EndsAttributeName(s[pos].unicode()))
            ++pos;
        if (pos == nameStart) { // "=" without a name
            ++pos;
            continue;
        }
        const QStringView name = s.mid(nameStart, pos - nameStart);
        qsizetype p = pos;
        while (p < n && TextUnits::IsBlank(s[p]))
            ++p;
        if (p < n && s[p] == u'=') {
            ++p;
            while (p < n && TextUnits::IsBlank(s[p]))
                ++p;
            QStringView value;
            if (p < n && (s[p] == u'"' || s[p] == u'\'')) {
                const QChar q = s[p];
                const qsizetype end = FindUnit(s, q.unicode(), p + 1);
                const qsizetype stop = end < 0 ? n : end;
                value = s.mid(p + 1, stop - p - 1);
                pos = end < 0 ? n : end + 1;
            } else {
                const qsizetype vs = p;
                while (p < n && !TextUnits::IsBlank(s[p]) && s[p] != u'>')
                    ++p;
                value = s.mid(vs, p - vs);
                pos = p;
            }
            onAttr(name, value);
        } else {
            onAttr(name, QStringView());
        }
    }
    return n;
}

struct TTagInfo
{
    QStringView name;
    QStringView classes;
    QStringView href;
    QStringView ariaLabel;
    bool hasAriaLabel = false;
    bool hasDataValue = false; // the card's action buttons carry one
    bool ariaHidden = false;
    bool roleImg = false;
    bool selfClosing = false;
    qsizetype end = 0; // index after ">"
};

// Start tag at s[pos] == '<'; returns false when no tag name follows.
// The attributes a tag is read for; by length first, as every attribute of
// every tag read comes through here.
void TakeAttribute(TTagInfo &tag, QStringView name, QStringView value)
{
    switch (name.size()) {
    case 4:
        if (Same(name, u"href"))
            tag.href = value;
        else if (Same(name, u"role"))
            tag.roleImg = Same(value, u"img");
        break;
    case 5:
        if (Same(name, u"class"))
            tag.classes = value;
        break;
    case 10:
        if (Same(name, u"aria-label")) {
            tag.ariaLabel = value;
            tag.hasAriaLabel = true;
        } else if (Same(name, u"data-value")) {
            tag.hasDataValue = true;
        }
        break;
    case 11:
        if (Same(name, u"aria-hidden"))
            tag.ariaHidden = Same(value, u"true");
        break;
    default: break;
    }
}

bool ParseStartTag(QStringView s, qsizetype pos, TTagInfo &tag)
{
    qsizetype p = pos + 1;
    const qsizetype n = s.size();
    if (p >= n || !IsAsciiLetter(s[p]))
        return false;
    while (p < n && IsNameChar(s[p]))
        ++p;
    tag = TTagInfo();
    tag.name = s.mid(pos + 1, p - pos - 1);
    tag.end = ScanAttributes(
        s, p, [&](QStringView name, QStringView value) { TakeAttribute(tag, name, value); }, &tag.selfClosing);
    return true;
}

bool IsVoidElement(QStringView name)
{
    static constexpr QStringView kVoid[] = {u"area", u"base", u"br", u"col", u"embed", u"hr", u"img",
                                            u"input", u"link", u"meta", u"source", u"track", u"wbr"};
    // Most tags read are "span", "div" or "a": the first and the last are settled here.
    if (name.size() < 2 || name.size() > 6 || (name.size() == 4 && (name[0].unicode() | 0x20) == u's'))
        return false;
    for (QStringView v : kVoid)
        if (TextUnits::SameAsciiNoCase(name, v))
            return true;
    return false;
}

bool IsPlaceLink(const TTagInfo &tag)
{
    return TextUnits::SameAsciiNoCase(tag.name, u"a")
        && (HasClassToken(tag.classes, kPlaceLinkClass) || FindText(tag.href, kPlacePath) >= 0);
}

// Index of the next "<a" start tag from `from` that is a card's place link, or -1.
qsizetype FindPlaceLink(QStringView s, qsizetype from, TTagInfo *found = nullptr)
{
    const qsizetype n = s.size();
    while (from < n) {
        const qsizetype i = FindText(s, u"<a", from);
        if (i < 0)
            return -1;
        TTagInfo tag;
        if (i + 2 < n && TextUnits::IsBlank(s[i + 2]) && ParseStartTag(s, i, tag)) {
            if (IsPlaceLink(tag)) {
                if (found)
                    *found = tag;
                return i;
            }
            from = tag.end;
        } else {
            from = i + 2;
        }
    }
    return -1;
}

// The next start tag, from `from` on, that holds `literal` among its attributes
// (class names, role): parsed into `tag`, with `from` moved past the literal;
// false when there is none. A literal in text or in an end tag is passed over.
bool NextTagHolding(QStringView s, QStringView literal, qsizetype &from, TTagInfo &tag)
{
    while (true) {
        const qsizetype hit = FindText(s, literal, from);
        if (hit < 0)
            return false;
        from = hit + literal.size();
        const qsizetype lt = TagStartBefore(s, hit);
        if (lt >= 0 && ParseStartTag(s, lt, tag) && tag.end > hit)
            return true;
    }
}

// Whether the end-of-list class, from `from` on, is a class token of an element.
bool IsEndOfListElement(QStringView s, qsizetype from)
{
    TTagInfo tag;
    while (NextTagHolding(s, kEndOfListClass, from, tag))
        if (HasClassToken(tag.classes, kEndOfListClass))
            return true;
    return false;
}

// Letter rule of the early markup: counts letters and characters of code 256 and above.
int LetterCount(QStringView s)
{
    int count = 0;
    for (QChar c : s)
        if (c.unicode() >= 256 || IsAsciiLetter(c))
            ++count;
    return count;
}

// ---- Later markup: the fields a person reads on the card ----

// The readable text of a piece: in place unless it holds a reference or a no-break space.
QStringView ReadablePiece(QStringView raw, QString &buffer)
{
    if (FindUnit(raw, u'&') < 0 && FindUnit(raw, 0x00A0) < 0)
        return TextUnits::Trim(raw);
    buffer = ReadableText(raw);
    return buffer;
}

struct TRowItem
{
    QStringView part; // the text while it is one piece
    QString joined;   // the text once it has several
    bool several = false;
    bool phoneClass = false;
    bool first = false; // first item of its row
    QStringView text;   // as read on the card: a view of the markup or of textBuffer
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

// Reads one info row's items from `pos` (just after the row's start tag) to its
// closing tag; returns the index after that closing tag (or the end of `s`).
using TRowItems = QVarLengthArray<TRowItem, 8>;

qsizetype ReadRowItems(QStringView s, qsizetype pos, TRowItems &items)
{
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
        const bool icon = tag.roleImg || HasClassToken(tag.classes, kIconFontClass);
        if ((tag.ariaHidden || icon) && hiddenDepth == 0)
            hiddenDepth = depth;
        if (inItem && HasClassToken(tag.classes, kPhoneClass))
            items.last().phoneClass = true;
    }
    return n;
}

// An item's text as read on the card: a view of `raw` or of `buffer`.
QStringView ItemText(QStringView raw, QString &buffer)
{
    QStringView t = ReadablePiece(raw, buffer);
    // A separator dot left visible by the page is not part of the item.
    while (!t.isEmpty() && (t[0] == QChar(0x00B7) || t[0] == QChar(0x22C5)))
        t = TextUnits::Trim(t.mid(1));
    if (IsIconGlyphText(t))
        return QStringView(); // an icon font's glyph, not text
    return t;
}

bool LooksLikePhone(QStringView s)
{
    int digits = 0;
    for (QChar c : s) {
        if (c.isDigit())
            ++digits;
        else if (!(TextUnits::IsBlank(c) || c == u'+' || c == u'-' || c == u'(' || c == u')' || c == u'.'
                   || c == u'/' || c == QChar(0x00A0) || c == QChar(0x2011) || c == QChar(0x202F)))
            return false;
    }
    return digits >= 5;
}

struct TCardFields
{
    QString category, address, phone;
};

TCardFields ReadCardFields(QStringView block)
{
    TCardFields f;
    bool haveCategory = false;
    QString fallbackPhone;
    bool havePhone = false;
    qsizetype from = 0;
    const qsizetype n = block.size();
    TTagInfo tag;
    while (from < n && NextTagHolding(block, kInfoRowClass, from, tag)) {
        if (!HasClassToken(tag.classes, kInfoRowClass) || tag.selfClosing)
            continue;
        qsizetype p = tag.end;
        while (p < n && TextUnits::IsBlank(block[p]))
            ++p;
        // Rows holding elements other than spans (rating, row groups) are containers.
        if (block.mid(p, 5) != u"<span" || (p + 5 < n && IsNameChar(block[p + 5]))) {
            from = tag.end;
            continue;
        }
        TRowItems items;
        from = ReadRowItems(block, tag.end, items);
        bool rowHasText = false;
        for (TRowItem &item : items) { // no item moves from here on: the views stay valid
            item.text = ItemText(item.Raw(), item.textBuffer);
            rowHasText = rowHasText || !item.text.isEmpty();
        }
        if (!rowHasText)
            continue;
        if (!haveCategory) {
            haveCategory = true;
            bool labelTaken = false;
            for (const TRowItem &item : items) {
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
        for (const TRowItem &item : items) {
            if (item.phoneClass && !havePhone) {
                f.phone = item.text.toString();
                havePhone = true;
            } else if (fallbackPhone.isEmpty() && !item.first && LooksLikePhone(item.text)) {
                fallbackPhone = item.text.toString(); // phone as a plain item (2023 markup)
            }
        }
        if (havePhone)
            break; // nothing later can change the fields
    }
    if (!havePhone)
        f.phone = fallbackPhone;
    return f;
}

// Name of a card of the later markup: its own aria-label, else its place link's.
QString CardName(QStringView block, bool startsInCardTag)
{
    if (startsInCardTag) {
        QStringView label;
        bool has = false;
        ScanAttributes(block, 0, [&](QStringView name, QStringView value) {
            if (Same(name, u"aria-label") && !has) {
                label = value;
                has = true;
            }
        });
        if (has) {
            QString name = ReadableText(label);
            if (!name.isEmpty())
                return name;
        }
    }
    TTagInfo link;
    if (FindPlaceLink(block, 0, &link) >= 0 && link.hasAriaLabel)
        return ReadableText(link.ariaLabel);
    return QString();
}

// Where the block's second "href=\"" starts; -1 when it has fewer than two.
qsizetype SecondHref(QStringView block)
{
    const qsizetype first = FindText(block, kHref);
    return first < 0 ? -1 : FindText(block, kHref, first + kHref.size());
}

QString EarlyUrl(QStringView block)
{
    const qsizetype second = SecondHref(block);
    if (second < 0)
        return QString();
    return ReadableText(Before(block.mid(second + kHref.size()), kQuote));
}

// The card's website button: the first link with a data-value (the action
// buttons' mark; its text is localized) to an absolute http(s) address.
// Booking and ordering links carry none; ad redirects are relative.
QString CardWebsite(QStringView block)
{
    const qsizetype n = block.size();
    qsizetype from = 0;
    while (from < n) {
        const qsizetype i = FindText(block, u"<a ", from);
        if (i < 0)
            break;
        TTagInfo tag;
        if (!ParseStartTag(block, i, tag)) {
            from = i + 2;
            continue;
        }
        from = tag.end;
        if (!tag.hasDataValue || IsPlaceLink(tag) || HasClassToken(tag.classes, kAdLinkClass))
            continue;
        QString target = ReadableText(tag.href);
        if (target.startsWith(u"https://", Qt::CaseInsensitive) || target.startsWith(u"http://", Qt::CaseInsensitive))
            return target;
    }
    return QString();
}

// ---- Rating, reviews and price: the stars element and what follows it ----

bool IsSeparatorDot(QChar c) { return c == QChar(0x00B7) || c == QChar(0x22C5); }

// Calls onText(raw) for each text piece from `pos`, outside icons, until `levels`
// elements open around `pos` have closed or onText returns false. Returns the index
// after the last closing tag read.
template<typename F>
qsizetype WalkTexts(QStringView s, qsizetype pos, int levels, F &&onText)
{
    const qsizetype n = s.size();
    int depth = 0;
    int iconDepth = 0; // depth of the icon being skipped, 0 for none
    while (pos < n) {
        const qsizetype lt = FindUnit(s, u'<', pos);
        const qsizetype textEnd = lt < 0 ? n : lt;
        if (textEnd > pos && iconDepth == 0 && !onText(s.mid(pos, textEnd - pos)))
            return textEnd;
        if (lt < 0)
            return n;
        pos = lt;
        if (pos + 1 < n && s[pos + 1] == u'/') {
            const qsizetype gt = FindUnit(s, u'>', pos);
            pos = gt < 0 ? n : gt + 1;
            if (iconDepth == depth)
                iconDepth = 0;
            if (--depth <= -levels)
                return pos;
            continue;
        }
        TTagInfo tag;
        if (!ParseStartTag(s, pos, tag)) {
            ++pos; // a "<" that starts no tag, or a comment: its text is nothing a person reads
            continue;
        }
        pos = tag.end;
        if (tag.selfClosing || IsVoidElement(tag.name))
            continue;
        ++depth;
        if (iconDepth == 0 && HasClassToken(tag.classes, kIconFontClass))
            iconDepth = depth;
    }
    return n;
}

// The first two numbers of a label such as "4,6 Sterne 1.234 Rezensionen": runs of
// digits with the separators inside them. Returns how many were found.
int NumberRuns(QStringView label, QStringView (&runs)[2])
{
    int count = 0;
    const qsizetype n = label.size();
    qsizetype i = 0;
    while (i < n && count < 2) {
        if (!label[i].isDigit()) {
            ++i;
            continue;
        }
        const qsizetype start = i;
        while (i < n && (label[i].isDigit() || (i + 1 < n && label[i + 1].isDigit() && !label[i].isLetter())))
            ++i;
        runs[count++] = label.mid(start, i - start);
    }
    return count;
}

// A rating is at most 5: "4.6", "5", "5.0", not "5.1" or "12".
QString RatingText(QStringView text)
{
    QString r = NumberText::DecimalText(text);
    qsizetype i = 0;
    while (i + 1 < r.size() && r[i] == u'0' && r[i + 1] != u'.')
        ++i; // leading zeros
    // One whole digit, and after a 5 only zeros.
    if (i >= r.size() || r[i] > u'5' || (i + 1 < r.size() && r[i + 1] != u'.'))
        return QString();
    if (r[i] == u'5')
        for (QChar c : QStringView(r).mid(i + 2))
            if (c != u'0')
                return QString();
    return r;
}

struct TCardFigures
{
    QString rating, reviews, price;
};

// The stars element: an image labelled with a number ("4.6 stars 212 Reviews"); a
// card without reviews has none. Its visible text gives the rating and, where shown,
// the count in parentheses; the label gives what the text lacks (the early markup
// shows no count). The price follows it after a separator dot, in the same row.
TCardFigures ReadCardFigures(QStringView block)
{
    TCardFigures f;
    qsizetype from = 0;
    TTagInfo stars;
    QString labelBuffer;
    QStringView label;
    while (true) {
        if (!NextTagHolding(block, kRoleImg, from, stars))
            return f;
        if (!stars.roleImg || stars.selfClosing || HasClassToken(stars.classes, kIconFontClass))
            continue;
        label = ReadablePiece(stars.ariaLabel, labelBuffer);
        if (!label.isEmpty() && label[0].isDigit())
            break;
    }
    const qsizetype starsEnd = WalkTexts(block, stars.end, 1, [&](QStringView raw) {
        QString readable;
        const QStringView text = ReadablePiece(raw, readable);
        if (f.rating.isEmpty())
            f.rating = RatingText(text);
        if (f.reviews.isEmpty() && text.startsWith(u'(') && text.endsWith(u')'))
            f.reviews = NumberText::WholeCountText(text);
        return true;
    });
    if (f.rating.isEmpty() || f.reviews.isEmpty()) {
        QStringView runs[2];
        const int count = NumberRuns(label, runs);
        if (f.rating.isEmpty() && count > 0)
            f.rating = RatingText(runs[0]);
        if (f.reviews.isEmpty() && count > 1)
            f.reviews = NumberText::WholeCountText(runs[1]);
    }

    // The price sits beside the stars: up to the end of the row that holds them.
    bool afterDot = false;
    WalkTexts(block, starsEnd, 2, [&](QStringView raw) {
        QString readable;
        QStringView text = ReadablePiece(raw, readable);
        while (!text.isEmpty() && IsSeparatorDot(text[0])) {
            afterDot = true;
            text = TextUnits::Trim(text.mid(1));
        }
        if (text.isEmpty() || IsIconGlyphText(text))
            return true;
        if (afterDot)
            f.price = text.toString();
        return false; // the first item after the stars is the price or nothing
    });
    return f;
}

// Whether a block holds the early markup's name link and detail separator.
struct TEarlyLiterals
{
    bool links = false;
    bool details = false;
};

TEarlyLiterals FindEarlyLiterals(QStringView block)
{
    TMultiFind early;
    early.needle[0] = kNameLink;
    early.needle[1] = kSeparator;
    early.count = 2;
    MultiFind(block, 0, early);
    return {early.pos[0] >= 0, early.pos[1] >= 0};
}

TFeedListing CutListing(QStringView block, bool startsInCardTag, TEarlyLiterals literals, const QString &keyword)
{
    TFeedListing l;
    l.KEYWORD = keyword;
    const bool earlyLinks = literals.links;
    const bool earlyDetails = literals.details;
    if (earlyLinks) {
        l.NAME = ReadableText(Before(After(block, kNameLink), kQuote));
        l.URL = EarlyUrl(block);
    } else {
        l.NAME = CardName(block, startsInCardTag);
        l.URL = CardWebsite(block);
    }

    if (earlyDetails) {
        QStringView detail = block;
        for (int i = 0; i < 3; ++i)
            detail = After(detail, kDetailClass);
        const QStringView piece = Before(After(After(detail, kSeparator), kSeparator), u">");
        // The separator with the piece and ">": on the stack, as a poll builds one per card.
        QVarLengthArray<char16_t, 128> tagUnits;
        tagUnits.append(kSeparator.utf16(), kSeparator.size());
        tagUnits.append(piece.utf16(), piece.size());
        tagUnits.append(u'>');
        const QStringView tag(tagUnits.constData(), tagUnits.size());
        QStringView field[3];
        for (QStringView &f : field) {
            detail = After(detail, tag);
            f = Before(detail, u"<");
        }
        l.CLASS = ReadableText(field[0]);
        QString address = ReadableText(field[1]);
        QString phone = ReadableText(field[2]);
        if (phone == address) {
            if (LetterCount(phone) < 3)
                address.clear();
            else
                phone.clear();
        }
        l.ADDRESS = std::move(address);
        l.PHONE = std::move(phone);
    } else {
        TCardFields f = ReadCardFields(block);
        // Moved, not copied: a copy of a shared text costs an atomic count each way.
        l.CLASS = std::move(f.category);
        l.ADDRESS = std::move(f.address);
        l.PHONE = std::move(f.phone);
    }

    TCardFigures figures = ReadCardFigures(block);
    l.RATING = std::move(figures.rating);
    l.REVIEWS = std::move(figures.reviews);
    l.PRICE = std::move(figures.price);
    TTagInfo placeLink;
    if (FindPlaceLink(block, 0, &placeLink) >= 0) {
        TPlaceLink link = ReadPlaceLink(placeLink.href);
        l.MAPURL = std::move(link.MAPURL);
        l.LAT = std::move(link.LAT);
        l.LNG = std::move(link.LNG);
        l.PLACEID = std::move(link.PLACEID);
    }
    return l;
}

} // namespace

QStringList CollectScriptLines()
{
    return {
        QStringLiteral("var obj=document.querySelectorAll(\"div[role='feed']\");"),
        QStringLiteral("Result=obj.length;"),
        QStringLiteral("for(var i=0;i<obj.length;i++){"),
        QStringLiteral("obj[i].style.backgroundColor = \"#D3FEC5\";"),
        QStringLiteral("obj[i].scrollTop = obj[i].scrollHeight;"),
        QStringLiteral("Result=document.getElementById(\"searchboxinput\").value + '@' + obj[i].innerHTML;"),
        QStringLiteral("break;"),
        QStringLiteral("}"),
    };
}

QString CollectScript() { return CollectScriptLines().join(u'\n'); }

// Shown as the map window's caption, so translated in that window's context.
QString FeedCaptionIdle() { return QCoreApplication::translate("TGoogleSubFrm", "谷歌地图"); }
QString FeedCaptionFinished() { return QCoreApplication::translate("TGoogleSubFrm", "谷歌地图-本次已采集完成！"); }

TFeedReader::TFeedReader(QStringView resultJson)
{
    FClean = DecodeJsonString(resultJson);
    FKeyword = ReadableText(Before(FClean, kAt));
    QString normalized;
    if (NormalizeMarkupLayout(FClean, normalized))
        FClean = std::move(normalized);
    const qsizetype firstArticle = FindText(FClean, kArticle);
    FByArticle = firstArticle >= 0;
    FPos = FByArticle ? firstArticle : 0;
    if (FByArticle)
        SearchEndMarkers(firstArticle);
}

// No end marker can overlap "role=\"article\"": none begins with a unit of
// it (">", "v", "H"), and the one "r" in them is followed by "e", not "o".
// So the block passes, which skip the literals, and the part before the first
// literal together cover every place where a marker could start.
int TFeedReader::AddOpenEndMarkers(TMultiFind &f, int markerOf[]) const
{
    int added = 0;
    if (FAtEnd)
        return 0;
    for (int marker = 0; marker < 3; ++marker) {
        if (FEndOpen[marker] && f.count < TMultiFind::kMax) {
            f.needle[f.count++] = kEndMarkers[marker];
            markerOf[added++] = marker;
        }
    }
    return added;
}

void TFeedReader::TakeEndMarkers(const TMultiFind &f, int firstNeedle, const int markerOf[], int count, qsizetype searchedTo)
{
    for (int k = 0; k < count && !FAtEnd; ++k) {
        const qsizetype at = f.pos[firstNeedle + k];
        if (at < 0)
            continue;
        const int marker = markerOf[k];
        if (marker != kEndOfListMarker) {
            FAtEnd = true;
        } else {
            // Looks at every later occurrence too: settled either way.
            FAtEnd = IsEndOfListElement(FClean, at);
            FEndOpen[marker] = false;
        }
    }
    FEndFrom = qMax(FEndFrom, searchedTo);
    if (FEndFrom >= FClean.size())
        std::fill(std::begin(FEndOpen), std::end(FEndOpen), false);
}

void TFeedReader::SearchEndMarkers(qsizetype to)
{
    TMultiFind f;
    int markerOf[3];
    const int count = AddOpenEndMarkers(f, markerOf);
    if (count == 0 || FEndFrom >= to)
        return;
    MultiFind(QStringView(FClean).left(to), FEndFrom, f);
    TakeEndMarkers(f, 0, markerOf, count, to);
}

bool TFeedReader::AtEnd()
{
    SearchEndMarkers(FClean.size());
    return FAtEnd;
}

bool TFeedReader::NextArticleBlock(QStringView &block)
{
    const QStringView clean = FClean;
    const qsizetype i = FindText(clean, kArticle, FPos);
    if (i < 0) {
        FPos = clean.size();
        return false;
    }
    const qsizetype start = i + kArticle.size();
    // The block's end, the early literals inside it and the end markers, in one pass.
    TMultiFind f;
    f.needle[0] = kArticle;
    f.needle[1] = kNameLink;
    f.needle[2] = kSeparator;
    f.count = 3;
    int markerOf[3];
    const int markers = AddOpenEndMarkers(f, markerOf);
    MultiFind(clean, start, f, 0);
    const qsizetype end = f.pos[0] < 0 ? clean.size() : f.pos[0];
    TakeEndMarkers(f, 3, markerOf, markers, end);
    block = clean.mid(start, end - start);
    FLiterals.links = f.pos[1] >= 0 && f.pos[1] + kNameLink.size() <= end;
    FLiterals.details = f.pos[2] >= 0 && f.pos[2] + kSeparator.size() <= end;
    FPos = end;
    return true;
}

bool TFeedReader::NextPlaceLinkBlock(QStringView &block)
{
    const QStringView clean = FClean;
    const qsizetype start = FindPlaceLink(clean, FPos);
    if (start < 0) {
        FPos = clean.size();
        return false;
    }
    TTagInfo link;
    ParseStartTag(clean, start, link);
    const qsizetype next = FindPlaceLink(clean, link.end);
    const qsizetype end = next < 0 ? clean.size() : next;
    block = clean.mid(start, end - start);
    FPos = end;
    return true;
}

bool TFeedReader::Next(TFeedListing &listing)
{
    QStringView block;
    TEarlyLiterals literals;
    if (FByArticle) {
        if (!NextArticleBlock(block))
            return false;
        literals = {FLiterals.links, FLiterals.details};
    } else {
        if (!NextPlaceLinkBlock(block))
            return false;
        literals = FindEarlyLiterals(block);
    }
    listing = CutListing(block, FByArticle, literals, FKeyword);
    return true;
}

TFeedResult ParseFeedResult(QStringView resultJson)
{
    TFeedReader reader(resultJson);
    TFeedResult result;
    result.keyword = reader.Keyword();
    TFeedListing listing;
    while (reader.Next(listing))
        result.listings.append(std::move(listing));
    result.atEnd = reader.AtEnd();
    return result;
}

void TFeedResultHandler::Handle(QStringView resultJson)
{
    bool timerOn = false;
    auto switchTimerOn = [&] {
        if (!timerOn && setTimerEnabled)
            setTimerEnabled(true);
        timerOn = true;
    };
    if (setTimerEnabled)
        setTimerEnabled(false);
    try {
        TFeedReader reader(resultJson);
        TFeedListing l;
        int cards = 0;
        while (reader.Next(l)) {
            if (!isStarting || !isStarting()) {
                switchTimerOn();
                return;
            }
            if (addListing)
                addListing(l);
            else if (addOneToMds)
                addOneToMds(l.NAME, l.PHONE, l.ADDRESS, l.URL, l.EMAIL, l.CLASS, l.KEYWORD);
            ++cards;
        }
        switchTimerOn();
        if (resultParsed)
            resultParsed(cards, reader.AtEnd());
        if (reader.AtEnd()) {
            if (setCaption)
                setCaption(FeedCaptionFinished());
            return;
        }
        if (setCaption)
            setCaption(FeedCaptionIdle());
        if (saveData)
            saveData();
    } catch (...) {
        switchTimerOn();
        throw;
    }
}
