// A stable sort by an unsigned integer key: a least-significant-digit radix
// sort, a byte a pass. The layout check and the map sort hundreds of
// thousands of rows by block, id or name hash after every edit; by their
// keys' bytes that takes a few linear passes instead of n log n comparisons
// that each miss the cache.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// Below this many items a comparison sort is as fast, and needs no buffer.
inline constexpr std::size_t kRadixSortMinimum = 256;

// Sorts `items` by `key_of(item)` (an unsigned integer of at most
// `key_bytes` bytes), keeping the order of items with equal keys. A byte
// that every key shares takes no pass, so keys of few distinct high bytes
// (a device type, a block number far below 2^32) cost little.
template <typename T, typename KeyOf>
void RadixSortByKey(std::vector<T>& items, KeyOf key_of, std::size_t key_bytes = 8) {
    const std::size_t n = items.size();
    if (n < kRadixSortMinimum) {
        std::stable_sort(items.begin(), items.end(),
                         [&](const T& a, const T& b) { return key_of(a) < key_of(b); });
        return;
    }
    key_bytes = std::min<std::size_t>(key_bytes, 8);
    // Every byte's histogram in one read of the items.
    std::vector<std::array<std::size_t, 256>> counts(key_bytes);
    for (auto& count : counts) count.fill(0);
    for (const T& item : items) {
        const uint64_t key = key_of(item);
        for (std::size_t b = 0; b < key_bytes; ++b) ++counts[b][(key >> (8 * b)) & 0xFF];
    }
    std::vector<T> buffer;
    for (std::size_t b = 0; b < key_bytes; ++b) {
        std::array<std::size_t, 256>& count = counts[b];
        if (std::find(count.begin(), count.end(), n) != count.end()) continue;  // one digit
        if (buffer.empty()) buffer.resize(n);
        std::size_t start = 0;
        for (std::size_t& c : count) start += std::exchange(c, start);
        for (T& item : items) buffer[count[(key_of(item) >> (8 * b)) & 0xFF]++] = std::move(item);
        items.swap(buffer);
    }
}
