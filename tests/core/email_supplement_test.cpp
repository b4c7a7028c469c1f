// The e-mail lookup against a real HTTP server on 127.0.0.1 that the test runs itself.
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QSslKey>
#include <QStringEncoder>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTimer>
#include <gtest/gtest.h>
#include <map>

#include "HttpResponder.h"
#include "SiteServer.h"
#include "TestPaths.h"
#include "email/EmailLookup.h"
#include "email/EmailScan.h"
#include "email/EmailSites.h"
#include "email/SiteContacts.h"
#include "listings/ListingTable.h"
#include "store/MemoryDataSet.h"

namespace {

// Collects what one run emits: the addresses per key from SiteDone, each Progress triple in order,
// how often Finished fired and its stopped flag.
struct TRun
{
    QHash<QString, QStringList> Found; // key -> addresses
    // Each triple is (sites done, sites in total, addresses found so far). The first test checks
    // that the last one is (n, n, sum of the addresses).
    QList<std::tuple<int, int, int>> Progress;
    int Finished = 0;
    bool Stopped = false;
};

TEmailLookupOptions TestOptions()
{
    TEmailLookupOptions o;
    o.AllowLoopback = true;
    // A 700 ms limit; with the never-answering route, this limit is what ends those sites.
    o.TimeoutMs = 700; // the slow site must not hold the test up
    return o;
}

// Runs until Finished; the guard only keeps a broken build from hanging the test.
void RunToEnd(TEmailLookup &sup, const QList<TEmailSite> &sites, TRun &run,
              const std::function<void(const QString &, const QString &, const QStringList &)> &onSite = {})
{
    QEventLoop loop;
    // ctx is the receiver of every connection below. It is destroyed when RunToEnd returns, which
    // cuts the lambdas that capture this frame's locals by reference, even if the same lookup
    // keeps emitting or is started again.
    QObject ctx;
    QObject::connect(&sup, &TEmailLookup::SiteDone, &ctx,
                     [&](const QString &key, const QString &url, const QStringList &emails) {
                         // A site must reach SiteDone at most once per run.
                         EXPECT_FALSE(run.Found.contains(key)) << "site reported twice: " << key.toStdString();
                         run.Found[key] = emails;
                         if (onSite)
                             onSite(key, url, emails);
                     });
    QObject::connect(&sup, &TEmailLookup::Progress, &ctx, [&](int d, int t, int f) {
        run.Progress.push_back({d, t, f});
    });
    QObject::connect(&sup, &TEmailLookup::Finished, &ctx, [&](bool stopped) {
        ++run.Finished;
        run.Stopped = stopped;
        loop.quit();
    });
    // A timer object of this frame, not a free single shot, so it cannot fire after this run has
    // returned.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, [&]() {
        ADD_FAILURE() << "no end after 60 s";
        loop.quit();
    });
    guard.start(60000);
    // As in the other file, Start may have ended the run already; exec then would wait for the
    // guard.
    sup.Start(sites);
    if (sup.IsRunning())
        loop.exec();
}

// Binds a free loopback port and closes it again, so the returned port was just freed and a
// connection to it is expected to be refused.
quint16 ClosedPort()
{
    QTcpServer s;
    EXPECT_TRUE(s.listen(QHostAddress::LocalHost));
    const quint16 p = s.serverPort();
    s.close();
    return p;
}

} // namespace

TEST(EmailScanTest, FindsAddressesInLinksTextAndDisguises)
{
    // Each case is raw page text and the addresses ExtractEmails must return, exactly and in this
    // order.
    const struct
    {
        const char *html;
        QStringList expected;
    } cases[] = {
        {"<a href=\"mailto:Info@Shop.COM?subject=x\">x</a>", {"Info@Shop.COM"}},
        {"<a href='mailto:a1%40b.com'>", {"a1@b.com"}},
        {"mail sales@shop.com. Thanks", {"sales@shop.com"}},
        {"shop [at] host [dot] com", {"shop@host.com"}},
        {"office (at) host (dot) co (dot) uk", {"office@host.co.uk"}},
        {"kontakt(at)firma.de", {"kontakt@firma.de"}},
        {"info{at}firma.de", {"info@firma.de"}},
        {"&#105;&#110;&#102;&#111;&#64;host.org", {"info@host.org"}},
        {"press&#x40;host&period;net", {"press@host.net"}},
        {"abc&commat;host.io", {"abc@host.io"}},
        // References as a browser reads them (HTML5's table): a number needs no ";",
        // a name in another letter case is none.
        {"info&#64shop.com sales&#x40shop.net", {"info@shop.com", "sales@shop.net"}},
        {"abc&COMMAT;host.io", {}},
        // No-break spaces, as references or written out, are blanks.
        {"shop&nbsp;[at]&nbsp;host&nbsp;[dot]&nbsp;com", {"shop@host.com"}},
        {"office\xC2\xA0(at)\xC2\xA0host\xC2\xA0(dot)\xC2\xA0org", {"office@host.org"}},
        {"{\"m\":\"\\u003csupport@shop.com\\u003e\"}", {"support@shop.com"}},
        {"sales\xEF\xBC\xA0shop.cn", {"sales@shop.cn"}},
        {"write to info@xn--mnchen-3ya.de or post@xn--80ak6aa92e.xn--p1ai",
         {"info@xn--mnchen-3ya.de", "post@xn--80ak6aa92e.xn--p1ai"}},
        // Repeats, in any letter case, count once; order of appearance is kept.
        {"b1@x.com a1@y.com B1@X.COM", {"b1@x.com", "a1@y.com"}},
        // Dots and long local parts are ordinary.
        {"first.last@firm.com", {"first.last@firm.com"}},
        {"verylongname123456789012345678901234567890@firm.com",
         {"verylongname123456789012345678901234567890@firm.com"}},
        // Not addresses: image names, placeholders, no top-level domain, file names.
        {"logo@2x.png icon@3x.webp", {}},
        {"you@example.com someone@example.org x1@sentry.io abc@sentry-next.wixpress.com", {}},
        {"a@b.c", {}},
        {"page@site.html", {}},
        // Not cut out of a longer word, before or after.
        {"müller@firm.de", {}},
        {"Ωinfo@firm.de дinfo@firm.de info@firm.deü info@firm.de_x", {}},
        {"联系邮箱info@firm.cn电话", {"info@firm.cn"}},
        {"no address here", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.html);
        // The text is passed as decoded UTF-8, the way DecodePage hands a page to the scanner.
        EXPECT_EQ(EmailScan::ExtractEmails(QString::fromUtf8(c.html)), c.expected);
    }
}

// A page is read in the encoding it is written in: its byte-order mark first (as a
// browser reads it, over any header), then the header's charset, then the page's own.
TEST(EmailScanTest, PagesReadInTheirOwnEncoding)
{
    // Non-ASCII text around the address, so a page read in the wrong encoding would lose the exact
    // text that the check looks for.
    const QString page = QStringLiteral("<p>联系我们: info@lin-shop.cn</p>");
    // Encodes the page with its byte-order mark written first.
    const auto withBom = [&](QStringConverter::Encoding encoding) {
        QStringEncoder enc(encoding, QStringConverter::Flag::WriteBom);
        return QByteArray(enc.encode(page));
    };
    // Encodes the page by the encoding's name, with no mark.
    const auto plain = [&](const char *encoding) {
        QStringEncoder enc(encoding);
        return QByteArray(enc.encode(page));
    };
    // body is the bytes on the wire; an empty contentType stands for a response with no
    // Content-Type header.
    const struct
    {
        const char *what;
        QByteArray body, contentType;
    } cases[] = {
        {"UTF-16LE with its mark and no charset", withBom(QStringConverter::Utf16LE), "text/html"},
        {"UTF-16BE with its mark and no charset", withBom(QStringConverter::Utf16BE), "text/html"},
        {"UTF-32LE with its mark", withBom(QStringConverter::Utf32LE), QByteArray()},
        {"UTF-8 with its mark", withBom(QStringConverter::Utf8), "text/html"},
        {"the mark over a header that says otherwise", withBom(QStringConverter::Utf16LE),
         "text/html; charset=iso-8859-1"},
        {"GBK by the header", plain("GBK"), "text/html; charset=GBK"},
        {"GB18030 by the page's meta", QByteArray("<meta charset=\"gb18030\">") + plain("GB18030"), "text/html"},
        {"UTF-8 without anything", page.toUtf8(), QByteArray()},
    };
    for (const auto &c : cases) {
        // DecodePage picks the encoding in the order the test comment gives. The fifth case shows
        // the mark winning over a header that names another charset.
        const QString text = EmailScan::DecodePage(c.body, c.contentType);
        EXPECT_TRUE(text.contains(page)) << c.what << ": " << text.toStdString();
        EXPECT_FALSE(text.startsWith(QChar(0xFEFF))) << c.what; // the mark is no text
        // The decoded text must give exactly this one address; a leftover mark or garbled text
        // would break the match.
        EXPECT_EQ(EmailScan::ExtractEmails(text).join(u',').toStdString(), "info@lin-shop.cn") << c.what;
    }
}

// Each case is one address and whether IsUsableEmail accepts it. The two long rows show the local
// part is accepted at 64 characters and refused at 65.
TEST(EmailScanTest, UsableAddressesAndJunk)
{
    const struct
    {
        const char *address;
        bool usable;
    } cases[] = {
        // real-world shapes
        {"john.smith@acme-dental.com", true},
        {"john.smith+newsletter@acme.com", true},
        {"front-desk@my-hotel.co.uk", true},
        {"sales@mail.eu.company.com", true},
        {"o'brien@pub.ie", true},
        {"info_2024@firma.de", true},
        {"hello@studio.photography", true},
        {"team@agency.international", true},
        {"info@xn--mnchen-3ya.de", true},
        {"post@xn--80ak6aa92e.xn--p1ai", true},
        {"a@b.co", true},
        {"x23456789012345678901234567890123456789012345678901234567890abcd@firm.com", true}, // 64
        // broken shapes
        {"x23456789012345678901234567890123456789012345678901234567890abcde@firm.com", false}, // 65
        {".john@firm.com", false},
        {"john.@firm.com", false},
        {"jo..hn@firm.com", false},
        {"john@firm..com", false},
        {"john@.firm.com", false},
        {"john@firm.com.", false},
        {"john@-firm.com", false},
        {"john@firm-.com", false},
        {"john@firm", false},
        {"john@firm.c", false},
        {"john@firm.c0m", false},
        {"john@@firm.com", false},
        {"jo@hn@firm.com", false},
        {"@firm.com", false},
        {"jo hn@firm.com", false},
        {"jöhn@firm.com", false},
        {"john@fïrm.com", false},
        // junk the pages carry
        {"logo@2x.png", false},
        {"banner@3x.jpg", false},
        {"user@example.com", false},
        {"name@domain.com", false},
        {"you@yourdomain.com", false},
        {"abc123@sentry.wixpress.com", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(EmailScan::IsUsableEmail(QString::fromUtf8(c.address)), c.usable) << c.address;
}

TEST(EmailScanTest, PicksContactPagesOfTheSameSite)
{
    // A stored home page whose links the lookup test also follows, through the same-named routes
    // on its server.
    QFile f(TestPaths::data(QStringLiteral("sites/contact-home.html")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(f.readAll());
    const QUrl base(QStringLiteral("https://www.shop.test/index.html"));
    // ContactLinks(html, base, max) returns at most max links of the same site, in the order of
    // preference. With max 3 the about page is cut, so it ranks below the contact and imprint
    // pages.
    EXPECT_EQ(EmailScan::ContactLinks(html, base, 3),
              (QList<QUrl> {QUrl(QStringLiteral("https://www.shop.test/contact/")),
                            QUrl(QStringLiteral("https://www.shop.test/kontakt")),
                            QUrl(QStringLiteral("https://www.shop.test/impressum"))}));
    // With room for five, only four links qualify, and the about page is the fourth.
    EXPECT_EQ(EmailScan::ContactLinks(html, base, 5).size(), 4) << "the about page comes last";
    EXPECT_EQ(EmailScan::ContactLinks(html, base, 5).last(), QUrl(QStringLiteral("https://www.shop.test/about.html")));
    // The bare domain counts as the same site; scripts and other schemes never do.
    EXPECT_EQ(EmailScan::ContactLinks(QStringLiteral("<a href=\"https://shop.test/contact\">c</a>"
                                                     "<a href=\"javascript:contact()\">contact</a>"
                                                     "<a href=\"ftp://www.shop.test/contact\">contact</a>"),
                                      base, 3),
              QList<QUrl> {QUrl(QStringLiteral("https://shop.test/contact"))});
    // A link's own href, in any letter case: not a data-href, nor "href=" inside another value.
    EXPECT_EQ(EmailScan::ContactLinks(QStringLiteral("<a data-href=\"/shop\" href=\"/kontakt\">Kontakt</a>"
                                                     "<a title=\"href=/team\" HREF='/impressum'>Impressum</a>"),
                                      base, 3),
              (QList<QUrl> {QUrl(QStringLiteral("https://www.shop.test/kontakt")),
                            QUrl(QStringLiteral("https://www.shop.test/impressum"))}));
}

// Nothing here times the calls: a scan that grew quadratically on these pages would stall the test
// run instead of failing an assertion.
TEST(EmailScanTest, LargeHostilePagesStayLinear)
{
    // Pages of 2 MB built to make naive patterns quadratic; each must still come back
    // with the one real address or link at its end.
    const QString tail = QStringLiteral("<a href=\"/contact\">contact</a> real@shop.com");
    // Each page is about 2 MB of one repeated pattern, followed by one real link and address.
    const QString pages[] = {
        QString(2'000'000, QLatin1Char(' ')) + tail,
        QString(QStringLiteral("<a ")).repeated(600'000) + QStringLiteral(">") + tail,
        QString(QStringLiteral("<a href=x>")).repeated(200'000) + tail,
        QString(QStringLiteral("a-")).repeated(1'000'000) + QLatin1Char(' ') + tail,
        QString(QStringLiteral("x@a")).repeated(600'000) + QLatin1Char(' ') + tail,
        QString(QStringLiteral(" [ ")).repeated(600'000) + tail,
        // one character over the whole page, and references that never close
        QString(2'000'000, QLatin1Char('&')) + QLatin1Char(' ') + tail,
        QString(2'000'000, QLatin1Char('@')) + QLatin1Char(' ') + tail,
        QString(2'000'000, QLatin1Char('.')) + QLatin1Char(' ') + tail,
        QString(QStringLiteral("&") + QString(39, QLatin1Char('a'))).repeated(50'000) + QLatin1Char(' ') + tail,
        QString(QStringLiteral("&#")).repeated(1'000'000) + QLatin1Char(' ') + tail,
    };
    const QUrl base(QStringLiteral("http://shop.com/"));
    for (const QString &page : pages) {
        // The real address and link must still be found behind the padding.
        EXPECT_TRUE(EmailScan::ExtractEmails(page).contains(QStringLiteral("real@shop.com")));
        EXPECT_EQ(EmailScan::ContactLinks(page, base, 3),
                  QList<QUrl> {QUrl(QStringLiteral("http://shop.com/contact"))});
    }
}

TEST(EmailScanTest, AStoppedScanEndsWithNothing)
{
    // The flag is read inside the scan's loops; a scan whose flag is set gives back
    // nothing, whatever the page holds.
    const QByteArray page = QByteArray("<a href=\"/contact\">contact</a> real@shop.com ") + QByteArray(2'000'000, '&');
    const QUrl base(QStringLiteral("http://shop.com/"));
    EmailScan::TStopFlag stop(false);
    // ScanPage(bytes, content type, base URL, link limit, stop flag) decodes and scans in one
    // call. With the flag clear, it finds the one address and the one link.
    const EmailScan::TPageScan whole = EmailScan::ScanPage(page, "text/html", base, 3, &stop);
    ASSERT_EQ(whole.Emails.size(), 1);
    EXPECT_EQ(whole.Emails[0].Address, QStringLiteral("real@shop.com"));
    ASSERT_EQ(whole.ContactLinks.size(), 1);
    EXPECT_EQ(whole.ContactLinks[0].Url, QUrl(QStringLiteral("http://shop.com/contact")));

    // The flag is set before the call, so the scan meets it at its first check and must return
    // neither the address nor the link.
    stop = true;
    const EmailScan::TPageScan stopped = EmailScan::ScanPage(page, "text/html", base, 3, &stop);
    EXPECT_TRUE(stopped.Emails.isEmpty());
    EXPECT_TRUE(stopped.ContactLinks.isEmpty());
}

// SiteUrl turns typed text into a site URL or an empty QUrl, whose toString() is "".
TEST(EmailScanTest, AddressesSiteUrlsAndOrdering)
{
    const struct
    {
        const char *text;
        const char *expected; // empty: refused
    } urls[] = {
        {"www.shop.com", "http://www.shop.com"},
        {" https://shop.com/a#top ", "https://shop.com/a"},
        {"//shop.com/x", "http://shop.com/x"},
        {"https://www.google.com/url?q=https://shop.com/&sa=U", "https://shop.com/"},
        {"ftp://shop.com", ""},
        {"file:///etc/passwd", ""},
        {"javascript:alert(1)", ""},
        {"http://user:pw@shop.com/", ""},
        {"", ""},
    };
    for (const auto &u : urls)
        EXPECT_EQ(EmailScan::SiteUrl(QString::fromUtf8(u.text)).toString(), QString::fromUtf8(u.expected)) << u.text;

    // Source and page don't matter to the ranking; only the domains do.
    QList<TFoundEmail> found;
    for (const char *a : {"a1@gmail.com", "info@shop.com", "b1@mail.shop.com", "c1@other.com"})
        found.push_back({QString::fromLatin1(a), QUrl(), TContactSource::Text, false});
    QStringList ranked;
    for (const TFoundEmail &e : TSiteContacts::Ranked(found, QStringLiteral("www.shop.com")))
        ranked << e.Address;
    EXPECT_EQ(ranked,
              (QStringList {QStringLiteral("info@shop.com"), QStringLiteral("b1@mail.shop.com"),
                            QStringLiteral("c1@other.com"), QStringLiteral("a1@gmail.com")}));

    // IsPublicAddress(address, allowLoopback). In these rows the two columns differ only for the
    // plain loopback forms and the IPv4-mapped loopback form. Loopback embedded in the other IPv6
    // forms stays refused even with the switch on.
    const struct
    {
        const char *address;
        bool publicOnly;
        bool withLoopback;
    } hosts[] = {
        {"93.184.216.34", true, true},
        {"127.0.0.1", false, true},
        {"127.8.9.1", false, true},
        {"::1", false, true},
        {"10.1.2.3", false, false},
        {"172.16.0.1", false, false},
        {"172.32.0.1", true, true},
        {"192.168.1.1", false, false},
        {"169.254.169.254", false, false},
        {"100.64.0.1", false, false},
        {"0.0.0.0", false, false},
        {"224.0.0.1", false, false},
        {"fe80::1", false, false},
        {"fd00::1", false, false},
        {"::ffff:192.168.0.1", false, false},
        {"::ffff:127.0.0.1", false, true},
        {"2606:2800:220:1::1", true, true},
        // IPv4 addresses inside IPv6 forms: compatible, NAT64, 6to4, Teredo; documentation
        {"::127.0.0.1", false, false},
        {"::10.0.0.1", false, false},
        {"::93.184.216.34", false, false},
        {"64:ff9b::a9fe:a9fe", false, false},
        {"64:ff9b::7f00:1", false, false},
        {"64:ff9b::5db8:d822", true, true},
        {"64:ff9b:1::5db8:d822", false, false},
        {"2002:7f00:1::", false, false},
        {"2002:c0a8:101::1", false, false},
        {"2002:5db8:d822::1", true, true},
        {"2001:0:4136:e378:8000:63bf:3fff:fdd2", false, false},
        {"2001:db8::1", false, false},
    };
    // The address is built from text, so IPv6 forms parse as Qt reads them.
    for (const auto &h : hosts) {
        const QHostAddress a {QString::fromLatin1(h.address)};
        EXPECT_EQ(EmailScan::IsPublicAddress(a, false), h.publicOnly) << h.address;
        EXPECT_EQ(EmailScan::IsPublicAddress(a, true), h.withLoopback) << h.address;
    }

    // The Host header keeps IPv6 literals in brackets, so the port cannot run into them.
    const struct
    {
        // Host header cases: the port appears only when the URL gives one, and a non-ASCII name
        // goes out in its ASCII-compatible form, as the last row shows.
        const char *url;
        const char *host;
    } headers[] = {
        {"http://shop.com/", "shop.com"},
        {"http://shop.com:8080/x", "shop.com:8080"},
        {"http://[2606:2800:220:1::1]/", "[2606:2800:220:1::1]"},
        {"https://[::1]:8443/", "[::1]:8443"},
        {"http://93.184.216.34:81/", "93.184.216.34:81"},
        {"http://b\xC3\xBC"
         "cher.de/",
         "xn--bcher-kva.de"},
    };
    for (const auto &h : headers)
        EXPECT_EQ(EmailScan::HostHeader(QUrl(QString::fromUtf8(h.url))), QByteArray(h.host)) << h.url;
}

TEST(EmailLookupTest, FillsFromLocalSitesAndSurvivesHostileOnes)
{
    // TSiteServer serves stored pages, redirects and hand-built responses on loopback and records
    // the request paths and Host headers.
    TSiteServer srv;
    srv.Page(QStringLiteral("/a/"), QStringLiteral("mailto.html"));
    srv.Page(QStringLiteral("/b/"), QStringLiteral("text.html"));
    srv.Page(QStringLiteral("/c/"), QStringLiteral("obfuscated.html"));
    srv.Page(QStringLiteral("/d/"), QStringLiteral("contact-home.html"));
    srv.Page(QStringLiteral("/contact/"), QStringLiteral("contact.html"));
    srv.Page(QStringLiteral("/kontakt"), QStringLiteral("kontakt.html"));
    srv.Page(QStringLiteral("/impressum"), QStringLiteral("impressum.html"));
    srv.Page(QStringLiteral("/about.html"), QStringLiteral("about.html"));
    // Two hops, relative then absolute, so the "redirect" site must end with the same addresses as
    // the "mailto" site.
    srv.Redirect(QStringLiteral("/r1"), QStringLiteral("/r2"), 301);
    srv.Redirect(QStringLiteral("/r2"), srv.Url(QStringLiteral("/a/")), 302);
    srv.Redirect(QStringLiteral("/loop1"), QStringLiteral("/loop2"));
    srv.Redirect(QStringLiteral("/loop2"), QStringLiteral("/loop1"));
    // Six redirects, /chain0 through /chain5. The lookup requests /chain5 but does not follow its
    // redirect, so five are followed at most.
    for (int i = 0; i < 6; ++i)
        srv.Redirect(QStringLiteral("/chain%1").arg(i), QStringLiteral("/chain%1").arg(i + 1));
    srv.Page(QStringLiteral("/chain6"), QStringLiteral("mailto.html"));
    // Redirects to a private address and to a file URL, both of which must be refused.
    srv.Redirect(QStringLiteral("/private"), QStringLiteral("http://10.0.0.1/"));
    srv.Redirect(QStringLiteral("/file"), QStringLiteral("file:///etc/passwd"));
    TResponse slow;
    // Never answers, so only the 700 ms limit ends this site.
    slow.never = true;
    srv.Route(QStringLiteral("/slow"), slow);
    TResponse huge;
    // 3 MB of padding between two addresses. Only the first one lies inside the 2 MB that are
    // read.
    huge.body = "<p>first@huge-site.com</p>" + QByteArray(3 * 1024 * 1024, 'x') + "<p>last@huge-site.com</p>";
    srv.Route(QStringLiteral("/huge"), huge);
    // The same, sent compressed: 40 MB that travel as 40 kB, the address in its first bytes.
    TResponse zipped;
    zipped.encoding = "deflate";
    // qCompress puts a 4-byte length before its zlib stream; mid(4) drops it, leaving the zlib
    // stream that the HTTP deflate encoding carries.
    zipped.body = qCompress("<p>first@zipped-site.com</p>" + QByteArray(40 * 1024 * 1024, 'x'), 9).mid(4);
    srv.Route(QStringLiteral("/zipped"), zipped);
    TResponse image;
    image.contentType = "image/png";
    // An address in an image body. The type is not HTML, so it must not be scanned.
    image.body = "\x89PNG\r\n pixel@image-site.com";
    srv.Route(QStringLiteral("/img"), image);

    // "byname" has no scheme, so it goes through SiteUrl and a name lookup of localhost. "garbage"
    // is refused for its scheme before any connection is made.
    const QList<TEmailSite> sites {
        {QStringLiteral("mailto"), srv.Url(QStringLiteral("/a/"))},
        {QStringLiteral("text"), srv.Url(QStringLiteral("/b/"))},
        {QStringLiteral("obfuscated"), srv.Url(QStringLiteral("/c/"))},
        {QStringLiteral("contact"), srv.Url(QStringLiteral("/d/"))},
        {QStringLiteral("redirect"), srv.Url(QStringLiteral("/r1"))},
        {QStringLiteral("loop"), srv.Url(QStringLiteral("/loop1"))},
        {QStringLiteral("chain"), srv.Url(QStringLiteral("/chain0"))},
        {QStringLiteral("private"), srv.Url(QStringLiteral("/private"))},
        {QStringLiteral("file"), srv.Url(QStringLiteral("/file"))},
        {QStringLiteral("slow"), srv.Url(QStringLiteral("/slow"))},
        {QStringLiteral("huge"), srv.Url(QStringLiteral("/huge"))},
        {QStringLiteral("zipped"), srv.Url(QStringLiteral("/zipped"))},
        {QStringLiteral("image"), srv.Url(QStringLiteral("/img"))},
        {QStringLiteral("closed"), QStringLiteral("http://127.0.0.1:%1/").arg(ClosedPort())},
        {QStringLiteral("missing"), srv.Url(QStringLiteral("/nothing-here"))},
        {QStringLiteral("garbage"), QStringLiteral("ftp://127.0.0.1/")},
        {QStringLiteral("byname"), QStringLiteral("localhost:%1/a/").arg(srv.Port())},
    };
    TEmailLookup sup;
    TEmailLookupOptions opt = TestOptions();
    // Three sites at a time, so the slow site cannot hold up the rest.
    opt.MaxParallel = 3;
    sup.SetOptions(opt);
    TRun run;
    RunToEnd(sup, sites, run);

    EXPECT_EQ(run.Finished, 1);
    EXPECT_FALSE(run.Stopped);
    EXPECT_EQ(run.Found.value(QStringLiteral("mailto")),
              (QStringList {QStringLiteral("Info@Shop-A.COM"), QStringLiteral("orders@shop-a.com")}));
    // support@shop-b.com stands only in a script's data, of a domain not the site's.
    EXPECT_EQ(run.Found.value(QStringLiteral("text")),
              (QStringList {QStringLiteral("sales@shop-b.com"), QStringLiteral("partner.team@agency-b.com")}));
    EXPECT_EQ(run.Found.value(QStringLiteral("obfuscated")),
              (QStringList {QStringLiteral("office@shop-c.com"), QStringLiteral("kontakt@shop-c.de"),
                            QStringLiteral("info@shop-c.org"), QStringLiteral("press@shop-c.net"),
                            QStringLiteral("sales@shop-c.cn")}));
    EXPECT_EQ(run.Found.value(QStringLiteral("contact")),
              (QStringList {QStringLiteral("hello@shop-d.com"), QStringLiteral("buero@shop-d.de"),
                            QStringLiteral("recht@shop-d.de")}));
    // On a failure, the request paths are printed so the redirect hops can be seen.
    EXPECT_EQ(run.Found.value(QStringLiteral("redirect")), run.Found.value(QStringLiteral("mailto")))
        << srv.Requests().join(u' ').toStdString();
    EXPECT_EQ(run.Found.value(QStringLiteral("huge")), QStringList {QStringLiteral("first@huge-site.com")})
        << "only the first 2 MB are read";
    EXPECT_EQ(run.Found.value(QStringLiteral("zipped")), QStringList {QStringLiteral("first@zipped-site.com")})
        << "a compressed page over the limit is read as far as the limit";
    EXPECT_EQ(run.Found.value(QStringLiteral("byname")), run.Found.value(QStringLiteral("mailto")));
    // None of these sites reaches SiteDone, whether it was refused, timed out, was not HTML or was
    // missing.
    for (const char *none : {"loop", "chain", "private", "file", "slow", "image", "closed", "missing", "garbage"})
        EXPECT_FALSE(run.Found.contains(QString::fromLatin1(none))) << none;

    // Three contact pages at most, the about page is left; a name is sent as the Host.
    EXPECT_FALSE(srv.Requests().contains(QStringLiteral("/about.html")));
    // The site given by name sends "localhost:port" as its Host header, not the address it
    // connected to.
    EXPECT_TRUE(srv.Hosts().contains(QStringLiteral("localhost:%1").arg(srv.Port())));
    EXPECT_EQ(srv.Requests().count(QStringLiteral("/chain5")), 1);
    EXPECT_FALSE(srv.Requests().contains(QStringLiteral("/chain6"))) << "a sixth redirect is not followed";
    // In the redirect loop, /loop1 is asked once at most, so the loop is caught before its first
    // page comes round again.
    EXPECT_LE(srv.Requests().count(QStringLiteral("/loop1")), 1);

    ASSERT_FALSE(run.Progress.isEmpty());
    EXPECT_EQ(run.Progress.last(),
              std::make_tuple(int(sites.size()), int(sites.size()), 2 + 2 + 5 + 3 + 2 + 1 + 1 + 2));
    // The done count never goes down from one Progress to the next.
    for (qsizetype i = 1; i < run.Progress.size(); ++i)
        EXPECT_LE(std::get<0>(run.Progress[i - 1]), std::get<0>(run.Progress[i]));
}

TEST(EmailLookupTest, LoopbackIsSkippedWithoutTheTestSwitch)
{
    TSiteServer srv;
    srv.Page(QStringLiteral("/a/"), QStringLiteral("mailto.html"));
    // Without AllowLoopback, both the address and the localhost name are refused before any
    // request is sent.
    TEmailLookup sup; // default options: no loopback
    TRun run;
    RunToEnd(sup,
             {{QStringLiteral("1"), srv.Url(QStringLiteral("/a/"))},
              {QStringLiteral("2"), QStringLiteral("localhost:%1/a/").arg(srv.Port())}},
             run);
    EXPECT_EQ(run.Finished, 1);
    EXPECT_TRUE(run.Found.isEmpty());
    EXPECT_TRUE(srv.Requests().isEmpty());
    // Both refused sites still count as done, so the final Progress is (2, 2, 0).
    EXPECT_EQ(run.Progress.last(), std::make_tuple(2, 2, 0));
}

TEST(EmailLookupTest, StopDropsEverythingInFlight)
{
    TSiteServer srv;
    TResponse slow;
    slow.never = true;
    srv.Route(QStringLiteral("/slow"), slow);
    srv.Page(QStringLiteral("/a/"), QStringLiteral("mailto.html"));
    QList<TEmailSite> sites {{QStringLiteral("fast"), srv.Url(QStringLiteral("/a/"))}};
    // Twenty sites that never answer, behind one that answers at once.
    for (int i = 0; i < 20; ++i)
        sites.push_back({QString::number(i), srv.Url(QStringLiteral("/slow"))});
    TEmailLookup sup;
    TEmailLookupOptions opt = TestOptions();
    // A 60 s limit, so the slow sites are still open when Stop is called; it is the stop, not the
    // limit, that ends them.
    opt.TimeoutMs = 60000;
    opt.MaxParallel = 4;
    sup.SetOptions(opt);
    TRun run;
    // Stop as soon as the fast site has answered; the slow ones are still waiting.
    RunToEnd(sup, sites, run, [&](const QString &, const QString &, const QStringList &) { sup.Stop(); });
    EXPECT_EQ(run.Finished, 1);
    EXPECT_TRUE(run.Stopped);
    EXPECT_FALSE(sup.IsRunning());
    EXPECT_EQ(run.Found.keys(), QStringList {QStringLiteral("fast")});
    // With four slots and one taken by the fast site, at most three slow requests can have started
    // before the stop.
    EXPECT_LE(srv.Requests().count(QStringLiteral("/slow")), 3) << "queued sites are never started";
    // Nothing fires after the stop.
    QEventLoop idle;
    QTimer::singleShot(200, &idle, &QEventLoop::quit);
    idle.exec();
    EXPECT_EQ(run.Finished, 1);
    EXPECT_EQ(run.Found.size(), 1);
    // A new run can start afterwards.
    TRun again;
    // The same lookup runs again. The first run's connections died with its ctx, so only "again"
    // sees this run's signals.
    RunToEnd(sup, {{QStringLiteral("x"), srv.Url(QStringLiteral("/a/"))}}, again);
    // The stored mailto page gives two addresses.
    EXPECT_EQ(again.Found.value(QStringLiteral("x")).size(), 2);
}

TEST(EmailLookupTest, ClearedListGetsNoWriteIntoTheWrongRow)
{
    TSiteServer srv;
    srv.Page(QStringLiteral("/a/"), QStringLiteral("mailto.html"));
    srv.Page(QStringLiteral("/b/"), QStringLiteral("text.html"));
    TListingTable listings;
    // A reference to the record set, read after the run to check the EMAIL column.
    const TQavMemoryDataSet &mds = listings.Records();
    auto add = [&](const QString &no, const QString &url, const QString &email) {
        TListingRow row;
        row.NO = no;
        row.URL = url;
        row.EMAIL = email;
        listings.Append(row, TListingOrigin::Collected);
    };
    add(QStringLiteral("1"), srv.Url(QStringLiteral("/a/")), QString());
    add(QStringLiteral("2"), srv.Url(QStringLiteral("/b/")), QString());
    add(QStringLiteral("3"), QString(), QString());
    add(QStringLiteral("4"), srv.Url(QStringLiteral("/b/")), QStringLiteral("kept@own.com"));
    // EmailSitesOf takes rows with a web address and an empty EMAIL. Row 3 has no URL and row 4
    // already has an e-mail, so rows 1 and 2 remain, in row order.
    const QList<TEmailSite> sites = EmailSitesOf(&listings.Records());
    ASSERT_EQ(sites.size(), 2) << "only rows with a web address and no e-mail";
    EXPECT_EQ(sites[0].Key, QStringLiteral("1"));

    // The list is cleared and refilled while the lookup runs: row 1 now is another
    // business, row 2 the same one as before.
    listings.Clear();
    add(QStringLiteral("1"), QStringLiteral("http://elsewhere.test/"), QString());
    add(QStringLiteral("2"), srv.Url(QStringLiteral("/b/")), QString());

    TEmailLookup sup;
    sup.SetOptions(TestOptions());
    TRun run;
    int stored = 0;
    // StoreSiteEmails(listings, key, url, emails) writes only into the row with that key whose URL
    // is still the one looked up. Row 1 now has another URL and stays empty; row 2 matches, so
    // stored ends at 1.
    RunToEnd(sup, sites, run, [&](const QString &key, const QString &url, const QStringList &emails) {
        stored += StoreSiteEmails(&listings, key, url, emails);
    });
    EXPECT_EQ(run.Found.size(), 2);
    EXPECT_EQ(stored, 1);
    EXPECT_EQ(mds.FieldByName(QStringLiteral("EMAIL"))->RawCell(0), QString());
    // Several addresses are stored in one cell, joined with ";".
    EXPECT_EQ(mds.FieldByName(QStringLiteral("EMAIL"))->RawCell(1),
              QStringLiteral("sales@shop-b.com;partner.team@agency-b.com"));

    // Emptied completely: nothing to write, nothing breaks.
    listings.Clear();
    // With no rows left, the call writes nothing and returns false, and the record count stays 0.
    EXPECT_FALSE(
        StoreSiteEmails(&listings, QStringLiteral("2"), srv.Url(QStringLiteral("/b/")), {QStringLiteral("a1@b.com")}));
    EXPECT_EQ(mds.RecordCount(), 0);
}

TEST(EmailLookupTest, DestroyedWhileRunningIsSafe)
{
    TSiteServer srv;
    TResponse slow;
    slow.never = true;
    srv.Route(QStringLiteral("/slow"), slow);
    {
        TEmailLookup sup;
        sup.SetOptions(TestOptions());
        // One request that never answers and one to port 1, so work is still outstanding when the
        // scope ends.
        sup.Start({{QStringLiteral("1"), srv.Url(QStringLiteral("/slow"))},
                   {QStringLiteral("2"), QStringLiteral("localhost:1/")}});
        QEventLoop loop;
        QTimer::singleShot(150, &loop, &QEventLoop::quit);
        loop.exec();
        // The lookup must still be running at 150 ms: the slow site's 700 ms limit has not passed.
        EXPECT_TRUE(sup.IsRunning());
    }
    // Late answers and lookups for the destroyed object must not reach it.
    QEventLoop loop;
    // After the lookup is destroyed, events are allowed to arrive for 100 ms. The test passes if
    // none of them reaches the destroyed object.
    QTimer::singleShot(100, &loop, &QEventLoop::quit);
    loop.exec();
}

TEST(EmailLookupTest, CertificatesAreVerifiedAgainstTheSiteName)
{
    QFile certFile(TestPaths::data(QStringLiteral("sites/selfsigned-cert.pem")));
    QFile keyFile(TestPaths::data(QStringLiteral("sites/selfsigned-key.pem")));
    ASSERT_TRUE(certFile.open(QIODevice::ReadOnly) && keyFile.open(QIODevice::ReadOnly));
    // A self-signed certificate and its RSA key from the test data; the comments further down show
    // it is issued for "localhost".
    const QSslCertificate cert(certFile.readAll(), QSsl::Pem);
    const QSslKey key(keyFile.readAll(), QSsl::Rsa, QSsl::Pem);
    ASSERT_FALSE(cert.isNull());
    ASSERT_FALSE(key.isNull());

    // THttpResponder is given this TLS server, so every request goes over TLS with the certificate
    // above.
    auto *tls = new QSslServer;
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.setLocalCertificate(cert);
    conf.setPrivateKey(key);
    tls->setSslConfiguration(conf);
    // Counts the requests that reach the handler. A connection whose handshake is refused never
    // gets here.
    int requests = 0;
    THttpResponder server(
        [&requests](const THttpRequest &) {
            ++requests;
            THttpReply reply;
            reply.Body = "<a href=\"mailto:tls@shop-t.com\">m</a>";
            return reply;
        },
        tls);
    ASSERT_TRUE(server.Listen());

    // Control: a client that trusts this certificate does get the page from this server.
    {
        // A client that trusts the certificate and checks the name "localhost" while connecting to
        // 127.0.0.1. Its success shows that the certificate and server work, so the lookup's
        // refusals below come from its own checks.
        QSslSocket client;
        QSslConfiguration cc = client.sslConfiguration();
        cc.addCaCertificate(cert);
        client.setSslConfiguration(cc);
        client.setPeerVerifyName(QStringLiteral("localhost"));
        QByteArray got;
        QEventLoop loop;
        // The request is written only once the handshake is done.
        QObject::connect(&client, &QSslSocket::encrypted, &loop,
                         [&]() { client.write("GET /a/ HTTP/1.1\r\nHost: localhost\r\n\r\n"); });
        QObject::connect(&client, &QSslSocket::readyRead, &loop, [&]() { got += client.readAll(); });
        QObject::connect(&client, &QSslSocket::disconnected, &loop, &QEventLoop::quit);
        QObject::connect(&client, &QSslSocket::errorOccurred, &loop, &QEventLoop::quit);
        // A 30 s guard, as the disconnect and error signals are what normally end the loop.
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        client.connectToHostEncrypted(QStringLiteral("127.0.0.1"), server.Port());
        loop.exec();
        ASSERT_TRUE(got.contains("tls@shop-t.com")) << client.errorString().toStdString();
    }
    ASSERT_EQ(requests, 1);

    // The lookup trusts only the system's authorities: the page is never requested.
    TEmailLookup sup;
    sup.SetOptions(TestOptions());
    TRun run;
    // The lookup uses no extra authority here, so the handshake fails and the handler count stays
    // at 1.
    RunToEnd(sup, {{QStringLiteral("tls"), QStringLiteral("https://localhost:%1/a/").arg(server.Port())}}, run);
    EXPECT_EQ(run.Finished, 1);
    EXPECT_TRUE(run.Found.isEmpty());
    EXPECT_EQ(requests, 1);
    const TEmailSiteResult refused = sup.Results().value(
        EmailResultKey(QStringLiteral("tls"), QStringLiteral("https://localhost:%1/a/").arg(server.Port())));
    // A certificate refusal shows up as Unreachable with the Certificate reason, not as a site
    // without addresses.
    EXPECT_EQ(refused.Outcome, TEmailOutcome::Unreachable);
    EXPECT_EQ(refused.Reason, TUnreachableReason::Certificate);

    // Trusted, the same site answers: the connection goes to the checked address while the
    // certificate is checked against the name.
    TEmailLookupOptions trusting = TestOptions();
    // Adds this certificate to the authorities the lookup trusts.
    trusting.ExtraCaCertificates = {cert};
    TEmailLookup trustingSup; // a manager of its own: connections are cached per manager
    trustingSup.SetOptions(trusting);
    TRun ok;
    RunToEnd(trustingSup, {{QStringLiteral("tls"), QStringLiteral("https://localhost:%1/a/").arg(server.Port())}}, ok);
    EXPECT_EQ(ok.Found.value(QStringLiteral("tls")), QStringList {QStringLiteral("tls@shop-t.com")});
    // The trusted run reaches the handler, so the count rises to 2.
    EXPECT_EQ(requests, 2);

    // Trusted certificate, but issued for "localhost" only: reached by address, refused.
    TEmailLookup byAddress;
    byAddress.SetOptions(trusting);
    TRun wrongName;
    // The same trusted certificate, but the site is named by address. The name check fails, and
    // the count stays at 2.
    RunToEnd(byAddress, {{QStringLiteral("tls"), QStringLiteral("https://127.0.0.1:%1/a/").arg(server.Port())}},
             wrongName);
    EXPECT_TRUE(wrongName.Found.isEmpty());
    EXPECT_EQ(requests, 2);
}

// Every site ends as found, without an address, or unreachable with the reason, and the
// run counts each kind; a site that gives nothing is never reported as a success.
TEST(EmailLookupTest, EachSiteEndsWithAnOutcomeAndAReason)
{
    TSiteServer srv;
    srv.Page(QStringLiteral("/a/"), QStringLiteral("mailto.html"));
    TResponse plain;
    plain.body = "<html><body><p>Open daily, call us.</p></body></html>";
    srv.Route(QStringLiteral("/plain"), plain);
    TResponse slow;
    slow.never = true;
    srv.Route(QStringLiteral("/slow"), slow);
    TResponse huge;
    // 3 MB with no address at all, which the table below expects to end as TooLarge.
    huge.body = QByteArray(3 * 1024 * 1024, 'x');
    srv.Route(QStringLiteral("/huge"), huge);
    // The same, sent compressed: 40 MB that travel as 40 kB, the address in its first bytes.
    TResponse zipped;
    zipped.encoding = "deflate";
    zipped.body = qCompress("<p>first@zipped-site.com</p>" + QByteArray(40 * 1024 * 1024, 'x'), 9).mid(4);
    srv.Route(QStringLiteral("/zipped"), zipped);
    TResponse image;
    image.contentType = "image/png";
    // Only the PNG signature, sent as an image type.
    image.body = "\x89PNG\r\n";
    srv.Route(QStringLiteral("/img"), image);
    srv.Redirect(QStringLiteral("/private"), QStringLiteral("http://10.0.0.1/"));
    srv.Redirect(QStringLiteral("/loop1"), QStringLiteral("/loop2"));
    srv.Redirect(QStringLiteral("/loop2"), QStringLiteral("/loop1"));

    struct TCase
    {
        const char *key;
        QString url;
        TEmailOutcome outcome;
        TUnreachableReason reason;
    };
    using R = TUnreachableReason;
    // Each case: site key, URL, expected outcome and reason. "/gone" has no route and gets a 404.
    // The reserved .invalid name never resolves. The closed port refuses the connection.
    const QList<TCase> cases {
        {"found", srv.Url(QStringLiteral("/a/")), TEmailOutcome::Found, R::None},
        {"no address", srv.Url(QStringLiteral("/plain")), TEmailOutcome::NoAddress, R::None},
        {"name not found", QStringLiteral("http://no-such-host.invalid/"), TEmailOutcome::Unreachable, R::NameNotFound},
        {"refused", QStringLiteral("http://127.0.0.1:%1/").arg(ClosedPort()), TEmailOutcome::Unreachable, R::Refused},
        {"timeout", srv.Url(QStringLiteral("/slow")), TEmailOutcome::Unreachable, R::Timeout},
        {"too large", srv.Url(QStringLiteral("/huge")), TEmailOutcome::Unreachable, R::TooLarge},
        {"not html", srv.Url(QStringLiteral("/img")), TEmailOutcome::Unreachable, R::NotHtml},
        {"http status", srv.Url(QStringLiteral("/gone")), TEmailOutcome::Unreachable, R::HttpStatus},
        {"private", srv.Url(QStringLiteral("/private")), TEmailOutcome::Unreachable, R::PrivateAddress},
        {"redirect loop", srv.Url(QStringLiteral("/loop1")), TEmailOutcome::Unreachable, R::TooManyRedirects},
        {"bad address", QStringLiteral("ftp://127.0.0.1/"), TEmailOutcome::Unreachable, R::BadAddress},
    };
    QList<TEmailSite> sites;
    for (const TCase &c : cases)
        sites.push_back({QString::fromLatin1(c.key), c.url});
    TEmailLookup sup;
    sup.SetOptions(TestOptions());
    QHash<QString, TEmailSiteResult> reported;
    QObject ctx;
    // SiteResult carries the full result of every site, whether it was reached or not, while
    // SiteDone only carries the addresses.
    QObject::connect(&sup, &TEmailLookup::SiteResult, &ctx,
                     [&](const QString &key, const QString &, const TEmailSiteResult &r) { reported.insert(key, r); });
    TRun run;
    RunToEnd(sup, sites, run);

    for (const TCase &c : cases) {
        const QString key = QString::fromLatin1(c.key);
        // The result is read from Results() under the same EmailResultKey the lookup stored it
        // with.
        const TEmailSiteResult r = sup.Results().value(EmailResultKey(key, c.url));
        EXPECT_EQ(r.Outcome, c.outcome) << c.key;
        EXPECT_EQ(r.Reason, c.reason) << c.key;
        ASSERT_TRUE(reported.contains(key)) << c.key;
        EXPECT_EQ(reported.value(key).Outcome, c.outcome) << c.key;
    }
    // The HTTP status is kept on the result, so the unrouted path shows as 404.
    EXPECT_EQ(
        sup.Results().value(EmailResultKey(QStringLiteral("http status"), srv.Url(QStringLiteral("/gone")))).HttpStatus,
        404);
    EXPECT_EQ(sup.SitesFound(), 1);
    EXPECT_EQ(sup.SitesWithoutAddress(), 1);
    // All cases but "found" and "no address" are unreachable: 11 - 2 = 9.
    EXPECT_EQ(sup.SitesUnreachable(), int(cases.size()) - 2);
    EXPECT_EQ(sup.SitesDone(), int(cases.size()));
}

// A retry run fetches only the sites that could not be reached; a normal run after a
// lookup fetches nothing again.
TEST(EmailLookupTest, RetryFetchesOnlyUnreachableSites)
{
    TSiteServer srv;
    srv.Page(QStringLiteral("/a/"), QStringLiteral("mailto.html"));
    TResponse plain;
    plain.body = "<p>no address</p>";
    srv.Route(QStringLiteral("/plain"), plain);
    TListingTable listings;
    TQavMemoryDataSet *const mds = &listings.Records();
    // /later/ has no route yet, so in the first run that site ends unreachable.
    for (const auto &[no, path] : {std::pair {"1", "/a/"}, std::pair {"2", "/plain"}, std::pair {"3", "/later/"}}) {
        TListingRow row;
        row.NO = QString::fromLatin1(no);
        row.URL = srv.Url(QString::fromLatin1(path));
        listings.Append(row, TListingOrigin::Collected);
    }

    TEmailLookup sup;
    sup.SetOptions(TestOptions());
    // Writes each reported list into the row whose key and URL match.
    auto store = [&listings](const QString &key, const QString &url, const QStringList &emails) {
        StoreSiteEmails(&listings, key, url, emails);
    };
    // EmailSitesOf(rows, results, retry). Without retry it returns rows not yet looked up, all
    // three here. With retry it returns only rows whose result is unreachable, and there are none
    // before any run.
    ASSERT_EQ(EmailSitesOf(mds, sup.Results(), false).size(), 3);
    EXPECT_TRUE(EmailSitesOf(mds, sup.Results(), true).isEmpty());
    TRun first;
    RunToEnd(sup, EmailSitesOf(mds, sup.Results(), false), first, store);
    // The first run ends with one site found, one without an address and one unreachable.
    EXPECT_EQ(sup.SitesUnreachable(), 1);
    // Every row now has a result, so even the row without an address is not offered again.
    EXPECT_TRUE(EmailSitesOf(mds, sup.Results(), false).isEmpty()) << "every site was looked up once";

    // The site comes up; the retry asks it alone.
    srv.Page(QStringLiteral("/later/"), QStringLiteral("text.html"));
    const QList<TEmailSite> retry = EmailSitesOf(mds, sup.Results(), true);
    ASSERT_EQ(retry.size(), 1);
    EXPECT_EQ(retry[0].Key, QStringLiteral("3"));
    // Marks where the retry's requests begin in the recorded list.
    const qsizetype before = srv.Requests().size();
    TRun second;
    RunToEnd(sup, retry, second, store);
    // Every new request is for the retried site's pages only.
    for (const QString &path : srv.Requests().mid(before))
        EXPECT_TRUE(path.startsWith(QStringLiteral("/later/"))) << path.toStdString();
    // The counters cover only the latest run: the retry did one site and found it.
    EXPECT_EQ(sup.SitesDone(), 1);
    EXPECT_EQ(sup.SitesFound(), 1);
    // Row index 2 holds key "3", which now carries the text page's two addresses.
    EXPECT_EQ(mds->FieldByName(QStringLiteral("EMAIL"))->RawCell(2),
              QStringLiteral("sales@shop-b.com;partner.team@agency-b.com"));
    // After the retry, no row is offered again by either kind of run.
    EXPECT_TRUE(EmailSitesOf(mds, sup.Results(), true).isEmpty());
    EXPECT_TRUE(EmailSitesOf(mds, sup.Results(), false).isEmpty());
}
