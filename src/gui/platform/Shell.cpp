/*
 * Checks web addresses before the default browser gets them: ShellOpenableUrl filters and encodes,
 * and OpenInShell hands over only what it accepts.
 */
#include "gui/platform/Shell.h"

#include <QDesktopServices>
#include <QUrl>

#include "util/PubString.h"

QString ShellOpenableUrl(const QString &Address)
{
    const QString text = PubString::Trim(Address);
    if (text.isEmpty())
        return QString();
    const QUrl url(text, QUrl::StrictMode);
    // Strict parsing refuses malformed text; a relative address, or one without a host such as
    // "http:page", is refused too.
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return QString();
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return QString();
    // "http://bank.example@evil.test/" shows one host and opens another.
    if (!url.userInfo().isEmpty() || url.authority().contains(QLatin1Char('@')))
        return QString();
    QString encoded = url.toString(QUrl::FullyEncoded);
    // The limit counts the encoded form, where each non-ASCII character grows into percent
    // escapes.
    if (encoded.size() > kMaxShellUrl)
        return QString();
    return encoded;
}

bool OpenInShell(const QString &Address)
{
    const QString url = ShellOpenableUrl(Address);
    if (url.isEmpty())
        return false;
    QDesktopServices::openUrl(QUrl(url, QUrl::StrictMode));
    return true;
}
