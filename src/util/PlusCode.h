#pragma once
// Open Location Codes ("plus codes"), as Google Maps shows them for a place.
#include <QString>
#include <QStringView>

namespace PlusCode {

// The 10-digit code of a point ("8FVC9G8F+6X"): the 1/8000-degree cell it lies in.
// Latitude is clipped to [-90, 90], longitude wrapped into [-180, 180).
QString Encode(double latitude, double longitude);

// The code of the coordinates as the place link writes them ("40.7", "-73.9");
// empty when either is not a number.
QString FromText(QStringView latitude, QStringView longitude);

// The full code an address begins with ("87G8Q2JM+GC Brooklyn" gives "87G8Q2JM+GC");
// empty when it begins with none. A short code ("Q2JM+GC") is not a full one.
QString LeadingFullCode(QStringView address);

} // namespace PlusCode
