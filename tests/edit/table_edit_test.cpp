// Row edits: the rows added, moves and their inverses, and resize-and-shift
// on a table with two devices.
#include "edit/table_edit.h"

#include <gtest/gtest.h>

#include "pit_fixtures.h"

namespace {

PitItem Part(uint32_t device, uint32_t id, uint32_t offset, uint32_t length, const char* name) {
    PitItem item;
    item.device_type = device;
    item.partition_id = id;
    item.offset = offset;
    item.blklen = length;
    item.blksize = 512;
    item.partname = fixtures::Name(name);
    return item;
}

// Two devices whose rows interleave: eMMC (2) holds A, B, C, D with a gap
// before D; NAND (1) holds X and Y at block numbers that overlap eMMC's.
PitTable TwoDevices() {
    PitTable table;
    table.AppendRow(Part(2, 1, 0, 100, "A"));
    table.AppendRow(Part(1, 2, 0, 50, "X"));
    table.AppendRow(Part(2, 3, 100, 200, "B"));
    table.AppendRow(Part(1, 4, 50, 500, "Y"));
    table.AppendRow(Part(2, 5, 300, 10, "C"));
    table.AppendRow(Part(2, 6, 400, 0, "D"));
    return table;
}

std::vector<uint32_t> Offsets(const PitTable& table) {
    std::vector<uint32_t> offsets;
    for (const PitItem& item : table.Rows()) offsets.push_back(item.offset);
    return offsets;
}

}  // namespace

TEST(TableEdit, FreePartitionIds) {
    PitTable table = TwoDevices();
    EXPECT_EQ(NextFreePartitionId(table), 7u);
    EXPECT_EQ(NextFreePartitionId(PitTable{}), 0u);
    EXPECT_EQ(FreePartitionIds(table, 2), (std::vector<uint32_t>{7, 8}));
    PitItem top = table.Row(0);
    top.partition_id = 0xFFFFFFFFu;
    table.SetRow(0, top);  // the highest is taken: the lowest unused ones
    EXPECT_EQ(FreePartitionIds(table, 3), (std::vector<uint32_t>{0, 1, 7}));
}

TEST(TableEdit, NewRowFollowsTheCurrentRow) {
    const PitTable table = TwoDevices();
    const PitItem row = NewRowAfter(table, 2);
    EXPECT_EQ(row.offset, 300u);  // where B ends
    EXPECT_EQ(row.device_type, 2u);
    EXPECT_EQ(row.blklen, 0u);
    EXPECT_EQ(row.partition_id, 7u);
    EXPECT_EQ(row.partname, NameField{});
    EXPECT_EQ(NewRowAfter(PitTable{}, std::nullopt), PitItem{});

    PitTable at_end;
    at_end.AppendRow(Part(2, 0, 0xFFFFFF00u, 0x100, "LAST"));
    EXPECT_EQ(NewRowAfter(at_end, 0).offset, 0u);  // its end is not a block number
}

TEST(TableEdit, DuplicatesTakeFreshIds) {
    const PitTable table = TwoDevices();
    const std::vector<std::size_t> rows = {0, 2};
    const std::vector<PitItem> copies = DuplicatesOf(table, rows);
    ASSERT_EQ(copies.size(), 2u);
    PitItem expected = table.Row(2);
    expected.partition_id = 8;
    EXPECT_EQ(copies[1], expected);
    EXPECT_EQ(copies[0].partition_id, 7u);
}

TEST(TableEdit, MovesAndTheirInverses) {
    const PitTable start = TwoDevices();
    PitTable table = start;
    const std::vector<std::size_t> rows = {1, 2, 4};
    ASSERT_TRUE(MoveRowsUp(table, rows));
    EXPECT_EQ(Offsets(table), (std::vector<uint32_t>{0, 100, 0, 300, 50, 400}));
    const std::vector<std::size_t> moved = {0, 1, 3};
    ASSERT_TRUE(MoveRowsDown(table, moved));
    EXPECT_EQ(table.Rows(), start.Rows());

    const std::vector<std::size_t> top = {0, 3};
    EXPECT_FALSE(MoveRowsUp(table, top));
    const std::vector<std::size_t> bottom = {5};
    EXPECT_FALSE(MoveRowsDown(table, bottom));
    EXPECT_EQ(table.Rows(), start.Rows());
}

TEST(TableEdit, ResizeShiftsOnlyLaterRowsOfTheSameDevice) {
    const PitTable start = TwoDevices();
    PitTable table = start;
    // Grow B by 1 MB: C and D (eMMC, after B) move, A (before) and the NAND rows stay.
    const ResizePlan grow = PlanResize(table, 2, 200 + 2048, true);
    ASSERT_TRUE(grow.ok) << grow.reason;
    EXPECT_EQ(grow.shifted, (std::vector<std::size_t>{4, 5}));
    ApplyResize(table, grow);
    EXPECT_EQ(Offsets(table), (std::vector<uint32_t>{0, 0, 100, 50, 300 + 2048, 400 + 2048}));
    EXPECT_EQ(table.Row(2).blklen, 2248u);
    RevertResize(table, grow);
    EXPECT_EQ(table.Rows(), start.Rows());

    // Shrink X on NAND: Y follows it down, eMMC rows stay.
    const ResizePlan shrink = PlanResize(table, 1, 20, true);
    ASSERT_TRUE(shrink.ok);
    ApplyResize(table, shrink);
    EXPECT_EQ(Offsets(table), (std::vector<uint32_t>{0, 0, 100, 20, 300, 400}));
    RevertResize(table, shrink);
    EXPECT_EQ(table.Rows(), start.Rows());

    // Without shifting only the length changes.
    const ResizePlan alone = PlanResize(table, 2, 1000, false);
    ASSERT_TRUE(alone.ok);
    EXPECT_TRUE(alone.shifted.empty());
    ApplyResize(table, alone);
    EXPECT_EQ(Offsets(table), Offsets(start));
    EXPECT_EQ(table.Row(2).blklen, 1000u);
}

TEST(TableEdit, ResizeRefusesOffsetsPast32Bits) {
    PitTable table;
    table.AppendRow(Part(2, 0, 0, 100, "A"));
    table.AppendRow(Part(2, 1, 0xFFFFFF00u, 0x10, "END"));
    const ResizePlan plan = PlanResize(table, 0, 0x200, true);
    EXPECT_FALSE(plan.ok);
    EXPECT_NE(plan.reason.find("row 1"), std::string::npos) << plan.reason;
    EXPECT_TRUE(PlanResize(table, 0, 0x200, false).ok);
}
