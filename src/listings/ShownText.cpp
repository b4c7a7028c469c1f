/*
 * Turns a stored cell into the text the grid shows. Rewrites picks the three fields whose shown
 * form differs from the stored one. Of passes TIME through ListingTime, maps known STATUS and
 * SPONSORED codes to translated words, and returns every other cell unchanged.
 */
#include "listings/ShownText.h"

#include <QCoreApplication>

#include "listings/ListingTime.h"
#include "schema/ListingSchema.h"
#include "util/TextUnits.h"

namespace ShownText {

bool Rewrites(int Field)
{
    return Field == ListingSchema::Index(TListingField::STATUS)
        || Field == ListingSchema::Index(TListingField::SPONSORED)
        || Field == ListingSchema::Index(TListingField::TIME);
}

QString Of(int Field, const QString &Cell)
{
    if (!Rewrites(Field))
        return Cell;
    if (Field == ListingSchema::Index(TListingField::TIME))
        return ListingTime::Shown(Cell);
    // The trimmed view is used only for comparing codes; an unknown code returns the untrimmed
    // Cell.
    const QStringView code = TextUnits::Trim(Cell);
    if (Field == ListingSchema::Index(TListingField::STATUS)) {
        if (code == QStringView(u"closed-permanently"))
            return QCoreApplication::translate("ShownText", "永久停业");
        if (code == QStringView(u"closed-temporarily"))
            return QCoreApplication::translate("ShownText", "暂时停业");
    } else if (Field == ListingSchema::Index(TListingField::SPONSORED)) {
        // SPONSORED has a word only for "1"; any other value, empty included, is shown as stored.
        if (code == QStringView(u"1"))
            return QCoreApplication::translate("ShownText", "是");
    }
    // A code this version does not know is shown as it came.
    return Cell;
}

} // namespace ShownText
