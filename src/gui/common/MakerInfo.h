#pragma once
// The maker's contact details. They come from the build
// (cmake -DLARKSPIRE_MAKER_CONTACT=... -DLARKSPIRE_MAKER_URL=...); a detail that
// was not configured is empty, and the windows hide what would show it.
#include <QString>

struct TMakerInfo
{
    QString ContactNumber; // shown in the status strip and the drawer
    QString ContactUrl;    // the maker's web site, opened by "联系我们"
};

// The details the windows read when they are built; tests may change them first.
TMakerInfo &MakerInfo();
