#pragma once
// The maker's contact details, kept together. The values are placeholders to be
// replaced by the real ones before a release.
#include <QString>

namespace MakerInfo {
// Contact number shown in the status strip and the drawer.
inline QString ContactNumber() { return QStringLiteral("10000000"); }
// Help page, opened by "使用帮助".
inline QString HelpUrl() { return QStringLiteral("https://example.com/larkspire/help"); }
// The maker's web site, opened by "联系我们".
inline QString ContactUrl() { return QStringLiteral("https://example.com/larkspire/"); }
} // namespace MakerInfo
