/*
 * Cuts a page into tokens one call at a time: Next passes over any "<" that starts no tag, returns
 * the text before a tag as one token, then the tag, comment or doctype itself. A start tag of
 * script, style or another raw element leaves FRawElement set, so the following call returns
 * everything up to its end tag as one RawText token through ReadRawText, and the end tag comes
 * after. Tokens are views into the page, which must outlive them.
 */
#include "html/HtmlTokenizer.h"

#include "html/StartTag.h"
#include "util/TextUnits.h"
#include "util/UnitSearch.h"

namespace {

bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// Elements whose content the tokenizer takes as it stands, up to their end tag.
bool IsRawTextElement(QStringView name)
{
    // Names compare without regard to ASCII case, so "SCRIPT" is raw too.
    for (QStringView raw : {u"script", u"style", u"textarea", u"title", u"xmp", u"iframe", u"noembed", u"noframes"})
        if (TextUnits::SameAsciiNoCase(name, raw))
            return true;
    return false;
}

// The end of a tag name from `p`: a blank, "/" or ">" ends it.
qsizetype NameEnd(const char16_t *h, qsizetype p, qsizetype n)
{
    while (p < n && !TextUnits::IsBlank(h[p]) && h[p] != u'/' && h[p] != u'>')
        ++p;
    return p;
}

} // namespace

bool THtmlTokenizer::ReadRawText(THtmlToken &Token)
{
    const qsizetype n = FHtml.size();
    const char16_t *h = FHtml.utf16();
    const qsizetype from = FPos;
    qsizetype at = from;
    // "</name" followed by a blank, "/" or ">" ends the content; anything else is content.
    for (;;) {
        at = FindUnit(FHtml, u'<', at);
        if (at < 0) {
            at = n;
            break;
        }
        // The bounds check also keeps h[at + 1] inside the page, since the name has at least one
        // letter.
        const qsizetype nameFrom = at + 2;
        if (nameFrom + FRawElement.size() <= n && h[at + 1] == u'/'
            && TextUnits::SameAsciiNoCase(FHtml.mid(nameFrom, FRawElement.size()), FRawLower)) {
            const qsizetype after = nameFrom + FRawElement.size();
            // A longer name is content: inside a script, "</scripts" does not end it.
            if (after == n || TextUnits::IsBlank(h[after]) || h[after] == u'/' || h[after] == u'>')
                break;
        }
        ++at;
    }
    Token.Kind = THtmlTokenKind::RawText;
    Token.Name = FRawElement;
    Token.Attributes = QStringView();
    Token.Text = FHtml.mid(from, at - from);
    Token.At = from;
    Token.SelfClosing = false;
    FRawElement = QStringView();
    // FPos stops at the end tag, so the next call returns it as an EndTag token; without an end
    // tag the content runs to the page's end.
    FPos = at;
    return true;
}

bool THtmlTokenizer::Next(THtmlToken &Token)
{
    const qsizetype n = FHtml.size();
    const char16_t *h = FHtml.utf16();
    // Checked before the end of the page, so a raw element's start tag at the very end still gives
    // an empty RawText token.
    if (!FRawElement.isNull())
        return ReadRawText(Token);
    if (FPos >= n)
        return false;
    qsizetype text = FPos;
    for (;;) {
        const qsizetype lt = FindUnit(FHtml, u'<', text);
        const qsizetype tagAt = lt < 0 ? n : lt;
        const char16_t next = tagAt + 1 < n ? h[tagAt + 1] : u'\0';
        const bool markup = tagAt < n
            && (IsAsciiLetter(next) || next == u'!' || next == u'?'
                || (next == u'/' && tagAt + 2 < n && IsAsciiLetter(h[tagAt + 2])));
        if (tagAt < n && !markup) {
            text = tagAt + 1; // a "<" that starts no tag is text
            continue;
        }
        if (tagAt > FPos) {
            Token = THtmlToken();
            Token.Kind = THtmlTokenKind::Text;
            Token.Text = FHtml.mid(FPos, tagAt - FPos);
            Token.At = FPos;
            FPos = tagAt;
            return true;
        }
        break;
    }
    const qsizetype at = FPos;
    Token = THtmlToken();
    Token.At = at;
    // h[at + 1] exists: a token reaching here starts with a "<" that the loop took as markup,
    // which needs a unit after it.
    const char16_t first = h[at + 1];
    if (IsAsciiLetter(first)) {
        const qsizetype nameEnd = NameEnd(h, at + 1, n);
        Token.Kind = THtmlTokenKind::StartTag;
        Token.Name = FHtml.mid(at + 1, nameEnd - at - 1);
        TTagEnd end;
        // ReadAttributes runs only for where the tag ends and whether it closes itself; the
        // attributes are read later from Token.Attributes.
        const qsizetype after = ReadAttributes(
            FHtml, nameEnd, [](const TAttribute &) {}, &end);
        Token.Attributes = FHtml.mid(nameEnd, after - nameEnd);
        Token.SelfClosing = end.selfClosing;
        FPos = after;
        if (IsRawTextElement(Token.Name) && !end.selfClosing) {
            FRawElement = Token.Name;
            FRawLower = Token.Name.toString().toLower();
        }
        return true;
    }
    if (first == u'/') {
        const qsizetype nameEnd = NameEnd(h, at + 2, n);
        Token.Kind = THtmlTokenKind::EndTag;
        Token.Name = FHtml.mid(at + 2, nameEnd - at - 2);
        // Anything between an end tag's name and its ">" is skipped.
        const qsizetype gt = FindUnit(FHtml, u'>', nameEnd);
        FPos = gt < 0 ? n : gt + 1;
        return true;
    }
    Token.Kind = THtmlTokenKind::Comment;
    if (FHtml.mid(at, 4) == u"<!--") {
        // "-->" ends it (and "<!-->" is an empty comment).
        qsizetype end = at + 4;
        if (end < n && h[end] == u'>') {
            FPos = end + 1;
            return true;
        }
        for (;;) {
            end = FindUnit(FHtml, u'>', end);
            if (end < 0) {
                Token.Text = FHtml.mid(at + 4);
                FPos = n;
                return true;
            }
            // The at + 6 bound keeps the dashes of "<!--" from closing it: in "<!--->" the ">" at
            // at + 5 does not end the comment.
            if (end >= at + 6 && h[end - 1] == u'-' && h[end - 2] == u'-') {
                Token.Text = FHtml.mid(at + 4, end - 2 - at - 4);
                FPos = end + 1;
                return true;
            }
            ++end;
        }
    }
    // Doctypes, "<?" forms and "<!" forms other than comments run to the next ">", or to the
    // page's end.
    const qsizetype gt = FindUnit(FHtml, u'>', at + 2);
    Token.Text = FHtml.mid(at + 2, (gt < 0 ? n : gt) - at - 2);
    FPos = gt < 0 ? n : gt + 1;
    return true;
}

bool IsInlineElement(QStringView Name)
{
    static constexpr QStringView inlineNames[]
        = {u"a",    u"abbr", u"b",    u"bdi", u"bdo",   u"cite", u"code",  u"data", u"dfn",    u"em",  u"font",
           u"i",    u"kbd",  u"mark", u"q",   u"s",     u"samp", u"small", u"span", u"strong", u"sub", u"sup",
           u"time", u"u",    u"var",  u"wbr", u"label", u"nobr", u"tt",    u"ins",  u"del",    u"big", u"strike"};
    for (QStringView name : inlineNames)
        if (TextUnits::SameAsciiNoCase(Name, name))
            return true;
    return false;
}
