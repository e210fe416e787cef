// The linear-time orderings under the layout check and the map: every item
// once, by rising key, equal keys in the order they came, whatever the keys' spread.
#include "core/radix_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

namespace {

using Visited = std::vector<std::pair<uint64_t, std::size_t>>;

Visited Visit(const std::vector<uint64_t>& keys) {
    Visited visited;
    VisitByKey(
        keys.size(), [&](std::size_t i) { return keys[i]; },
        [&](uint64_t key, std::size_t i) {
            visited.push_back({key, i});
        });
    return visited;
}

Visited Expected(const std::vector<uint64_t>& keys) {
    Visited expected;
    for (std::size_t i = 0; i < keys.size(); ++i) expected.push_back({keys[i], i});
    std::stable_sort(expected.begin(), expected.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    return expected;
}

TEST(RadixSort, VisitsByKeyThenIndex) {
    std::mt19937_64 random(7);
    const auto keys_of = [&](std::size_t n, uint64_t low, uint64_t span) {
        std::vector<uint64_t> keys(n);
        for (uint64_t& key : keys) key = low + (span == 0 ? 0 : random() % span);
        return keys;
    };
    const struct {
        const char* name;
        std::vector<uint64_t> keys;
    } cases[] = {
        {"none", {}},
        {"one", {42}},
        {"all equal", keys_of(5000, 1ull << 40, 0)},
        {"many ties", keys_of(20000, 0, 16)},
        // Blocks as a table has them: 33 bits above a large first offset.
        {"blocks", keys_of(50000, 0x2000, 1ull << 33)},
        // Only high bits differ: the low digits cost no pass.
        {"high bits",
         [&] {
             std::vector<uint64_t> keys = keys_of(3000, 0, 1 << 10);
             for (uint64_t& key : keys) key <<= 50;
             return keys;
         }()},
        // Keys over all 64 bits leave no room for the index beside them.
        {"full width",
         [&] {
             std::vector<uint64_t> keys(30000);
             for (uint64_t& key : keys) key = random();
             return keys;
         }()},
        {"descending",
         [] {
             std::vector<uint64_t> keys(10000);
             for (std::size_t i = 0; i < keys.size(); ++i) keys[i] = ~uint64_t{0} - i / 3;
             return keys;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Visit(c.keys), Expected(c.keys));
    }
}

}  // namespace

// Keys of many equal values and of every byte, small inputs and large:
// the order of a stable comparison sort.
TEST(RadixSort, OrdersAsAStableSortByKey) {
    std::mt19937_64 rng(9);
    struct Entry {
        uint64_t key;
        std::size_t position;
        bool operator==(const Entry&) const = default;
    };
    for (const std::size_t n : {0, 1, 5, 255, 256, 257, 5000}) {
        for (const int spread : {0, 4, 20, 64}) {
            std::vector<Entry> entries(n);
            for (std::size_t i = 0; i < n; ++i) {
                const uint64_t key = spread == 64 ? rng() : rng() % ((uint64_t{1} << spread) + 1);
                entries[i] = {key << (rng() % 2 == 0 ? 0 : 40 - std::min(spread, 40)), i};
            }
            std::vector<Entry> expected = entries;
            std::stable_sort(expected.begin(), expected.end(),
                             [](const Entry& a, const Entry& b) { return a.key < b.key; });
            RadixSortByKey(entries, [](const Entry& e) { return e.key; });
            EXPECT_TRUE(entries == expected) << n << " entries, " << spread << " bits";
        }
    }
}
