#pragma once
// A cell as a person reads it in the grid: STATUS and SPONSORED are kept as the card's
// codes ("closed-permanently", "1") and shown as words in the interface language, TIME is
// kept as an instant and shown in the interface's locale; every other field is shown as it
// is kept. Exports keep the codes and show TIME as the grid does.
#include <QString>

namespace ShownText {

// Whether the Field-th field (the schema's order) is shown otherwise than it is kept.
bool Rewrites(int Field);
// The cell of the Field-th field as the grid shows it.
QString Of(int Field, const QString &Cell);

} // namespace ShownText
