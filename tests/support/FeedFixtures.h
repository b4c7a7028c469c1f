#pragma once
// The saved result lists in tests/data/feed: each name's .html (bare list markup,
// searched for `keyword`), .json (the browser's result text) where there is one, and
// .expected.jsonl (what a person reads on each card, then the end-of-list line).
struct TFeedFixture
{
    const char *name;
    const char *keyword; // null: saved only as the browser's result text
};

inline constexpr TFeedFixture kFeedFixtures[] = {
    {"gena_en", "bakery"},
    {"gena_zh", "炸酱面"},
    {"genb_en", "books"},
    {"genb_de_2023", "Bäckerei Berlin"},
    {"genc_en", "bakery near me"},
    {"genc_id", "kopi bandung"},
    // icons with glyphs, booking buttons, a price item, references, a chain
    {"genc_us_2026", "restaurants near Union Square"},
    {"genc_de_2026", "Zahnarzt München"},
    {"genc_fr_saved", "agence web Lyon"}, // a saved page run through a formatter
    {"genc_address", "10 Downing St London"},
    // closed for good and for a while, sponsored by a label and by an ad link, hours, a bare phone
    {"genc_status_2026", "places downtown"},
    {"genc_escapes", nullptr},
};
