#pragma once
// Where the tests find their fixtures and the build's programs.
#include <QString>

namespace TestPaths {
inline QString data(const QString &name) { return QStringLiteral(LARKSPIRE_TEST_DATA "/") + name; }
inline QString sourceDir() { return QStringLiteral(LARKSPIRE_SOURCE_DIR); }
inline QString binaryDir() { return QStringLiteral(LARKSPIRE_BINARY_DIR); }
inline QString program(const QString &name) { return binaryDir() + QStringLiteral("/bin/") + name; }
} // namespace TestPaths
