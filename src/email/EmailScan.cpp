#include "email/EmailScan.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QUrlQuery>
#include <algorithm>
#include <optional>

#include "html/CharacterReferences.h"
#include "html/StartTag.h"
#include "util/PubString.h"
#include "util/TextUnits.h"

namespace {

QString Trim(const QString &s) { return PubString::Trim(s); }

QString BareHost(QString host)
{
    host = host.toLower();
    if (host.startsWith(QLatin1String("www.")))
        host.remove(0, 4);
    return host;
}

bool SameSite(const QUrl &a, const QUrl &b) { return BareHost(a.host()) == BareHost(b.host()); }

bool InV4Net(quint32 a, quint32 net, int bits) { return (a >> (32 - bits)) == (net >> (32 - bits)); }

bool IsAsciiAlnum(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9');
}

// local@host with the usual dot-atom local part (RFC 5322 atoms joined by single dots) and
// a host name of at least two labels, the last one letters or an IDN label in ASCII form.
bool SoundAddress(QStringView a)
{
    const qsizetype at = a.indexOf(u'@');
    if (at < 1 || at > 64 || a.size() > 254 || a.indexOf(u'@', at + 1) >= 0)
        return false;
    const QStringView local = a.left(at), host = a.mid(at + 1);
    if (local.startsWith(u'.') || local.endsWith(u'.') || local.contains(u".."))
        return false;
    for (QChar c : local)
        if (!IsAsciiAlnum(c) && !QStringView(u".!#$%&'*+/=?^_`{|}~-").contains(c))
            return false;
    const QList<QStringView> labels = host.split(u'.');
    if (labels.size() < 2)
        return false;
    for (QStringView l : labels) {
        if (l.isEmpty() || l.size() > 63 || l.startsWith(u'-') || l.endsWith(u'-'))
            return false;
        for (QChar c : l)
            if (!IsAsciiAlnum(c) && c != u'-')
                return false;
    }
    const QStringView top = labels.last();
    if (top.startsWith(QLatin1String("xn--"), Qt::CaseInsensitive))
        return true;
    return top.size() >= 2 && std::all_of(top.begin(), top.end(), [](QChar c) { return c.isLetter(); });
}

// Thrown inside a scan when its stop flag is set; caught where the scan was entered.
struct TScanStopped
{ };

// Reads the stop flag every few thousand calls, so it can sit in a loop over characters.
class TStopCheck
{
public:
    explicit TStopCheck(const std::atomic_bool *Flag)
        : FFlag(Flag)
    { }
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

} // namespace

namespace EmailScan {

QUrl WithoutFragment(QUrl u)
{
    u.setFragment(QString());
    return u;
}

bool IsHttp(const QUrl &u)
{
    const QString s = u.scheme().toLower();
    return (s == QLatin1String("http") || s == QLatin1String("https")) && !u.host().isEmpty();
}

// The address belongs to the site: same domain, a subdomain of it, or its parent domain.
bool OwnDomain(const QString &email, const QString &host)
{
    const QString h = BareHost(host);
    const QString d = email.mid(email.indexOf(QLatin1Char('@')) + 1).toLower();
    return !h.isEmpty() && (d == h || d.endsWith(QLatin1Char('.') + h) || h.endsWith(QLatin1Char('.') + d));
}

QUrl SiteUrl(const QString &Text)
{
    QString t = Trim(Text);
    if (t.isEmpty())
        return {};
    if (t.startsWith(QLatin1String("//")))
        t.prepend(QLatin1String("http:"));
    else if (!t.contains(QLatin1String("://")))
        t.prepend(QLatin1String("http://"));
    QUrl u(t, QUrl::TolerantMode);
    // Map results sometimes carry the site inside Google's own redirect link.
    const QString host = u.host().toLower();
    if ((host.startsWith(QLatin1String("google.")) || host.contains(QLatin1String(".google.")))
        && u.path() == QLatin1String("/url")) {
        const QUrlQuery q(u);
        const QString inner = q.hasQueryItem(QStringLiteral("q"))
            ? q.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded)
            : q.queryItemValue(QStringLiteral("url"), QUrl::FullyDecoded);
        if (!inner.isEmpty() && inner != Text)
            return SiteUrl(inner);
    }
    if (!u.isValid() || !IsHttp(u) || !u.userInfo().isEmpty())
        return {};
    return WithoutFragment(u);
}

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

bool IsUsableEmail(const QString &Address)
{
    if (!SoundAddress(Address))
        return false;
    const QString lower = Address.toLower();
    const qsizetype at = lower.indexOf(QLatin1Char('@'));
    const QString local = lower.left(at), domain = lower.mid(at + 1);
    static const char *fileEnds[]
        = {".png", ".jpg",  ".jpeg", ".gif", ".svg",  ".webp",  ".bmp", ".ico",  ".tif", ".tiff", ".avif", ".css",
           ".js",  ".json", ".pdf",  ".mp4", ".woff", ".woff2", ".htm", ".html", ".php", ".asp",  ".aspx", ".jsp"};
    for (const char *e : fileEnds)
        if (lower.endsWith(QLatin1String(e)))
            return false;
    static const char *placeholderDomains[] = {
        "example.com",     "example.org", "example.net", "example.edu", "domain.com", "yourdomain.com", "yoursite.com",
        "yourcompany.com", "mysite.com",  "website.com", "email.com",   "test.com",   "localhost"};
    for (const char *d : placeholderDomains)
        if (domain == QLatin1String(d) || domain.endsWith(QLatin1Char('.') + QLatin1String(d)))
            return false;
    const QStringList labels = domain.split(QLatin1Char('.'));
    for (const QString &l : labels)
        if (l == QLatin1String("example") || l.contains(QLatin1String("sentry"))
            || l.contains(QLatin1String("wixpress")))
            return false;
    static const char *placeholderUsers[]
        = {"you",   "your",    "yourname", "youremail", "your_email", "your-email", "name",      "username", "user",
           "email", "someone", "xxx",      "xxxx",      "test",       "johndoe",    "firstname", "lastname"};
    for (const char *u : placeholderUsers)
        if (local == QLatin1String(u))
            return false;
    return true;
}

namespace {

QStringList extractEmails(const QString &Html, TStopCheck &check)
{
    QString text = Html;
    // Escapes of inline JSON, then the text as a person reads it (references
    // decoded, no-break spaces as blanks), then full-width signs.
    static const QRegularExpression jsonEsc(QStringLiteral("\\\\u([0-9a-fA-F]{4})"));
    if (text.contains(QLatin1String("\\u"))) {
        QString out;
        qsizetype last = 0;
        for (auto it = jsonEsc.globalMatch(text); it.hasNext();) {
            check();
            const QRegularExpressionMatch m = it.next();
            out += QStringView(text).mid(last, m.capturedStart() - last);
            out += QChar(char16_t(m.captured(1).toUShort(nullptr, 16)));
            last = m.capturedEnd();
        }
        out += QStringView(text).mid(last);
        text = out;
    }
    text = ReadableText(text);
    check.Now();
    text.replace(QChar(0xFF20), QLatin1Char('@'));
    text.replace(QChar(0xFF0E), QLatin1Char('.'));
    // Bounded blanks: an open-ended run would make long stretches of white space quadratic.
    static const QRegularExpression atRe(
        QStringLiteral("[ \\t]{0,3}[\\[\\(\\{][ \\t]{0,3}(?:at|@)[ \\t]{0,3}[\\]\\)\\}][ \\t]{0,3}"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression dotRe(
        QStringLiteral("[ \\t]{0,3}[\\[\\(\\{][ \\t]{0,3}(?:dot|\\.)[ \\t]{0,3}[\\]\\)\\}][ \\t]{0,3}"),
        QRegularExpression::CaseInsensitiveOption);
    text.replace(atRe, QStringLiteral("@"));
    check.Now();
    text.replace(dotRe, QStringLiteral("."));
    check.Now();

    QStringList candidates;
    static const QRegularExpression mailtoRe(QStringLiteral("mailto:([^\"'<>\\s?#]+)"),
                                             QRegularExpression::CaseInsensitiveOption);
    for (auto it = mailtoRe.globalMatch(text); it.hasNext();) {
        check();
        const QString v = QUrl::fromPercentEncoding(it.next().captured(1).toUtf8());
        for (const QString &part : v.split(QLatin1Char(',')))
            candidates << Trim(part);
    }
    // Not inside a word: no letter of an alphabetic script, digit or address sign right
    // before or after (ideographs may touch an address; those scripts need no blanks).
    static const QRegularExpression addrRe(
        QStringLiteral("(?<![\\p{Latin}\\p{Greek}\\p{Cyrillic}\\p{N}._%+\\-])[A-Za-z0-9][A-Za-z0-9._%+\\-]*@"
                       "(?:[A-Za-z0-9](?:[A-Za-z0-9\\-]*[A-Za-z0-9])?\\.)+(?:[A-Za-z]{2,24}|xn--[A-Za-z0-9\\-]{1,59})"
                       "(?![\\p{Latin}\\p{Greek}\\p{Cyrillic}\\p{N}_\\-])"));
    for (auto it = addrRe.globalMatch(text); it.hasNext();) {
        check();
        candidates << it.next().captured(0);
    }

    QStringList out;
    QSet<QString> seen;
    for (QString c : candidates) {
        check();
        while (c.endsWith(QLatin1Char('.')))
            c.chop(1);
        const qsizetype at = c.indexOf(QLatin1Char('@'));
        if (at < 0)
            continue;
        c = c.left(at + 1) + c.mid(at + 1).toLower();
        const QString key = c.toLower();
        if (seen.contains(key) || !IsUsableEmail(c))
            continue;
        seen.insert(key);
        out << c;
    }
    return out;
}

QList<QUrl> contactLinks(const QString &Html, const QUrl &Base, int Max, TStopCheck &check)
{
    static const QRegularExpression tagRe(QStringLiteral("<[^>]*>"));
    static const char *contactWords[]
        = {"contact",      "kontakt", "contacto", "contato", "contatti",     "impressum",  "imprint",
           "get-in-touch", "联系",    "聯繫",     "聯絡",    "お問い合わせ", "問い合わせ", "연락"};
    static const char *aboutWords[] = {"about",      "ueber-uns", "uber-uns", "über uns", "chi-siamo", "quienes-somos",
                                       "qui-sommes", "关于",      "關於",     "会社概要", "회사소개"};
    struct Hit
    {
        int score;
        QUrl url;
    };
    QList<Hit> hits;
    QSet<QUrl> seen {WithoutFragment(Base).adjusted(QUrl::StripTrailingSlash)};
    QSet<QString> hrefsSeen;
    // One forward pass: every search starts where the last one ended, so pages full of
    // unclosed tags stay linear.
    const QStringView html(Html);
    auto findOpen = [&html, &check](qsizetype from) {
        for (;;) {
            check();
            const qsizetype at = html.indexOf(u"<a", from, Qt::CaseInsensitive);
            if (at < 0 || at + 2 >= html.size())
                return qsizetype(-1);
            const QChar after = html.at(at + 2);
            if (after.isSpace() || after == QLatin1Char('>'))
                return at;
            from = at + 2;
        }
    };
    qsizetype open = findOpen(0), nextClose = -1;
    while (open >= 0) {
        check();
        const qsizetype tagEnd = html.indexOf(QLatin1Char('>'), open + 2);
        if (tagEnd < 0)
            break;
        if (nextClose != -2 && nextClose < tagEnd) {
            nextClose = html.indexOf(u"</a", tagEnd, Qt::CaseInsensitive);
            if (nextClose < 0)
                nextClose = -2; // none further on
        }
        const qsizetype thisOpen = open;
        open = findOpen(tagEnd + 1);
        // The link text ends at its closing tag, or at the next link when that is missing.
        qsizetype labelEnd = nextClose >= 0 ? nextClose : html.size();
        if (open >= 0)
            labelEnd = std::min(labelEnd, open);
        labelEnd = std::min(labelEnd, tagEnd + 1 + 4000);
        // The link's own href: not a data-href, nor "href=" inside another attribute's value.
        QString href;
        bool hasHref = false;
        ReadAttributes(html.mid(thisOpen + 2, tagEnd - thisOpen - 2), 0, [&](const TAttribute &a) {
            if (!hasHref && a.hasValue && TextUnits::SameAsciiNoCase(a.name, u"href")) {
                href = a.value.toString();
                hasHref = true;
            }
        });
        if (!hasHref)
            continue;
        // Menus and footers repeat their links: each address is looked at once.
        if (hrefsSeen.contains(href))
            continue;
        hrefsSeen.insert(href);
        href = ReadableText(href);
        if (href.isEmpty())
            continue;
        const QUrl url = WithoutFragment(Base.resolved(QUrl(href, QUrl::TolerantMode)));
        if (!url.isValid() || !IsHttp(url) || !SameSite(url, Base))
            continue;
        const QUrl key = url.adjusted(QUrl::StripTrailingSlash);
        if (seen.contains(key))
            continue;
        QString label = html.mid(tagEnd + 1, std::max<qsizetype>(0, labelEnd - tagEnd - 1)).toString();
        label.remove(tagRe);
        const QString hay = (url.path(QUrl::FullyDecoded) + QLatin1Char(' ') + ReadableText(label)).toLower();
        int score = 0;
        for (const char *w : contactWords)
            if (hay.contains(QString::fromUtf8(w)))
                score = 2;
        if (!score)
            for (const char *w : aboutWords)
                if (hay.contains(QString::fromUtf8(w)))
                    score = 1;
        if (!score)
            continue;
        seen.insert(key);
        hits.push_back({score, url});
    }
    std::stable_sort(hits.begin(), hits.end(), [](const Hit &a, const Hit &b) { return a.score > b.score; });
    QList<QUrl> out;
    for (const Hit &h : hits) {
        if (out.size() >= Max)
            break;
        out << h.url;
    }
    return out;
}

} // namespace

QStringList ExtractEmails(const QString &Html, const TStopFlag *Stop)
{
    TStopCheck check(Stop);
    try {
        check.Now();
        return extractEmails(Html, check);
    } catch (const TScanStopped &) {
        return {};
    }
}

QList<QUrl> ContactLinks(const QString &Html, const QUrl &Base, int Max, const TStopFlag *Stop)
{
    TStopCheck check(Stop);
    try {
        check.Now();
        return contactLinks(Html, Base, Max, check);
    } catch (const TScanStopped &) {
        return {};
    }
}

TPageScan ScanPage(const QByteArray &Body, const QByteArray &ContentType, const QUrl &Url, int MaxLinks,
                   const TStopFlag *Stop)
{
    const QString html = DecodePage(Body, ContentType);
    TPageScan scan;
    scan.Emails = ExtractEmails(html, Stop);
    scan.ContactLinks = ContactLinks(html, Url, MaxLinks, Stop);
    return scan;
}

QStringList OwnDomainFirst(const QStringList &Emails, const QString &Host)
{
    QStringList first, rest;
    for (const QString &e : Emails)
        (OwnDomain(e, Host) ? first : rest) << e;
    return first + rest;
}

bool IsPublicAddress(const QHostAddress &Address, bool AllowLoopback)
{
    QHostAddress a = Address;
    if (a.protocol() == QAbstractSocket::IPv6Protocol) {
        const Q_IPV6ADDR b = a.toIPv6Address();
        const auto zeros
            = [&b](int from, int to) { return std::all_of(b.c + from, b.c + to, [](quint8 x) { return x == 0; }); };
        const auto v4At = [&b](int at) {
            return QHostAddress(quint32(b[at]) << 24 | quint32(b[at + 1]) << 16 | quint32(b[at + 2]) << 8 | b[at + 3]);
        };
        if (zeros(0, 10) && b[10] == 0xFF && b[11] == 0xFF) // ::ffff:a.b.c.d, mapped
            a = v4At(12);
        else if (zeros(0, 12) && !(zeros(12, 15) && b[15] <= 1)) // ::a.b.c.d, compatible (deprecated); :: and ::1 stay
            return false; // NOLINT(bugprone-branch-clone): one branch an address block, each with its note
        else if (b[0] == 0x00 && b[1] == 0x64 && b[2] == 0xFF && b[3] == 0x9B) {
            // 64:ff9b::a.b.c.d, the well-known NAT64 prefix; the rest of 64:ff9b::/32
            // (64:ff9b:1::/48 and so on) are local ones
            return zeros(4, 12) && IsPublicAddress(v4At(12), false);
        } else if (b[0] == 0x20 && b[1] == 0x02) { // 2002:aabb:ccdd::, 6to4
            return IsPublicAddress(v4At(2), false);
        } else if (b[0] == 0x20 && b[1] == 0x01 && b[2] == 0x00 && (b[3] == 0x00 || b[3] == 0x02)) {
            return false; // Teredo (an IPv4 address hidden inside) and the benchmarking block
        } else if (b[0] == 0x20 && b[1] == 0x01 && b[2] == 0x0D && b[3] == 0xB8) {
            return false; // documentation
        }
    }
    if (a.isNull())
        return false;
    if (a.isLoopback())
        return AllowLoopback;
    if (a.isMulticast() || a.isBroadcast() || a.isLinkLocal() || a.isSiteLocal() || a.isUniqueLocalUnicast())
        return false;
    if (a.protocol() == QAbstractSocket::IPv4Protocol) {
        const quint32 x = a.toIPv4Address();
        const struct
        {
            quint32 net;
            int bits;
        } blocked[] = {{0x00000000, 8},  {0x0A000000, 8},  {0x64400000, 10}, {0x7F000000, 8},
                       {0xA9FE0000, 16}, {0xAC100000, 12}, {0xC0000000, 24}, {0xC0A80000, 16},
                       {0xC6120000, 15}, {0xE0000000, 4},  {0xF0000000, 4}};
        for (const auto &b : blocked)
            if (InV4Net(x, b.net, b.bits))
                return false;
        return true;
    }
    return a != QHostAddress(QHostAddress::AnyIPv6);
}

QByteArray HostHeader(const QUrl &Url)
{
    QByteArray host = Url.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':'))
        host = '[' + host + ']';
    if (Url.port() != -1)
        host += ':' + QByteArray::number(Url.port());
    return host;
}

} // namespace EmailScan
