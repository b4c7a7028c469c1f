/*
 * Scans one decoded page for e-mail addresses, phone numbers, social profiles and same-site
 * contact-like pages. TPageReader walks the tokenizer's tokens once. It builds FText, the page as
 * readable text, with segments that map text offsets back to page positions, and it tracks open
 * elements to know when it is inside a footer. Links are collected while open and judged when they
 * close. After the walk the readable text is searched as a whole, and all finds are ordered by
 * page position and merged per address. A set stop flag makes TStopCheck throw TScanStopped, which
 * ScanHtml turns into an empty result.
 */
#include "email/PageScan.h"

#include "email/AddressRules.h"
#include "email/AddressText.h"
#include "email/EmailScan.h"
#include "email/SocialProfiles.h"
#include "html/CharacterReferences.h"
#include "html/CloudflareEmail.h"
#include "html/HtmlTokenizer.h"
#include "html/LinkedData.h"
#include "html/ScriptStrings.h"
#include "html/StartTag.h"
#include "util/TextUnits.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>
#include <optional>

namespace EmailScan {

namespace {

// Thrown inside a scan when its stop flag is set; caught where the scan was entered.
struct TScanStopped
{ };

// Reads the stop flag every few thousand calls, so it can sit in a loop over characters.
class TStopCheck
{
public:
    // A null flag turns every check into a no-op, so scans without a stop flag never throw.
    explicit TStopCheck(const std::atomic_bool *Flag)
        : FFlag(Flag)
    { }
    // Only every 4096th call reads the atomic, which keeps per-character calls cheap. The counter
    // may wrap, which only shifts when the next read happens.
    void operator()()
    {
        if (FFlag && ++FCalls % 4096 == 0)
            Now();
    }
    void Now() const
    {
        if (FFlag && FFlag->load(std::memory_order_relaxed))
            throw TScanStopped();
    }

private:
    const std::atomic_bool *FFlag;
    unsigned FCalls = 0;
};

// Callers pass the second argument as a lower-case literal; the first may be in any case.
bool Same(QStringView a, QStringView lower) { return TextUnits::SameAsciiNoCase(a, lower); }

// "\u0040" as JSON writes it, in text that a page shows or an attribute carries.
QString WithJsonEscapesRead(QStringView text)
{
    // Fast path: text without a backslash-u sequence is returned unchanged.
    if (text.indexOf(u"\\u") < 0)
        return text.toString();
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // An escape needs six units, i through i+5, so the bound keeps all four hex digits inside
        // the text.
        if (text[i] == u'\\' && i + 5 < text.size() && text[i + 1] == u'u') {
            int value = 0;
            bool ok = true;
            for (int k = 2; k < 6 && ok; ++k) {
                const int d = TextUnits::HexDigitValue(text[i + k]);
                ok = d >= 0;
                value = value * 16 + d;
            }
            if (ok) {
                // Four hex digits always fit one UTF-16 unit; a character outside the BMP arrives
                // as two escapes, one per surrogate.
                out += QChar(char16_t(value));
                i += 5;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// An attribute's value as a person reads it: references decoded, no-break spaces as blanks.
QString AttributeText(QStringView raw) { return WithJsonEscapesRead(ReadableText(raw)); }

// Elements without content or end tag: they never stay open.
bool IsVoidElement(QStringView name)
{
    for (QStringView v : {u"br", u"img", u"input", u"meta", u"link", u"hr", u"area", u"base", u"col", u"embed",
                          u"param", u"source", u"track", u"wbr", u"keygen"})
        if (Same(name, v))
            return true;
    return false;
}

// Words that introduce whoever made the site, in the footer's credit line. Strict: only
// phrases that name the making, for links to profiles, which a studio's own footer also
// puts beside its name ("Pixel Design Studio - Instagram").
bool HasCreditWords(const QString &lower, bool strict)
{
    static constexpr QStringView phrases[] = {
        u"design by",
        u"designed by",
        u"webdesign",
        u"web design",
        u"design:",
        u"website by",
        u"site by",
        u"web by",
        u"developed by",
        u"development by",
        u"created by",
        u"made by",
        u"built by",
        u"crafted by",
        u"theme by",
        u"theme:",
        u"erstellt von",
        u"umsetzung",
        u"realisation",
        u"réalisation",
        u"conception",
        u"realizzato",
        u"realizzazione",
        u"sviluppato da",
        u"diseño web",
        u"diseñado por",
        u"desarrollado por",
        u"desenvolvido por",
        u"criado por",
        u"ontwerp",
        u"gemaakt door",
        u"ontwikkeld door",
        u"网站建设",
        u"网站设计",
        u"网站制作",
        u"技术支持",
        u"サイト制作",
        u"ホームページ制作",
        u"홈페이지 제작",
        u"tasarım",
        u"tasarim",
        u"создание сайта",
        u"сайт разработан",
        u"разработка сайта",
        u"dibuat oleh",
        u"dikembangkan oleh",
        u"تصميم",
        u"تطوير",
    };
    // Alone, these also stand in a business's own name or trade.
    static constexpr QStringView words[] = {u"design", u"diseño", u"设计", u"制作", u"제작", u"разработка"};
    // Strict mode checks only the phrases. Non-strict mode also accepts the bare words. Example:
    // "pixel design studio" is a credit when not strict and is not one when strict.
    const auto in = [&lower](QStringView w) { return lower.contains(w); };
    return std::any_of(std::begin(phrases), std::end(phrases), in)
        || (!strict && std::any_of(std::begin(words), std::end(words), in));
}

// An element of the page's closing part: the footer, its credit or copyright line.
bool IsFooterElement(QStringView name, QStringView attributes)
{
    if (Same(name, u"footer"))
        return true;
    bool footer = false;
    // The first footer-like attribute settles it, and a later attribute cannot undo it. role must
    // be exactly contentinfo (trimmed), while class and id match on substrings such as
    // "site-info".
    ReadAttributes(attributes, 0, [&footer](const TAttribute &a) {
        if (!a.hasValue || footer)
            return;
        if (Same(a.name, u"role")) {
            footer = Same(TextUnits::Trim(a.value), u"contentinfo");
        } else if (Same(a.name, u"class") || Same(a.name, u"id")) {
            const QString v = a.value.toString().toLower();
            footer = v.contains(u"footer") || v.contains(u"colophon") || v.contains(u"copyright")
                || v.contains(u"credit") || v.contains(u"site-info");
        }
    });
    return footer;
}

QString PhoneKey(const QString &number)
{
    // Keeps digits and a plus only when it comes before any digit, so "+49 (30) 123-45" gives
    // "+493012345". AddPhone uses this key to spot the same number written differently.
    QString key;
    for (QChar c : number)
        if (c.isDigit() || (c == u'+' && key.isEmpty()))
            key += c;
    return key;
}

class TPageReader
{
public:
    TPageReader(QStringView html, const QUrl &url, TStopCheck &check)
        : FHtml(html)
        , FUrl(url)
        , FBase(url)
        , FCheck(check)
    { }

    // Walk must come first: ReadText searches the finished FText and maps finds through FSegments.
    // The stable sort puts higher kinds first and keeps first-seen order within a kind. A negative
    // maxLinks yields no links.
    TPageScan Read(int maxLinks)
    {
        Walk();
        ReadText();
        TPageScan scan;
        scan.Emails = Emails();
        scan.Social = FSocial;
        scan.Phones = FPhones;
        std::stable_sort(FLinks.begin(), FLinks.end(),
                         [](const TContactLink &a, const TContactLink &b) { return a.Kind > b.Kind; });
        scan.ContactLinks = FLinks.mid(0, std::max(0, maxLinks));
        return scan;
    }

private:
    struct TFind
    {
        TFoundEmail Email;
        qsizetype At; // in the page, for the order of appearance
    };
    struct TOpenElement
    {
        QString Name; // lower case
        bool Footer;
    };
    struct TOpenLink
    {
        QString Href;
        QString Extra; // title, aria-label, the alt of an image inside
        // Offset in FText where the link's own text begins; CloseLink takes the label from here to
        // the current end.
        qsizetype TextFrom;
        qsizetype At;
        bool InFooter;
    };
    struct TSegment
    {
        // TextFrom is where this text token starts in FText, At is its place in the page, and
        // Footer is the state when it was appended.
        qsizetype TextFrom;
        qsizetype At;
        bool Footer;
    };

    bool InFooter() const { return FFooterDepth > 0; }

    // A script's type comes from its start tag and applies to the raw-text token that follows, and
    // the first type attribute wins. Scripts of other types and comments are not scanned.
    void Walk()
    {
        THtmlTokenizer tokenizer(FHtml);
        THtmlToken t;
        QStringView scriptType;
        bool scriptHasType = false;
        while (tokenizer.Next(t)) {
            FCheck();
            switch (t.Kind) {
            case THtmlTokenKind::Text: AppendText(t.Text, t.At); break;
            case THtmlTokenKind::StartTag:
                StartTag(t);
                if (Same(t.Name, u"script")) {
                    scriptHasType = false;
                    scriptType = QStringView();
                    ReadAttributes(t.Attributes, 0, [&](const TAttribute &a) {
                        if (a.hasValue && Same(a.name, u"type") && !scriptHasType) {
                            scriptType = a.value;
                            scriptHasType = true;
                        }
                    });
                }
                break;
            case THtmlTokenKind::EndTag: EndTag(t); break;
            case THtmlTokenKind::RawText:
                if (Same(t.Name, u"script")) {
                    if (IsLinkedDataType(scriptType))
                        LinkedData(t.Text, t.At);
                    else if (IsScriptOrJsonType(scriptType))
                        Script(t.Text, t.At);
                }
                break;
            case THtmlTokenKind::Comment: break;
            }
        }
        // A link still open when the page ends is judged like any closed one.
        if (FLink)
            CloseLink();
    }

    // Adds at most one newline in a row and none at the very start, so blocks stay on separate
    // lines for IsCredit.
    void Break()
    {
        if (!FText.isEmpty() && FText.back() != u'\n')
            FText += u'\n';
    }

    void AppendText(QStringView raw, qsizetype at)
    {
        // Recorded before the text is appended, so TextFrom is the offset where this token's text
        // starts.
        FSegments.push_back({FText.size(), at, InFooter()});
        const QString text = WithJsonEscapesRead(DecodeCharacterReferences(raw));
        // White space as a browser shows it: one blank for every run.
        const auto isSpace
            = [](char16_t u) { return u == u' ' || u == u'\t' || u == u'\n' || u == u'\r' || u == u'\f' || u == 0xA0; };
        const char16_t *s = QStringView(text).utf16();
        const qsizetype n = text.size();
        qsizetype i = 0;
        // Runs of white space become one blank, with no blank at the start of FText or after a
        // newline. A trailing run leaves a blank, so the next token stays apart. Example: "  a \n
        // b" appends "a b".
        while (i < n) {
            qsizetype j = i;
            while (j < n && !isSpace(s[j]))
                ++j;
            FText.append(QStringView(s + i, j - i));
            if (j == n)
                break;
            while (j < n && isSpace(s[j]))
                ++j;
            if (!FText.isEmpty() && FText.back() != u' ' && FText.back() != u'\n')
                FText += u' ';
            i = j;
        }
    }

    // Block-level tags break the line. Links do not nest, so a new a or area closes any open link
    // first. For href, the first attribute counts.
    void StartTag(const THtmlToken &t)
    {
        const QStringView name = t.Name;
        if (!IsInlineElement(name))
            Break();
        const bool isLink = Same(name, u"a") || Same(name, u"area");
        if (isLink && FLink)
            CloseLink();
        QString href, title, cfHex, hiddenFirst, hiddenLast;
        bool hasHref = false;
        ReadAttributes(t.Attributes, 0, [&](const TAttribute &a) {
            FCheck();
            if (!a.hasValue)
                return;
            const QStringView n = a.name;
            if (Same(n, u"href")) {
                if (!hasHref)
                    href = ReadableText(a.value);
                hasHref = true;
            } else if (Same(n, u"data-cfemail")) {
                cfHex = a.value.toString();
            } else if (Same(n, u"title") || Same(n, u"aria-label") || Same(n, u"alt")) {
                const QString v = AttributeText(a.value);
                title += u' ' + v;
                AttributeAddresses(v, t.At);
            } else if ((Same(n, u"content") && Same(name, u"meta"))
                       || (n.startsWith(u"data-", Qt::CaseInsensitive) && n.contains(u"mail", Qt::CaseInsensitive)
                           && !Same(name, u"script"))) {
                // A meta's content, and data-email="..." that a page's script shows; a widget's
                // settings on its own script are not shown.
                AttributeAddresses(AttributeText(a.value), t.At);
            } else if (n.size() > 2 && n.startsWith(u"on", Qt::CaseInsensitive)) {
                // Event handler attributes are read like a script, which uncovers addresses put
                // together at run time.
                Script(ReadableText(a.value), t.At); // onclick="location.href='mai'+'lto:...'"
            } else if (Same(n, u"first")) {
                hiddenFirst = a.value.toString();
            } else if (Same(n, u"last")) {
                hiddenLast = a.value.toString();
            }
        });
        // An address stored in a data-cfemail attribute is decoded and taken at the tag's
        // position, counted as a credit when the surrounding line says so.
        if (!cfHex.isEmpty())
            Cloudflare(DecodeCloudflareEmail(cfHex), t.At);
        if (Same(name, u"joomla-hidden-mail") && !hiddenFirst.isEmpty() && !hiddenLast.isEmpty()) {
            // Joomla's cloaking element: the address's two halves in Base64.
            const QString address = QString::fromUtf8(QByteArray::fromBase64(hiddenFirst.toLatin1())) + u'@'
                + QString::fromUtf8(QByteArray::fromBase64(hiddenLast.toLatin1()));
            for (const TAddressInText &a : AddressesInText(address))
                Add(a.Address, TContactSource::Deobfuscated, t.At, false);
        }
        // Only the first base tag with an href counts, even when it resolves to something that is
        // not http or https; FBase then stays the page URL.
        if (Same(name, u"base") && hasHref && !FBaseSet) {
            const QUrl base = FUrl.resolved(QUrl(href, QUrl::TolerantMode));
            if (IsHttp(base))
                FBase = base;
            FBaseSet = true;
        }
        // An image inside an open link adds its title and alt to the link's label, so image-only
        // links still have text to judge.
        if (Same(name, u"img") && FLink)
            FLink->Extra += title;
        // An anchor without href opens no link; any link that was open was already closed above.
        if (isLink && hasHref)
            FLink = TOpenLink {href, title, FText.size(), t.At, InFooter()};
        if (Same(name, u"br"))
            Break();
        // Void and self-closing elements are never pushed. Past kMaxOpen elements, tags are not
        // tracked, so footer depth only counts elements inside the limit.
        if (!IsVoidElement(name) && !t.SelfClosing && FOpen.size() < kMaxOpen) {
            const bool footer = IsFooterElement(name, t.Attributes);
            FOpen.push_back({name.toString().toLower(), footer});
            FFooterDepth += footer ? 1 : 0;
        }
    }

    // An end tag closes the nearest matching open element and every element opened inside it,
    // undoing their footer counts. An end tag with no open match changes nothing.
    void EndTag(const THtmlToken &t)
    {
        if (!IsInlineElement(t.Name))
            Break();
        if ((Same(t.Name, u"a") || Same(t.Name, u"area")) && FLink)
            CloseLink();
        for (qsizetype i = FOpen.size() - 1; i >= 0; --i) {
            if (Same(t.Name, FOpen[i].Name)) {
                while (FOpen.size() > i) {
                    FFooterDepth -= FOpen.back().Footer ? 1 : 0;
                    FOpen.pop_back();
                }
                break;
            }
        }
    }

    // The footer's credit: in the footer, after words of making the site in the same line
    // ("Webdesign by Pixel - hi@pixel.io"), or a link whose own text says so. Words after
    // the address are another's: "joe@gmail.com - website by Pixel".
    bool IsCredit(qsizetype textFrom, bool inFooter, const QString &label = QString(), bool strict = false) const
    {
        if (!inFooter)
            return false;
        const qsizetype from = std::max<qsizetype>(0, textFrom - 120);
        QString before = FText.mid(from, textFrom - from);
        before = before.mid(before.lastIndexOf(u'\n') + 1);
        return HasCreditWords((before + u' ' + label).toLower(), strict);
    }

    void CloseLink()
    {
        const TOpenLink link = *FLink;
        FLink.reset();
        const qsizetype textTo = FText.size();
        // The label is the link's text, capped at 400 characters, followed by the extra text from
        // attributes and images.
        const QString label = FText.mid(link.TextFrom, std::min<qsizetype>(textTo - link.TextFrom, 400)) + link.Extra;
        const QString &href = link.Href;
        // mailto, tel, javascript and protected-email links are handled here and return early.
        // Only other links go on to the contact-page and profile checks.
        if (href.startsWith(u"mailto:", Qt::CaseInsensitive)) {
            const bool credit = IsCredit(link.TextFrom, link.InFooter, label);
            for (const TAddressInText &a : AddressesInText(MailtoAddresses(href.mid(7))))
                Add(a.Address, a.Deobfuscated ? TContactSource::Deobfuscated : TContactSource::Link, link.At, credit);
            return;
        }
        if (href.startsWith(u"tel:", Qt::CaseInsensitive)) {
            AddPhone(QUrl::fromPercentEncoding(href.mid(4).toUtf8()), TContactSource::Link);
            return;
        }
        if (href.startsWith(u"javascript:", Qt::CaseInsensitive)) {
            Script(href.mid(11), link.At);
            return;
        }
        const QStringView protectedHex = CloudflareProtectedHex(href);
        if (!protectedHex.isEmpty()) {
            const bool credit = IsCredit(link.TextFrom, link.InFooter, label);
            const QString decoded = DecodeCloudflareEmail(protectedHex);
            for (const TAddressInText &a : AddressesInText(MailtoAddresses(decoded)))
                Add(a.Address, TContactSource::Cloudflare, link.At, credit);
            return;
        }
        // Menus and footers repeat their links: each link and text is looked at once.
        const QString seenKey = href + u'\n' + label;
        // The same href with the same label is judged once. Beyond kMaxLinks distinct ones, no
        // further links are judged.
        if (FLinksSeen.contains(seenKey) || FLinksSeen.size() > kMaxLinks)
            return;
        FLinksSeen.insert(seenKey);
        // Relative links resolve against the base tag's URL when there is one, and the fragment is
        // dropped so page anchors merge.
        const QUrl url = WithoutFragment(FBase.resolved(QUrl(href, QUrl::TolerantMode)));
        if (!url.isValid() || !IsHttp(url))
            return;
        if (SameSite(url, FUrl)) {
            ContactPage(url, label);
            return;
        }
        // Links to other sites are kept only as social profiles, and not when the strict credit
        // rule says they belong to the site's maker.
        if (const std::optional<TProfileLink> profile = SocialProfileOf(url)) {
            if (!IsCredit(link.TextFrom, link.InFooter, label, true))
                AddProfile(*profile, TContactSource::Link);
        }
    }

    // "mailto:" links' value: the addresses before "?", percent-encoding read.
    static QString MailtoAddresses(const QString &value)
    {
        const qsizetype q = value.indexOf(u'?');
        QString to = QUrl::fromPercentEncoding((q < 0 ? value : value.left(q)).toUtf8());
        // Several addresses stand between commas; "?to=" or "&cc=" add more.
        if (q >= 0) {
            for (const QString &item : value.mid(q + 1).split(u'&')) {
                const QString key = item.section(u'=', 0, 0).toLower();
                if (key == u"to" || key == u"cc" || key == u"bcc")
                    to += u',' + QUrl::fromPercentEncoding(item.section(u'=', 1).toUtf8());
            }
        }
        // Commas and semicolons become blanks, so AddressesInText sees separate addresses.
        to.replace(u',', u' ');
        to.replace(u';', u' ');
        return to;
    }

    // Pages of kind None and the scanned page itself are skipped. Trailing slash and fragment are
    // ignored when comparing, so "/contact" and "/contact/" count as one page. A repeated page
    // keeps its first place and the highest kind any of its links gave.
    void ContactPage(const QUrl &url, const QString &label)
    {
        const TContactPageKind kind = ContactPageKind(label, url);
        if (kind == TContactPageKind::None)
            return;
        const QUrl key = url.adjusted(QUrl::StripTrailingSlash);
        if (key == WithoutFragment(FUrl).adjusted(QUrl::StripTrailingSlash))
            return;
        const auto it = FLinkIndex.constFind(key);
        if (it != FLinkIndex.cend()) {
            FLinks[*it].Kind = std::max(FLinks[*it].Kind, kind);
            return;
        }
        FLinkIndex.insert(key, FLinks.size());
        FLinks.push_back({url, kind});
    }

    void AttributeAddresses(const QString &value, qsizetype at)
    {
        // A cheap filter first: only values holding "@", the full-width at sign or the letters
        // "at" in any case are searched.
        if (value.indexOf(u'@') < 0 && value.indexOf(QChar(0xFF20)) < 0 && !value.contains(u"at", Qt::CaseInsensitive))
            return;
        for (const TAddressInText &a : AddressesInText(value))
            Add(a.Address, a.Deobfuscated ? TContactSource::Deobfuscated : TContactSource::Text, at, false);
    }

    void Cloudflare(const QString &decoded, qsizetype at)
    {
        for (const TAddressInText &a : AddressesInText(MailtoAddresses(decoded)))
            Add(a.Address, TContactSource::Cloudflare, at, IsCredit(FText.size(), InFooter()));
    }

    // JSON that fails to parse is still read through Script. An email property counts as linked
    // data, telephone goes to the phones, sameAs goes to the profiles, and a string in any other
    // property is searched as script data.
    void LinkedData(QStringView json, qsizetype at)
    {
        bool ok = false;
        const QList<TLinkedDataValue> values = LinkedDataValues(json, &ok);
        if (!ok) {
            Script(json, at); // read as a script's strings, as far as that goes
            return;
        }
        for (const TLinkedDataValue &v : values) {
            FCheck();
            const QString property = v.Property.toLower();
            if (property == u"email") {
                QString value = v.Value.trimmed();
                if (value.startsWith(u"mailto:", Qt::CaseInsensitive))
                    value = MailtoAddresses(value.mid(7));
                for (const TAddressInText &a : AddressesInText(value))
                    Add(a.Address, TContactSource::JsonLd, at, false);
            } else if (property == u"telephone") {
                QString value = v.Value.trimmed();
                if (value.startsWith(u"tel:", Qt::CaseInsensitive))
                    value = value.mid(4);
                AddPhone(value, TContactSource::JsonLd);
            } else if (property == u"sameas") {
                if (const std::optional<TProfileLink> profile = SocialProfileOf(QUrl(v.Value.trimmed())))
                    AddProfile(*profile, TContactSource::JsonLd);
            } else {
                for (const TAddressInText &a : AddressesInText(v.Value))
                    Add(a.Address, TContactSource::Script, at, false);
            }
        }
    }

    void Script(QStringView script, qsizetype at)
    {
        const QList<TScriptText> texts = ScriptTexts(script);
        // What a single string holds is data; what only the joined pieces give was hidden.
        QSet<QString> single;
        for (const TScriptText &t : texts) {
            FCheck();
            if (t.Assembled)
                continue;
            const QString text = t.Text.contains(u'&') ? DecodeCharacterReferences(t.Text) : t.Text;
            for (const TAddressInText &a : AddressesInText(text, {}, [this] { FCheck(); })) {
                single.insert(a.Address.toLower());
                Add(a.Address, a.Deobfuscated ? TContactSource::Deobfuscated : TContactSource::Script, at, false);
            }
        }
        for (const TScriptText &t : texts) {
            FCheck();
            if (!t.Assembled)
                continue;
            const QString text = t.Text.contains(u'&') ? DecodeCharacterReferences(t.Text) : t.Text;
            for (const TAddressInText &a : AddressesInText(text, {}, [this] { FCheck(); }))
                if (!single.contains(a.Address.toLower()))
                    Add(a.Address, TContactSource::Deobfuscated, at, false);
        }
    }

    void ReadText()
    {
        // Stop is checked right before and after ReplaceNoteSigns, which takes no stop check of
        // its own.
        FCheck.Now();
        const QStringList signs = ReplaceNoteSigns(FText);
        FCheck.Now();
        for (const TAddressInText &a : AddressesInText(FText, signs, [this] { FCheck(); })) {
            // The segment the address starts in: where it stands in the page, and whether in the footer.
            const auto seg = std::upper_bound(FSegments.cbegin(), FSegments.cend(), a.From,
                                              [](qsizetype from, const TSegment &s) { return from < s.TextFrom; });
            const TSegment *s = seg == FSegments.cbegin() ? nullptr : &*(seg - 1);
            const bool credit = s && IsCredit(a.From, s->Footer);
            Add(a.Address, a.Deobfuscated ? TContactSource::Deobfuscated : TContactSource::Text, s ? s->At : 0, credit);
        }
    }

    void Add(const QString &address, TContactSource how, qsizetype at, bool credit)
    {
        // Unusable addresses are dropped before they are stored. After kMaxFinds finds the rest of
        // the page adds no addresses.
        if (FFinds.size() >= kMaxFinds || !IsUsableEmail(address))
            return;
        FFinds.push_back({TFoundEmail {address, FUrl, how, credit}, at});
    }

    void AddPhone(const QString &number, TContactSource how)
    {
        const QString text = ReadableText(number);
        const QString key = PhoneKey(text);
        // Numbers with fewer than five digits are dropped, as is the same digit key seen before.
        // The first spelling of a number is the one kept.
        if (std::count_if(key.begin(), key.end(), [](QChar c) { return c.isDigit(); }) < 5 || FPhoneKeys.contains(key)
            || FPhones.size() >= kMaxFinds)
            return;
        FPhoneKeys.insert(key);
        FPhones.push_back({text, FUrl, how});
    }

    void AddProfile(const TProfileLink &profile, TContactSource how)
    {
        // Profiles merge by lower-cased URL, and the first find's source is kept.
        const QString key = profile.Url.toLower();
        if (FProfileKeys.contains(key) || FSocial.size() >= kMaxFinds)
            return;
        FProfileKeys.insert(key);
        FSocial.push_back({profile.Network, profile.Url, FUrl, how});
    }

    // Each address once, at its first place; where it stands is taken from its best
    // find: outside the credit before inside it, out of a script's data before in it.
    QList<TFoundEmail> Emails()
    {
        // The stable sort keeps finds at the same position in the order they were added. Worth
        // ranks non-credit above credit (2), then non-script above script (1). Example: a credit
        // find in text (worth 1) is replaced by a later non-credit script find (worth 2), and the
        // address keeps its first place.
        std::stable_sort(FFinds.begin(), FFinds.end(), [](const TFind &a, const TFind &b) { return a.At < b.At; });
        const auto worth
            = [](const TFoundEmail &e) { return (e.Credit ? 0 : 2) + (e.How == TContactSource::Script ? 0 : 1); };
        QList<TFoundEmail> out;
        QHash<QString, qsizetype> index;
        for (const TFind &f : std::as_const(FFinds)) {
            const QString key = f.Email.Address.toLower();
            const auto it = index.constFind(key);
            if (it == index.cend()) {
                index.insert(key, out.size());
                out.push_back(f.Email);
            } else if (worth(f.Email) > worth(out[*it])) {
                out[*it] = f.Email;
            }
        }
        return out;
    }

    static constexpr qsizetype kMaxOpen = 256;    // elements tracked for the footer
    static constexpr qsizetype kMaxLinks = 20000; // distinct links looked at
    static constexpr qsizetype kMaxFinds = 5000;  // of each kind, per page

    QStringView FHtml;
    QUrl FUrl, FBase;
    bool FBaseSet = false;
    TStopCheck &FCheck;
    // Blocks are separated by single newlines, white space is collapsed, and character references
    // are decoded. Addresses found here are mapped back to the page through FSegments.
    QString FText; // the page as a person reads it, block by block
    QList<TSegment> FSegments;
    QList<TOpenElement> FOpen;
    int FFooterDepth = 0;
    std::optional<TOpenLink> FLink;
    QSet<QString> FLinksSeen;
    // Maps each contact page, trailing slash stripped, to its index in FLinks, so a repeated page
    // only raises its kind.
    QHash<QUrl, qsizetype> FLinkIndex;
    QList<TFind> FFinds;
    QList<TContactLink> FLinks;
    QList<TSocialProfile> FSocial;
    QSet<QString> FProfileKeys;
    QList<TFoundPhone> FPhones;
    QSet<QString> FPhoneKeys;
};

} // namespace

// The search order is byte-order mark first, then the Content-Type charset, then a charset in the
// first 4096 bytes of the body read as Latin-1. A missing or unknown charset name falls back to
// UTF-8.
QString DecodePage(const QByteArray &Body, const QByteArray &ContentType)
{
    // A byte-order mark says how the page is written, whatever the header claims (as a
    // browser reads it): UTF-16 and UTF-32 pages often come without any charset.
    if (const std::optional<QStringConverter::Encoding> bom = QStringConverter::encodingForData(Body)) {
        QStringDecoder dec(*bom); // drops the mark itself
        return dec.decode(Body);
    }
    static const QRegularExpression charsetRe(QStringLiteral("charset\\s*=\\s*[\"']?([A-Za-z0-9_\\-:.]+)"),
                                              QRegularExpression::CaseInsensitiveOption);
    QString charset = charsetRe.match(QString::fromLatin1(ContentType)).captured(1);
    if (charset.isEmpty())
        charset = charsetRe.match(QString::fromLatin1(Body.left(4096))).captured(1);
    if (!charset.isEmpty()) {
        QStringDecoder dec(charset.toLatin1().constData());
        if (dec.isValid())
            return dec.decode(Body);
    }
    return QString::fromUtf8(Body);
}

// The flag is checked once before any work. A stop anywhere in the scan gives back an empty
// TPageScan, never a partial one.
TPageScan ScanHtml(const QString &Html, const QUrl &Url, int MaxLinks, const TStopFlag *Stop)
{
    TStopCheck check(Stop);
    try {
        check.Now();
        TPageReader reader(Html, Url, check);
        return reader.Read(MaxLinks);
    } catch (const TScanStopped &) {
        return {};
    }
}

TPageScan ScanPage(const QByteArray &Body, const QByteArray &ContentType, const QUrl &Url, int MaxLinks,
                   const TStopFlag *Stop)
{
    return ScanHtml(DecodePage(Body, ContentType), Url, MaxLinks, Stop);
}

// Scans with an empty URL and no contact links and keeps only the addresses, in page order.
QStringList ExtractEmails(const QString &Html, const TStopFlag *Stop)
{
    QStringList out;
    for (const TFoundEmail &e : ScanHtml(Html, QUrl(), 0, Stop).Emails)
        out << e.Address;
    return out;
}

// Links come back in the reader's order: higher kinds first, at most Max of them.
QList<QUrl> ContactLinks(const QString &Html, const QUrl &Base, int Max, const TStopFlag *Stop)
{
    QList<QUrl> out;
    for (const TContactLink &l : ScanHtml(Html, Base, Max, Stop).ContactLinks)
        out << l.Url;
    return out;
}

} // namespace EmailScan
