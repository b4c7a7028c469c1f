// How the e-mail lookup reads one page and weighs what it found: every form an address
// takes on a page, the decoys a person would not take, the ranking of a site's
// addresses, the pages that hold contacts in the languages of our users, social
// profiles against share buttons, phones.
#include <QStringList>
#include <gtest/gtest.h>

#include "email/AddressText.h"
#include "email/ContactPages.h"
#include "email/EmailScan.h"
#include "email/SiteContacts.h"
#include "email/SocialProfiles.h"

// Failures print addresses as text.
void PrintTo(const QString &text, std::ostream *out) { *out << '"' << text.toStdString() << '"'; }

namespace {

using S = TContactSource;

// Builds the hex text that the Cloudflare forms carry: one key byte, then each byte of the text
// XORed with that key, all hex-encoded. For "a" with key 0x42 the bytes are 0x42 and 0x61^0x42 =
// 0x23, so the result is "4223".
QString Hex(const QByteArray &text, char key)
{
    // The key comes first, so the first two hex digits are the key and every later pair is one
    // encoded byte.
    QByteArray bytes(1, key);
    // Each byte is XORed on its own, so the result has two hex digits for the key plus two for
    // each byte of the text.
    for (char c : text)
        bytes += char(c ^ key);
    // toHex gives only ASCII hex digits, so reading them as Latin-1 loses nothing.
    return QString::fromLatin1(bytes.toHex());
}

// Turns each source into the word the expected lists use, so a failing case shows which reader
// found the address.
const char *SourceName(TContactSource how)
{
    // There is one case for each of the six sources named here, and each returns at once, so
    // nothing falls through between cases.
    switch (how) {
    case S::Text: return "text";
    case S::Link: return "link";
    case S::Cloudflare: return "cloudflare";
    case S::JsonLd: return "json-ld";
    case S::Deobfuscated: return "deobfuscated";
    case S::Script: return "script";
    }
    // Reached only by a value that matches none of the cases, which then prints as "?" rather than
    // as one of the real words.
    return "?";
}

// "address how [credit]" of each address the page gives.
QStringList Read(const QString &html)
{
    // Holds one line per address, in the order ScanHtml gives them, so each expected list checks
    // the order and the count as well as the addresses.
    QStringList out;
    const EmailScan::TPageScan scan = EmailScan::ScanHtml(html, QUrl(QStringLiteral("https://www.shop.com/")), 8);
    // Only the addresses are read here; the phones and profiles from the same scan are checked in
    // the profile test.
    for (const TFoundEmail &e : scan.Emails)
        out << e.Address + u' ' + QLatin1String(SourceName(e.How)) + (e.Credit ? QStringLiteral(" credit") : QString());
    return out;
}

} // namespace

TEST(EmailReadersTest, EveryFormAnAddressTakes)
{
    // The span case and the absolute-link case share this value, so both must give the same
    // address. The hex text starts with "42" for the key, followed by 22 digits for the 11
    // characters.
    const QString cf = Hex("cf@shop.com", 0x42);
    // An unnamed struct is enough here, because the array is its only use.
    const struct
    {
        QString html;
        // The order counts. The linked-data case expects the top-level email before the contact
        // point's two, and the mailto case expects the cc address after the two in the link.
        QStringList found;
    } cases[] = {
        // Cloudflare: the span a script fills in, the protected link, a subject in it
        {QStringLiteral("<span class=\"__cf_email__\" data-cfemail=\"%1\">[email&#160;protected]</span>").arg(cf),
         {"cf@shop.com cloudflare"}},
        {QStringLiteral("<a href=\"/cdn-cgi/l/email-protection#%1\">mail us</a>")
             .arg(Hex("a@shop.com?subject=Hi", 0x13)),
         {"a@shop.com cloudflare"}},
        {QStringLiteral("<a href=\"https://www.shop.com/cdn-cgi/l/email-protection#%1\">x</a>").arg(cf),
         {"cf@shop.com cloudflare"}},
        // linked data: "mailto:", arrays, contact points; a block that is no JSON still gives its strings
        {QStringLiteral("<script type=\"application/ld+json\">{\"@type\":\"Store\",\"email\":\"mailto:ld@shop.com\","
                        "\"contactPoint\":[{\"email\":[\"b@shop.com\",\"c@shop.com\"]}]}</script>"),
         {"ld@shop.com json-ld", "b@shop.com json-ld", "c@shop.com json-ld"}},
        {QStringLiteral("<script type=\"application/ld+json\">{email: 'broken@shop.com'</script>"),
         {"broken@shop.com script"}},
        // mailto: with a subject, percent-encoding, several addresses, cc, references
        {QStringLiteral("<a href=\"mailto:a%40shop.com,b@shop.com?subject=Hi%20there&amp;cc=c@shop.com\">x</a>"),
         {"a@shop.com link", "b@shop.com link", "c@shop.com link"}},
        {QStringLiteral("<a href=\"mailto:info&#64;shop.com\">write</a>"), {"info@shop.com link"}},
        // scripts: a JSON string is data; pieces put together were hidden
        {QStringLiteral("<script>window.__DATA__={\"owner\":{\"email\":\"owner@gmail.com\"}};</script>"),
         {"owner@gmail.com script"}},
        {QStringLiteral("<script>var u='in'+'fo'; var d='shop'+'.com'; document.write(u+'&#64;'+d);</script>"),
         {"info@shop.com deobfuscated"}},
        {QStringLiteral("<a href=\"#\" onclick=\"location.href='mai'+'lto:'+'sales'+'@'+'shop.com'\">mail</a>"),
         {"sales@shop.com deobfuscated"}},
        {QStringLiteral("<script type=\"text/template\">tpl@shop.com</script>"), {}},
        {QStringLiteral("<joomla-hidden-mail is-link=\"1\" first=\"aW5mbw==\" last=\"c2hvcC5jb20=\">protected"
                        "</joomla-hidden-mail>"),
         {"info@shop.com deobfuscated"}},
        // the disguises people write
        {QStringLiteral("info at shop dot com"), {"info@shop.com deobfuscated"}},
        {QStringLiteral("INFO AT SHOP DOT CO DOT UK"), {"INFO@SHOP.CO.UK deobfuscated"}},
        {QStringLiteral("info [at] shop [dot] com, kontakt(at)shop.de, office {at} shop {dot} at"),
         {"info@shop.com deobfuscated", "kontakt@shop.de deobfuscated", "office@shop.at deobfuscated"}},
        {QStringLiteral("ventas arroba tienda punto es"), {"ventas@tienda.es deobfuscated"}},
        {QString::fromUtf8("info\xEF\xBC\xA0shop.com"), {"info@shop.com deobfuscated"}},
        {QStringLiteral("info&#64;shop.com sales&commat;shop.com"), {"info@shop.com text", "sales@shop.com text"}},
        {QStringLiteral("info<b>@</b>shop.com"), {"info@shop.com text"}},
        // "replace X with @" notes in the languages of our users
        {QString::fromUtf8("sales\xE2\x98\x85shop.com (replace \xE2\x98\x85 with @)"), {"sales@shop.com deobfuscated"}},
        {QStringLiteral("info#shop.de (bitte ersetzen Sie # durch @)"), {"info@shop.de deobfuscated"}},
        {QStringLiteral("info#shop.de (# durch @ ersetzen)"), {"info@shop.de deobfuscated"}},
        {QStringLiteral("contact#boutique.fr (remplacez # par @)"), {"contact@boutique.fr deobfuscated"}},
        {QStringLiteral("info*tienda.es (reemplaza * por @)"), {"info@tienda.es deobfuscated"}},
        {QString::fromUtf8(
             "info#shop.cn\xEF\xBC\x88\xE8\xAF\xB7\xE5\xB0\x86#\xE6\x9B\xBF\xE6\x8D\xA2\xE4\xB8\xBA@\xEF\xBC\x89"),
         {"info@shop.cn deobfuscated"}}, // （请将#替换为@）
        {QString::fromUtf8(
             "info\xE2\x98\x85shop.jp\xEF\xBC\x88\xE2\x98\x85\xE3\x82\x92@\xE3\x81\xAB\xE5\xA4\x89\xE3\x81\x88"
             "\xE3\x81\xA6\xE3\x81\x8F\xE3\x81\xA0\xE3\x81\x95\xE3\x81\x84\xEF\xBC\x89"),
         {"info@shop.jp deobfuscated"}}, // （★を@に変えてください）
        // upper case: kept as written, one address whatever the case
        {QStringLiteral("INFO@SHOP.COM or Info@Shop.com"), {"INFO@SHOP.COM text"}},
        // no address: words that only look like the disguise, a link's user, hidden markup
        {QStringLiteral("Meet us at the market every Saturday. Look at this dot matrix. We are at shop.com"), {}},
        {QStringLiteral("<a href=\"https://user@shop.com/\">x</a> https://admin@shop.com/login"), {}},
        {QStringLiteral("info</p><p>@shop.com"), {}},
        {QStringLiteral("<!-- hidden@shop.com --><style>.a{content:'s@shop.com'}</style>"), {}},
    };
    // EXPECT rather than ASSERT, so one failing case still lets the others run. The printed markup
    // shows which fragment failed.
    for (const auto &c : cases)
        EXPECT_EQ(Read(c.html), c.found) << c.html.toStdString();
}

// The footer's credit of whoever made the site is marked; the same address elsewhere,
// or an address in the footer without such words, is not.
TEST(EmailReadersTest, TheMakersCreditIsMarked)
{
    // Each case is a fragment and the single line Read must give for it. In the "Joe's Plumbing"
    // case the words "Website design by" come after the address, and that address is still not
    // marked.
    const struct
    {
        // Kept as raw UTF-8 bytes so the Chinese footer can be written as escapes; the loop
        // decodes them.
        const char *html;
        // Every case gives exactly one address, so these cases test only the credit mark and not
        // the finding.
        QStringList found;
    } cases[] = {
        {"<footer><p>Webdesign by <a href=\"mailto:studio@agency.com\">Agency</a></p></footer>",
         {"studio@agency.com link credit"}},
        {"<div id=\"footer\">&copy; Shop &middot; Website by Pixel &ndash; hi@pixel.io</div>",
         {"hi@pixel.io text credit"}},
        {"<div class=\"site-info\">Sitio desarrollado por Web &amp; Co: web@webco.es</div>",
         {"web@webco.es text credit"}},
        {"<footer>\xE7\xBD\x91\xE7\xAB\x99\xE5\xBB\xBA\xE8\xAE\xBE\xEF\xBC\x9Aweb@jianzhan.cn</footer>",
         {"web@jianzhan.cn text credit"}}, // 网站建设：
        {"<p>Talk to our designer: hi@pixel.io</p><footer>Design by Pixel, hi@pixel.io</footer>", {"hi@pixel.io text"}},
        {"<footer>Contact: hello@shop.com</footer>", {"hello@shop.com text"}},
        {"<footer>&copy; Joe's Plumbing &middot; joesplumbing@gmail.com &middot; Website design by Pixel</footer>",
         {"joesplumbing@gmail.com text"}},
        {"<footer>Powered by Wix &middot; joesplumbing@gmail.com</footer>", {"joesplumbing@gmail.com text"}},
        {"<footer><p>Design: Pixel</p><p>Shop: hello@shop.com</p></footer>", {"hello@shop.com text"}},
        {"<main>Interior design studio: hello@studio.com</main>", {"hello@studio.com text"}},
    };
    // fromUtf8 is needed for the escaped Chinese credit words, which Latin-1 would turn into other
    // characters.
    for (const auto &c : cases)
        EXPECT_EQ(Read(QString::fromUtf8(c.html)), c.found) << c.html;
}

TEST(EmailReadersTest, DecoysNobodyWritesTo)
{
    for (const char *decoy :
         {// placeholders of forms, in our users' languages
          "name@example.com", "you@yourdomain.com", "ihre@email.de", "max.mustermann@musterfirma.de",
          "vorname.nachname@firma-beispiel.de", "votre@email.fr", "prenom.nom@exemple.fr", "tu@correo.com",
          "nombre@tudominio.com", "seu@email.com", "nome@exemplo.com.br", "mario.rossi@esempio.it", "naam@voorbeeld.nl",
          "taro@example.jp", "nama@contoh.co.id", "isim@ornek.com", "john.doe@gmail.com",
          // error trackers, site builders, vendors, noreply
          "0a1b2c3d@o450123.ingest.sentry.io", "abc@sentry.wixpress.com", "support@wix.com", "no-reply@squarespace.com",
          "noreply@shop.com", "do_not_reply@shop.com", "mailer-daemon@shop.com", "help@calendly.com",
          "bookings@opentable.com",
          // images and files
          "logo@2x.png", "icon@3x.webp", "banner@2x", "style@main.css"})
        EXPECT_FALSE(EmailScan::IsUsableEmail(QString::fromLatin1(decoy))) << decoy;
    for (const char *real : {"info@firma.de", "kontakt@baeckerei.de", "mail@schmidt-gmbh.de", "hello@studio.co.uk",
                             "reservas@restaurante.es", "john.smith@gmail.com", "Info@Shop.COM"})
        EXPECT_TRUE(EmailScan::IsUsableEmail(QString::fromLatin1(real))) << real;
}

TEST(EmailReadersTest, ASitesAddressesRankedAsAPersonTakesThem)
{
    // The page only fills each entry's page field; the host to compare against is passed to Ranked
    // on its own.
    const QUrl page(QStringLiteral("https://www.shop.co.uk/"));
    const QList<TFoundEmail> found = {
        {QStringLiteral("owner@gmail.com"), page, S::Text, false},
        {QStringLiteral("studio@agency.com"), page, S::Text, true},
        {QStringLiteral("j.miller@partner.com"), page, S::Text, false},
        {QStringLiteral("info@partner.org"), page, S::Text, false},
        {QStringLiteral("sales@shop.co.uk"), page, S::Link, false},
        {QStringLiteral("Press@Mail.Shop.co.uk"), page, S::Text, false},
        {QStringLiteral("info@shop.de"), page, S::Text, false},
        {QStringLiteral("help@widget-vendor.io"), page, S::Script, false},
        {QStringLiteral("data@gmail.com"), page, S::Script, false},
        {QStringLiteral("webmaster@shop.co.uk"), page, S::Text, true},
    };
    // The credit is appended the same way Read does it, so the expected list shows which entries
    // still carry it.
    QStringList ranked;
    for (const TFoundEmail &e : TSiteContacts::Ranked(found, QStringLiteral("www.shop.co.uk")))
        ranked << e.Address + (e.Credit ? QStringLiteral(" credit") : QString());
    // Nine of the ten addresses come back; "help@widget-vendor.io" is the only one left out.
    EXPECT_EQ(ranked,
              (QStringList {// the site's own domain (a subdomain, another top-level domain of the name)
                            "sales@shop.co.uk", "Press@Mail.Shop.co.uk", "info@shop.de", "webmaster@shop.co.uk",
                            // role addresses of other domains, other addresses, free mail
                            "info@partner.org", "j.miller@partner.com", "owner@gmail.com", "data@gmail.com",
                            // the maker's credit last; a vendor's address in a script not at all
                            "studio@agency.com credit"}));
}

// Each case gives a link's text and target and the kind ContactPageKind must return. The cases
// with an empty label show that the address alone can decide. "Info" alone gives About, but
// "Information for patients" gives None, so a word inside a longer phrase is not enough.
TEST(EmailReadersTest, ContactPagesInTheLanguagesOfOurUsers)
{
    using K = EmailScan::TContactPageKind;
    // Label and URL are raw UTF-8 bytes so the non-Latin cases can be written as escapes; the loop
    // decodes both.
    const struct
    {
        const char *label;
        const char *url;
        // None marks links that must not be taken as contact pages.
        K kind;
    } cases[] = {
        // English, by the text, the address's words, a slug alone
        {"Contact us", "https://s.com/page-12", K::Contact},
        {"", "https://s.com/contact-us.html", K::Contact},
        {"Get in touch", "https://s.com/x", K::Contact},
        {"About", "https://s.com/a", K::About},
        {"Meet the team", "https://s.com/b", K::Team},
        {"Our locations", "https://s.com/c", K::Locations},
        {"Legal notice", "https://s.com/d", K::Imprint},
        {"Info", "https://s.com/e", K::About},
        {"Information for patients", "https://s.com/f", K::None},
        // German, French, Spanish, Portuguese, Italian, Dutch
        {"Impressum", "https://s.de/x", K::Imprint},
        {"", "https://s.de/kontaktformular/", K::Contact},
        {"\xC3\x9C"
         "ber uns",
         "https://s.de/x", K::About}, // Über uns
        {"", "https://s.de/ueber-uns/", K::About},
        {"Mentions l\xC3\xA9gales", "https://s.fr/x", K::Imprint},
        {"", "https://s.fr/mentions-legales/", K::Imprint},
        {"Nous contacter", "https://s.fr/x", K::Contact},
        {"Aviso legal", "https://s.es/x", K::Imprint},
        {"Cont\xC3\xA1"
         "ctenos",
         "https://s.es/x", K::Contact},
        {"Qui\xC3\xA9nes somos", "https://s.es/x", K::About},
        {"Fale conosco", "https://s.br/x", K::Contact},
        {"Contatti", "https://s.it/x", K::Contact},
        {"Chi siamo", "https://s.it/x", K::About},
        {"Neem contact op", "https://s.nl/x", K::Contact},
        {"Over ons", "https://s.nl/x", K::About},
        // Chinese, Japanese, Korean
        {"\xE8\x81\x94\xE7\xB3\xBB\xE6\x88\x91\xE4\xBB\xAC", "https://s.cn/x", K::Contact},       // 联系我们
        {"\xE8\x81\xAF\xE7\xB5\xA1\xE6\x88\x91\xE5\x80\x91", "https://s.tw/x", K::Contact},       // 聯絡我們
        {"\xE5\x85\xB3\xE4\xBA\x8E\xE6\x88\x91\xE4\xBB\xAC", "https://s.cn/x", K::About},         // 关于我们
        {"", "https://s.jp/%E3%81%8A%E5%95%8F%E3%81%84%E5%90%88%E3%82%8F%E3%81%9B/", K::Contact}, // お問い合わせ
        {"\xE7\x89\xB9\xE5\xAE\x9A\xE5\x95\x86\xE5\x8F\x96\xE5\xBC\x95\xE6\xB3\x95\xE3\x81\xAB\xE5\x9F\xBA\xE3\x81\xA5"
         "\xE3\x81\x8F\xE8\xA1\xA8\xE8\xA8\x98",
         "https://s.jp/x", K::Imprint}, // 特定商取引法に基づく表記
        {"\xE4\xBC\x9A\xE7\xA4\xBE\xE6\xA6\x82\xE8\xA6\x81", "https://s.jp/x", K::About}, // 会社概要
        {"\xEC\x97\xB0\xEB\x9D\xBD\xEC\xB2\x98", "https://s.kr/x", K::Contact},           // 연락처
        {"\xED\x9A\x8C\xEC\x82\xAC\xEC\x86\x8C\xEA\xB0\x9C", "https://s.kr/x", K::About}, // 회사소개
        // Indonesian and Malay, Arabic (text and percent-encoded slug), Russian, Turkish
        {"Hubungi Kami", "https://s.id/x", K::Contact},
        {"Tentang Kami", "https://s.id/x", K::About},
        {"", "https://s.ae/%D8%A7%D8%AA%D8%B5%D9%84-%D8%A8%D9%86%D8%A7/", K::Contact}, // اتصل-بنا
        {"\xD9\x85\xD9\x86 \xD9\x86\xD8\xAD\xD9\x86", "https://s.ae/x", K::About},     // من نحن
        {"\xD0\x9A\xD0\xBE\xD0\xBD\xD1\x82\xD0\xB0\xD0\xBA\xD1\x82\xD1\x8B", "https://s.ru/x", K::Contact}, // Контакты
        {"\xD0\x9E \xD0\xBD\xD0\xB0\xD1\x81", "https://s.ru/x", K::About},                                  // О нас
        {"\xC4\xB0LET\xC4\xB0\xC5\x9E\xC4\xB0M", "https://s.tr/x", K::Contact}, // İLETİŞİM
        {"", "https://s.tr/hakkimizda", K::About},
        {"Lien h\xE1\xBB\x87", "https://s.vn/x", K::Contact}, // Liên hệ
        // a link for "contact" in both text and address: the better kind wins; no page in files
        {"Team", "https://s.com/contact", K::Contact},
        {"Contact", "https://s.com/files/contact.pdf", K::None},
        {"Privacy", "https://s.com/privacy", K::None},
    };
    // The Japanese and Arabic slugs reach QUrl still percent-encoded, and must still be recognised
    // from that form.
    for (const auto &c : cases)
        EXPECT_EQ(EmailScan::ContactPageKind(QString::fromUtf8(c.label), QUrl(QString::fromUtf8(c.url))), c.kind)
            << c.label << " " << c.url;

    // On a page, the contact page comes first, then imprint, about, team, locations.
    const QString menu = QString::fromUtf8(
        "<a href=\"/standorte\">Standorte</a><a href=\"/team\">Team</a><a href=\"/ueber-uns\">\xC3\x9C"
        "ber uns</a>"
        "<a href=\"/impressum\">Impressum</a><a href=\"/kontakt\">Kontakt</a><a href=\"/blog\">Blog</a>");
    // Only paths are compared, so the test checks which links are kept and in what order.
    QStringList order;
    // The menu lists the five contact links in the reverse of the expected order, so the result
    // must follow their kinds and not the page order. "/blog" has no kind.
    for (const QUrl &u : EmailScan::ContactLinks(menu, QUrl(QStringLiteral("https://s.de/")), 10))
        order << u.path();
    // Exactly five paths: the blog link must not appear.
    EXPECT_EQ(order, (QStringList {"/kontakt", "/impressum", "/ueber-uns", "/team", "/standorte"}));
}

// SocialProfileOf turns a link into its network and one form of the profile URL, or into nothing.
// The cases show mobile and country hosts mapped to "www", trailing slashes and sub-pages like
// "/about/" cut, and a query kept only where it names the profile, as in "profile.php?id=100063".
// A WhatsApp "send?phone=" link becomes "wa.me/" plus the number.
TEST(EmailReadersTest, ProfilesNotShareButtonsNorPosts)
{
    const struct
    {
        const char *link;
        // Written as the network's name, a space and the URL, the same way the loop joins them.
        const char *profile; // "network url", empty for none
    } cases[] = {
        {"https://www.facebook.com/harbourdental/", "facebook https://www.facebook.com/harbourdental"},
        {"http://m.facebook.com/harbourdental?ref=bookmarks", "facebook https://www.facebook.com/harbourdental"},
        {"https://www.facebook.com/profile.php?id=100063", "facebook https://www.facebook.com/profile.php?id=100063"},
        {"https://www.facebook.com/pg/harbourdental/about/", "facebook https://www.facebook.com/harbourdental"},
        {"https://www.facebook.com/sharer/sharer.php?u=x", ""},
        {"https://www.facebook.com/sharer.php?u=x", ""},
        {"https://www.facebook.com/dialog/share?app_id=1", ""},
        {"https://www.facebook.com/plugins/page.php?href=x", ""},
        {"https://www.facebook.com/otherbiz/posts/12345", ""},
        {"https://www.facebook.com/wix", ""},
        {"https://www.instagram.com/harbour.dental/?hl=en", "instagram https://www.instagram.com/harbour.dental"},
        {"https://www.instagram.com/p/C3xYz12AbCd/", ""},
        {"https://www.instagram.com/reel/C3xYz12AbCd/", ""},
        {"https://www.linkedin.com/company/brightpath/about/", "linkedin https://www.linkedin.com/company/brightpath"},
        {"https://uk.linkedin.com/in/jane-roe-123", "linkedin https://www.linkedin.com/in/jane-roe-123"},
        {"https://www.linkedin.com/shareArticle?mini=true&url=x", ""},
        {"https://www.linkedin.com/sharing/share-offsite/?url=x", ""},
        {"https://twitter.com/brightpathco", "x https://twitter.com/brightpathco"},
        {"https://x.com/brightpathco/", "x https://x.com/brightpathco"},
        {"https://twitter.com/intent/tweet?text=x", ""},
        {"https://twitter.com/share?url=x", ""},
        {"https://x.com/someone/status/1789", ""},
        {"https://www.youtube.com/@brightpath", "youtube https://www.youtube.com/@brightpath"},
        {"https://www.youtube.com/channel/UC123abc", "youtube https://www.youtube.com/channel/UC123abc"},
        {"https://www.youtube.com/watch?v=abc", ""},
        {"https://www.youtube.com/embed/abc", ""},
        {"https://youtu.be/abc", ""},
        {"https://www.tiktok.com/@glowsalon", "tiktok https://www.tiktok.com/@glowsalon"},
        {"https://www.tiktok.com/@glowsalon/video/7312", ""},
        {"https://wa.me/441947600123", "whatsapp https://wa.me/441947600123"},
        {"https://wa.me/?text=Look%20at%20this", ""},
        {"https://api.whatsapp.com/send?phone=6281234567890&text=Halo", "whatsapp https://wa.me/6281234567890"},
        {"https://api.whatsapp.com/send?text=https://x", ""},
        {"https://chat.whatsapp.com/InviteCode", ""},
        {"https://www.pinterest.com/shop/", ""},
        {"mailto:a@b.com", ""},
    };
    for (const auto &c : cases) {
        // Empty when the link is a share button, a post, a vendor's page or no social link at all.
        const std::optional<EmailScan::TProfileLink> p = EmailScan::SocialProfileOf(QUrl(QString::fromUtf8(c.link)));
        // A missing profile gives a null QString, which Qt compares equal to the empty expected
        // text.
        const QString got = p ? EmailScan::SocialNetworkName(p->Network) + u' ' + p->Url : QString();
        EXPECT_EQ(got, QString::fromUtf8(c.profile)) << c.link;
    }

    // On a page: profiles kept once, share buttons and the maker's credit left out, phones from tel: links.
    const EmailScan::TPageScan scan = EmailScan::ScanHtml(
        QStringLiteral("<a href=\"https://www.facebook.com/shop\">f</a><a href=\"tel:%2B44%201632%20960123\">call</a>"
                       "<a href=\"tel:+441632960123\">again</a><a href=\"tel:12\">too short</a>"
                       "<footer><a href=\"https://www.facebook.com/sharer.php?u=x\">share</a>"
                       "<a href=\"https://facebook.com/shop/\">f</a>"
                       "<p>Design by <a href=\"https://www.instagram.com/pixelstudio\">Pixel</a></p>"
                       "<p>Loft Design Studio <a href=\"https://www.tiktok.com/@loftdesign\">TikTok</a></p></footer>"),
        QUrl(QStringLiteral("https://shop.com/")), 3);
    // Of the profile links on the page, two remain. The two Facebook forms of "shop" count once,
    // the sharer is a share button, and the Instagram link sits in the "Design by" credit.
    ASSERT_EQ(scan.Social.size(), 2);
    // The order follows the page, so the Facebook link comes before the footer's TikTok.
    EXPECT_EQ(scan.Social[0].Url, QStringLiteral("https://www.facebook.com/shop"));
    // The word "Design" in this paragraph does not make it a credit, unlike the "Design by"
    // paragraph just before it.
    EXPECT_EQ(scan.Social[1].Url, QStringLiteral("https://www.tiktok.com/@loftdesign")) << "a studio's own name";
    // The encoded and the plain tel: links hold the same digits and count as one phone, and
    // "tel:12" is dropped as too short.
    ASSERT_EQ(scan.Phones.size(), 1);
    // The kept number has the spacing of the first link once its %2B and %20 are decoded.
    EXPECT_EQ(scan.Phones[0].Number, QStringLiteral("+44 1632 960123"));
    // A number from a tel: href is reported with the Link source.
    EXPECT_EQ(scan.Phones[0].How, S::Link);
}

// AddressesInText gives each address with the span of text it covers and whether it was rebuilt
// from a disguise.
TEST(EmailReadersTest, AddressesInTextStandWhereTheyAre)
{
    // One plain address and one disguised one; the full stop at the end follows the disguise
    // directly.
    const QString text = QStringLiteral("a: x1@shop.com; b: y2 [at] shop [dot] com.");
    // From is the first index of the span and To is one past its last, as the mid(From, To - From)
    // checks show.
    const QList<EmailScan::TAddressInText> found = EmailScan::AddressesInText(text);
    ASSERT_EQ(found.size(), 2);
    // For a plain address the span is exactly the address, without the ";" that follows it.
    EXPECT_EQ(text.mid(found[0].From, found[0].To - found[0].From), QStringLiteral("x1@shop.com"));
    EXPECT_FALSE(found[0].Deobfuscated);
    // Address holds the rebuilt form, while the span covers the words as written.
    EXPECT_EQ(found[1].Address, QStringLiteral("y2@shop.com"));
    // The span stops before the final ".", so the sentence's full stop is not taken as part of the
    // domain.
    EXPECT_EQ(text.mid(found[1].From, found[1].To - found[1].From), QStringLiteral("y2 [at] shop [dot] com"));
    // Set only for the rebuilt address, which is how callers can tell the two kinds apart.
    EXPECT_TRUE(found[1].Deobfuscated);
    // Signs of notes: at most four, never a bare word or "@" itself.
    EXPECT_EQ(EmailScan::ReplaceNoteSigns(QStringLiteral("replace # with @, replace AT with @, replace @ with @")),
              QStringList {QStringLiteral("#")});
}
