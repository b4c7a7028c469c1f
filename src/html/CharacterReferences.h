#pragma once
// Text of markup as a person reads it: HTML's character references ("&amp;",
// "&#233;", "&eacute;") decoded as a browser decodes them.
#include <QString>
#include <QStringView>

// `raw` with its character references decoded as HTML does: named ones from
// HTML5's table (the legacy forms without ";" too, unless a letter, digit or
// "=" follows, as in attribute values), decimal and hex ones, with 0, the
// surrogates and values past U+10FFFF read as U+FFFD and 0x80 to 0x9F as
// Windows-1252. Anything else that starts with "&" stays as written.
QString DecodeCharacterReferences(QStringView raw);

// Text as a person reads it on the page: references decoded, no-break spaces
// as blanks, leading and trailing units up to U+0020 trimmed.
QString ReadableText(QStringView raw);
