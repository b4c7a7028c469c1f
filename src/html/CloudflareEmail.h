#pragma once
// Cloudflare's e-mail protection: a page served through Cloudflare has its
// addresses replaced by hex, which a script in the browser turns back into
// the address a person sees. The hex's first byte is the key; every byte
// after it, XOR-ed with the key, is a byte of the text (UTF-8).
#include <QString>
#include <QStringView>

// The text behind the hex of a `data-cfemail` attribute or of a protected
// link; empty when the hex is not such a text (odd length, not hex, no bytes
// after the key, not UTF-8).
QString DecodeCloudflareEmail(QStringView Hex);

// The hex of a protected link ("/cdn-cgi/l/email-protection#HEX", relative
// or on any host); empty for any other address.
QStringView CloudflareProtectedHex(QStringView Href);
