#include "scene_changes.h"

#include <QRect>
#include <algorithm>
#include <span>
#include <vector>

#include "draw/layout_painter.h"

namespace {

// More changed blocks than this and the region costs more than painting all:
// an edit that changes the scale moves every block.
constexpr std::size_t kMostChanges = 256;

// Pixels beside a block that a paint of it may reach: a marker's triangle
// (and the painter's reach for markers), a sliver's neighbour in the same
// pixel column, the focus frame above and below.
constexpr int kReachX = 5;
constexpr int kReachY = kFocusReach + 1;

// Blocks wider than this may carry a label (the painter draws one where the
// name fits, 3 pixels in from each side).
constexpr double kLabelRoom = 6;

// An item's place in a strip's drawing order: its kind, then its row (a
// partition) or its first block (the others), ascending in both scenes.
bool DrawnBefore(const MapItem& a, const MapItem& b) {
    if (a.kind != b.kind) return a.kind < b.kind;
    if (a.kind == MapItemKind::Partition) return a.row < b.row;
    return a.first_block < b.first_block;
}

bool DrawnAlike(const MapItem& a, const MapItem& b) {
    const std::span<const std::size_t> rows_a = RowsOf(a);
    const std::span<const std::size_t> rows_b = RowsOf(b);
    return a.kind == b.kind && SnappedRect(a.rect) == SnappedRect(b.rect) && a.lane == b.lane &&
           a.shaded == b.shaded && std::ranges::equal(rows_a, rows_b);
}

const std::u16string* LabelOf(const SceneLabels& labels, const MapItem& item) {
    if (item.kind != MapItemKind::Partition) return nullptr;
    const auto found = labels.find(item.row);
    return found == labels.end() ? nullptr : &found->second;
}

bool SameLabel(const SceneLabels& before, const SceneLabels& after, const MapItem& item) {
    const std::u16string* a = LabelOf(before, item);
    const std::u16string* b = LabelOf(after, item);
    return a == b || (a != nullptr && b != nullptr && *a == *b);
}

bool SameRect(const MapRect& a, const MapRect& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// The strips have the same place, devices and lanes.
bool SameFrame(const MapStrip& a, const MapStrip& b) {
    return a.device_type == b.device_type && SameRect(a.rect, b.rect) && SameRect(a.bar, b.bar) &&
           a.lanes == b.lanes && a.notes.size() == b.notes.size();
}

class Changes {
public:
    void AddBlock(const MapItem& item) {
        ++m_blocks;
        m_region +=
            SnappedRect(item.rect).toAlignedRect().adjusted(-kReachX, -kReachY, kReachX, kReachY);
    }
    void AddLine(double y, double width, double height) {
        m_region += QRectF(0, y, width, height).toAlignedRect();
    }
    bool TooMany() const { return m_blocks > kMostChanges; }
    QRegion Region() const { return m_region; }

private:
    QRegion m_region;
    std::size_t m_blocks = 0;
};

// Adds the blocks of one strip drawn differently: both lists are in drawing
// order, so one walk matches each block with its counterpart.
void CompareItems(const MapStrip& before, const SceneLabels& before_labels, const MapStrip& after,
                  const SceneLabels& after_labels, Changes& changes) {
    auto a = before.items.begin();
    auto b = after.items.begin();
    while ((a != before.items.end() || b != after.items.end()) && !changes.TooMany()) {
        if (b == after.items.end() || (a != before.items.end() && DrawnBefore(*a, *b))) {
            changes.AddBlock(*a++);  // gone
        } else if (a == before.items.end() || DrawnBefore(*b, *a)) {
            changes.AddBlock(*b++);  // new
        } else {
            if (!DrawnAlike(*a, *b) || !SameLabel(before_labels, after_labels, *b)) {
                changes.AddBlock(*a);
                changes.AddBlock(*b);
            }
            ++a;
            ++b;
        }
    }
}

}  // namespace

SceneLabels LabelsOf(const LayoutScene& scene, const PitTable& table) {
    SceneLabels labels;
    for (const MapStrip& strip : scene.strips) {
        for (const MapItem& item : strip.items) {
            if (item.kind == MapItemKind::Partition && SnappedRect(item.rect).width() > kLabelRoom)
                labels.emplace(item.row, PartitionLabel(table, item.row));
        }
    }
    return labels;
}

std::optional<QRegion> ChangedRegion(const LayoutScene& before, const SceneLabels& before_labels,
                                     const LayoutScene& after, const SceneLabels& after_labels) {
    if (before.width != after.width || before.height != after.height ||
        before.empty_text != after.empty_text || before.more_text != after.more_text ||
        before.more_y != after.more_y || before.strips.size() != after.strips.size()) {
        return std::nullopt;
    }
    for (std::size_t s = 0; s < before.strips.size(); ++s) {
        if (!SameFrame(before.strips[s], after.strips[s])) return std::nullopt;
    }
    const MapMetrics& m = after.metrics;
    Changes changes;
    for (std::size_t s = 0; s < before.strips.size(); ++s) {
        const MapStrip& old_strip = before.strips[s];
        const MapStrip& new_strip = after.strips[s];
        if (old_strip.caption != new_strip.caption)
            changes.AddLine(new_strip.rect.y, after.width, m.caption_height);
        const double notes_y = new_strip.bar.y + new_strip.bar.height;
        for (std::size_t n = 0; n < new_strip.notes.size(); ++n) {
            if (old_strip.notes[n] != new_strip.notes[n])
                changes.AddLine(notes_y + static_cast<double>(n) * m.note_height, after.width,
                                m.note_height);
        }
        CompareItems(old_strip, before_labels, new_strip, after_labels, changes);
        if (changes.TooMany()) return std::nullopt;
    }
    return changes.Region();
}
