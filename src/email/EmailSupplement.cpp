/*
 * Looks up contact e-mail addresses on listing websites. TEmailSupplement queues sites and runs up
 * to MaxParallel of them at once; for each, it fetches the home page and then, unless that page
 * gave an address of the site's own domain, its contact or about links one after another. Each
 * page goes through a TPageFetch, which resolves the host, refuses non-public addresses, connects
 * to the checked IP itself, follows redirects by hand and caps size and time. Decoding and
 * scanning run on a pool thread, and Done returns through the event loop. Results leave as
 * SiteDone and Progress, and finally Finished; Stop drops all pending work.
 */
#include "email/EmailSupplement.h"

#include <QCoreApplication>
#include <QHostInfo>
#include <QThreadPool>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QStringDecoder>
#include <QUrlQuery>
#include <algorithm>

#include "store/MemoryDataSet.h"
#include "util/Pub.h"
#include "util/PubString.h"

namespace {

QString Trim(const QString &s) { return PubString::Trim(s); }

QString BareHost(QString host)
{
    host = host.toLower();
    if (host.startsWith(QLatin1String("www.")))
        host.remove(0, 4);
    return host;
}

// Only hosts are compared, so scheme and port are ignored and "blog.shop.com" is not the same site
// as "shop.com".
bool SameSite(const QUrl &a, const QUrl &b) { return BareHost(a.host()) == BareHost(b.host()); }

QUrl WithoutFragment(QUrl u)
{
    u.setFragment(QString());
    return u;
}

bool IsHttp(const QUrl &u)
{
    const QString s = u.scheme().toLower();
    // A URL with an http scheme but no host, such as "http:path", is rejected.
    return (s == QLatin1String("http") || s == QLatin1String("https")) && !u.host().isEmpty();
}

// Charset from the header or the page's own declaration; UTF-8 when none is named.
QString DecodePage(const QByteArray &body, const QByteArray &contentType)
{
    static const QRegularExpression charsetRe(QStringLiteral("charset\\s*=\\s*[\"']?([A-Za-z0-9_\\-:.]+)"),
                                              QRegularExpression::CaseInsensitiveOption);
    // The header is checked first; only when it names no charset are the first 4096 bytes of the
    // body searched for the page's own declaration.
    QString charset = charsetRe.match(QString::fromLatin1(contentType)).captured(1);
    if (charset.isEmpty())
        charset = charsetRe.match(QString::fromLatin1(body.left(4096))).captured(1);
    if (!charset.isEmpty()) {
        // An unknown charset name gives an invalid decoder, and the page then falls back to UTF-8.
        QStringDecoder dec(charset.toLatin1().constData());
        if (dec.isValid())
            return dec.decode(body);
    }
    return QString::fromUtf8(body);
}

// The address belongs to the site: same domain, a subdomain of it, or its parent domain.
bool OwnDomain(const QString &email, const QString &host)
{
    const QString h = BareHost(host);
    // Without an '@', indexOf gives -1, so the whole text is taken as the domain.
    const QString d = email.mid(email.indexOf(QLatin1Char('@')) + 1).toLower();
    return !h.isEmpty() && (d == h || d.endsWith(QLatin1Char('.') + h) || h.endsWith(QLatin1Char('.') + d));
}

// Compares the leading bits bits of both addresses; bits must be 1 to 31, because a shift by 32 of
// a 32-bit value is undefined.
bool InV4Net(quint32 a, quint32 net, int bits) { return (a >> (32 - bits)) == (net >> (32 - bits)); }

} // namespace

namespace EmailScan {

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
    // For a redirect link with path "/url", the target is read from the q item, or from url when q
    // is absent.
    if ((host.startsWith(QLatin1String("google.")) || host.contains(QLatin1String(".google.")))
        && u.path() == QLatin1String("/url")) {
        const QUrlQuery q(u);
        const QString inner = q.hasQueryItem(QStringLiteral("q")) ? q.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded)
                                                                  : q.queryItemValue(QStringLiteral("url"), QUrl::FullyDecoded);
        // Recursion unwraps nested wrappers; it stops when the inner value equals the original
        // text, and an empty inner value leaves the wrapper itself to the checks below.
        if (!inner.isEmpty() && inner != Text)
            return SiteUrl(inner);
    }
    // Anything that is not http or https with a host, or that carries a user name or password,
    // gives an empty URL, which the fetch then fails on.
    if (!u.isValid() || !IsHttp(u) || !u.userInfo().isEmpty())
        return {};
    return WithoutFragment(u);
}

QString DecodeEntities(const QString &Text)
{
    // Text without any '&' is returned unchanged.
    if (!Text.contains(QLatin1Char('&')))
        return Text;
    static const QHash<QString, QString> named{
        {QStringLiteral("amp"), QStringLiteral("&")},   {QStringLiteral("lt"), QStringLiteral("<")},
        {QStringLiteral("gt"), QStringLiteral(">")},    {QStringLiteral("quot"), QStringLiteral("\"")},
        {QStringLiteral("apos"), QStringLiteral("'")},  {QStringLiteral("nbsp"), QStringLiteral(" ")},
        {QStringLiteral("commat"), QStringLiteral("@")}, {QStringLiteral("period"), QStringLiteral(".")},
        {QStringLiteral("colon"), QStringLiteral(":")}, {QStringLiteral("lsqb"), QStringLiteral("[")},
        {QStringLiteral("rsqb"), QStringLiteral("]")},  {QStringLiteral("lpar"), QStringLiteral("(")},
        {QStringLiteral("rpar"), QStringLiteral(")")},
    };
    QString out;
    out.reserve(Text.size());
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const QChar c = Text.at(i);
        if (c != QLatin1Char('&')) {
            out += c;
            continue;
        }
        const qsizetype semi = Text.indexOf(QLatin1Char(';'), i + 1);
        // A reference is tried only when a ';' follows within 12 characters; otherwise the '&' is
        // kept as it is.
        if (semi < 0 || semi - i > 12) {
            out += c;
            continue;
        }
        const QString name = Text.mid(i + 1, semi - i - 1);
        QString rep;
        if (name.startsWith(QLatin1Char('#'))) {
            bool ok = false;
            const uint code = (name.size() > 1 && (name.at(1) == QLatin1Char('x') || name.at(1) == QLatin1Char('X')))
                                  ? name.mid(2).toUInt(&ok, 16)
                                  : name.mid(1).toUInt(&ok, 10);
            // A numeric reference must name a code point above zero that is not a surrogate:
            // "&#64;" and "&#x40;" both give "@", while "&#0;" or "&#xD800;" stays literal.
            if (ok && code > 0 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF)) {
                const char32_t cp = code;
                rep = QString::fromUcs4(&cp, 1);
            }
        } else {
            // Names match case-insensitively, so "&AMP;" works; an unknown name gives a null
            // string.
            rep = named.value(name.toLower());
        }
        // A null string rather than an empty one marks failure, so the '&' is copied and scanning
        // resumes at the next character.
        if (rep.isNull()) {
            out += c;
            continue;
        }
        out += rep;
        // Moves to the ';'; the loop's ++i then steps past it.
        i = semi;
    }
    return out;
}

bool IsUsableEmail(const QString &Address)
{
    // Basic syntax comes from Pub().CheckMailAddress; everything below only adds rejections.
    if (!Pub().CheckMailAddress(Address))
        return false;
    const QString lower = Address.toLower();
    const qsizetype at = lower.indexOf(QLatin1Char('@'));
    const QString local = lower.left(at), domain = lower.mid(at + 1);
    // A second '@', a domain starting with '.', or one holding ".." is refused even when the basic
    // check passed.
    if (domain.contains(QLatin1Char('@')) || domain.startsWith(QLatin1Char('.')) || domain.contains(QLatin1String("..")))
        return false;
    static const char *fileEnds[] = {".png", ".jpg", ".jpeg", ".gif", ".svg", ".webp", ".bmp", ".ico", ".tif",
                                     ".tiff", ".avif", ".css", ".js", ".json", ".pdf", ".mp4", ".woff", ".woff2"};
    for (const char *e : fileEnds)
        if (lower.endsWith(QLatin1String(e)))
            return false;
    static const char *placeholderDomains[] = {"example.com", "example.org", "example.net", "example.edu",
                                               "domain.com", "yourdomain.com", "yoursite.com", "yourcompany.com",
                                               "mysite.com", "website.com", "email.com", "test.com", "localhost"};
    for (const char *d : placeholderDomains)
        if (domain == QLatin1String(d) || domain.endsWith(QLatin1Char('.') + QLatin1String(d)))
            return false;
    const QStringList labels = domain.split(QLatin1Char('.'));
    for (const QString &l : labels)
        if (l == QLatin1String("example") || l.contains(QLatin1String("sentry")) || l.contains(QLatin1String("wixpress")))
            return false;
    static const char *placeholderUsers[] = {"you", "your", "yourname", "youremail", "your_email", "your-email",
                                             "name", "username", "user", "email", "someone", "xxx", "xxxx",
                                             "test", "johndoe", "firstname", "lastname"};
    for (const char *u : placeholderUsers)
        if (local == QLatin1String(u))
            return false;
    return true;
}

QStringList ExtractEmails(const QString &Html)
{
    QString text = Html;
    // Escapes of inline JSON, then HTML references, then full-width signs.
    static const QRegularExpression jsonEsc(QStringLiteral("\\\\u([0-9a-fA-F]{4})"));
    if (text.contains(QLatin1String("\\u"))) {
        QString out;
        qsizetype last = 0;
        for (auto it = jsonEsc.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            out += QStringView(text).mid(last, m.capturedStart() - last);
            out += QChar(char16_t(m.captured(1).toUShort(nullptr, 16)));
            last = m.capturedEnd();
        }
        out += QStringView(text).mid(last);
        text = out;
    }
    text = DecodeEntities(text);
    // The full-width at sign and full stop are folded to ASCII before the patterns run.
    text.replace(QChar(0xFF20), QLatin1Char('@'));
    text.replace(QChar(0xFF0E), QLatin1Char('.'));
    // Bounded blanks: an open-ended run would make long stretches of white space quadratic.
    static const QRegularExpression atRe(QStringLiteral("[ \\t]{0,3}[\\[\\(\\{][ \\t]{0,3}(?:at|@)[ \\t]{0,3}[\\]\\)\\}][ \\t]{0,3}"),
                                         QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression dotRe(QStringLiteral("[ \\t]{0,3}[\\[\\(\\{][ \\t]{0,3}(?:dot|\\.)[ \\t]{0,3}[\\]\\)\\}][ \\t]{0,3}"),
                                          QRegularExpression::CaseInsensitiveOption);
    text.replace(atRe, QStringLiteral("@"));
    text.replace(dotRe, QStringLiteral("."));

    QStringList candidates;
    static const QRegularExpression mailtoRe(QStringLiteral("mailto:([^\"'<>\\s?#]+)"),
                                             QRegularExpression::CaseInsensitiveOption);
    for (auto it = mailtoRe.globalMatch(text); it.hasNext();) {
        // A mailto target is percent-decoded and split on commas, because one link may name
        // several recipients; the pattern already stops before any '?' or '#'.
        const QString v = QUrl::fromPercentEncoding(it.next().captured(1).toUtf8());
        for (const QString &part : v.split(QLatin1Char(',')))
            candidates << Trim(part);
    }
    // The lookbehind and lookahead keep a match from starting or ending inside a longer run of
    // address characters, and the last label must be 2 to 24 letters.
    static const QRegularExpression addrRe(QStringLiteral(
        "(?<![A-Za-z0-9._%+\\-])[A-Za-z0-9][A-Za-z0-9._%+\\-]*@(?:[A-Za-z0-9](?:[A-Za-z0-9\\-]*[A-Za-z0-9])?\\.)+[A-Za-z]{2,24}(?![A-Za-z0-9\\-])"));
    for (auto it = addrRe.globalMatch(text); it.hasNext();)
        candidates << it.next().captured(0);

    QStringList out;
    QSet<QString> seen;
    // Mailto candidates come first, so their spelling wins over the same address found again as
    // plain text.
    for (QString c : candidates) {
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

QList<QUrl> ContactLinks(const QString &Html, const QUrl &Base, int Max)
{
    static const QRegularExpression hrefRe(QStringLiteral("\\bhref\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s>]+))"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression tagRe(QStringLiteral("<[^>]*>"));
    static const char *contactWords[] = {"contact", "kontakt", "contacto", "contato", "contatti", "impressum",
                                         "imprint", "get-in-touch", "联系", "聯繫", "聯絡", "お問い合わせ",
                                         "問い合わせ", "연락"};
    static const char *aboutWords[] = {"about", "ueber-uns", "uber-uns", "über uns", "chi-siamo", "quienes-somos",
                                       "qui-sommes", "关于", "關於", "会社概要", "회사소개"};
    struct Hit
    {
        int score;
        QUrl url;
    };
    QList<Hit> hits;
    // The base page itself, without fragment or trailing slash, is marked seen, so a link back
    // home is never returned.
    QSet<QUrl> seen{WithoutFragment(Base).adjusted(QUrl::StripTrailingSlash)};
    // One forward pass: every search starts where the last one ended, so pages full of
    // unclosed tags stay linear.
    const QStringView html(Html);
    // Finds the next "<a" followed by a blank or '>', so "<abbr" and "<area" are skipped; gives -1
    // when none is left or the text ends right after "<a".
    auto findOpen = [&html](qsizetype from) {
        for (;;) {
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
        const qsizetype tagEnd = html.indexOf(QLatin1Char('>'), open + 2);
        if (tagEnd < 0)
            break;
        // nextClose is reused while it lies beyond the current tag; -2 records that no "</a"
        // exists further on, so that search is never repeated.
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
        // The label is also capped at 4000 characters after the tag.
        labelEnd = std::min(labelEnd, tagEnd + 1 + 4000);
        // The href is searched only inside the tag itself, between "<a" and its '>'.
        const QRegularExpressionMatch h = hrefRe.match(html.mid(thisOpen + 2, tagEnd - thisOpen - 2));
        if (!h.hasMatch())
            continue;
        // Only one of the three groups (double-quoted, single-quoted or bare) matched, so joining
        // them gives that value.
        QString href = h.captured(1) + h.captured(2) + h.captured(3);
        href = Trim(DecodeEntities(href));
        if (href.isEmpty())
            continue;
        const QUrl url = WithoutFragment(Base.resolved(QUrl(href, QUrl::TolerantMode)));
        if (!url.isValid() || !IsHttp(url) || !SameSite(url, Base))
            continue;
        // Trailing slashes are ignored when deduplicating, so "/contact" and "/contact/" count
        // once.
        const QUrl key = url.adjusted(QUrl::StripTrailingSlash);
        if (seen.contains(key))
            continue;
        QString label = html.mid(tagEnd + 1, std::max<qsizetype>(0, labelEnd - tagEnd - 1)).toString();
        label.remove(tagRe);
        // Words are looked for in the lowercased, decoded path plus the tag-stripped link text, so
        // "/kontakt" or a link reading "Contact us" both count.
        const QString hay = (url.path(QUrl::FullyDecoded) + QLatin1Char(' ') + DecodeEntities(label)).toLower();
        // A link scores 2 for a contact word, otherwise 1 for an about word; with neither it is
        // dropped.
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
        // Only scored links are marked seen, so a URL dropped once can still score later under a
        // different label.
        seen.insert(key);
        hits.push_back({score, url});
    }
    // stable_sort keeps page order within each score, so contact links come first in the order
    // they appear, then about links; a Max of zero or less gives an empty list.
    std::stable_sort(hits.begin(), hits.end(), [](const Hit &a, const Hit &b) { return a.score > b.score; });
    QList<QUrl> out;
    for (const Hit &h : hits) {
        if (out.size() >= Max)
            break;
        out << h.url;
    }
    return out;
}

// Own-domain addresses come first, and each group keeps its original order.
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
    bool mapped = false;
    const quint32 v4 = a.toIPv4Address(&mapped);
    if (mapped)
        a = QHostAddress(v4);
    if (a.isNull())
        return false;
    // Loopback is decided before every other rule, so AllowLoopback alone controls it.
    if (a.isLoopback())
        return AllowLoopback;
    if (a.isMulticast() || a.isBroadcast() || a.isLinkLocal() || a.isSiteLocal() || a.isUniqueLocalUnicast())
        return false;
    if (a.protocol() == QAbstractSocket::IPv4Protocol) {
        const quint32 x = a.toIPv4Address();
        const struct {
            quint32 net;
            int bits;
        } blocked[] = {{0x00000000, 8},  {0x0A000000, 8},  {0x64400000, 10}, {0x7F000000, 8},
                       {0xA9FE0000, 16}, {0xAC100000, 12}, {0xC0000000, 24}, {0xC0A80000, 16},
                       {0xC6120000, 15}, {0xE0000000, 4},  {0xF0000000, 4}};
        // The IPv4 table adds reserved ranges beyond Qt's own tests; a match with any entry
        // refuses the address.
        for (const auto &b : blocked)
            if (InV4Net(x, b.net, b.bits))
                return false;
        return true;
    }
    // Any other IPv6 address passes unless it is the unspecified address ::.
    return a != QHostAddress(QHostAddress::AnyIPv6);
}

} // namespace EmailScan

// ---------------------------------------------------------------------------------------------

TPageFetch::TPageFetch(QNetworkAccessManager *Nam, const TEmailSupplementOptions &Options, QObject *parent)
    : QObject(parent), FNam(Nam), FOpt(Options)
{
    FTimer.setSingleShot(true);
    // A timeout ends the fetch as a failure.
    connect(&FTimer, &QTimer::timeout, this, [this]() { Finish(false); });
}

TPageFetch::~TPageFetch()
{
    // Setting FDone first makes a lookup callback that still arrives return at once.
    FDone = true;
    if (FLookupId >= 0)
        QHostInfo::abortHostLookup(FLookupId);
    DropReply();
}

void TPageFetch::Start(const QUrl &Url)
{
    // Always answer from the event loop, never from inside Start.
    QTimer::singleShot(0, this, [this, Url]() { Go(Url); });
}

void TPageFetch::Go(const QUrl &Url)
{
    if (FDone)
        return;
    FUrl = Url;
    // FSeen makes a redirect back to an already visited URL fail the fetch, which breaks redirect
    // loops.
    if (!IsHttp(Url) || FSeen.contains(Url)) {
        Finish(false);
        return;
    }
    FSeen.insert(Url);
    // Restarted on every hop, so TimeoutMs bounds each request or redirect step rather than the
    // whole chain.
    FTimer.start(FOpt.TimeoutMs);
    QHostAddress literal;
    // An IP literal as host is checked directly, without a lookup.
    if (literal.setAddress(Url.host())) {
        if (EmailScan::IsPublicAddress(literal, FOpt.AllowLoopback))
            Request(Url, literal);
        else
            Finish(false);
        return;
    }
    // FLookupId lets Finish and the destructor abort a lookup still pending; the callback clears
    // it first.
    FLookupId = QHostInfo::lookupHost(Url.host(QUrl::FullyEncoded), this, [this](const QHostInfo &info) {
        FLookupId = -1;
        if (FDone)
            return;
        const QList<QHostAddress> all = info.addresses();
        if (info.error() != QHostInfo::NoError || all.isEmpty()) {
            Finish(false);
            return;
        }
        // A name that leads anywhere private is not fetched at all.
        for (const QHostAddress &a : all) {
            if (!EmailScan::IsPublicAddress(a, FOpt.AllowLoopback)) {
                Finish(false);
                return;
            }
        }
        auto v4 = std::find_if(all.begin(), all.end(),
                               [](const QHostAddress &a) { return a.protocol() == QAbstractSocket::IPv4Protocol; });
        // An IPv4 address is preferred when the name has one; otherwise the first address is used.
        Request(FUrl, v4 != all.end() ? *v4 : all.first());
    });
}

void TPageFetch::Request(const QUrl &Url, const QHostAddress &Address)
{
    // Connect to the address that was checked, so a second lookup cannot lead elsewhere;
    // the name still goes in the Host header and is what the certificate must match.
    QUrl target = Url;
    target.setHost(Address.toString());
    QNetworkRequest req(target);
    QByteArray hostHeader = Url.host(QUrl::FullyEncoded).toLatin1();
    // The port goes into the Host header only when the URL names one explicitly.
    if (Url.port() != -1)
        hostHeader += ':' + QByteArray::number(Url.port());
    req.setRawHeader("Host", hostHeader);
    req.setPeerVerifyName(Url.host());
    if (!FOpt.ExtraCaCertificates.isEmpty()) {
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.addCaCertificates(FOpt.ExtraCaCertificates);
        req.setSslConfiguration(ssl);
    }
    // Redirects are left to OnFinished, so each target passes through Go and its address check
    // again.
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    req.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    req.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    req.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    req.setRawHeader("User-Agent", "Mozilla/5.0 (X11; Linux x86_64) Larkspire/0.1");
    req.setRawHeader("Accept", "text/html,application/xhtml+xml;q=0.9,text/plain;q=0.5");
    // Per-hop state is reset because Request runs again after each redirect.
    FBody.clear();
    FContentType.clear();
    FTruncated = false;
    FReply = FNam->get(req);
    connect(FReply, &QNetworkReply::metaDataChanged, this, &TPageFetch::OnMetaData);
    connect(FReply, &QNetworkReply::readyRead, this, &TPageFetch::OnReadyRead);
    connect(FReply, &QNetworkReply::finished, this, &TPageFetch::OnFinished);
}

void TPageFetch::OnMetaData()
{
    if (!FReply)
        return;
    const int status = FReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A redirect's headers are ignored; only the final response's type is checked.
    if (status >= 300 && status < 400)
        return;
    FContentType = FReply->header(QNetworkRequest::ContentTypeHeader).toByteArray().toLower();
    const QByteArray mime = FContentType.split(';').first().trimmed();
    // A missing content type is accepted; any named type other than HTML, XHTML or plain text sets
    // FRefused and ends the fetch as a failure.
    if (!mime.isEmpty() && mime != "text/html" && mime != "application/xhtml+xml" && mime != "text/plain") {
        FRefused = true;
        Finish(false);
    }
}

void TPageFetch::OnReadyRead()
{
    if (!FReply)
        return;
    const int status = FReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 300 && status < 400) {
        FReply->readAll(); // a redirect's body is not wanted
        return;
    }
    // room is clamped at zero, so read then takes nothing and FBody never grows past MaxPageBytes.
    const qint64 room = FOpt.MaxPageBytes - FBody.size();
    FBody += FReply->read(std::max<qint64>(room, 0));
    // Truncation happens only while data is still coming; a page of exactly MaxPageBytes that has
    // fully arrived goes on through OnFinished instead.
    if (FBody.size() >= FOpt.MaxPageBytes && (FReply->bytesAvailable() > 0 || !FReply->isFinished())) {
        // Enough of this page: use what came so far and stop the transfer.
        FTruncated = true;
        Finish(true);
    }
}

void TPageFetch::OnFinished()
{
    if (!FReply || FDone)
        return;
    QNetworkReply *reply = FReply;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 300 && status < 400) {
        // Qt's parsed header drops relative locations; those are common.
        const QUrl location(QString::fromUtf8(reply->rawHeader("Location")).trimmed(), QUrl::TolerantMode);
        DropReply();
        // An unusable Location, or one more hop after MaxRedirects, fails the fetch.
        if (!location.isValid() || FRedirects >= FOpt.MaxRedirects) {
            Finish(false);
            return;
        }
        ++FRedirects;
        // FUrl, FSeen and FRedirects carry over across hops, while Go repeats the host check for
        // the new target.
        Go(WithoutFragment(FUrl.resolved(location)));
        return;
    }
    if (reply->error() != QNetworkReply::NoError || status < 200 || status >= 300) {
        Finish(false);
        return;
    }
    // Takes in whatever the last readyRead left in the buffer before finishing.
    OnReadyRead();
    Finish(true);
}

void TPageFetch::Finish(bool ok)
{
    if (FDone)
        return;
    // FDone makes Finish run only once; later timer, metadata or reply signals find the fetch
    // done.
    FDone = true;
    FTimer.stop();
    if (FLookupId >= 0) {
        QHostInfo::abortHostLookup(FLookupId);
        FLookupId = -1;
    }
    DropReply();
    if (!ok) {
        FBody.clear();
        // A failed fetch reports no addresses or links, together with the URL it last tried.
        Q_EMIT Done(false, {}, {}, FUrl);
        return;
    }
    // Decoding and scanning up to 2 MB takes a moment: done on a pool thread so the
    // window never stalls. The answer comes back through the application object and
    // reaches this fetch only if it still exists then.
    QPointer<TPageFetch> self(this);
    QThreadPool::globalInstance()->start(
        [self, body = std::move(FBody), type = FContentType, url = FUrl, max = FOpt.MaxContactPages]() {
            const QString html = DecodePage(body, type);
            const QStringList emails = EmailScan::ExtractEmails(html);
            const QList<QUrl> links = EmailScan::ContactLinks(html, url, max);
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, emails, links, url]() {
                    if (self)
                        Q_EMIT self->Done(true, emails, links, url);
                },
                Qt::QueuedConnection);
        });
    // Leaves FBody in a defined empty state after the move.
    FBody = QByteArray();
}

void TPageFetch::DropReply()
{
    if (!FReply)
        return;
    QNetworkReply *r = FReply;
    FReply = nullptr;
    // Disconnecting before abort keeps the aborted reply's finished signal from reaching
    // OnFinished.
    disconnect(r, nullptr, this, nullptr);
    if (!r->isFinished())
        r->abort();
    r->deleteLater();
}

// ---------------------------------------------------------------------------------------------

struct TEmailSupplement::TSite
{
    TEmailSite Job;
    // Starts as the parsed listing URL and becomes the home page's final URL after redirects; its
    // host decides which addresses count as own-domain.
    QUrl Home;
    QStringList Emails;
    // Lowercased forms of Emails, used for duplicate checks across pages.
    QSet<QString> Seen;
    // Contact links from the home page, filled only when it gave no own-domain address; NextPage
    // indexes the next one to fetch.
    QList<QUrl> Pages;
    int NextPage = 0;
    bool HomeDone = false;
    // The fetch in flight, cleared when its Done arrives; the QPointer turns null if the fetch is
    // deleted elsewhere.
    QPointer<TPageFetch> Current;
};

TEmailSupplement::TEmailSupplement(QObject *parent) : QObject(parent)
{
    // A manager of its own: none of the map browser's cookies or cache reach these sites.
    FNam = new QNetworkAccessManager(this);
    FNam->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    FNam->setCookieJar(nullptr);
}

TEmailSupplement::~TEmailSupplement()
{
    // Deletes every fetch still in flight; each destructor aborts its lookup and request.
    for (const std::shared_ptr<TSite> &s : std::as_const(FActive))
        delete s->Current;
}

void TEmailSupplement::Start(const QList<TEmailSite> &Sites)
{
    // A Start while a run is going is ignored; the new list is not merged in.
    if (FRunning)
        return;
    FQueue.assign(Sites.begin(), Sites.end());
    FTotal = int(Sites.size());
    FDoneCount = 0;
    FFound = 0;
    FRunning = true;
    // Progress and the first fetches come from the event loop after Start has returned; a Stop in
    // between makes this callback do nothing.
    QTimer::singleShot(0, this, [this]() {
        if (!FRunning)
            return;
        Q_EMIT Progress(FDoneCount, FTotal, FFound);
        Pump();
    });
}

void TEmailSupplement::Stop()
{
    if (!FRunning)
        return;
    FRunning = false;
    FQueue.clear();
    // FActive is emptied first, so PageDone, which checks it, ignores any answer still on its way.
    const QList<std::shared_ptr<TSite>> active = std::move(FActive);
    FActive.clear();
    // A fetch that is answering right now has already left its site, so every one left
    // here is idle and can go at once; its destructor aborts the request.
    for (const std::shared_ptr<TSite> &s : active)
        delete s->Current.data();
    // Finished(true) marks a stop; Pump emits Finished(false) when the queue runs out by itself.
    Q_EMIT Finished(true);
}

void TEmailSupplement::Pump()
{
    // At least one site runs even when MaxParallel is zero or negative.
    while (FRunning && FActive.size() < std::max(1, FOpt.MaxParallel) && !FQueue.empty()) {
        auto site = std::make_shared<TSite>();
        site->Job = FQueue.front();
        FQueue.pop_front();
        site->Home = EmailScan::SiteUrl(site->Job.Url);
        FActive << site;
        Fetch(site, site->Home); // an invalid address fails in the fetch, from the event loop
    }
    // Also reached when Start got an empty list: Finished(false) then follows the first Progress.
    if (FRunning && FActive.isEmpty() && FQueue.empty()) {
        FRunning = false;
        Q_EMIT Finished(false);
    }
}

void TEmailSupplement::Fetch(const std::shared_ptr<TSite> &site, const QUrl &url)
{
    auto *f = new TPageFetch(FNam, FOpt, this);
    site->Current = f;
    // The lambda holds a shared_ptr copy of site, so the TSite outlives its removal from FActive
    // until the fetch and its connection are gone.
    connect(f, &TPageFetch::Done, this,
            [this, site, f](bool ok, const QStringList &emails, const QList<QUrl> &links, const QUrl &finalUrl) {
                // deleteLater, because Done is being emitted from inside f.
                f->deleteLater();
                site->Current = nullptr;
                PageDone(site, ok, emails, links, finalUrl);
            });
    f->Start(url);
}

void TEmailSupplement::PageDone(const std::shared_ptr<TSite> &site, bool ok, const QStringList &emails,
                                const QList<QUrl> &links, const QUrl &finalUrl)
{
    // Answers for a stopped run or for a site already removed are dropped.
    if (!FRunning || !FActive.contains(site))
        return;
    if (ok) {
        for (const QString &e : emails) {
            // Duplicates across pages are found case-insensitively, and the first spelling is
            // kept.
            if (!site->Seen.contains(e.toLower())) {
                site->Seen.insert(e.toLower());
                site->Emails << e;
            }
        }
    }
    if (!site->HomeDone) {
        site->HomeDone = true;
        // A home page that cannot be fetched ends the site before any contact page is tried.
        if (!ok) {
            SiteFinished(site);
            return;
        }
        if (finalUrl.isValid())
            site->Home = finalUrl;
        // An address of the site's own domain on the home page is enough.
        const QString host = site->Home.host();
        const bool ownFound = std::any_of(site->Emails.begin(), site->Emails.end(),
                                          [&host](const QString &e) { return OwnDomain(e, host); });
        if (!ownFound)
            site->Pages = links;
    }
    // Pages of one site are fetched one after another; a failed contact page just moves on to the
    // next.
    if (site->NextPage < site->Pages.size()) {
        Fetch(site, site->Pages.at(site->NextPage++));
        return;
    }
    SiteFinished(site);
}

void TEmailSupplement::SiteFinished(const std::shared_ptr<TSite> &site)
{
    FActive.removeAll(site);
    ++FDoneCount;
    // Own-domain addresses come first, then the list is cut to MaxAddresses, and to at least one.
    const QStringList emails = EmailScan::OwnDomainFirst(site->Emails, site->Home.host()).mid(0, std::max(1, FOpt.MaxAddresses));
    FFound += int(emails.size());
    // A site without addresses counts as done but sends no SiteDone.
    if (!emails.isEmpty())
        Q_EMIT SiteDone(site->Job.Key, site->Job.Url, emails);
    if (!FRunning)
        return; // stopped from a handler of SiteDone
    Q_EMIT Progress(FDoneCount, FTotal, FFound);
    // A Progress handler may also call Stop, so the check is repeated.
    if (!FRunning)
        return;
    Pump();
}

// ---------------------------------------------------------------------------------------------

QList<TEmailSite> EmailSitesOf(TQavMemoryDataSet *Mds)
{
    QList<TEmailSite> out;
    if (!Mds)
        return out;
    TMField *no = Mds->FindField(u"NO"), *url = Mds->FindField(u"URL"), *email = Mds->FindField(u"EMAIL");
    if (!no || !url || !email)
        return out;
    const int n = Mds->RecordCount();
    // Rows with a URL that is non-empty after trimming and an empty EMAIL are listed, each with
    // its raw URL text.
    for (int r = 0; r < n; ++r) {
        const QString u = url->RawCell(r);
        if (!Trim(u).isEmpty() && Trim(email->RawCell(r)).isEmpty())
            out.push_back({no->RawCell(r), u});
    }
    return out;
}

bool StoreSiteEmails(TQavMemoryDataSet *Mds, const QString &Key, const QString &Url, const QStringList &Emails)
{
    if (!Mds || Emails.isEmpty())
        return false;
    TMField *no = Mds->FindField(u"NO"), *url = Mds->FindField(u"URL"), *email = Mds->FindField(u"EMAIL");
    if (!no || !url || !email)
        return false;
    const int n = Mds->RecordCount();
    for (int r = 0; r < n; ++r) {
        // The first row with the same raw NO and URL and a still empty EMAIL is written; Go moves
        // the data set to that row before S sets its cell.
        if (no->RawCell(r) == Key && url->RawCell(r) == Url && Trim(email->RawCell(r)).isEmpty()) {
            Mds->Go(r);
            Mds->S(u"EMAIL", Emails.join(QLatin1Char(';')));
            return true;
        }
    }
    return false;
}
