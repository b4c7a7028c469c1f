/*
 * Holds the maker's contact details from the build; an undefined macro leaves its detail empty.
 */
#include "gui/common/MakerInfo.h"

#ifndef LARKSPIRE_MAKER_CONTACT
#define LARKSPIRE_MAKER_CONTACT ""
#endif
#ifndef LARKSPIRE_MAKER_URL
#define LARKSPIRE_MAKER_URL ""
#endif

TMakerInfo &MakerInfo()
{
    // Made and trimmed once, on the first call; every caller shares and may change this one
    // object.
    static TMakerInfo info {QStringLiteral(LARKSPIRE_MAKER_CONTACT).trimmed(),
                            QStringLiteral(LARKSPIRE_MAKER_URL).trimmed()};
    return info;
}
