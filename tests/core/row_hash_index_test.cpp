// The hash index of rows against a plain multimap, across many growth steps,
// with hashes that collide on purpose.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

#include "listings/RowHashIndex.h"

TEST(RowHashIndex, FindsEveryRowOfAHashWhileGrowing)
{
    std::mt19937_64 rng(7);
    TRowHashIndex index;
    std::multimap<quint64, int> reference;
    // Some hashes alike in their low bits (one start slot, a long probe run) and
    // some whole hashes shared by many rows, among plain random ones.
    const auto hashFor = [&rng](int row) -> quint64 {
        if (row % 64 == 1)
            return rng() << 16;
        if (row % 50 == 0)
            return quint64(row % 97) * 0x9E3779B97F4A7C15ull; // 0 among them
        return rng();
    };
    const auto rowsOf = [&index](quint64 hash) {
        std::set<int> rows;
        index.Find(hash, [&rows](int row) {
            rows.insert(row);
            return false; // see them all
        });
        return rows;
    };
    for (int row = 0; row < 200000; ++row) {
        const quint64 h = hashFor(row);
        index.Insert(h, row);
        reference.emplace(h, row);
        if (row % 997 == 0 || (row & (row - 1)) == 0) {
            // A hash just inserted, an older one, and one never inserted.
            for (const quint64 probe : {h, reference.begin()->first, quint64(0x0123456789ABCDEFull)}) {
                std::set<int> expected;
                for (auto [it, end] = reference.equal_range(probe); it != end; ++it)
                    expected.insert(it->second);
                ASSERT_EQ(rowsOf(probe), expected) << "after row " << row;
            }
        }
    }
    // A match ends the search, and its answer is the caller's.
    int offered = 0;
    EXPECT_TRUE(index.Find(0, [&offered](int) { return ++offered == 2; }));
    EXPECT_EQ(offered, 2);
    index.Clear();
    EXPECT_FALSE(index.Find(0, [](int) { return true; }));
    EXPECT_EQ(index.MemoryBytes(), 0u);
}
