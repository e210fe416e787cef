#include "layout/layout_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "layout/layout_check.h"
#include "pit_fixtures.h"

namespace {

// A row of a crowded table: few devices, ids and names, so that rows share
// them; ranges that overlap, leave gaps, have no length or pass 2^32; codes
// without names; names that fill their field.
PitItem CrowdedRow(std::mt19937& rng, std::size_t rows) {
    PitItem item{};
    item.device_type = rng() % 4;
    item.part_type = rng() % 16;
    item.fs_type = rng() % 16;
    item.partition_id = static_cast<uint32_t>(rng() % (rows / 3 + 1));
    const unsigned kind = rng() % 20;
    if (kind == 0) {
        for (auto& b : item.partname) b = static_cast<uint8_t>('A' + rng() % 2);
    } else if (kind > 2) {
        item.partname = fixtures::Name("p" + std::to_string(rng() % (rows / 2 + 1)));
    }
    if (rng() % 30 == 0) std::fill(item.partfile.begin(), item.partfile.end(), uint8_t{'f'});
    item.offset = rng() % 50 == 0 ? 0xFFFFFF00u + static_cast<uint32_t>(rng() % 200)
                                  : static_cast<uint32_t>(rng() % (rows * 20 + 1));
    item.blklen = rng() % 8 == 0 ? 0 : static_cast<uint32_t>(rng() % 100);
    return item;
}

PitTable CrowdedTable(std::mt19937& rng, std::size_t rows) {
    PitTable table;
    PitHdr header;
    header.magic = PIT_MAGIC;
    header.count = static_cast<uint32_t>(rows);
    table.SetHeader(header);
    for (std::size_t i = 0; i < rows; ++i) table.AppendRow(CrowdedRow(rng, rows));
    return table;
}

std::vector<PitItem> CrowdedRows(std::mt19937& rng, std::size_t count, std::size_t rows) {
    std::vector<PitItem> items;
    for (std::size_t i = 0; i < count; ++i) items.push_back(CrowdedRow(rng, rows));
    return items;
}

}  // namespace

// Every kind of edit the window makes (rows changed in place, inserted,
// removed; one, a few, many), each followed by a comparison with an index
// built anew and with the check of the table itself.
TEST(LayoutIndex, StaysEqualToAFreshIndexAfterEveryKindOfEdit) {
    std::mt19937 rng(3);
    const DeviceCapacities capacities{{1, 3000}, {2, 100000}};
    PitTable table = CrowdedTable(rng, 600);
    LayoutIndex index(table.Rows(), capacities);
    // Counts of rows: one, a few (taken one by one), more (merged in one
    // pass), and a share large enough to build the index anew.
    const std::size_t counts[] = {1, 3, 8, 9, 40, 200};
    for (int step = 0; step < 120; ++step) {
        const std::size_t count = counts[rng() % std::size(counts)];
        const unsigned kind = rng() % 3;
        SCOPED_TRACE("step " + std::to_string(step) + ", kind " + std::to_string(kind) + ", rows " +
                     std::to_string(count));
        if (kind == 0 && table.RowCount() >= count) {
            const std::size_t first = rng() % (table.RowCount() - count + 1);
            for (std::size_t row = first; row < first + count; ++row) {
                PitItem item = table.Row(row);
                switch (rng() % 4) {
                    case 0:
                        item.offset = static_cast<uint32_t>(rng() % 12000);
                        break;
                    case 1:
                        item.blklen = rng() % 3 == 0 ? 0 : static_cast<uint32_t>(rng() % 100);
                        break;
                    case 2:
                        item.device_type = rng() % 4;
                        break;
                    default:
                        item = CrowdedRow(rng, table.RowCount());
                        break;
                }
                table.SetRow(row, item);
            }
            index.ChangeRows(table.Rows(), first, first + count - 1);
        } else if (kind == 1 || table.RowCount() < count) {
            const std::size_t at = rng() % (table.RowCount() + 1);
            const std::vector<PitItem> added = CrowdedRows(rng, count, table.RowCount());
            table.InsertRows(at, added);
            index.InsertRows(table.Rows(), at, count);
        } else {
            const std::size_t first = rng() % (table.RowCount() - count + 1);
            table.RemoveRows(first, count);
            index.RemoveRows(table.Rows(), first, count);
        }
        const LayoutIndex fresh(table.Rows(), capacities);
        // The fresh index's ranges by end, as a comparison sort orders them.
        std::vector<IndexedRange> by_end = fresh.Ranges();
        std::sort(by_end.begin(), by_end.end(), [](const IndexedRange& a, const IndexedRange& b) {
            return std::tuple(a.device, a.End(), a.row) < std::tuple(b.device, b.End(), b.row);
        });
        ASSERT_TRUE(fresh.Ends() == by_end);
        ASSERT_EQ(index.RowCount(), table.RowCount());
        ASSERT_TRUE(index.Keys() == fresh.Keys());
        ASSERT_TRUE(index.Ranges() == fresh.Ranges());
        ASSERT_TRUE(index.Ends() == fresh.Ends());
        ASSERT_TRUE(index.Ids() == fresh.Ids());
        ASSERT_TRUE(index.Names() == fresh.Names());
        const std::vector<Finding> from_index = CheckLayout(table.Header(), table.Rows(), index);
        const std::vector<Finding> whole = CheckLayout(table.Header(), table.Rows(), capacities);
        ASSERT_EQ(from_index.size(), whole.size());
        for (std::size_t i = 0; i < whole.size(); ++i) {
            EXPECT_EQ(from_index[i].code, whole[i].code);
            EXPECT_EQ(from_index[i].rows, whole[i].rows);
            EXPECT_TRUE(from_index[i].message == whole[i].message);
        }
    }
}
