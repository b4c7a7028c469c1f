#pragma once
// The feed's tag scanner: the literals of the list markup and the start tags
// the card reading and the result walk look at. Inline, as both read every
// tag of a result through here.
#include "collect/FeedTextScan.h"
#include "html/StartTag.h"
#include "util/TextUnits.h"

#include <QChar>
#include <QStringView>

#include <cstring>

namespace FeedTags {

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

// Class names of the later markup (language independent). Google renames the short
// ones with its builds: they are the fast way in, and the card is read by its
// structure and the readable names below where they are missing.
constexpr QStringView kPlaceLinkClass = u"hfpxzc";
constexpr QStringView kPlacePath = u"/maps/place/";
constexpr QStringView kAdLinkClass = u"bm892c";
constexpr QStringView kInfoRowClass = u"W4Efsd";
constexpr QStringView kPhoneClass = u"UsdlK";
constexpr QStringView kIconFontClass = u"google-symbols";
constexpr QStringView kEndOfListClass = u"HlvSq";
constexpr QStringView kRoleImg = u"role=\"img\"";
// Readable class names, unchanged since the first saved lists.
constexpr QStringView kHeadlineClass = u"fontHeadlineSmall";
constexpr QStringView kBodyTextClass = u"fontBodyMedium";

constexpr QStringView kEndMarkers[3] = {kEndZh, kEndEn, kEndOfListClass};
constexpr int kEndOfListMarker = 2; // the one that must be an element's class

// The part after the first `delim`, or the whole text when it does not occur.
inline QStringView After(QStringView text, QStringView delim)
{
    const qsizetype i = FindText(text, delim);
    return i < 0 ? text : text.mid(i + delim.size());
}

// The part before the first `delim`, or the whole text when it does not occur.
inline QStringView Before(QStringView text, QStringView delim)
{
    const qsizetype i = FindText(text, delim);
    return i < 0 ? text : text.left(i);
}

// Inline equality; the attribute and class checks run for every tag scanned.
// The length compared is the second text's, a literal's in most calls, so the
// compiler compares in place rather than calling memcmp.
inline bool Same(QStringView a, QStringView b)
{
    return a.size() == b.size() && std::memcmp(a.utf16(), b.utf16(), size_t(b.size()) * sizeof(char16_t)) == 0;
}

inline bool HasClassToken(QStringView classes, QStringView token)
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
inline qsizetype TagStartBefore(QStringView s, qsizetype at)
{
    const char16_t *p = s.utf16();
    for (qsizetype i = at - 1; i >= 0; --i)
        if (p[i] == u'<')
            return i;
    return -1;
}

inline bool IsNameChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-' || u == ':';
}

inline bool IsAsciiLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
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
    bool hasStyle = false; // the hours' coloured "Open" and "Closed" carry one
    bool selfClosing = false;
    qsizetype end = 0; // index after ">"
};

// The attributes a tag is read for; by length first, as every attribute of
// every tag read comes through here.
inline void TakeAttribute(TTagInfo &tag, QStringView name, QStringView value)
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
        else if (Same(name, u"style"))
            tag.hasStyle = true;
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

// Start tag at s[pos] == '<'; returns false when no tag name follows.
inline bool ParseStartTag(QStringView s, qsizetype pos, TTagInfo &tag)
{
    qsizetype p = pos + 1;
    const qsizetype n = s.size();
    if (p >= n || !IsAsciiLetter(s[p]))
        return false;
    while (p < n && IsNameChar(s[p]))
        ++p;
    tag = TTagInfo();
    tag.name = s.mid(pos + 1, p - pos - 1);
    TTagEnd end;
    tag.end = ReadAttributes(
        s, p, [&](const TAttribute &a) { TakeAttribute(tag, a.name, a.value); }, &end);
    tag.selfClosing = end.selfClosing;
    return true;
}

inline bool IsVoidElement(QStringView name)
{
    static constexpr QStringView kVoid[] = {u"area",  u"base", u"br",   u"col",    u"embed", u"hr", u"img",
                                            u"input", u"link", u"meta", u"source", u"track", u"wbr"};
    // Most tags read are "span", "div" or "a": the first and the last are settled here.
    if (name.size() < 2 || name.size() > 6 || (name.size() == 4 && (name[0].unicode() | 0x20) == u's'))
        return false;
    for (QStringView v : kVoid)
        if (TextUnits::SameAsciiNoCase(name, v))
            return true;
    return false;
}

inline bool IsPlaceLink(const TTagInfo &tag)
{
    return TextUnits::SameAsciiNoCase(tag.name, u"a")
        && (HasClassToken(tag.classes, kPlaceLinkClass) || FindText(tag.href, kPlacePath) >= 0);
}

// Index of the next "<a" start tag from `from` that is a card's place link, or -1.
inline qsizetype FindPlaceLink(QStringView s, qsizetype from, TTagInfo *found = nullptr)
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
inline bool NextTagHolding(QStringView s, QStringView literal, qsizetype &from, TTagInfo &tag)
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
inline bool IsEndOfListElement(QStringView s, qsizetype from)
{
    TTagInfo tag;
    while (NextTagHolding(s, kEndOfListClass, from, tag))
        if (HasClassToken(tag.classes, kEndOfListClass))
            return true;
    return false;
}

} // namespace FeedTags
