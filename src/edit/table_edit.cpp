/*
 * Works out partition ids and block offsets for row edits in 64-bit arithmetic, so values close to
 * 2^32 are tested before they can wrap. New rows and resize plans are only computed from the table
 * and handed back; moves and applied plans write whole rows through SetRow. A resize plan names
 * its rows by number, so applying or reverting it needs the same row order it was made with.
 */
#include "table_edit.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace {

constexpr uint32_t kMaxId = std::numeric_limits<uint32_t>::max();

void SwapRows(PitTable& table, std::size_t a, std::size_t b) {
    // A copy, because the next line overwrites row `a`.
    const PitItem first = table.Row(a);
    table.SetRow(a, table.Row(b));
    table.SetRow(b, first);
}

void ShiftRows(PitTable& table, const ResizePlan& plan, int64_t by) {
    for (std::size_t row : plan.shifted) {
        PitItem item = table.Row(row);
        // The cast loses nothing for an accepted plan: PlanResize bounds the top, and a row at or
        // past the old end cannot drop below 0 when the length shrinks.
        item.offset = static_cast<uint32_t>(int64_t{item.offset} + by);
        table.SetRow(row, item);
    }
}

void SetLength(PitTable& table, std::size_t row, uint32_t length) {
    PitItem item = table.Row(row);
    item.blklen = length;
    table.SetRow(row, item);
}

}  // namespace

std::vector<uint32_t> FreePartitionIds(const PitTable& table, std::size_t count) {
    std::vector<uint32_t> ids;
    uint64_t next = 0;
    for (const PitItem& item : table.Rows())
        next = std::max<uint64_t>(next, item.partition_id + 1ull);
    // The last id given is next + count - 1. With 4294967293 as the highest id, two more still fit
    // and three do not.
    if (next + count <= uint64_t{kMaxId} + 1) {
        for (std::size_t i = 0; i < count; ++i) ids.push_back(static_cast<uint32_t>(next + i));
        return ids;
    }
    // The highest id is taken: the lowest ids that no row carries. A table
    // cannot hold 2^32 rows, so there are enough.
    std::vector<uint32_t> used;
    used.reserve(table.RowCount());
    for (const PitItem& item : table.Rows()) used.push_back(item.partition_id);
    std::sort(used.begin(), used.end());
    uint64_t candidate = 0;
    // Walks the candidates and the sorted ids together; the inner loop also steps over repeated
    // ids. Ids 0, 0, 2 and 4294967295 with a count of 2 give 1 and 3.
    for (auto id = used.begin(); ids.size() < count && candidate <= kMaxId; ++candidate) {
        while (id != used.end() && *id < candidate) ++id;
        if (id == used.end() || *id != candidate) ids.push_back(static_cast<uint32_t>(candidate));
    }
    return ids;
}

uint32_t NextFreePartitionId(const PitTable& table) { return FreePartitionIds(table, 1).front(); }

PitItem NewRowAfter(const PitTable& table, std::optional<std::size_t> current) {
    PitItem item;
    if (current && *current < table.RowCount()) {
        const PitItem& before = table.Row(*current);
        item.image_type = before.image_type;
        item.device_type = before.device_type;
        item.blksize = before.blksize;
        item.part_type = before.part_type;
        item.fs_type = before.fs_type;
        const uint64_t end = uint64_t{before.offset} + before.blklen;
        // An end of exactly 4294967296 is a valid end but no valid start, so it gives 0 too.
        item.offset = end <= kMaxId ? static_cast<uint32_t>(end) : 0;
    }
    item.partition_id = NextFreePartitionId(table);
    return item;
}

std::vector<PitItem> DuplicatesOf(const PitTable& table, std::span<const std::size_t> rows) {
    // All ids are taken in one call: the copies are not in the table yet, so asking once per copy
    // would return the same id each time.
    const std::vector<uint32_t> ids = FreePartitionIds(table, rows.size());
    std::vector<PitItem> copies;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        copies.push_back(table.Row(rows[i]));
        copies.back().partition_id = ids[i];
    }
    return copies;
}

bool MoveRowsUp(PitTable& table, std::span<const std::size_t> rows) {
    if (rows.empty() || rows.front() == 0) return false;
    // Ascending order keeps a block of rows together: moving {2, 3} in A B C D gives A C B D, then
    // A C D B. The other way round, D would climb two places and C none.
    for (std::size_t row : rows) SwapRows(table, row - 1, row);
    return true;
}

bool MoveRowsDown(PitTable& table, std::span<const std::size_t> rows) {
    if (rows.empty() || rows.back() + 1 >= table.RowCount()) return false;
    // From the last row back, or moving {0, 1} would carry the first row down twice.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) SwapRows(table, *row, *row + 1);
    return true;
}

ResizePlan PlanResize(const PitTable& table, std::size_t row, uint32_t new_length,
                      bool shift_later) {
    ResizePlan plan;
    plan.row = row;
    const PitItem& item = table.Row(row);
    plan.old_length = item.blklen;
    plan.new_length = new_length;
    plan.shift = int64_t{new_length} - int64_t{item.blklen};
    if (shift_later && plan.shift != 0) {
        const uint64_t old_end = uint64_t{item.offset} + item.blklen;
        for (std::size_t other = 0; other < table.RowCount(); ++other) {
            const PitItem& later = table.Row(other);
            // A row that starts inside the old range stays put, even if it ends later; one that
            // starts exactly at the old end moves.
            if (other == row || later.device_type != item.device_type || later.offset < old_end)
                continue;
            if (int64_t{later.offset} + plan.shift > int64_t{kMaxId}) {
                plan.reason = "moving the later partitions by " + std::to_string(plan.shift) +
                              " blocks would put row " + std::to_string(other) +
                              " past block 4294967295";
                plan.shifted.clear();
                return plan;
            }
            plan.shifted.push_back(other);
        }
    }
    plan.ok = true;
    return plan;
}

// Does not look at plan.ok, so the caller must: a refused plan lists no shifted rows, and only the
// length would change.
void ApplyResize(PitTable& table, const ResizePlan& plan) {
    SetLength(table, plan.row, plan.new_length);
    ShiftRows(table, plan, plan.shift);
}

void RevertResize(PitTable& table, const ResizePlan& plan) {
    // Moves back the rows the plan recorded instead of choosing them again, since their offsets
    // have changed since it was made.
    ShiftRows(table, plan, -plan.shift);
    SetLength(table, plan.row, plan.old_length);
}
