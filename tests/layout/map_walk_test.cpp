// The keyboard's walk over the layout map: along the strips block by block,
// between lanes and strips, and nowhere past the ends.
#include "layout/map_walk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "small_tables.h"

namespace {

using fixtures::Entry;
using fixtures::kSpi;
using fixtures::TableOf;

// eMMC: A, B, the zero-length Z in a gap, C, and D sharing blocks with C
// (so in a second lane), then W after both in the first lane. SPI: E, F.
// Rows:  A=0 B=1 E=2 C=3 Z=4 D=5 F=6 W=7
PitTable Table() {
    return TableOf({Entry("A", 1, 0, 1000), Entry("B", 2, 1000, 2000), Entry("E", 10, 0, 100, kSpi),
                    Entry("C", 3, 4000, 2000), Entry("Z", 4, 3500, 0), Entry("D", 5, 5000, 1000),
                    Entry("F", 11, 100, 200, kSpi), Entry("W", 6, 7000, 1000)});
}

std::size_t RowOf(const MapItem* item) { return item ? RowsOf(*item).front() : 999; }

}  // namespace

TEST(MapWalk, StepsAlongStripsAndAcrossLanes) {
    const PitTable table = Table();
    MapMetrics metrics;
    metrics.width = 1016;
    const LayoutScene scene = BuildLayoutScene(table, metrics, {});
    ASSERT_EQ(scene.strips.size(), 2u);
    ASSERT_EQ(scene.strips[0].lanes, 2u);

    struct Case {
        std::size_t from;
        MapStep step;
        std::size_t to;
    };
    const std::vector<Case> cases = {
        // Left to right, the marker in its place, D (lane 2) after C, then on
        // to the next strip.
        {0, MapStep::Next, 1},     {1, MapStep::Next, 4},     {4, MapStep::Next, 3},
        {3, MapStep::Next, 5},     {5, MapStep::Next, 7},     {7, MapStep::Next, 2},
        {2, MapStep::Next, 6},     {6, MapStep::Next, 6},  // the last block stays
        {0, MapStep::Previous, 0}, {2, MapStep::Previous, 7},
        // Down from C to D below it, from D on to the SPI strip; from A and
        // W to the nearest block of the lane below, D.
        {3, MapStep::Down, 5},     {5, MapStep::Down, 6},     {0, MapStep::Down, 5},
        {7, MapStep::Down, 5},
        {5, MapStep::Up, 3},       {6, MapStep::Up, 5},       {2, MapStep::Up, 5},
        {0, MapStep::Up, 0},       {6, MapStep::Down, 6},
        {5, MapStep::First, 0},    {0, MapStep::Last, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("from row " + std::to_string(c.from) + ", step " +
                     std::to_string(static_cast<int>(c.step)));
        const MapItem* from = ItemOfRow(scene, c.from);
        ASSERT_NE(from, nullptr);
        EXPECT_EQ(RowOf(StepOnMap(scene, from, c.step)), c.to);
    }
}

TEST(MapWalk, StartsAtTheFirstBlockAndNeedsABlock) {
    const PitTable table = Table();
    const LayoutScene scene = BuildLayoutScene(table, MapMetrics{}, {});
    EXPECT_EQ(RowOf(StepOnMap(scene, nullptr, MapStep::Next)), 0u);
    EXPECT_EQ(RowOf(StepOnMap(scene, nullptr, MapStep::Down)), 0u);
    EXPECT_EQ(RowOf(StepOnMap(scene, nullptr, MapStep::Last)), 6u);
    const LayoutScene empty = BuildLayoutScene(PitTable{}, MapMetrics{}, {});
    EXPECT_EQ(StepOnMap(empty, nullptr, MapStep::Next), nullptr);
}
