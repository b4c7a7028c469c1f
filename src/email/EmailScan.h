#pragma once
// The e-mail lookup's addresses and hosts: a listing's web address as a URL, which
// sites and hosts are fetched, and the pieces of the page scan (PageScan.h) and of
// the address rules (AddressRules.h).
#include "email/AddressRules.h"
#include "email/PageScan.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace EmailScan {

// An http or https address with a host.
bool IsHttp(const QUrl &Url);
// The address without its fragment.
QUrl WithoutFragment(QUrl Url);
// Both addresses are of one site: the same host but for "www.", or the same registered
// domain ("shop.com" and "blog.shop.com"); an IP address only as itself.
bool SameSite(const QUrl &A, const QUrl &B);

// The address a listing's web-address field points at: scheme added when missing, Google's
// redirect wrapper removed; an invalid URL for anything but http and https.
QUrl SiteUrl(const QString &Text);
// Only public unicast addresses are fetched; IPv4 addresses inside IPv6 forms count as
// the IPv4 address they carry.
bool IsPublicAddress(const QHostAddress &Address, bool AllowLoopback);
// The Host header for a URL: the name, an IPv6 literal in brackets, the port when given.
QByteArray HostHeader(const QUrl &Url);

} // namespace EmailScan
