// The e-mail lookup over whole sites served on 127.0.0.1 under their own names
// (tests/data/sites/hosts): each site gives exactly the contacts a person would take
// from it, and none of its decoys; and the run is polite to the hosts it visits.
#include <QEventLoop>
#include <QHash>
#include <QSet>
#include <QTimer>
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "FixtureSites.h"
#include "HttpResponder.h"
#include "email/EmailLookup.h"
#include "email/EmailSites.h"
#include "email/SocialProfiles.h"

namespace {

using S = TContactSource;

// Returns the word each source shows as in a comparison line. The switch has no default, so an
// unhandled enumerator falls through to "?" and shows up in a failure message instead of being
// dropped.
const char *SourceName(TContactSource how)
{
    switch (how) {
    case S::Text: return "text";
    case S::Link: return "link";
    case S::Cloudflare: return "cloudflare";
    case S::JsonLd: return "json-ld";
    case S::Deobfuscated: return "deobfuscated";
    case S::Script: return "script";
    }
    return "?";
}

// One address a site must give: the address as kept, the encoded path of the page it came from,
// how it was read, and whether it is a credit. The test drops credit addresses from the listing's
// e-mails but keeps them in Found.
struct TExpectedEmail
{
    const char *address;
    const char *page; // the path it was found on
    TContactSource how;
    // Most table entries give three values, so they take false here; only the credit rows set it.
    bool credit = false;
};

// The expected result of one fixture site. Every list is compared whole and in order, so an extra,
// missing or reordered item fails the test. The decoys are substrings that must never appear in a
// kept address or social URL.
struct TExpectedSite
{
    const char *host;
    TEmailOutcome outcome;
    std::vector<TExpectedEmail> found; // in the order kept
    std::vector<const char *> social;  // "network url", in the fixed order of the networks
    std::vector<const char *> phones;
    std::vector<const char *> pages;  // read, in order
    std::vector<const char *> decoys; // never kept
};

// "address page how [credit]" for a readable comparison.
std::vector<std::string> Lines(const QList<TFoundEmail> &found)
{
    std::vector<std::string> out;
    // The path is taken fully encoded, so non-ASCII paths compare byte for byte with the
    // percent-encoded paths in the table.
    for (const TFoundEmail &e : found)
        out.push_back(QStringLiteral("%1 %2 %3%4")
                          .arg(e.Address, e.Page.path(QUrl::FullyEncoded), QLatin1String(SourceName(e.How)),
                               e.Credit ? QStringLiteral(" credit") : QString())
                          .toStdString());
    return out;
}

// Builds the expected lines in the same "address page how [credit]" shape, so gtest's diff of the
// two vectors lines up entry by entry.
std::vector<std::string> Lines(const std::vector<TExpectedEmail> &found)
{
    std::vector<std::string> out;
    for (const TExpectedEmail &e : found)
        out.push_back(std::string(e.address) + ' ' + e.page + ' ' + SourceName(e.how) + (e.credit ? " credit" : ""));
    return out;
}

// Copies the C strings into std::string, so EXPECT_EQ compares contents and not pointers, and
// failures print readably.
std::vector<std::string> Strings(const std::vector<const char *> &items)
{
    return std::vector<std::string>(items.begin(), items.end());
}

// Gives the same std::string shape to Qt lists, so they compare with the table's lists.
std::vector<std::string> Strings(const QStringList &items)
{
    std::vector<std::string> out;
    for (const QString &s : items)
        out.push_back(s.toStdString());
    return out;
}

// The table is built once, on first call, as a function-local static. The test first checks that
// its hosts are exactly the served hosts, so a site added on either side alone fails at once.
const std::vector<TExpectedSite> &Sites()
{
    // Field order in each entry: host, outcome, found, social ("network url"), phones, pages read,
    // decoys. A decoy like "sharer" or "intent" is a fragment that rules out any share link kept
    // as a profile. An entry can end as NoAddress and still have phones and pages read.
    static const std::vector<TExpectedSite> sites = {
        {"harbour-dental.co.uk",
         TEmailOutcome::Found,
         {{"reception@harbour-dental.co.uk", "/", S::Cloudflare},
          {"appointments@harbour-dental.co.uk", "/contact/", S::Cloudflare},
          {"practice.manager@harbour-dental.co.uk", "/about-us/", S::Text}},
         {"facebook https://www.facebook.com/harbourdentalwhitby",
          "instagram https://www.instagram.com/harbour.dental"},
         {"+441947600123", "+44-1947-600-999"},
         {"/", "/contact/", "/about-us/", "/our-team/"},
         {"you@example.com", "https://www.facebook.com/themesmithstudio", "sharer", "intent", "shareArticle"}},
        {"brightpath-consulting.com",
         TEmailOutcome::Found,
         {{"hello@brightpath-consulting.com", "/", S::JsonLd},
          {"sales@brightpath-consulting.com", "/", S::JsonLd},
          {"support@brightpath-consulting.com", "/", S::JsonLd}},
         {"facebook https://www.facebook.com/BrightPathConsulting", "instagram https://www.instagram.com/brightpathco",
          "linkedin https://www.linkedin.com/company/brightpath-consulting", "x https://x.com/brightpathco",
          "youtube https://www.youtube.com/@brightpathconsulting", "whatsapp https://wa.me/14155550142"},
         {"+1-415-555-0142", "+1 415 555 0199"},
         {"/", "/contact-us"},
         {"logo@2x.png", "C3xYz12AbCd", "sharer", "intent", "share-offsite", "send?text"}},
        {"baeckerei-sonnenschein.de",
         TEmailOutcome::Found,
         {{"info@baeckerei-sonnenschein.de", "/impressum.html", S::Deobfuscated},
          {"bestellung@baeckerei-sonnenschein.de", "/impressum.html", S::Deobfuscated},
          {"altstadt@baeckerei-sonnenschein.de", "/ueber-uns.html", S::Text},
          {"kontakt@pixelwerk-agentur.de", "/", S::Text, true}},
         {},
         {"+49 341 1234567"},
         {"/", "/impressum.html", "/ueber-uns.html"},
         {"ihre@email.de"}},
        {"cafe-sakura.jp",
         TEmailOutcome::Found,
         {{"info@cafe-sakura.jp", "/%E3%81%8A%E5%95%8F%E3%81%84%E5%90%88%E3%82%8F%E3%81%9B/", S::Deobfuscated},
          {"order@cafe-sakura.jp", "/legal/tokushoho.html", S::Text},
          {"shibuya@cafe-sakura.jp", "/shop/", S::Text}},
         {"instagram https://www.instagram.com/cafe_sakura_tokyo"},
         {},
         {"/", "/%E3%81%8A%E5%95%8F%E3%81%84%E5%90%88%E3%82%8F%E3%81%9B/", "/legal/tokushoho.html", "/shop/"},
         {"taro@example.jp"}},
        {"lin-tea.com.tw",
         TEmailOutcome::Found,
         {{"service@lin-tea.com.tw", "/", S::Text}, {"wholesale@lin-tea.com.tw", "/about.html", S::Text}},
         {},
         {},
         {"/", "/about.html"},
         {}},
        {"glow-salon.com",
         TEmailOutcome::Found,
         {{"hello@glow-salon.com", "/", S::Text}, {"glowsalon.bookings@gmail.com", "/", S::Script}},
         {},
         {},
         {"/"},
         {"sentry", "no-reply@wix.com", "wixpress", "support@bookwidget.io", "help@bookwidget.io",
          "reservations@bookwidget.io", "noreply@glow-salon.com", "name@example.com", "votre@email.fr",
          "john.doe@example.com", "logo@2x.png"}},
        {"greenleaf-landscaping.com",
         TEmailOutcome::Found,
         {{"office@greenleaf-landscaping.com", "/get-in-touch/", S::Text},
          {"careers@greenleaf-landscaping.com", "/get-in-touch/", S::Text},
          {"greenleaf.riverside@outlook.com", "/get-in-touch/", S::Text}},
         {},
         {},
         {"/", "/get-in-touch/"},
         {}},
        {"hotel-alpenblick.at",
         TEmailOutcome::Found,
         {{"rezeption@hotel-alpenblick.at", "/index.php/kontakt", S::Deobfuscated},
          {"info@hotel-alpenblick.at", "/index.php/kontakt", S::Deobfuscated}},
         {},
         {"+43 5356 12345"},
         {"/", "/index.php/kontakt", "/index.php/impressum"},
         {}},
        {"klinik-sehat.co.id",
         TEmailOutcome::Found,
         {{"admin@klinik-sehat.co.id", "/hubungi-kami/", S::Text},
          {"pendaftaran@klinik-sehat.co.id", "/hubungi-kami/", S::Text}},
         {"whatsapp https://wa.me/6281234567890"},
         {},
         {"/", "/hubungi-kami/", "/tentang-kami/"},
         {}},
        {"dar-alward.ae",
         TEmailOutcome::Found,
         {{"info@dar-alward.ae", "/%D8%A7%D8%AA%D8%B5%D9%84-%D8%A8%D9%86%D8%A7/", S::Text},
          {"orders@dar-alward.ae", "/%D8%A7%D8%AA%D8%B5%D9%84-%D8%A8%D9%86%D8%A7/", S::Text}},
         {},
         {},
         {"/", "/%D8%A7%D8%AA%D8%B5%D9%84-%D8%A8%D9%86%D8%A7/", "/%D9%85%D9%86-%D9%86%D8%AD%D9%86/"},
         {}},
        {"kardesler-mobilya.com.tr",
         TEmailOutcome::Found,
         {{"satis@kardesler-mobilya.com.tr", "/iletisim", S::Text},
          {"MUHASEBE@KARDESLER-MOBILYA.COM.TR", "/iletisim", S::Text}},
         {},
         {},
         {"/", "/iletisim", "/hakkimizda"},
         {}},
        {"quickfix-plumbing.com",
         TEmailOutcome::NoAddress,
         {},
         {},
         {"+1-303-555-0187"},
         {"/", "/contact.html"},
         {"your@email.com"}},
        {"northwind-books.com",
         TEmailOutcome::Found,
         {{"info@northwind-books.com", "/", S::Text},
          {"orders@northwind-books.com", "/contact/", S::Link},
          {"events@northwind-books.com", "/contact/", S::Link},
          {"careers@northwind-books.com", "/about/", S::Text},
          {"info@harbor-print.com", "/contact/", S::Text},
          {"j.miller@giftcard-partner.com", "/contact/", S::Text},
          {"northwind.riverside@gmail.com", "/contact/", S::Text},
          {"studio@inkwell-studio.com", "/", S::Text, true}},
         {},
         {},
         {"/", "/contact/", "/about/"},
         {}},
        {"oconnor-joinery.ie",
         TEmailOutcome::Found,
         {{"info@oconnor-joinery.ie", "/", S::Deobfuscated},
          {"sales@oconnor-joinery.ie", "/contact.html", S::Deobfuscated},
          {"accounts@oconnor-joinery.ie", "/contact.html", S::Deobfuscated},
          {"quotes@oconnor-joinery.ie", "/contact.html", S::Text},
          {"ADMIN@OCONNOR-JOINERY.IE", "/contact.html", S::Text}},
         {},
         {},
         {"/", "/contact.html"},
         {"us@the", "us@oconnor-joinery.ie"}},
    };
    return sites;
}

TEmailLookupOptions FixtureOptions()
{
    TEmailLookupOptions o;
    o.AllowLoopback = true;
    o.TimeoutMs = 5000;
    o.HostAddresses = TFixtureSites::Addresses();
    return o;
}

// Runs the lookup to its end; the guard only keeps a broken build from hanging the test.
void RunToEnd(TEmailLookup &lookup, const QList<TEmailSite> &sites)
{
    // The loop ends on Finished. The single-shot guard fails the test and quits after 120000 ms if
    // Finished never comes.
    QEventLoop loop;
    QObject::connect(&lookup, &TEmailLookup::Finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(120000, &loop, [&loop] {
        ADD_FAILURE() << "no end after 120 s";
        loop.quit();
    });
    // Start can end the run before returning, when Finished has already fired. Calling exec then
    // would wait for the guard, so the loop only runs while the lookup is still running.
    lookup.Start(sites);
    if (lookup.IsRunning())
        loop.exec();
}

} // namespace

TEST(EmailSitesTest, EachSiteGivesTheContactsAPersonTakes)
{
    // Nothing else is meaningful if the fixture server could not bind, so this is an ASSERT.
    TFixtureSites server;
    ASSERT_TRUE(server.IsListening());
    // Every site of the table is served, and every served site is in the table.
    QStringList hosts;
    for (const TExpectedSite &site : Sites())
        hosts << QString::fromLatin1(site.host);
    // Sorted so that the table's own order does not matter in the comparison with the served host
    // list.
    hosts.sort();
    ASSERT_EQ(hosts, TFixtureSites::Hosts());

    QList<TEmailSite> sites;
    for (const TExpectedSite &site : Sites())
        sites.push_back({QString::fromLatin1(site.host), server.Url(QString::fromLatin1(site.host))});
    TEmailLookup lookup;
    lookup.SetOptions(FixtureOptions());
    // Records what SiteDone hands out per key. It is compared with r.Emails below, so the signal
    // and the stored result must agree. A site with no SiteDone reads as an empty list.
    QHash<QString, QStringList> written;
    // The lookup itself is the context object, so the connection lives exactly as long as the
    // lookup.
    QObject::connect(&lookup, &TEmailLookup::SiteDone, &lookup,
                     [&](const QString &key, const QString &, const QStringList &emails) { written[key] = emails; });
    RunToEnd(lookup, sites);

    for (const TExpectedSite &expected : Sites()) {
        SCOPED_TRACE(expected.host);
        const QString host = QString::fromLatin1(expected.host);
        // Results are keyed by EmailResultKey(key, url), here the host and its served URL. A
        // missing entry gives a default result, which then fails the outcome check.
        const TEmailSiteResult r = lookup.Results().value(EmailResultKey(host, server.Url(host)));
        EXPECT_EQ(r.Outcome, expected.outcome);
        EXPECT_EQ(Lines(r.Found), Lines(expected.found));
        // The listing gets every address but the credit's, in the same order.
        std::vector<std::string> forListing;
        // Example: the bakery site keeps four addresses, and its last one is a credit, so the
        // listing must get only the first three, in the same order.
        for (const TExpectedEmail &e : expected.found)
            if (!e.credit)
                forListing.push_back(e.address);
        EXPECT_EQ(Strings(r.Emails), forListing);
        EXPECT_EQ(Strings(written.value(host)), forListing);
        // Every kept address must come from a page on the site's own host, never from a page of
        // another host reached through a link.
        for (const TFoundEmail &e : r.Found)
            EXPECT_EQ(e.Page.host(), host) << e.Address.toStdString();

        std::vector<std::string> social;
        for (const TSocialProfile &p : r.Social)
            social.push_back(QString(EmailScan::SocialNetworkName(p.Network) + u' ' + p.Url).toStdString());
        EXPECT_EQ(social, Strings(expected.social));
        std::vector<std::string> phones;
        for (const TFoundPhone &p : r.Phones)
            phones.push_back(p.Number.toStdString());
        EXPECT_EQ(phones, Strings(expected.phones));
        std::vector<std::string> pages;
        for (const QUrl &page : r.PagesRead)
            pages.push_back(page.path(QUrl::FullyEncoded).toStdString());
        EXPECT_EQ(pages, Strings(expected.pages));

        // No decoy anywhere in what the site gave.
        QString all;
        // Addresses and social URLs are joined with newlines, so a decoy cannot match text that
        // runs across two separate items.
        for (const TFoundEmail &e : r.Found)
            all += e.Address + u'\n';
        for (const TSocialProfile &p : r.Social)
            all += p.Url + u'\n';
        for (const char *decoy : expected.decoys)
            EXPECT_FALSE(all.contains(QString::fromUtf8(decoy), Qt::CaseInsensitive)) << decoy;
    }
}

// Sites run side by side, each one page at a time, and no host gets more than two
// requests at once, however many of its sites are in the list.
TEST(EmailSitesTest, PoliteToEachHost)
{
    // Counts the requests open right now and the highest number seen at once.
    struct TInFlight
    {
        int now = 0, most = 0;
    };
    // byHost is keyed by the Host header without its port. bySite is keyed by host plus the first
    // path segment, e.g. "mall.test" and "/shop3/contact" give "mall.test/shop3". all counts
    // across every host.
    std::map<QString, TInFlight> byHost, bySite;
    TInFlight all;
    // Raises the count and keeps the peak in one step: now goes 1 to 2, and most becomes 2 if it
    // was lower.
    const auto enter = [](TInFlight &f) { f.most = std::max(f.most, ++f.now); };
    THttpResponder server([&](const THttpRequest &request) {
        // A Host header such as "mall.test:41234" is cut at the colon to "mall.test".
        const QString host = QString::fromUtf8(request.Header("host")).section(u':', 0, 0);
        const QString path = QString::fromUtf8(request.Target);
        const QString site = host + path.section(u'/', 0, 1);
        enter(byHost[host]);
        enter(bySite[site]);
        enter(all);
        THttpReply reply;
        // Each answer is held for 150 ms, so requests that the lookup lets overlap really are open
        // at the same time and get counted.
        reply.DelayMs = 150;
        // Leaves the counts as the answer goes out: a site's next request can only follow it.
        QTimer::singleShot(reply.DelayMs, [&byHost, &bySite, &all, host, site] {
            --byHost[host].now;
            --bySite[site].now;
            --all.now;
        });
        // Every page but a contact page links to "<site>/contact" and "<site>/impressum". The
        // contact page holds one address made from the host. So each site has three pages: home,
        // contact and impressum.
        if (!path.endsWith(QLatin1String("/contact")))
            reply.Body = "<a href=\"" + path.section(u'/', 0, 1).toUtf8() + "/contact\">Contact</a>" + "<a href=\""
                + path.section(u'/', 0, 1).toUtf8() + "/impressum\">Impressum</a>";
        else
            reply.Body = "<p>" + host.toUtf8() + "@example.org</p>";
        return reply;
    });
    ASSERT_TRUE(server.Listen());

    TEmailLookupOptions options;
    options.AllowLoopback = true;
    options.TimeoutMs = 10000;
    // Eight parallel slots is more than the four hosts need, so the per-host and per-site limits
    // seen below come from the lookup's own rules, not from this cap.
    options.MaxParallel = 8;
    QList<TEmailSite> sites;
    // Six sites on one host, and three hosts with a site each.
    for (int i = 0; i < 6; ++i)
        sites.push_back(
            {QStringLiteral("mall%1").arg(i), QStringLiteral("http://mall.test:%1/shop%2/").arg(server.Port()).arg(i)});
    for (const char *name : {"one.test", "two.test", "three.test"}) {
        // Every test name is mapped to the loopback address, so all requests reach this one
        // responder.
        options.HostAddresses.insert(QLatin1String(name), QHostAddress(QHostAddress::LocalHost));
        sites.push_back(
            {QLatin1String(name), QStringLiteral("http://%1:%2/home/").arg(QLatin1String(name)).arg(server.Port())});
    }
    options.HostAddresses.insert(QStringLiteral("mall.test"), QHostAddress(QHostAddress::LocalHost));

    TEmailLookup lookup;
    lookup.SetOptions(options);
    RunToEnd(lookup, sites);
    // All nine sites must finish, and none may end unreachable.
    EXPECT_EQ(lookup.SitesDone(), int(sites.size()));
    EXPECT_EQ(lookup.SitesUnreachable(), 0);

    // The shared host reaches exactly two requests at once, not one and not more, even with six of
    // its sites queued and slots free.
    EXPECT_EQ(byHost[QStringLiteral("mall.test")].most, 2) << "two requests at once to the shared host, no more";
    for (const char *name : {"one.test", "two.test", "three.test"})
        EXPECT_EQ(byHost[QLatin1String(name)].most, 1) << name;
    for (const auto &[site, inFlight] : bySite)
        EXPECT_EQ(inFlight.most, 1) << "one page of a site at a time: " << site.toStdString();
    // At least four requests were open at once across hosts, so the hosts ran side by side and not
    // one after another.
    EXPECT_GE(all.most, 4) << "the hosts are asked side by side";
    // Each site read its home page and both of its pages.
    for (const TEmailSite &site : sites)
        EXPECT_EQ(lookup.Results().value(EmailResultKey(site.Key, site.Url)).PagesRead.size(), 3)
            << site.Key.toStdString();
}
