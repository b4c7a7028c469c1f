#pragma once
// Rows of a table by the 64-bit hash of a key read from them. The index holds
// hashes and row numbers only; the caller compares the texts of a row whose hash
// matches. Growing never moves every entry in one call: a larger slot array is
// set up beside the old one, and each later insert carries a few old slots over.
#include <QtGlobal>

#include <cstdlib>
#include <memory>

class TRowHashIndex
{
public:
    void Clear();
    void Insert(quint64 Hash, int Row);
    // Calls Match(row) for the rows stored under Hash until one returns true;
    // true when one did. A row may be offered twice while the index grows.
    template<class TMatch>
    bool Find(quint64 Hash, TMatch &&Match) const
    {
        return FindIn(FSlots, Hash, Match) || (FOld.slots && FindIn(FOld, Hash, Match));
    }
    size_t MemoryBytes() const { return (FSlots.capacity() + FOld.capacity()) * sizeof(TSlot); }
    int Count() const { return FCount; }

private:
    // 12 bytes: the hash in two halves keeps the slot from being padded to 16.
    struct TSlot
    {
        quint32 hashLow, hashHigh;
        quint32 rowPlusOne; // 0: empty
    };
    struct TFree
    {
        void operator()(TSlot *p) const { std::free(p); }
    };
    struct TSlots
    {
        std::unique_ptr<TSlot[], TFree> slots;
        size_t mask = 0; // capacity - 1; the capacity is a power of two
        int used = 0;
        size_t capacity() const { return slots ? mask + 1 : 0; }
    };

    static TSlots Make(size_t Capacity);
    static void Put(TSlots &Into, quint64 Hash, quint32 RowPlusOne);
    void CarryOver(size_t Slots);

    template<class TMatch>
    static bool FindIn(const TSlots &In, quint64 Hash, TMatch &Match)
    {
        if (!In.slots)
            return false;
        const quint32 low = quint32(Hash), high = quint32(Hash >> 32);
        for (size_t i = Hash & In.mask;; i = (i + 1) & In.mask) {
            const TSlot &s = In.slots[i];
            if (s.rowPlusOne == 0)
                return false;
            if (s.hashLow == low && s.hashHigh == high && Match(int(s.rowPlusOne - 1)))
                return true;
        }
    }

    TSlots FSlots;
    TSlots FOld;         // being carried over into FSlots
    size_t FCarried = 0; // old slots carried over so far
    int FCount = 0;
};
