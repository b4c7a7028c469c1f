#include "listings/RowHashIndex.h"

#include <algorithm>
#include <new>

namespace {
constexpr size_t FirstCapacity = 64;
// Old slots carried over per insert: the old array (at most 3/4 full) is empty
// long before the new one (twice its size) reaches 3/4 itself.
constexpr size_t CarryPerInsert = 8;
} // namespace

TRowHashIndex::TSlots TRowHashIndex::Make(size_t Capacity)
{
    // Zeroed pages from the system cost nothing until they are touched, so even a
    // large array is set up without a pass over it.
    TSlots s;
    s.slots.reset(static_cast<TSlot *>(std::calloc(Capacity, sizeof(TSlot))));
    if (!s.slots)
        throw std::bad_alloc();
    s.mask = Capacity - 1;
    return s;
}

void TRowHashIndex::Clear()
{
    FSlots = TSlots();
    FOld = TSlots();
    FCarried = 0;
    FCount = 0;
}

void TRowHashIndex::Put(TSlots &Into, quint64 Hash, quint32 RowPlusOne)
{
    size_t i = Hash & Into.mask;
    while (Into.slots[i].rowPlusOne != 0)
        i = (i + 1) & Into.mask;
    Into.slots[i] = {quint32(Hash), quint32(Hash >> 32), RowPlusOne};
    ++Into.used;
}

void TRowHashIndex::CarryOver(size_t Slots)
{
    const size_t end = std::min(FOld.capacity(), FCarried + Slots);
    for (; FCarried < end; ++FCarried) {
        const TSlot &s = FOld.slots[FCarried];
        if (s.rowPlusOne != 0)
            Put(FSlots, quint64(s.hashHigh) << 32 | s.hashLow, s.rowPlusOne);
    }
    if (FCarried == FOld.capacity()) {
        FOld = TSlots();
        FCarried = 0;
    }
}

void TRowHashIndex::Insert(quint64 Hash, int Row)
{
    if (!FSlots.slots)
        FSlots = Make(FirstCapacity);
    if (FOld.slots)
        CarryOver(CarryPerInsert);
    if (size_t(FSlots.used + 1) * 4 > FSlots.capacity() * 3) {
        // Cannot happen while carrying over (see CarryPerInsert); finish first if it did.
        if (FOld.slots)
            CarryOver(FOld.capacity());
        FOld = std::move(FSlots);
        FSlots = Make(FOld.capacity() * 2);
        FCarried = 0;
    }
    Put(FSlots, Hash, quint32(Row) + 1);
    ++FCount;
}
