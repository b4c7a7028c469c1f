#pragma once
// HTML's character references ("&amp;", "&#233;", "&eacute;"), read as a browser reads them.
#include <QString>
#include <QStringView>

// `raw` with its character references decoded as HTML does: named ones from
// HTML5's table (the legacy forms without ";" too, unless a letter, digit or
// "=" follows, as in attribute values), decimal and hex ones, with 0, the
// surrogates and values past U+10FFFF read as U+FFFD and 0x80 to 0x9F as
// Windows-1252. Anything else that starts with "&" stays as written.
QString DecodeCharacterReferences(QStringView raw);
