#pragma once
// The listing's fields, one line each: the table's columns in this order, the store's
// and the shared list's columns (in lower case) and the exports' headers. The names
// are written into users' files and a team's server: they never change. Adding a
// field is one line here plus the reader that fills it.
#include <QString>
#include <QStringList>
#include <QStringView>
#include <array>
#include <string_view>

// X(Name, Kind, Source)
//  Kind: Text; Number (sorted and exported as a number); Moment (a date-time as text).
//  Source: Card (read off the result card and handed over) or Intake (set when taken in).
// HOURS as the card shows them; STATUS "closed-permanently", "closed-temporarily" or empty;
// SPONSORED "1" for an ad's card; DESCRIPTION the card's description row; PLUSCODE the
// Open Location Code of LAT and LNG (10 digits), or the one the address is.
#define LARKSPIRE_LISTING_FIELDS(X)                                                                                    \
    X(NO, Number, Intake)                                                                                              \
    X(NAME, Text, Card)                                                                                                \
    X(PHONE, Text, Card)                                                                                               \
    X(ADDRESS, Text, Card)                                                                                             \
    X(URL, Text, Card)                                                                                                 \
    X(EMAIL, Text, Card)                                                                                               \
    X(CLASS, Text, Card)                                                                                               \
    X(KEYWORD, Text, Card)                                                                                             \
    X(TIME, Moment, Intake)                                                                                            \
    X(SOURCE, Text, Intake)                                                                                            \
    X(RATING, Number, Card)                                                                                            \
    X(REVIEWS, Number, Card)                                                                                           \
    X(PRICE, Text, Card)                                                                                               \
    X(MAPURL, Text, Card)                                                                                              \
    X(LAT, Number, Card)                                                                                               \
    X(LNG, Number, Card)                                                                                               \
    X(PLACEID, Text, Card)                                                                                             \
    X(HOURS, Text, Card)                                                                                               \
    X(STATUS, Text, Card)                                                                                              \
    X(SPONSORED, Text, Card)                                                                                           \
    X(DESCRIPTION, Text, Card)                                                                                         \
    X(PLUSCODE, Text, Card)

enum class TListingField : int
{
#define LARKSPIRE_FIELD_ENUM(Name, Kind, Source) Name,
    LARKSPIRE_LISTING_FIELDS(LARKSPIRE_FIELD_ENUM)
#undef LARKSPIRE_FIELD_ENUM
};

namespace ListingSchema {

enum class TKind
{
    Text,
    Number,
    Moment,
};

enum class TSource
{
    Card,
    Intake,
};

struct TFieldInfo
{
    std::u16string_view Name;
    TKind Kind;
    TSource Source;
};

inline constexpr TFieldInfo Fields[] = {
#define LARKSPIRE_FIELD_U16_(Text) u##Text
#define LARKSPIRE_FIELD_U16(Text) LARKSPIRE_FIELD_U16_(Text)
#define LARKSPIRE_FIELD_INFO(Name, Kind, Source) {LARKSPIRE_FIELD_U16(#Name), TKind::Kind, TSource::Source},
    LARKSPIRE_LISTING_FIELDS(LARKSPIRE_FIELD_INFO)
#undef LARKSPIRE_FIELD_INFO
#undef LARKSPIRE_FIELD_U16
#undef LARKSPIRE_FIELD_U16_
};

inline constexpr int FieldCount = int(std::size(Fields));

constexpr int Index(TListingField Field) { return int(Field); }
constexpr const TFieldInfo &Info(TListingField Field) { return Fields[Index(Field)]; }

inline QStringView Name(int Field)
{
    return QStringView(Fields[Field].Name.data(), qsizetype(Fields[Field].Name.size()));
}
inline QStringView Name(TListingField Field) { return Name(Index(Field)); }

// The field's index, or -1 for a name that is not one of them.
inline int IndexOf(QStringView FieldName)
{
    for (int f = 0; f < FieldCount; ++f)
        if (Name(f) == FieldName)
            return f;
    return -1;
}

inline bool IsNumber(QStringView FieldName)
{
    const int f = IndexOf(FieldName);
    return f >= 0 && Fields[f].Kind == TKind::Number;
}

// Every name in order.
inline QStringList Names()
{
    QStringList names;
    names.reserve(FieldCount);
    for (int f = 0; f < FieldCount; ++f)
        names << Name(f).toString();
    return names;
}

// The table's field list: "NO,NAME,PHONE,...".
inline QString FieldList() { return Names().join(u','); }

} // namespace ListingSchema

// One listing, every field as text. On its way from the page only the card's fields are
// filled; intake adds the rest as it takes the listing in.
struct TListingRow
{
#define LARKSPIRE_FIELD_MEMBER(Name, Kind, Source) QString Name;
    LARKSPIRE_LISTING_FIELDS(LARKSPIRE_FIELD_MEMBER)
#undef LARKSPIRE_FIELD_MEMBER

    QString &operator[](TListingField Field) { return *Cells(ListingSchema::Index(Field)); }
    const QString &operator[](TListingField Field) const { return *Cells(ListingSchema::Index(Field)); }
    // The cell of the Field-th field (0-based, in the schema's order); null outside it.
    QString *Cells(int Field)
    {
        static constexpr QString TListingRow::*Members[] = {
#define LARKSPIRE_FIELD_POINTER(Name, Kind, Source) &TListingRow::Name,
            LARKSPIRE_LISTING_FIELDS(LARKSPIRE_FIELD_POINTER)
#undef LARKSPIRE_FIELD_POINTER
        };
        return Field >= 0 && Field < ListingSchema::FieldCount ? &(this->*Members[Field]) : nullptr;
    }
    const QString *Cells(int Field) const { return const_cast<TListingRow *>(this)->Cells(Field); }

    static constexpr int FieldCount = ListingSchema::FieldCount;

    bool operator==(const TListingRow &) const = default;
};
