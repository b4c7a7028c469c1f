#include "collect/FeedCard.h"

#include "collect/CardRows.h"
#include "collect/FeedTags.h"
#include "collect/FeedTextScan.h"
#include "collect/HtmlText.h"
#include "collect/PlaceLink.h"
#include "util/PlusCode.h"
#include "html/StartTag.h"
#include "util/NumberText.h"
#include "util/TextUnits.h"

#include <QChar>
#include <QVarLengthArray>

#include <utility>

using namespace FeedTags;

namespace {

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

QString HeadlineText(QStringView block, qsizetype textAt);

// Name of a card of the later markup: its own aria-label, else its place link's.
QString CardName(QStringView block, bool startsInCardTag, qsizetype headlineTextAt)
{
    if (startsInCardTag) {
        QStringView label;
        bool has = false;
        ReadAttributes(block, 0, [&](const TAttribute &a) {
            if (Same(a.name, u"aria-label") && !has) {
                label = a.value;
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
    if (FindPlaceLink(block, 0, &link) >= 0 && link.hasAriaLabel) {
        QString name = ReadableText(link.ariaLabel);
        if (!name.isEmpty())
            return name;
    }
    return headlineTextAt > 0 ? HeadlineText(block, headlineTextAt) : QString();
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

// ---- The headline, the sponsored mark ----

// The card's headline: the element of the name's readable class. The card's own text
// begins at its end (0 when the card has none); what stands above it starts at `tagAt`.
struct THeadline
{
    qsizetype tagAt = 0, textAt = 0, end = 0;
};

THeadline FindHeadline(QStringView block)
{
    THeadline h;
    qsizetype from = 0;
    TTagInfo tag;
    while (NextTagHolding(block, kHeadlineClass, from, tag)) {
        if (!HasClassToken(tag.classes, kHeadlineClass) || tag.selfClosing)
            continue;
        h.tagAt = TagStartBefore(block, from);
        h.textAt = tag.end;
        h.end = WalkTexts(block, tag.end, 1, [](QStringView) { return true; });
        return h;
    }
    return h;
}

QString HeadlineText(QStringView block, qsizetype textAt)
{
    QString raw;
    WalkTexts(block, textAt, 1, [&](QStringView piece) {
        raw += piece;
        return true;
    });
    return ReadableText(raw);
}

// "Sponsored" as a label above the name, by the page's language.
constexpr QStringView kSponsoredWords[] = {
    u"Sponsored",  u"Gesponsert", u"Sponsorisé", u"Patrocinado", u"Patrocinada", u"Sponsorizzato",
    u"Gesponsord", u"Bersponsor", u"赞助商",     u"贊助商",      u"スポンサー",  u"Sponsorowane",
};

bool IsSponsoredWord(QStringView text)
{
    const QStringView t = TextUnits::Trim(text);
    for (QStringView word : kSponsoredWords)
        if (t.compare(word, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// A sponsored card: an ad's links go through Google's "/aclk" redirect, and the mark
// above the name is a heading (the only one a card holds) or a label saying so.
bool IsSponsoredCard(QStringView block, qsizetype headlineAt)
{
    TMultiFind marks;
    marks.needle[0] = u"/aclk?";
    marks.needle[1] = u"<h1";
    marks.count = 2;
    MultiFind(block, 0, marks);
    if (marks.pos[0] >= 0)
        return true;
    const qsizetype h1 = marks.pos[1];
    if (h1 >= 0 && h1 + 3 < block.size() && !IsNameChar(block[h1 + 3]))
        return true;
    if (headlineAt <= 0)
        return false;
    // A label's text between the card's start and its headline; mostly there is none.
    const QStringView top = block.left(headlineAt);
    bool hasText = false;
    for (qsizetype gt = FindUnit(top, u'>'); gt >= 0 && !hasText; gt = FindUnit(top, u'>', gt + 1)) {
        qsizetype p = gt + 1;
        while (p < top.size() && TextUnits::IsBlank(top[p]))
            ++p;
        hasText = p < top.size() && top[p] != u'<';
    }
    if (!hasText)
        return false;
    bool said = false;
    WalkTexts(top, 0, 1, [&](QStringView raw) {
        QString buffer;
        said = IsSponsoredWord(ReadableView(raw, buffer));
        return !said;
    });
    return said;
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
        label = ReadableView(stars.ariaLabel, labelBuffer);
        if (!label.isEmpty() && label[0].isDigit())
            break;
    }
    const qsizetype starsEnd = WalkTexts(block, stars.end, 1, [&](QStringView raw) {
        QString readable;
        const QStringView text = ReadableView(raw, readable);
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
        QStringView text = ReadableView(raw, readable);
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

} // namespace

TEarlyLiterals FindEarlyLiterals(QStringView block)
{
    TMultiFind early;
    early.needle[0] = kNameLink;
    early.needle[1] = kSeparator;
    early.count = 2;
    MultiFind(block, 0, early);
    return {early.pos[0] >= 0, early.pos[1] >= 0};
}

TFeedListing CutListing(QStringView block, bool startsInCardTag, TEarlyLiterals literals, const QString &keyword,
                        TCardReading reading)
{
    TFeedListing l;
    l.KEYWORD = keyword;
    const bool earlyLinks = literals.links;
    const bool earlyDetails = literals.details;
    // The early markup is cut by its literals; the later is read from its headline on.
    const THeadline headline = earlyLinks && earlyDetails ? THeadline() : FindHeadline(block);
    if (earlyLinks) {
        l.NAME = ReadableText(Before(After(block, kNameLink), kQuote));
        l.URL = EarlyUrl(block);
    } else {
        l.NAME = CardName(block, startsInCardTag, headline.textAt);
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
        TCardFields f = ReadCardFields(block, headline.end, reading);
        // Moved, not copied: a copy of a shared text costs an atomic count each way.
        l.CLASS = std::move(f.category);
        l.ADDRESS = std::move(f.address);
        l.PHONE = std::move(f.phone);
        l.HOURS = std::move(f.hours);
        l.STATUS = std::move(f.status);
        l.DESCRIPTION = std::move(f.description);
    }
    if (IsSponsoredCard(block, headline.tagAt))
        l.SPONSORED = QStringLiteral("1");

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
    // The code the address is, where it is one; else the one of the place's point.
    l.PLUSCODE = PlusCode::LeadingFullCode(l.ADDRESS);
    if (l.PLUSCODE.isEmpty())
        l.PLUSCODE = PlusCode::FromText(l.LAT, l.LNG);
    return l;
}
