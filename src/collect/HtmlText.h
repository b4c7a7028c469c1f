#pragma once
// The result list's markup as a person reads it: its text (html/), icon
// glyphs, and saved pages laid out as the live list.
#include "html/CharacterReferences.h"

#include <QString>
#include <QStringView>

// Whether `text` is only private-use characters (U+E000 to U+F8FF, the glyphs
// of an icon font) and units up to U+0020, with at least one of the former.
bool IsIconGlyphText(QStringView text);

// The readable text of a piece of markup text, trimmed: a view of `raw` unless it
// holds a reference or a no-break space, else of `buffer`, which gets the decoded text.
QStringView ReadableView(QStringView raw, QString &buffer);

// Markup laid out as a browser's innerHTML writes it, so that a page saved
// with a browser or run through a formatter reads like the live list: tag and
// attribute names in lower case, one blank before each attribute, values in
// double quotes right after "=", no blanks before ">", and a run of white
// space in text that holds a line break, tab or form feed as one blank.
// Returns false, leaving `out` alone, when `markup` is laid out so already.
bool NormalizeMarkupLayout(QStringView markup, QString &out);
