/*
 * Reads a link as the profile of a known network, or as nothing when it is a share button, a post,
 * a login or help page, or the network's or a site builder's own page. SocialProfileOf takes only
 * http or https links with a host, lowers the host, splits the decoded path into nonempty segments
 * and tries each network in turn. Each branch checks the leading segments against reserved words
 * and the handle rules, then rebuilds one fixed address, so links spelled differently name the
 * same profile. SocialNetworkName gives the lower-case name of each network.
 */
#include "email/SocialProfiles.h"

#include <QStringList>
#include <QUrlQuery>

#include <algorithm>

namespace EmailScan {

namespace {

// Exact match only; callers lower the text first where case should not count.
bool OneOf(const QString &text, std::initializer_list<const char *> words)
{
    return std::any_of(words.begin(), words.end(), [&text](const char *w) { return text == QLatin1String(w); });
}

// True for the domain itself or any name below it: "m.facebook.com" is under "facebook.com", while
// "notfacebook.com" is not, since the character before the match must be a dot.
bool Under(const QString &host, const char *domain)
{
    const QLatin1String d(domain);
    return host == d || (host.endsWith(d) && host.size() > d.size() && host[host.size() - d.size() - 1] == u'.');
}

// The pages of the networks and of the site builders themselves, linked from the
// templates of many sites: never the business's.
bool IsMakersName(const QString &name)
{
    return OneOf(name.toLower(),
                 {"wix",
                  "wixcom",
                  "squarespace",
                  "shopify",
                  "wordpress",
                  "wordpressdotcom",
                  "wordpresscom",
                  "webflow",
                  "webflowhq",
                  "godaddy",
                  "jimdo",
                  "weebly",
                  "elementor",
                  "envato",
                  "themeforest",
                  "automattic",
                  "strikingly",
                  "hostinger",
                  "yoast",
                  "wpengine",
                  "elegantthemes",
                  "divi",
                  "hubspot",
                  "zyro",
                  "site123",
                  "webnode",
                  "duda",
                  "facebook",
                  "instagram",
                  "twitter",
                  "x",
                  "youtube",
                  "tiktok",
                  "linkedin",
                  "whatsapp",
                  "meta",
                  "google"});
}

// A name as the networks allow them: letters, digits, ".", "_", "-".
bool IsHandle(const QString &name)
{
    // Up to 100 characters; any Unicode letter or digit passes, unlike the ASCII-only rule used
    // for X.
    return !name.isEmpty() && name.size() <= 100 && std::all_of(name.begin(), name.end(), [](QChar c) {
        return c.isLetterOrNumber() || c == u'.' || c == u'_' || c == u'-';
    });
}

// Only ASCII digits, so "+44 (0)20" gives "44020".
QString Digits(const QString &text)
{
    QString out;
    for (QChar c : text)
        if (c.isDigit() && c.unicode() < 128)
            out += c;
    return out;
}

std::optional<TProfileLink> Profile(TSocialNetwork network, const QString &url) { return TProfileLink {network, url}; }

} // namespace

std::optional<TProfileLink> SocialProfileOf(const QUrl &Link)
{
    const QString scheme = Link.scheme().toLower();
    // A mailto: or tel: link, or one without a host, is no profile.
    if ((scheme != QLatin1String("http") && scheme != QLatin1String("https")) || Link.host().isEmpty())
        return std::nullopt;
    QString host = Link.host().toLower();
    // A fully qualified "facebook.com." then matches like "facebook.com".
    while (host.endsWith(u'.'))
        host.chop(1);
    // Empty parts are skipped, so "//acme/" gives the one segment "acme"; decoding lets "%40acme"
    // be read as "@acme".
    const QStringList segments = Link.path(QUrl::FullyDecoded).split(u'/', Qt::SkipEmptyParts);
    // value gives an empty string when the path is shorter, so a bare host fails the handle tests
    // below.
    const QString first = segments.value(0), firstLower = first.toLower();
    const QString second = segments.value(1), secondLower = second.toLower();
    const QUrlQuery query(Link);

    if (Under(host, "facebook.com") || host == QLatin1String("fb.com") || host == QLatin1String("fb.me")) {
        // The developer site and the link redirector are hosts under facebook.com that hold no
        // business page.
        if (Under(host, "developers.facebook.com") || Under(host, "l.facebook.com"))
            return std::nullopt;
        if (firstLower == QLatin1String("profile.php")) {
            // The id keeps only its digits: "?id=12ab3" gives "123"; with no digits there is no
            // profile.
            const QString id = Digits(query.queryItemValue(QStringLiteral("id")));
            if (id.isEmpty())
                return std::nullopt;
            return Profile(TSocialNetwork::Facebook, QStringLiteral("https://www.facebook.com/profile.php?id=") + id);
        }
        // A match in any segment counts: "/acme/posts/123" is a post, not the page.
        if (segments.contains(QStringLiteral("posts")) || segments.contains(QStringLiteral("videos"))
            || segments.contains(QStringLiteral("photos")) || segments.contains(QStringLiteral("permalink"))
            || segments.contains(QStringLiteral("events")) || segments.contains(QStringLiteral("story.php")))
            return std::nullopt;
        // The older "/pages/Name/123456" form: the third segment must be all ASCII digits, and the
        // first is kept lowered.
        if ((firstLower == QLatin1String("pages") || firstLower == QLatin1String("people")) && segments.size() >= 3
            && IsHandle(segments[1]) && !segments[2].isEmpty() && Digits(segments[2]) == segments[2])
            return Profile(
                TSocialNetwork::Facebook,
                QStringLiteral("https://www.facebook.com/%1/%2/%3").arg(firstLower, segments[1], segments[2]));
        // "/pg/acme" names the page by its second segment; the chosen name keeps its case in the
        // address built.
        const QString name = firstLower == QLatin1String("pg") ? second : first;
        if (OneOf(name.toLower(),
                  {"sharer",    "sharer.php", "share",    "share.php",     "dialog",      "plugins",   "tr",
                   "login",     "login.php",  "l.php",    "hashtag",       "photo",       "photo.php", "video",
                   "video.php", "watch",      "groups",   "help",          "policies",    "privacy",   "legal",
                   "terms",     "ads",        "business", "gaming",        "marketplace", "search",    "home.php",
                   "pages",     "people",     "pg",       "profile.php",   "public",      "events",    "fundraisers",
                   "reel",      "stories",    "messages", "notifications", "settings",    "bookmarks", "friends",
                   "media"})
            || !IsHandle(name) || IsMakersName(name))
            return std::nullopt;
        return Profile(TSocialNetwork::Facebook, QStringLiteral("https://www.facebook.com/") + name);
    }

    if (Under(host, "instagram.com") || host == QLatin1String("instagr.am")) {
        // The reserved first segments are posts, reels, account and legal pages; a bare host gives
        // an empty first segment and fails IsHandle.
        if (OneOf(firstLower,
                  {"p", "reel", "reels", "tv", "explore", "accounts", "stories", "direct", "about", "developer",
                   "legal", "web", "share", "ar", "challenge", "oauth"})
            || !IsHandle(first) || IsMakersName(first))
            return std::nullopt;
        return Profile(TSocialNetwork::Instagram, QStringLiteral("https://www.instagram.com/") + first);
    }

    if (Under(host, "linkedin.com")) {
        if (!OneOf(firstLower, {"company", "in", "school", "showcase"}) || !IsHandle(second) || IsMakersName(second))
            return std::nullopt;
        return Profile(TSocialNetwork::LinkedIn,
                       QStringLiteral("https://www.linkedin.com/%1/%2").arg(firstLower, second));
    }

    if (Under(host, "twitter.com") || Under(host, "x.com")) {
        // The handle must be 1 to 15 ASCII letters, digits or underscores, and a ".../status/..."
        // link is a single post.
        if (OneOf(firstLower,
                  {"intent", "share", "home", "search", "hashtag", "i", "explore", "settings", "login", "signup", "tos",
                   "privacy", "messages", "notifications", "compose", "widgets"})
            || secondLower == QLatin1String("status") || secondLower == QLatin1String("statuses") || first.size() > 15
            || !std::all_of(first.begin(), first.end(),
                            [](QChar c) { return (c.isLetterOrNumber() && c.unicode() < 128) || c == u'_'; })
            || first.isEmpty() || IsMakersName(first))
            return std::nullopt;
        // The canonical host follows the link's: a mobile.twitter.com link becomes twitter.com,
        // and any x.com one stays x.com.
        const QString site
            = Under(host, "x.com") ? QStringLiteral("https://x.com/") : QStringLiteral("https://twitter.com/");
        return Profile(TSocialNetwork::X, site + first);
    }

    if (Under(host, "youtube.com")) {
        // The "@" stays in the address; the maker test looks only at the name after it.
        if (first.startsWith(u'@') && IsHandle(first.mid(1)) && !IsMakersName(first.mid(1)))
            return Profile(TSocialNetwork::YouTube, QStringLiteral("https://www.youtube.com/") + first);
        if (OneOf(firstLower, {"channel", "c", "user"}) && IsHandle(second) && !IsMakersName(second))
            return Profile(TSocialNetwork::YouTube,
                           QStringLiteral("https://www.youtube.com/%1/%2").arg(firstLower, second));
        return std::nullopt; // videos, embeds, playlists, shorts, searches
    }

    if (Under(host, "tiktok.com")) {
        // The vm. and vt. short-link hosts are refused, as are "@name/video/..." and
        // "@name/photo/..." links; only "@name" with a valid handle gives a profile.
        if (host.startsWith(QLatin1String("vm.")) || host.startsWith(QLatin1String("vt.")) || !first.startsWith(u'@')
            || !IsHandle(first.mid(1)) || IsMakersName(first.mid(1)) || secondLower == QLatin1String("video")
            || secondLower == QLatin1String("photo"))
            return std::nullopt;
        return Profile(TSocialNetwork::TikTok, QStringLiteral("https://www.tiktok.com/") + first);
    }

    if (host == QLatin1String("wa.me")) {
        // A "message/" link names its target by code, not by number.
        if (firstLower == QLatin1String("message") && IsHandle(second))
            return Profile(TSocialNetwork::WhatsApp, QStringLiteral("https://wa.me/message/") + second);
        // The first segment's digits must be 6 to 15 long and the path only that one segment:
        // "wa.me/+44 1632 960123" gives "wa.me/441632960123".
        const QString number = Digits(first);
        if (number.size() < 6 || number.size() > 15 || segments.size() != 1)
            return std::nullopt; // wa.me/?text=...: a share button
        return Profile(TSocialNetwork::WhatsApp, QStringLiteral("https://wa.me/") + number);
    }
    // Under already covers api. and web.; chat. links and any path other than "send" are refused,
    // and the number comes from the phone parameter with the same length rule as wa.me.
    if (host == QLatin1String("api.whatsapp.com") || host == QLatin1String("web.whatsapp.com")
        || Under(host, "whatsapp.com")) {
        if (host.startsWith(QLatin1String("chat.")) || firstLower != QLatin1String("send"))
            return std::nullopt;
        const QString number = Digits(query.queryItemValue(QStringLiteral("phone")));
        if (number.size() < 6 || number.size() > 15)
            return std::nullopt;
        return Profile(TSocialNetwork::WhatsApp, QStringLiteral("https://wa.me/") + number);
    }
    // Any other host, other networks included, gives nothing.
    return std::nullopt;
}

QString SocialNetworkName(TSocialNetwork Network)
{
    switch (Network) {
    case TSocialNetwork::Facebook: return QStringLiteral("facebook");
    case TSocialNetwork::Instagram: return QStringLiteral("instagram");
    case TSocialNetwork::LinkedIn: return QStringLiteral("linkedin");
    case TSocialNetwork::X: return QStringLiteral("x");
    case TSocialNetwork::YouTube: return QStringLiteral("youtube");
    case TSocialNetwork::TikTok: return QStringLiteral("tiktok");
    case TSocialNetwork::WhatsApp: return QStringLiteral("whatsapp");
    }
    // A value outside the enum gives an empty string.
    return QString();
}

} // namespace EmailScan
