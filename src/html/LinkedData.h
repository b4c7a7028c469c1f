#pragma once
// A page's linked data: the JSON-LD of `<script type="application/ld+json">`
// blocks (schema.org's LocalBusiness, Organization, ... and their @graph).
#include <QList>
#include <QString>
#include <QStringView>

struct TLinkedDataValue
{
    QString Property; // the name of the property that holds the value ("email", "sameAs", ...)
    QString Value;
};

// Whether a script's type attribute names JSON-LD.
bool IsLinkedDataType(QStringView Type);

// Every text value of a JSON-LD block with the property that holds it, in the
// block's order: arrays, nested objects and @graph included, numbers as written.
// The slips pages often make (a comma before "}" or "]", line breaks inside
// strings, an HTML comment around the block) are forgiven; a block that still
// does not read as JSON gives none, and Ok (when given) is set false. One pass,
// linear; what is nested deeper than any real block is not read.
QList<TLinkedDataValue> LinkedDataValues(QStringView Json, bool *Ok = nullptr);
