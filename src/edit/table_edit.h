// Row edits of a partition table: the rows that "Insert row" and "Duplicate"
// add, moving rows up and down, and changing a partition's length with the
// later partitions of its device moved along. Each edit can be undone exactly
// from what it returns or was given. Row numbers are those of the list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/pit_records.h"

// One more than the highest partition_id of the table (0 for an empty table);
// when the highest is 0xFFFFFFFF, the lowest id that no row carries.
uint32_t NextFreePartitionId(const PitTable& table);
// `count` ids free in the table: the next ones after the highest, or the
// lowest unused ones when those would pass 0xFFFFFFFF.
std::vector<uint32_t> FreePartitionIds(const PitTable& table, std::size_t count);

// The row "Insert row" adds after `current`: a copy of its image, device,
// block size, partition and file system types, starting where `current` ends,
// with no length and no names, and a free partition_id. Without a current row
// (or with one that ends past 32 bits) it starts at block 0.
PitItem NewRowAfter(const PitTable& table, std::optional<std::size_t> current);

// Copies of `rows` (ascending) in their order, each with a free partition_id
// of its own and every other field as in its original.
std::vector<PitItem> DuplicatesOf(const PitTable& table, std::span<const std::size_t> rows);

// Moves each of `rows` (ascending, distinct) one place up, or down. Nothing
// moves (and false is returned) when the first is at the top, or the last at
// the bottom. Moving {r...} up is undone by moving {r-1...} down.
bool MoveRowsUp(PitTable& table, std::span<const std::size_t> rows);
bool MoveRowsDown(PitTable& table, std::span<const std::size_t> rows);

// A new length for one row and the rows moved with it.
struct ResizePlan {
    bool ok = false;
    std::string reason;  // why the change cannot be made, for the user
    std::size_t row = 0;
    uint32_t old_length = 0;
    uint32_t new_length = 0;
    int64_t shift = 0;                 // blocks each moved row moves by (new - old length)
    std::vector<std::size_t> shifted;  // the rows moved, ascending

    explicit operator bool() const { return ok; }
};

// Plans giving `row` the length `new_length`. With `shift_later`, every other
// row of the same device_type that starts at or after the row's old end
// moves by the change in length, so the layout after it keeps its shape
// (gaps included). Refused when a moved offset would not fit in 32 bits.
ResizePlan PlanResize(const PitTable& table, std::size_t row, uint32_t new_length,
                      bool shift_later);
void ApplyResize(PitTable& table, const ResizePlan& plan);
void RevertResize(PitTable& table, const ResizePlan& plan);
