/*
 * Judges e-mail addresses found on a site: whether one is worth keeping, and how it relates to the
 * site and to common mail services. IsUsableEmail runs a shape check first, then drops file names
 * and placeholder, vendor and no-reply addresses. OwnDomain, IsPlaceholderDomain and IsFreeMail
 * compare hosts through RegistrableDomain, which keeps one label above the suffix, or one above
 * two labels that form a listed second-level suffix. The word lists are matched case-sensitively,
 * so callers pass lower-case text; DomainOf and LocalOf lower-case for them.
 */
#include "email/AddressRules.h"

#include <QList>
#include <QStringList>

#include <algorithm>

namespace {

// Only ASCII letters and digits pass; accented letters and other scripts' digits fail.
bool IsAsciiAlnum(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9');
}

// local@host with the usual dot-atom local part (RFC 5322 atoms joined by single dots) and
// a host name of at least two labels, the last one letters or an IDN label in ASCII form.
bool SoundAddress(QStringView a)
{
    // at is the local part's length, so this keeps it at 1 to 64 units, the whole address at 254
    // at most, and allows a single '@'.
    const qsizetype at = a.indexOf(u'@');
    if (at < 1 || at > 64 || a.size() > 254 || a.indexOf(u'@', at + 1) >= 0)
        return false;
    const QStringView local = a.left(at), host = a.mid(at + 1);
    if (local.startsWith(u'.') || local.endsWith(u'.') || local.contains(u".."))
        return false;
    for (QChar c : local)
        if (!IsAsciiAlnum(c) && !QStringView(u".!#$%&'*+/=?^_`{|}~-").contains(c))
            return false;
    // An empty host splits into one empty label and fails the two-label rule, as does
    // "a@localhost".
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

// Whole, case-sensitive equality with each word.
bool OneOf(QStringView text, std::initializer_list<const char *> words)
{
    return std::any_of(words.begin(), words.end(), [text](const char *w) { return text == QLatin1String(w); });
}

// Domain equal to one of `domains` or under it.
bool UnderOneOf(QStringView domain, std::initializer_list<const char *> domains)
{
    // A match must end on a label boundary: "mail.gmail.com" is under "gmail.com", "notgmail.com"
    // is not.
    return std::any_of(domains.begin(), domains.end(), [domain](const char *d) {
        const QLatin1String name(d);
        return domain == name
            || (domain.size() > name.size() && domain.endsWith(name)
                && domain[domain.size() - name.size() - 1] == u'.');
    });
}

// Second-level suffixes under which people register their names ("shop.co.uk").
bool IsSecondLevelSuffix(QStringView lastTwo)
{
    static const QStringList suffixes = {
        QStringLiteral("co.uk"),  QStringLiteral("org.uk"), QStringLiteral("ac.uk"),  QStringLiteral("me.uk"),
        QStringLiteral("com.au"), QStringLiteral("net.au"), QStringLiteral("org.au"), QStringLiteral("co.nz"),
        QStringLiteral("co.jp"),  QStringLiteral("ne.jp"),  QStringLiteral("or.jp"),  QStringLiteral("co.kr"),
        QStringLiteral("or.kr"),  QStringLiteral("com.cn"), QStringLiteral("net.cn"), QStringLiteral("com.tw"),
        QStringLiteral("com.hk"), QStringLiteral("com.sg"), QStringLiteral("com.my"), QStringLiteral("co.id"),
        QStringLiteral("or.id"),  QStringLiteral("co.in"),  QStringLiteral("co.th"),  QStringLiteral("com.vn"),
        QStringLiteral("com.br"), QStringLiteral("com.ar"), QStringLiteral("com.mx"), QStringLiteral("com.co"),
        QStringLiteral("com.pe"), QStringLiteral("com.tr"), QStringLiteral("co.za"),  QStringLiteral("com.eg"),
        QStringLiteral("com.sa"), QStringLiteral("co.il"),  QStringLiteral("com.ua"), QStringLiteral("com.pl"),
        QStringLiteral("co.at"),  QStringLiteral("or.at"),  QStringLiteral("com.es"), QStringLiteral("com.pt"),
        QStringLiteral("gv.at"),  QStringLiteral("com.ph"), QStringLiteral("com.pk"), QStringLiteral("com.ng"),
    };
    // Compared case-sensitively; RegistrableDomain lower-cases the host before asking.
    return suffixes.contains(lastTwo.toString());
}

// Without an '@', indexOf gives -1 and the whole string is taken as the domain.
QString DomainOf(const QString &email) { return email.mid(email.indexOf(QLatin1Char('@')) + 1).toLower(); }
QString LocalOf(const QString &email) { return email.left(email.indexOf(QLatin1Char('@'))).toLower(); }

// The registered name without its suffix: "shop" of "mail.shop.co.uk".
QString NameOf(const QString &registrable) { return registrable.left(registrable.indexOf(QLatin1Char('.'))); }

// Local parts that forms and templates show as an example, in the languages of our users.
bool IsPlaceholderLocal(const QString &local)
{
    // Compared whole, so "test" matches while "tester" and "test1" do not.
    return OneOf(local,
                 {"you",
                  "your",
                  "yourname",
                  "youremail",
                  "your_email",
                  "your-email",
                  "your.email",
                  "your.name",
                  "yourmail",
                  "name",
                  "username",
                  "user",
                  "email",
                  "someone",
                  "somebody",
                  "xxx",
                  "xxxx",
                  "test",
                  "johndoe",
                  "john.doe",
                  "jane.doe",
                  "janedoe",
                  "firstname",
                  "lastname",
                  "firstname.lastname",
                  "name.surname",
                  "sample",
                  "example",
                  "ihre",
                  "ihr",
                  "ihrname",
                  "ihre.email",
                  "ihre.adresse",
                  "deine",
                  "dein",
                  "deinname",
                  "vorname.nachname",
                  "max.mustermann",
                  "mustermann",
                  "maxmustermann",
                  "erika.mustermann",
                  "votre",
                  "votrenom",
                  "votre.nom",
                  "votre.email",
                  "prenom.nom",
                  "nom",
                  "tu",
                  "tunombre",
                  "tucorreo",
                  "tuemail",
                  "tu.nombre",
                  "nombre",
                  "nombre.apellido",
                  "seu",
                  "seuemail",
                  "seunome",
                  "seu.nome",
                  "seu.email",
                  "nome",
                  "nome.cognome",
                  "tuo",
                  "tuonome",
                  "tuo.nome",
                  "tuaemail",
                  "mario.rossi",
                  "uw",
                  "jouw",
                  "uwnaam",
                  "naam",
                  "jan.jansen",
                  "voornaam.achternaam",
                  "isim",
                  "adiniz",
                  "ornek",
                  "nama",
                  "namaanda",
                  "email.anda",
                  "ivan.ivanov",
                  "imya"});
}

bool IsPlaceholderDomain(const QString &domain)
{
    static const char *const names[] = {
        "example",     "domain",      "yourdomain",   "yoursite",     "yourcompany", "yourbusiness", "yourwebsite",
        "mysite",      "mydomain",    "website",      "sitename",     "email",       "test",         "localhost",
        "exemple",     "ejemplo",     "exemplo",      "esempio",      "beispiel",    "voorbeeld",    "ornek",
        "contoh",      "tudominio",   "tuempresa",    "votredomaine", "votresite",   "ihredomain",   "ihrefirma",
        "deinedomain", "musterfirma", "mustermann",   "seudominio",   "suaempresa",  "tuodominio",   "uwdomein",
        "correo",      "invalid",     "xn--e1afmkfd", // пример
    };
    // name is the label above the suffix: "mail.example.co.uk" gives "example" and matches, while
    // "shop.example" gives "shop" and is caught by the last-label test below.
    const QString name = NameOf(EmailScan::RegistrableDomain(domain));
    const QStringList labels = domain.split(QLatin1Char('.'));
    for (const char *n : names)
        if (name == QLatin1String(n))
            return true;
    // "example" and "test" anywhere: "mail.example.org", "shop.example"
    return labels.contains(QStringLiteral("example")) || labels.last() == QLatin1String("example")
        || labels.last() == QLatin1String("invalid") || labels.last() == QLatin1String("localhost");
}

// Nobody writes to these: error trackers' ingest hosts, site builders' and vendors'
// own addresses that their scripts and templates carry.
bool IsVendorDomain(const QString &domain)
{
    // A label holding either word is enough, so "ingest.sentry.io" is a vendor domain.
    for (const QString &label : domain.split(QLatin1Char('.')))
        if (label.contains(QLatin1String("sentry")) || label.contains(QLatin1String("wixpress")))
            return true;
    // Subdomains count through UnderOneOf: "help.shopify.com" matches, while "myshopify.com"
    // doesn't, as no dot precedes "shopify.com".
    return UnderOneOf(domain,
                      {// error trackers and analytics
                       "bugsnag.com", "rollbar.com", "raygun.io", "trackjs.com", "datadoghq.com", "newrelic.com",
                       "nr-data.net", "hotjar.com", "logrocket.com", "fullstory.com",
                       // site builders and hosts
                       "wix.com", "wixsite.com", "squarespace.com", "sqsp.net", "shopify.com", "weebly.com",
                       "webflow.com", "webflow.io", "jimdo.com", "jimdosite.com", "wordpress.com", "wordpress.org",
                       "wp.com", "automattic.com", "elementor.com", "godaddy.com", "strikingly.com", "duda.co",
                       "site123.com", "webnode.com", "ionos.com", "hostinger.com", "hubspot.com", "hs-sites.com",
                       // widgets, chat, mailing, booking engines
                       "intercom.io", "zendesk.com", "tawk.to", "tidio.com", "tidio.co", "livechatinc.com",
                       "crisp.chat", "mailchimp.com", "list-manage.com", "sendinblue.com", "brevo.com", "klaviyo.com",
                       "calendly.com", "acuityscheduling.com", "setmore.com", "simplybook.me", "booksy.com",
                       "fresha.com", "treatwell.com", "vagaro.com", "mindbodyonline.com", "opentable.com",
                       "resdiary.com", "sevenrooms.com", "thefork.com", "cloudbeds.com", "siteminder.com",
                       "booking.com",
                       // the web's own
                       "schema.org", "w3.org", "cloudflare.com", "google.com", "googleapis.com", "gstatic.com",
                       "facebook.com", "github.com", "jquery.com"});
}

bool IsNoReply(const QString &local)
{
    // Separators are removed first, so "no-reply", "no_reply" and "do.not.reply" read as the
    // listed forms, and a prefix such as "noreply.orders" counts too. "bounce", "bounces" and
    // "mailerdaemon" must match whole.
    QString l = local;
    l.remove(QLatin1Char('-'));
    l.remove(QLatin1Char('_'));
    l.remove(QLatin1Char('.'));
    return l.startsWith(QLatin1String("noreply")) || l.startsWith(QLatin1String("donotreply"))
        || l.startsWith(QLatin1String("dontreply")) || l == QLatin1String("mailerdaemon")
        || l == QLatin1String("bounce") || l == QLatin1String("bounces");
}

} // namespace

namespace EmailScan {

bool IsUsableEmail(const QString &Address)
{
    // The shape check runs on the address as given, which is fine because its rules treat either
    // case alike.
    if (!SoundAddress(Address))
        return false;
    const QString lower = Address.toLower();
    const QString local = LocalOf(lower), domain = DomainOf(lower);
    static const char *fileEnds[]
        = {".png", ".jpg",  ".jpeg", ".gif", ".svg",  ".webp",  ".bmp", ".ico",  ".tif", ".tiff", ".avif", ".css",
           ".js",  ".json", ".pdf",  ".mp4", ".woff", ".woff2", ".htm", ".html", ".php", ".asp",  ".aspx", ".jsp"};
    for (const char *e : fileEnds)
        if (lower.endsWith(QLatin1String(e)))
            return false;
    // "logo@2x.png" without its ending still is an image's name
    if (domain.startsWith(QLatin1String("2x.")) || domain.startsWith(QLatin1String("3x.")))
        return false;
    // Each test runs on the lower-cased parts, and any match rejects the address.
    return !IsPlaceholderLocal(local) && !IsPlaceholderDomain(domain) && !IsVendorDomain(domain) && !IsNoReply(local);
}

QString RegistrableDomain(QStringView Host)
{
    // Lower-cased and stripped of trailing dots, so "Shop.Example.COM." gives the same result as
    // "shop.example.com".
    QString host = Host.toString().toLower();
    while (host.endsWith(QLatin1Char('.')))
        host.chop(1);
    const QStringList labels = host.split(QLatin1Char('.'));
    // A single label, or an empty host, comes back as it is.
    if (labels.size() < 2)
        return host;
    const qsizetype n = labels.size();
    QString lastTwo = labels[n - 2] + QLatin1Char('.') + labels[n - 1];
    // "mail.shop.co.uk" gives "shop.co.uk", and "mail.shop.com" gives "shop.com". "co.uk" alone
    // has only two labels and comes back whole.
    if (n >= 3 && IsSecondLevelSuffix(lastTwo))
        return labels[n - 3] + QLatin1Char('.') + lastTwo;
    return lastTwo;
}

bool OwnDomain(const QString &Email, const QString &Host)
{
    // An empty host or a text without '@' never counts as the site's own.
    if (Host.isEmpty() || !Email.contains(QLatin1Char('@')))
        return false;
    const QString mine = RegistrableDomain(Host), theirs = RegistrableDomain(DomainOf(Email));
    if (mine == theirs)
        return true;
    // An address on an IP address's "domain" is never the site's.
    const QString name = NameOf(mine);
    return name.size() >= 3 && name == NameOf(theirs) && !mine.front().isDigit();
}

bool IsFreeMail(const QString &Email)
{
    const QString domain = DomainOf(Email);
    // Matched on the domain or any subdomain of it, which DomainOf has lower-cased.
    if (UnderOneOf(
            domain,
            {"gmail.com",       "googlemail.com", "icloud.com",     "me.com",         "mac.com",        "aol.com",
             "msn.com",         "web.de",         "t-online.de",    "freenet.de",     "arcor.de",       "posteo.de",
             "mailbox.org",     "mail.ru",        "bk.ru",          "inbox.ru",       "list.ru",        "ya.ru",
             "rambler.ru",      "qq.com",         "163.com",        "126.com",        "yeah.net",       "sina.com",
             "sina.cn",         "sohu.com",       "foxmail.com",    "139.com",        "aliyun.com",     "naver.com",
             "daum.net",        "hanmail.net",    "nate.com",       "protonmail.com", "proton.me",      "pm.me",
             "tutanota.com",    "tuta.io",        "zoho.com",       "zohomail.com",   "mail.com",       "libero.it",
             "virgilio.it",     "tiscali.it",     "alice.it",       "orange.fr",      "wanadoo.fr",     "free.fr",
             "laposte.net",     "sfr.fr",         "bol.com.br",     "uol.com.br",     "terra.com.br",   "seznam.cz",
             "wp.pl",           "o2.pl",          "onet.pl",        "interia.pl",     "rediffmail.com", "docomo.ne.jp",
             "ezweb.ne.jp",     "au.com",         "softbank.ne.jp", "i.softbank.jp",  "btinternet.com", "sky.com",
             "virginmedia.com", "bigpond.com",    "shaw.ca",        "rogers.com",     "comcast.net",    "verizon.net",
             "att.net",         "sbcglobal.net",  "cox.net",        "earthlink.net",  "telenet.be",     "skynet.be",
             "ziggo.nl",        "kpnmail.nl",     "planet.nl",      "hetnet.nl",      "bluewin.ch",     "gmx.net"}))
        return true;
    // The big services under every country's domain: yahoo.co.jp, hotmail.fr, gmx.de, ...
    const QString name = NameOf(RegistrableDomain(domain));
    // Any suffix passes: "hotmail.co.uk" and "yahoo.co.jp" give "hotmail" and "yahoo". So does any
    // other domain whose name above the suffix is one of these words.
    return OneOf(name, {"yahoo", "ymail", "rocketmail", "hotmail", "outlook", "live", "gmx", "yandex"});
}

bool IsRoleAddress(const QString &Email)
{
    // LocalOf lower-cases, so "Info@" matches "info".
    const QString local = LocalOf(Email);
    static const char *const roles[] = {
        "info",         "information",  "contact",     "contacts",      "kontakt",
        "hello",        "hallo",        "hi",          "office",        "buero",
        "bureau",       "mail",         "post",        "postmaster",    "sales",
        "verkauf",      "vertrieb",     "ventas",      "vendas",        "vendite",
        "support",      "service",      "help",        "enquiries",     "enquiry",
        "inquiries",    "inquiry",      "anfrage",     "anfragen",      "admin",
        "reception",    "empfang",      "rezeption",   "frontdesk",     "booking",
        "bookings",     "reservations", "reservation", "reservierung",  "reserva",
        "reservas",     "orders",       "order",       "bestellung",    "shop",
        "store",        "team",         "press",       "presse",        "media",
        "jobs",         "careers",      "career",      "karriere",      "hr",
        "recruiting",   "billing",      "accounts",    "accounting",    "buchhaltung",
        "invoices",     "marketing",    "events",      "studio",        "clinic",
        "praxis",       "kanzlei",      "hotel",       "restaurant",    "contacto",
        "contato",      "contatti",     "atendimento", "recepcion",     "administracion",
        "secretaria",   "general",      "main",        "welcome",       "customerservice",
        "customercare", "care",         "feedback",    "partners",      "partner",
        "legal",        "privacy",      "datenschutz", "kundenservice", "kundendienst",
        "servicio",     "soporte",      "suporte",     "iletisim",      "bilgi",
        "satis",        "destek",       "halo",        "kontak",        "layanan",
        "cs",           "mailbox",
    };
    for (const char *r : roles) {
        // A letter right after the role makes it another word: "infoline" and "hire" don't match,
        // while "information" is listed in its own right.
        const QLatin1String role(r);
        // "info", "info.de", "info-berlin", "sales2"
        if (local == role || (local.startsWith(role) && local.size() > role.size() && !local[role.size()].isLetter()))
            return true;
    }
    return false;
}

// Any two lower-case ASCII letters pass as a country code, assigned or not. Longer labels must be
// in the list, and upper-case input never matches.
bool IsCommonTopLevelDomain(QStringView Label)
{
    if (Label.size() == 2)
        return std::all_of(Label.begin(), Label.end(), [](QChar c) { return c >= u'a' && c <= u'z'; });
    return OneOf(Label,
                 {"com",    "net",        "org",   "info",   "biz",    "edu",   "gov",     "int",    "mil",    "name",
                  "pro",    "app",        "dev",   "io",     "shop",   "store", "online",  "site",   "tech",   "email",
                  "asia",   "cat",        "coop",  "travel", "mobi",   "law",   "company", "agency", "studio", "design",
                  "health", "restaurant", "hotel", "berlin", "london", "nyc",   "paris",   "tokyo"});
}

} // namespace EmailScan
