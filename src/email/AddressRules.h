#pragma once
// What an address found on a page is: sound or not, a decoy nobody would write
// to (placeholders, image names, vendors' and trackers' addresses, noreply),
// the site's own, a role address, free mail.
#include <QString>
#include <QStringView>

namespace EmailScan {

// A sound address (dot-atom local part, a host name with a dot and a top-level domain of
// letters or an IDN one, sane lengths) that is no decoy: no image or file name, no
// placeholder of a form in any of our users' languages, no noreply, no address of an
// error tracker, site builder or widget vendor.
bool IsUsableEmail(const QString &Address);
// The domain a person registers: "shop.co.uk" for "mail.shop.co.uk", "shop.com" for "www.shop.com".
QString RegistrableDomain(QStringView Host);
// The address belongs to the site: the same registrable domain, or the same name under
// another top-level domain ("shop.de" beside "shop.com").
bool OwnDomain(const QString &Email, const QString &Host);
// An address of a free mail service (Gmail, Outlook, GMX, QQ, ...).
bool IsFreeMail(const QString &Email);
// An address of a role rather than a person: info@, kontakt@, sales@, bookings@, ...
bool IsRoleAddress(const QString &Email);
// Top-level domains that the bare-word disguise ("info at shop dot com") may end in:
// every two-letter one and the common generic ones. Lower case.
bool IsCommonTopLevelDomain(QStringView Label);

} // namespace EmailScan
