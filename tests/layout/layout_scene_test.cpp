// The layout map's scene as numbers: strips, blocks, gaps, overlaps and
// markers, their positions and widths, and what lies under a point.
#include "layout/layout_scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "layout/layout_check.h"
#include "layout/layout_index.h"
#include "layout/map_walk.h"
#include "small_tables.h"

namespace {

using fixtures::Entry;
using fixtures::kEmmc;
using fixtures::kSpi;
using fixtures::TableOf;

// The scene with the check's findings, as the window and varn_pit build it.
LayoutScene Scene(const PitTable& table, const MapMetrics& metrics) {
    return BuildLayoutScene(table, metrics, CheckLayout(table.Header(), table.Rows()));
}

// A bar exactly 1000 pixels wide.
MapMetrics Metrics() {
    MapMetrics m;
    m.width = 1016;
    m.margin = 8;
    return m;
}

// eMMC: A, B, a gap with the zero-length Z inside it, then C and D sharing
// blocks 5000 to 5999. SPI: E and F back to back.
PitTable TwoDevices() {
    return TableOf({Entry("A", 1, 0, 1000), Entry("B", 2, 1000, 2000), Entry("E", 10, 0, 100, kSpi),
                    Entry("C", 3, 4000, 2000), Entry("Z", 4, 3500, 0), Entry("D", 5, 5000, 2000),
                    Entry("F", 11, 100, 200, kSpi)});
}

struct Expected {
    MapItemKind kind;
    std::vector<std::size_t> rows;
    uint64_t first, end;
    double x, y, width, height;
    std::size_t lane;
    std::u16string label;
};

// `table` gives the partitions' labels, made from it as the painter makes them.
void ExpectItems(const MapStrip& strip, const PitTable& table,
                 const std::vector<Expected>& expected) {
    ASSERT_EQ(strip.items.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("item " + std::to_string(i));
        const MapItem& item = strip.items[i];
        const Expected& e = expected[i];
        EXPECT_EQ(item.kind, e.kind);
        EXPECT_EQ(std::vector<std::size_t>(RowsOf(item).begin(), RowsOf(item).end()), e.rows);
        EXPECT_EQ(item.first_block, e.first);
        EXPECT_EQ(item.end_block, e.end);
        EXPECT_NEAR(item.rect.x, e.x, 0.01);
        EXPECT_NEAR(item.rect.y, e.y, 0.01);
        EXPECT_NEAR(item.rect.width, e.width, 0.01);
        EXPECT_NEAR(item.rect.height, e.height, 0.01);
        EXPECT_EQ(item.lane, e.lane);
        EXPECT_EQ(item.kind == MapItemKind::Partition ? PartitionLabel(table, item.row) : u"",
                  e.label);
    }
}

// 6,000 rows on one device, overlapping, some of no length, ending past
// 2^32, and one row on another device.
PitTable LargeTable() {
    std::vector<PitItem> rows;
    uint64_t seed = 12345;
    const auto next = [&](uint64_t below) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<uint32_t>((seed >> 33) % below);
    };
    for (uint32_t i = 0; i < 6000; ++i) {
        const uint32_t length = i % 50 == 0 ? 0 : 1 + next(20000);
        rows.push_back(Entry("P", i, 4'000'000'000u - 50'000'000u + next(100'000'000), length));
    }
    rows.push_back(Entry("S", 6000, 0, 100, kSpi));
    return TableOf(rows);
}

void ExpectSameRect(const MapRect& a, const MapRect& b) {
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
}

// The two scenes are the same to the last bit of every position.
void ExpectSameScene(const LayoutScene& a, const LayoutScene& b) {
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    EXPECT_TRUE(a.empty_text == b.empty_text);
    EXPECT_TRUE(a.more_text == b.more_text);
    ASSERT_EQ(a.strips.size(), b.strips.size());
    for (std::size_t s = 0; s < a.strips.size(); ++s) {
        const MapStrip& x = a.strips[s];
        const MapStrip& y = b.strips[s];
        SCOPED_TRACE("strip " + std::to_string(s));
        EXPECT_EQ(x.device_type, y.device_type);
        EXPECT_TRUE(x.caption == y.caption);
        EXPECT_TRUE(x.notes == y.notes);
        ExpectSameRect(x.rect, y.rect);
        ExpectSameRect(x.bar, y.bar);
        EXPECT_EQ(x.pixels_per_block, y.pixels_per_block);
        EXPECT_EQ(x.lanes, y.lanes);
        ASSERT_EQ(x.items.size(), y.items.size());
        for (std::size_t i = 0; i < x.items.size(); ++i) {
            const MapItem& p = x.items[i];
            const MapItem& q = y.items[i];
            SCOPED_TRACE("item " + std::to_string(i));
            EXPECT_EQ(p.kind, q.kind);
            ExpectSameRect(p.rect, q.rect);
            EXPECT_EQ(p.first_block, q.first_block);
            EXPECT_EQ(p.end_block, q.end_block);
            EXPECT_EQ(p.lane, q.lane);
            EXPECT_EQ(p.shaded, q.shaded);
            EXPECT_TRUE(std::ranges::equal(RowsOf(p), RowsOf(q)));
        }
    }
}

TEST(LayoutScene, TwoDevicesAGapAnOverlapAndAZeroLengthRow) {
    const PitTable table = TwoDevices();
    const LayoutScene scene = Scene(table, Metrics());
    ASSERT_EQ(scene.strips.size(), 2u);

    // eMMC: 7000 blocks over 1000 pixels, nothing widened; C and D need two
    // lanes (30 + 3 + 30 pixels), and the overlap is said below the lanes.
    const MapStrip& emmc = scene.strips[0];
    EXPECT_EQ(emmc.device_type, kEmmc);
    EXPECT_EQ(emmc.first_block, 0u);
    EXPECT_EQ(emmc.end_block, 7000u);
    EXPECT_EQ(emmc.used_blocks, 6000u);
    EXPECT_DOUBLE_EQ(emmc.pixels_per_block, 1000.0 / 7000.0);
    EXPECT_FALSE(emmc.widened);
    EXPECT_EQ(emmc.lanes, 2u);
    EXPECT_DOUBLE_EQ(emmc.rect.y, 8);
    EXPECT_DOUBLE_EQ(emmc.bar.y, 26);
    EXPECT_DOUBLE_EQ(emmc.bar.height, 63);
    EXPECT_DOUBLE_EQ(emmc.rect.height, 18 + 63 + 16);
    const double px = 1000.0 / 7000.0;
    ExpectItems(
        emmc, table,
        {
            {MapItemKind::Gap, {}, 3000, 4000, 8 + 3000 * px, 26, 1000 * px, 63, 0, u""},
            {MapItemKind::Partition, {0}, 0, 1000, 8, 26, 1000 * px, 30, 0, u"A"},
            {MapItemKind::Partition, {1}, 1000, 3000, 8 + 1000 * px, 26, 2000 * px, 30, 0, u"B"},
            {MapItemKind::Partition, {3}, 4000, 6000, 8 + 4000 * px, 26, 2000 * px, 30, 0, u"C"},
            {MapItemKind::Partition, {5}, 5000, 7000, 8 + 5000 * px, 59, 2000 * px, 30, 1, u"D"},
            {MapItemKind::Overlap, {3, 5}, 5000, 6000, 8 + 5000 * px, 26, 1000 * px, 63, 0, u""},
            {MapItemKind::ZeroLength, {4}, 3500, 3500, 8 + 3500 * px, 26, 0, 63, 0, u""},
        });
    EXPECT_EQ(emmc.caption,
              u"eMMC: 5 partitions, blocks 0 to 6999 (2.93 MB used), 1 gap, 1 overlap; "
              u"1 px = 7 blocks");
    ASSERT_EQ(emmc.notes.size(), 1u);
    EXPECT_EQ(emmc.notes[0],
              u"overlap: \"C\" (row 3) and \"D\" (row 5) share 1000 blocks (0.49 MB) on eMMC: "
              u"blocks 5000 to 5999");

    // SPI below it, after a 10-pixel gap.
    const MapStrip& spi = scene.strips[1];
    EXPECT_EQ(spi.device_type, kSpi);
    EXPECT_DOUBLE_EQ(spi.rect.y, 8 + 97 + 10);
    EXPECT_EQ(spi.lanes, 1u);
    ExpectItems(
        spi, table,
        {
            {MapItemKind::Partition, {2}, 0, 100, 8, 133, 1000.0 / 3, 30, 0, u"E"},
            {MapItemKind::Partition, {6}, 100, 300, 8 + 1000.0 / 3, 133, 2000.0 / 3, 30, 0, u"F"},
        });
    EXPECT_DOUBLE_EQ(scene.height, 115 + 48 + 8);

    // What lies under a point.
    EXPECT_EQ(RowAt(scene, 8 + 5500 * px, 40), 3u);            // C, in the shared blocks
    EXPECT_EQ(RowAt(scene, 8 + 5500 * px, 70), 5u);            // D, the lane below
    EXPECT_EQ(RowAt(scene, 8 + 3500 * px + 2, 50), 4u);        // the marker, within reach
    EXPECT_EQ(RowAt(scene, 8 + 3200 * px, 50), std::nullopt);  // the gap
    EXPECT_EQ(RowAt(scene, 500, 5), std::nullopt);             // the caption
    EXPECT_EQ(RowAt(scene, 700, 140), 6u);
    const auto under = ItemsAt(scene, 8 + 5500 * px, 40);
    ASSERT_EQ(under.size(), 2u);
    EXPECT_EQ(under[0]->kind, MapItemKind::Overlap);
    EXPECT_EQ(under[1]->kind, MapItemKind::Partition);
    EXPECT_EQ(ItemOfRow(scene, 5), &emmc.items[4]);
    EXPECT_EQ(ItemOfRow(scene, 4), &emmc.items[6]);
    EXPECT_EQ(ItemOfRow(scene, 7), nullptr);

    EXPECT_EQ(DescribeItem(emmc.items[3], table),
              u"\"C\" (row 3)\noffset 4000 (1.95 MB)\nlength 2000 blocks\nsize 0.98 MB");
    EXPECT_EQ(DescribeItem(emmc.items[0], table),
              u"unused: blocks 3000 to 3999 (1000 blocks, 0.49 MB)");
    EXPECT_EQ(DescribeItem(emmc.items[6], table),
              u"\"Z\" (row 4)\noffset 3500 (1.71 MB)\nlength 0 blocks\nsize 0.00 MB");
    // A partition without a name is labelled by its id.
    EXPECT_EQ(PartitionLabel(TableOf({Entry("", 42, 0, 10)}), 0), u"id 42");
    // A marker of many rows names three and counts the rest.
    std::vector<PitItem> at_one_offset{Entry("A", 1, 0, 100)};
    for (uint32_t i = 0; i < 6; ++i) at_one_offset.push_back(Entry("Z", 2 + i, 50, 0));
    const PitTable crowded = TableOf(at_one_offset);
    const LayoutScene crowded_scene = Scene(crowded, Metrics());
    const MapItem& marker = crowded_scene.strips.at(0).items.back();
    ASSERT_EQ(marker.kind, MapItemKind::ZeroLength);
    ASSERT_EQ(marker.rows.size(), 6u);
    const std::u16string described = DescribeItem(marker, crowded);
    EXPECT_TRUE(described.starts_with(u"\"Z\" (row 1)\noffset 50 (0.02 MB)\nlength 0 blocks\nsize "
                                      u"0.00 MB\n\"Z\" (row 2)"));
    EXPECT_TRUE(described.ends_with(u"\"Z\" (row 3)\noffset 50 (0.02 MB)\nlength 0 blocks\nsize "
                                    u"0.00 MB\nand 3 more at this offset"));
}

// A 10-block partition beside a 1,000,000-block one keeps the minimum width;
// the big one takes the rest, and the caption says so.
TEST(LayoutScene, SmallPartitionsGetTheMinimumWidth) {
    const PitTable table = TableOf({Entry("BIG", 1, 0, 1000000), Entry("TINY", 2, 1000000, 10)});
    const MapStrip strip = Scene(table, Metrics()).strips.at(0);
    EXPECT_TRUE(strip.widened);
    EXPECT_DOUBLE_EQ(strip.pixels_per_block, 992.0 / 1000000);
    ASSERT_EQ(strip.items.size(), 2u);
    EXPECT_DOUBLE_EQ(strip.items[0].rect.width, 992);
    EXPECT_DOUBLE_EQ(strip.items[1].rect.x, 1000);
    EXPECT_DOUBLE_EQ(strip.items[1].rect.width, 8);
    EXPECT_EQ(strip.caption,
              u"eMMC: 2 partitions, blocks 0 to 1000009 (488.29 MB used); 1 px = 0.492 MB, "
              u"small ones drawn wider");
}

// More ranges than minimum widths fit: the minimums shrink to half the bar,
// and the whole bar is still used.
TEST(LayoutScene, ManyPartitionsStillFitTheBar) {
    std::vector<PitItem> rows;
    for (uint32_t i = 0; i < 500; ++i) rows.push_back(Entry("P", i, i * 10, i == 0 ? 100000 : 10));
    rows[0].offset = 5000;  // after the others
    const MapStrip strip = Scene(TableOf(rows), Metrics()).strips.at(0);
    double right = 0;
    for (const MapItem& item : strip.items) right = std::max(right, item.rect.x + item.rect.width);
    EXPECT_NEAR(right, 1008, 1e-6);
    EXPECT_NEAR(strip.items[1].rect.width, 1.0, 1e-6);  // 500 minimums in 500 pixels
    EXPECT_NEAR(strip.items[0].rect.width, 501, 1e-6);  // the rest of the bar
}

TEST(LayoutScene, OverlapsOfThreeAndLanesBeyondTheLimit) {
    MapMetrics m = Metrics();
    m.max_lanes = 2;
    m.max_notes = 1;
    const PitTable table =
        TableOf({Entry("A", 1, 0, 100), Entry("B", 2, 50, 100), Entry("C", 3, 60, 10),
                 Entry("D", 4, 300, 10), Entry("E", 5, 305, 10)});
    const MapStrip strip = Scene(table, m).strips.at(0);
    EXPECT_EQ(strip.lanes, 2u);
    std::vector<std::size_t> lanes;
    std::vector<std::vector<std::size_t>> overlap_rows;
    for (const MapItem& item : strip.items) {
        if (item.kind == MapItemKind::Partition) lanes.push_back(item.lane);
        if (item.kind == MapItemKind::Overlap) overlap_rows.push_back(item.rows);
    }
    EXPECT_EQ(lanes, (std::vector<std::size_t>{0, 1, 1, 0, 1}));  // C shares the last lane
    EXPECT_EQ(overlap_rows, (std::vector<std::vector<std::size_t>>{{0, 1, 2}, {3, 4}}));
    // Four overlapping pairs: A-B, A-C, B-C, D-E.
    EXPECT_EQ(strip.notes, (std::vector<std::u16string>{u"and 4 more errors"}));
    EXPECT_EQ(DescribeItem(strip.items[6], table),  // after the gap and five blocks
              u"overlap: \"A\" (row 0), \"B\" (row 1) and \"C\" (row 2) share blocks 50 to 99 "
              u"(50 blocks, 0.02 MB)");
}

// Partitions that later ones of their lane paint over entirely have no
// item: 10,000 identical ranges (all in the last lane but the first five)
// and one partition of half their width over their start leave a block or
// two per lane; the pointer, the walk and the rows' blocks see what is drawn.
TEST(LayoutScene, PartitionsPaintedOverHaveNoItem) {
    MapMetrics m = Metrics();
    std::vector<PitItem> rows;
    for (uint32_t i = 0; i < 10000; ++i) rows.push_back(Entry("S", i, 1000, 1000));
    rows.push_back(Entry("H", 10000, 1000, 500));   // in the last lane, over the first half
    rows.push_back(Entry("N", 10001, 3000, 1000));  // a gap, then one clean partition
    const PitTable table = TableOf(rows);
    const MapStrip strip = Scene(table, m).strips.at(0);
    ASSERT_EQ(strip.lanes, m.max_lanes);
    std::vector<std::size_t> partitions;
    for (const MapItem& item : strip.items) {
        if (item.kind != MapItemKind::Partition) continue;
        partitions.push_back(item.row);
        EXPECT_EQ(item.shaded, item.row % 2 == 1);  // the shade of its place among all
    }
    // Lanes 0 to 4 hold rows 0 to 4; the last lane the rest, of which only
    // row 9999 (under H's second half) and H itself are seen.
    EXPECT_EQ(partitions, (std::vector<std::size_t>{0, 1, 2, 3, 4, 9999, 10000, 10001}));

    const LayoutScene scene = Scene(table, m);
    const MapItem* h = ItemOfRow(scene, 10000);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(ItemOfRow(scene, 5), nullptr);  // painted over
    const MapItem& last = *std::find_if(strip.items.begin(), strip.items.end(),
                                        [](const MapItem& i) { return i.row == 9999; });
    EXPECT_EQ(RowAt(scene, h->rect.x + 1, h->rect.y + 1), std::optional<std::size_t>(10000));
    EXPECT_EQ(RowAt(scene, last.rect.x + last.rect.width - 1, last.rect.y + 1),
              std::optional<std::size_t>(9999));
    // Under H: the overlap band, H and the one it half covers, topmost first;
    // none of the 9,995 painted over.
    std::vector<std::size_t> under;
    for (const MapItem* item : ItemsAt(scene, h->rect.x + 1, h->rect.y + 1))
        under.push_back(item->kind == MapItemKind::Partition ? item->row : 99999);
    EXPECT_EQ(under, (std::vector<std::size_t>{99999, 10000, 9999}));

    // The keyboard walks the blocks drawn, in lane order at one place.
    std::vector<std::size_t> walked;
    const MapItem* at = StepOnMap(scene, nullptr, MapStep::First);
    for (std::size_t steps = 0; at != nullptr && steps < 20; ++steps) {
        walked.push_back(RowsOf(*at).front());
        const MapItem* next = StepOnMap(scene, at, MapStep::Next);
        if (next == at) break;
        at = next;
    }
    std::sort(walked.begin(), walked.end());
    EXPECT_EQ(walked, partitions);
}

// A table of thousands of ranges, where the scene orders bounds and widths
// in linear time: every overlap lists exactly the rows that use its blocks,
// in order, lanes never hold two partitions over the same blocks, and the
// ranges fill the bar.
TEST(LayoutScene, LargeTablesAgreeWithACountByHand) {
    const PitTable table = LargeTable();
    MapMetrics m = Metrics();
    m.max_lanes = 4;
    const LayoutScene scene = BuildLayoutScene(table, m, {});
    ASSERT_EQ(scene.strips.size(), 2u);
    const MapStrip& strip = scene.strips[0];
    const auto end_of = [&](std::size_t row) {
        return uint64_t{table.Row(row).offset} + table.Row(row).blklen;
    };
    std::size_t overlaps = 0;
    double right = 0;
    std::vector<std::vector<const MapItem*>> by_lane(m.max_lanes);
    for (const MapItem& item : strip.items) {
        right = std::max(right, item.rect.x + item.rect.width);
        EXPECT_GE(item.rect.x, strip.bar.x);
        if (item.kind == MapItemKind::Partition) {
            EXPECT_EQ(item.first_block, table.Row(item.row).offset);
            EXPECT_EQ(item.end_block, end_of(item.row));
            by_lane.at(item.lane).push_back(&item);
        }
        if (item.kind != MapItemKind::Overlap) continue;
        ++overlaps;
        std::vector<std::size_t> users;
        for (std::size_t row = 0; row + 1 < table.RowCount(); ++row) {
            if (table.Row(row).blklen > 0 && table.Row(row).offset < item.end_block &&
                end_of(row) > item.first_block) {
                users.push_back(row);
            }
        }
        ASSERT_EQ(item.rows, users) << "overlap at " << item.first_block;
    }
    EXPECT_GT(overlaps, 100u);
    EXPECT_NEAR(right, strip.bar.x + strip.bar.width, 1e-6);
    EXPECT_TRUE(strip.widened);
    uint64_t first = ~uint64_t{0}, end = 0;
    for (std::size_t row = 0; row + 1 < table.RowCount(); ++row) {
        first = std::min<uint64_t>(first, table.Row(row).offset);
        end = std::max(end, end_of(row));
    }
    EXPECT_EQ(strip.first_block, first);
    EXPECT_EQ(strip.end_block, end);
    for (std::size_t lane = 0; lane + 1 < m.max_lanes; ++lane) {
        std::vector<const MapItem*>& items = by_lane[lane];
        std::sort(items.begin(), items.end(), [](const MapItem* a, const MapItem* b) {
            return a->first_block < b->first_block;
        });
        for (std::size_t i = 1; i < items.size(); ++i)
            EXPECT_LE(items[i - 1]->end_block, items[i]->first_block) << "lane " << lane;
    }
}

// The layout check's index orders the ranges for the scene: the scene is
// the one built without it, for a large table and for crowded small ones
// (rows of several devices sharing offsets, ends and blocks, rows of no
// length among them). An index of another table is not used. A scene built
// without findings and given them afterwards is the same too, its strips
// moved down by the notes above them.
TEST(LayoutScene, TheCheckIndexAndLaterNotesGiveTheSameScene) {
    MapMetrics m = Metrics();
    m.max_lanes = 4;
    std::vector<PitTable> tables{LargeTable(), TwoDevices()};
    uint64_t seed = 7;
    const auto next = [&](uint32_t below) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<uint32_t>((seed >> 33) % below);
    };
    for (int t = 0; t < 20; ++t) {
        std::vector<PitItem> rows;
        const uint32_t count = 1 + next(t < 10 ? 40 : 3000);
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t device = next(3) == 0 ? kSpi : kEmmc;
            const uint32_t length = next(6) == 0 ? 0 : next(40);
            rows.push_back(Entry("R", i, next(200) * 10, length, device));
        }
        tables.push_back(TableOf(rows));
    }
    int moved = 0;
    for (std::size_t t = 0; t < tables.size(); ++t) {
        SCOPED_TRACE("table " + std::to_string(t));
        const PitTable& table = tables[t];
        const std::vector<Finding> findings = CheckLayout(table.Header(), table.Rows());
        const LayoutIndex index(table.Rows());
        const LayoutScene whole = BuildLayoutScene(table, m, findings);
        ExpectSameScene(BuildLayoutScene(table, m, findings, &index), whole);
        LayoutScene noted = BuildLayoutScene(table, m, {}, &index);
        SetSceneNotes(noted, table, findings);
        ExpectSameScene(noted, whole);
        // Strips stacked below each other, each item on its strip's bar.
        double y = m.margin;
        for (const MapStrip& strip : whole.strips) {
            EXPECT_EQ(strip.rect.y, y);
            EXPECT_EQ(strip.bar.y, y + m.caption_height);
            EXPECT_EQ(strip.rect.height, m.caption_height + strip.bar.height +
                                             double(strip.notes.size()) * m.note_height);
            for (const MapItem& item : strip.items) {
                EXPECT_GE(item.rect.y, strip.bar.y);
                EXPECT_LE(item.rect.y + item.rect.height, strip.bar.y + strip.bar.height);
            }
            y += strip.rect.height + m.strip_gap;
        }
        EXPECT_EQ(whole.height, y - m.strip_gap + m.margin);
        // Tables whose second strip was moved down by the notes of the first.
        if (whole.strips.size() == 2 && !whole.strips[0].notes.empty() &&
            !noted.strips[1].notes.empty()) {
            ++moved;
        }
    }
    EXPECT_GT(moved, 3);
    // Another table's index, with as many rows: its ranges are not this table's.
    const PitTable& table = tables[2];
    PitTable other = table;
    for (std::size_t row = 0; row < other.RowCount(); ++row) {
        PitItem item = other.Row(row);
        item.blklen = item.blklen == 0 ? 5 : 0;
        other.SetRow(row, item);
    }
    const LayoutIndex stale(other.Rows());
    ExpectSameScene(BuildLayoutScene(table, m, {}, &stale), BuildLayoutScene(table, m, {}));
}

TEST(LayoutScene, EmptyTableAndOnlyZeroLengthRows) {
    const LayoutScene empty = Scene(PitTable{}, Metrics());
    EXPECT_TRUE(empty.strips.empty());
    EXPECT_EQ(empty.empty_text, u"no partitions");
    EXPECT_DOUBLE_EQ(empty.height, 8 + 18 + 8);
    const LayoutScene scene = Scene(TableOf({Entry("Z", 1, 40, 0)}), Metrics());
    ASSERT_EQ(scene.strips.size(), 1u);
    EXPECT_EQ(scene.empty_text, u"");
    const MapStrip& strip = scene.strips[0];
    ASSERT_EQ(strip.items.size(), 1u);
    EXPECT_EQ(strip.items[0].kind, MapItemKind::ZeroLength);
    EXPECT_DOUBLE_EQ(strip.items[0].rect.x, 8);
    EXPECT_EQ(strip.caption, u"eMMC: 1 partition");
}

// A table of thousands of device types draws the first devices and sums the
// rest in one line, so the scene's height (and a picture of it) stays bounded.
TEST(LayoutScene, DevicesPastTheLimitAreSummedInOneLine) {
    const struct {
        uint32_t devices;
        std::size_t strips;
        std::u16string more;
    } cases[] = {
        {16, 16, u""},
        {17, 16, u"1 more device with 2 partitions, not drawn"},
        {10000, 16, u"9984 more devices with 19968 partitions, not drawn"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.devices);
        std::vector<PitItem> rows;
        for (uint32_t d = 0; d < c.devices; ++d) {
            rows.push_back(Entry("P", 2 * d, 0, 100, d));
            rows.push_back(Entry("Z", 2 * d + 1, 50, 0, d));
        }
        const LayoutScene scene = Scene(TableOf(rows), Metrics());
        ASSERT_EQ(scene.strips.size(), c.strips);
        EXPECT_EQ(scene.strips.back().device_type, 15u);
        EXPECT_EQ(scene.more_text, c.more);
        const double last = scene.strips.back().rect.y + scene.strips.back().rect.height;
        if (c.more.empty()) {
            EXPECT_DOUBLE_EQ(scene.height, last + 8);
        } else {
            EXPECT_DOUBLE_EQ(scene.more_y, last + 10);
            EXPECT_DOUBLE_EQ(scene.height, scene.more_y + 18 + 8);
        }
    }
}

}  // namespace
