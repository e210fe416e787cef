// The layout map as numbers: one strip per device type present in the table,
// each partition a block along it in block order, gaps as gaps, blocks that
// two partitions share as overlap bands, and zero-length partitions as
// markers. Positions are in device-independent pixels; the window and the
// picture writer draw the same scene with the same painter.
//
// Widths follow each range's share of the device's blocks, but every range
// gets a minimum width, so a 34-block partition beside a 4 GB one stays
// visible and can be clicked; the strip's caption says the scale and whether
// small ranges were widened. Partitions that overlap go to separate lanes of
// the strip, so both stay visible.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/pit_records.h"
#include "layout/findings.h"

class LayoutIndex;

// Sizes that shape the scene. Text heights come from the font the scene is
// drawn with.
struct MapMetrics {
    double width = 960;           // the whole scene
    double margin = 8;            // around the strips
    double caption_height = 18;   // one line of text above each strip
    double note_height = 16;      // each line of text below a strip
    double lane_height = 30;      // one lane of blocks
    double lane_gap = 3;          // between lanes
    double strip_gap = 10;        // between strips
    double min_block = 8;         // the narrowest a range of a partition is drawn
    double min_gap = 4;           // the narrowest a gap is drawn
    std::size_t max_lanes = 6;    // more overlapping partitions share the last lane
    std::size_t max_notes = 4;    // overlap lines listed below a strip; the rest are counted
    std::size_t max_strips = 16;  // devices drawn; the rest are summed in one line
};

struct MapRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    bool Contains(double px, double py) const {
        return px >= x && px < x + width && py >= y && py < y + height;
    }
};

enum class MapItemKind {
    Gap,         // blocks that no partition uses, between used ones
    Partition,   // a partition's range
    Overlap,     // blocks that two or more partitions use, across every lane
    ZeroLength,  // a partition of no blocks: a marker of no width at its offset
};

struct MapItem {
    MapItemKind kind = MapItemKind::Partition;
    MapRect rect;
    uint64_t first_block = 0;  // the blocks [first_block, end_block)
    uint64_t end_block = 0;
    std::size_t lane = 0;  // Partition
    std::size_t row = 0;   // Partition: its row of the partition list
    // Partition: drawn in the second shade, as every other partition of its
    // strip in row order (counting those no block stands for), so that
    // neighbours differ.
    bool shaded = false;
    // Overlap and ZeroLength: their rows of the partition list, ascending.
    // A partition keeps its one row in `row`, so that a scene of many
    // thousand partitions holds no list per block (see RowsOf).
    std::vector<std::size_t> rows;
};

// The rows an item stands for, ascending: a partition's row, the rows of a
// marker or of an overlap; none for a gap.
std::span<const std::size_t> RowsOf(const MapItem& item);

struct MapStrip {
    uint32_t device_type = 0;
    std::u16string caption;       // device, partitions, blocks, scale
    MapRect rect;                 // caption, lanes and notes
    MapRect bar;                  // the lanes
    uint64_t first_block = 0;     // the lowest offset of the device's partitions
    uint64_t end_block = 0;       // the highest end
    uint64_t used_blocks = 0;     // blocks at least one partition uses
    double pixels_per_block = 0;  // the scale of ranges not widened
    bool widened = false;         // some ranges are drawn wider than their share
    std::size_t lanes = 1;
    // In drawing order: gaps, partitions, overlaps, markers. A partition that
    // later partitions of its lane paint over entirely (in whole pixel
    // columns) has no item: a lane holds about one block per pixel column
    // however many partitions overlap there.
    std::vector<MapItem> items;
    std::vector<std::u16string> notes;  // the check's errors about its partitions
};

struct LayoutScene {
    MapMetrics metrics;  // the sizes it was built with
    double width = 0;
    double height = 0;
    std::vector<MapStrip> strips;  // by device_type, ascending
    std::u16string empty_text;     // "no partitions" when there is no strip, else empty
    // "12 more devices with 40 partitions, not drawn" below the last strip
    // when the table has more devices than the scene draws, else empty.
    std::u16string more_text;
    double more_y = 0;  // the top of that line
};

// The scene of `table`'s rows, at most `metrics.max_strips` devices (the
// lowest device types), so that its height stays bounded. Below each strip, the error findings of
// the layout check (`findings`, as CheckLayout gives them for the table) whose first row is on its
// device: overlaps, ranges past the end, duplicate ids. With the layout
// check's `index` of the table, its ranges are not put in order again; the
// scene is the same.
LayoutScene BuildLayoutScene(const PitTable& table, const MapMetrics& metrics,
                             std::span<const Finding> findings,
                             const LayoutIndex* index = nullptr);

// Puts below each strip of `scene` (a scene of `table`) the error findings
// whose first row is on its device, in place of the notes it had, and moves
// the strips below it to make room: a scene built without findings and given
// them here is the one BuildLayoutScene builds with them.
void SetSceneNotes(LayoutScene& scene, const PitTable& table, std::span<const Finding> findings);

// The items under a point, topmost first. A zero-length marker is hit within
// `marker_reach` pixels on either side.
std::vector<const MapItem*> ItemsAt(const LayoutScene& scene, double x, double y,
                                    double marker_reach = 3);

// The row of the partition (or zero-length marker) under a point.
std::optional<std::size_t> RowAt(const LayoutScene& scene, double x, double y);

// Where a row is drawn: its partition block or its marker; none for a
// partition painted over entirely by later ones (see MapStrip::items).
const MapItem* ItemOfRow(const LayoutScene& scene, std::size_t row);

// How many of `count` things a text about the map names one by one: all of
// up to four, else three, and the rest are counted ("and 12 more"), so that
// an overlap, a marker or a tooltip of thousands of rows stays short.
std::size_t NamedOf(std::size_t count);

// The label of a partition's block, made when it is drawn: the row's name,
// or "id N" when it has none.
std::u16string PartitionLabel(const PitTable& table, std::size_t row);

// The text a pointer over the item shows: for a partition its name, offset,
// length and size; for an overlap the partitions and blocks it concerns; for
// a gap its blocks.
std::u16string DescribeItem(const MapItem& item, const PitTable& table);
