#pragma once
// The business's own profiles on the social networks, as its pages link to them,
// told apart from share and intent buttons, plugins, posts and the pages of
// those who made the site.
#include "email/EmailLookupTypes.h"

#include <QString>
#include <QUrl>

#include <optional>

namespace EmailScan {

struct TProfileLink
{
    TSocialNetwork Network;
    QString Url; // https, the profile's own address: no query but what names it, no post, no trailing "/"
};

// The profile a link leads to; none for a share, intent or plugin link, a post, a
// network's own pages, or a site builder's profile.
std::optional<TProfileLink> SocialProfileOf(const QUrl &Link);

// The network's name as the later field writes it: "facebook", "instagram", ...
QString SocialNetworkName(TSocialNetwork Network);

} // namespace EmailScan
