// Ordering by integer keys in linear time: a least-significant-digit radix
// sort, 11 bits a pass. The layout check and the map order the ranges, ids
// and name hashes of hundreds of thousands of rows on every load and edit,
// where comparison sorts took most of their time (n log n comparisons that
// each miss the cache).
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace radix_detail {

// A stable least-significant-digit radix sort of `items` by the bits of
// `key_of(item)` from `low_bit` up to `high_bit`, 11 bits a pass: digits
// that are the same in every item cost no pass.
template <typename T, typename KeyOf>
void SortByBits(std::vector<T>& items, KeyOf key_of, unsigned low_bit, unsigned high_bit) {
    constexpr unsigned kDigitBits = 11;
    constexpr std::size_t kBuckets = std::size_t{1} << kDigitBits;
    const std::size_t n = items.size();
    const unsigned passes = (high_bit - low_bit + kDigitBits - 1) / kDigitBits;
    if (n < 2 || passes == 0) return;
    // The counts of every digit at once: one read of the keys for all passes.
    std::vector<std::array<std::size_t, kBuckets>> counts(passes);
    for (auto& count : counts) count.fill(0);
    for (const T& item : items) {
        const uint64_t key = key_of(item) >> low_bit;
        for (unsigned pass = 0; pass < passes; ++pass)
            ++counts[pass][(key >> (pass * kDigitBits)) & (kBuckets - 1)];
    }
    std::vector<T> scratch;
    for (unsigned pass = 0; pass < passes; ++pass) {
        std::array<std::size_t, kBuckets>& count = counts[pass];
        const unsigned shift = low_bit + pass * kDigitBits;
        if (count[(key_of(items.front()) >> shift) & (kBuckets - 1)] == n) continue;
        std::size_t next = 0;
        for (std::size_t& c : count) next += std::exchange(c, next);  // each digit's first place
        if (scratch.empty()) scratch.resize(n);
        for (T& item : items) scratch[count[(key_of(item) >> shift) & (kBuckets - 1)]++] = item;
        items.swap(scratch);
    }
}

}  // namespace radix_detail

// Calls `visit(key, index)` for the indices 0 to n - 1 in order of rising
// `key_at(index)` (a uint64_t), indices of equal keys in rising order. When
// the keys' span and the index fit in 64 bits together (any table that fits
// in memory), each is sorted as one number: the key above the index.
template <typename KeyAt, typename Visit>
void VisitByKey(std::size_t n, KeyAt key_at, Visit visit) {
    if (n == 0) return;
    uint64_t low = key_at(0);
    uint64_t high = low;
    for (std::size_t i = 1; i < n; ++i) {
        const uint64_t key = key_at(i);
        low = std::min(low, key);
        high = std::max(high, key);
    }
    const auto key_bits = static_cast<unsigned>(std::bit_width(high - low));
    const auto index_bits = static_cast<unsigned>(std::bit_width(uint64_t{n - 1}));
    if (key_bits + index_bits <= 64) {
        // Made in index order and sorted stably by the key's bits only.
        std::vector<uint64_t> packed(n);
        for (std::size_t i = 0; i < n; ++i) packed[i] = (key_at(i) - low) << index_bits | i;
        radix_detail::SortByBits(
            packed, [](uint64_t p) { return p; }, index_bits, index_bits + key_bits);
        const uint64_t index_mask = (uint64_t{1} << index_bits) - 1;
        for (const uint64_t p : packed)
            visit(((p >> index_bits) + low), static_cast<std::size_t>(p & index_mask));
        return;
    }
    std::vector<std::pair<uint64_t, std::size_t>> keyed(n);
    for (std::size_t i = 0; i < n; ++i) keyed[i] = {key_at(i) - low, i};
    radix_detail::SortByBits(
        keyed, [](const std::pair<uint64_t, std::size_t>& k) { return k.first; }, 0, key_bits);
    for (const auto& [key, index] : keyed) visit(key + low, index);
}

// Below this many items a comparison sort is as fast, and needs no buffer.
inline constexpr std::size_t kRadixSortMinimum = 256;

// Sorts `items` by `key_of(item)` (an unsigned integer of at most
// `key_bytes` bytes), keeping the order of items with equal keys.
template <typename T, typename KeyOf>
void RadixSortByKey(std::vector<T>& items, KeyOf key_of, std::size_t key_bytes = 8) {
    if (items.size() < kRadixSortMinimum) {
        std::stable_sort(items.begin(), items.end(),
                         [&](const T& a, const T& b) { return key_of(a) < key_of(b); });
        return;
    }
    radix_detail::SortByBits(items, key_of, 0,
                             static_cast<unsigned>(8 * std::min<std::size_t>(key_bytes, 8)));
}
