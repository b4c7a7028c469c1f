#pragma once
// Numbers as web pages in any language write them, turned into one plain form:
// ASCII digits, "." as the decimal point, no grouping.
#include <QString>
#include <QStringView>

namespace NumberText {

// A decimal written with at most one separator, "." or "," (or the Arabic
// decimal separator), taken as the decimal point: "4,6" and "4.6" give "4.6",
// "5" gives "5". Surrounding blanks are ignored; empty when `text` is not one.
QString DecimalText(QStringView text);

// A whole count, optionally in parentheses, grouped by threes with ",", ".",
// a blank, a no-break or thin space or an apostrophe: "(1,234)", "1.234" and
// "(1 234)" give "1234". Empty when `text` is not one ("4.6", "1.2K", "12,34").
QString WholeCountText(QStringView text);

// The value of a number in the plain form (or any text QString::toDouble reads
// in the C locale, blanks around it allowed); false for anything else.
bool PlainValue(QStringView text, double &value);

} // namespace NumberText
