#include "email/EmailScan.h"

#include <QUrlQuery>
#include <algorithm>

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

// True when the top `bits` bits of `a` and `net` agree; for bits 8 that compares a >> 24 with net
// >> 24. Needs bits from 1 to 32, which every entry of the blocked table keeps.
bool InV4Net(quint32 a, quint32 net, int bits) { return (a >> (32 - bits)) == (net >> (32 - bits)); }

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

bool SameSite(const QUrl &A, const QUrl &B)
{
    const QString a = BareHost(A.host()), b = BareHost(B.host());
    // Identical hosts match unless both are empty, so two addresses without a host never count as
    // one site.
    if (a == b)
        return !a.isEmpty();
    QHostAddress literal;
    // An IP literal matches only itself, never by a shared domain.
    if (literal.setAddress(a) || literal.setAddress(b))
        return false;
    // Requires a dot in `a`, so a single-label host never matches on its domain.
    return RegistrableDomain(a) == RegistrableDomain(b) && a.contains(QLatin1Char('.'));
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
        // Recurses on the inner address; comparing it with Text stops a link that names itself.
        if (!inner.isEmpty() && inner != Text)
            return SiteUrl(inner);
    }
    // An address carrying user name or password is refused along with non-http ones.
    if (!u.isValid() || !IsHttp(u) || !u.userInfo().isEmpty())
        return {};
    return WithoutFragment(u);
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
    // An address that never received a value is refused.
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
        // Each entry is a network and a prefix length; an IPv4 address inside any of them is
        // refused.
        for (const auto &b : blocked)
            if (InV4Net(x, b.net, b.bits))
                return false;
        return true;
    }
    // "::" survives the checks above and is refused here.
    return a != QHostAddress(QHostAddress::AnyIPv6);
}

QByteArray HostHeader(const QUrl &Url)
{
    QByteArray host = Url.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':'))
        host = '[' + host + ']';
    // The port is written only when the URL states one; the scheme's default is left out.
    if (Url.port() != -1)
        host += ':' + QByteArray::number(Url.port());
    return host;
}

} // namespace EmailScan
