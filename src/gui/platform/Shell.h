#pragma once
// Opening web pages in the user's default browser.
#include <QString>

// Longest address handed to the browser: what the shell of the original platform takes.
constexpr int kMaxShellUrl = 2048;

// The address as it would be handed to the browser: trimmed, and only an absolute
// http or https address with a host, without user name or password, encoded in at most
// kMaxShellUrl characters; anything else (file paths, other schemes, malformed text)
// gives an empty result, because addresses come from web pages.
QString ShellOpenableUrl(const QString &Address);

// Opens the address in the default browser when ShellOpenableUrl accepts it;
// otherwise does nothing. True when the browser was asked.
bool OpenInShell(const QString &Address);
