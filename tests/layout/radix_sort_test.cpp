// The linear-time ordering under the layout map's scene: every index once,
// by rising key, equal keys by index, whatever the keys' spread.
#include "layout/radix_sort.h"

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
