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

// A row of the scene before as the scene after numbers it, and whether it is
// still there: a row taken out gets the number of the row that came after it.
struct Renumbering {
    std::size_t row = 0;
    bool kept = true;
};

Renumbering Renumbered(const RowMoves& moves, std::size_t row) {
    Renumbering result{row, true};
    for (const RowMove& move : moves) {
        if (result.row < move.first) continue;
        if (move.inserted) {
            result.row += move.count;
        } else if (result.row >= move.first + move.count) {
            result.row -= move.count;
        } else {
            result.row = move.first;
            result.kept = false;
        }
    }
    return result;
}

// An item's place in a strip's drawing order: its kind, then its row (a
// partition, as `place` gives it) or its first block (the others),
// ascending in both scenes.
bool DrawnBefore(const MapItem& a, std::size_t a_place, const MapItem& b, std::size_t b_place) {
    if (a.kind != b.kind) return a.kind < b.kind;
    if (a.kind == MapItemKind::Partition) return a_place < b_place;
    return a.first_block < b.first_block;
}

// True when the paint state marks one of `rows` of a partition or a marker:
// selected, under the pointer, focused, or filled with an image. Gaps and
// overlap bands are drawn the same whatever the state.
bool Marked(const MapItem& item, std::span<const std::size_t> rows, const MapPaintState& state) {
    if (item.kind != MapItemKind::Partition && item.kind != MapItemKind::ZeroLength) return false;
    return std::ranges::any_of(rows, [&](std::size_t row) {
        return state.selected.count(row) > 0 || state.hover == row || state.focus == row ||
               state.images.count(row) > 0;
    });
}

const std::u16string* LabelOf(const SceneLabels& labels, const MapItem& item) {
    if (item.kind != MapItemKind::Partition) return nullptr;
    const auto found = labels.find(item.row);
    return found == labels.end() ? nullptr : &found->second;
}

// `a` of the scene before and `b` of the scene after are drawn alike: the
// same block, shade and label, for the same rows (numbered as after the
// moves). A block whose rows moved is drawn alike only when the paint state
// marks none of its rows, old numbers or new: the marks follow numbers, and
// the canvas shows the block as marked by the old ones.
bool DrawnAlike(const MapItem& a, const SceneLabels& before_labels, const MapItem& b,
                const SceneLabels& after_labels, const RowMoves& moves,
                const MapPaintState& state) {
    if (a.kind != b.kind || SnappedRect(a.rect) != SnappedRect(b.rect) || a.lane != b.lane ||
        a.shaded != b.shaded) {
        return false;
    }
    // A band is drawn by its place alone: its rows (most of the table's on a
    // table that wraps) are not compared.
    if (a.kind == MapItemKind::Overlap) return true;
    const std::span<const std::size_t> rows_a = RowsOf(a);
    const std::span<const std::size_t> rows_b = RowsOf(b);
    if (rows_a.size() != rows_b.size()) return false;
    bool moved = false;
    for (std::size_t i = 0; i < rows_a.size(); ++i) {
        const Renumbering renumbered = Renumbered(moves, rows_a[i]);
        if (!renumbered.kept || renumbered.row != rows_b[i]) return false;
        moved = moved || rows_a[i] != rows_b[i];
    }
    if (moved && (Marked(a, rows_a, state) || Marked(b, rows_b, state))) return false;
    const std::u16string* label_a = LabelOf(before_labels, a);
    const std::u16string* label_b = LabelOf(after_labels, b);
    return label_a == label_b || (label_a != nullptr && label_b != nullptr && *label_a == *label_b);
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
                  const SceneLabels& after_labels, const RowMoves& moves,
                  const MapPaintState& state, Changes& changes) {
    auto a = before.items.begin();
    auto b = after.items.begin();
    // A partition's place among those of the scene after: twice its row as
    // numbered there, plus one; a row taken out comes just before the row
    // that followed it.
    const auto place_before = [&](const MapItem& item) {
        const Renumbering renumbered = Renumbered(moves, item.row);
        return 2 * renumbered.row + (renumbered.kept ? 1 : 0);
    };
    const auto place_after = [](const MapItem& item) { return 2 * item.row + 1; };
    while ((a != before.items.end() || b != after.items.end()) && !changes.TooMany()) {
        if (b == after.items.end() ||
            (a != before.items.end() && DrawnBefore(*a, place_before(*a), *b, place_after(*b)))) {
            changes.AddBlock(*a++);  // gone
        } else if (a == before.items.end() ||
                   DrawnBefore(*b, place_after(*b), *a, place_before(*a))) {
            changes.AddBlock(*b++);  // new
        } else {
            if (!DrawnAlike(*a, before_labels, *b, after_labels, moves, state)) {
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
                                     const LayoutScene& after, const SceneLabels& after_labels,
                                     const RowMoves& moves, const MapPaintState& state) {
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
        CompareItems(old_strip, before_labels, new_strip, after_labels, moves, state, changes);
        if (changes.TooMany()) return std::nullopt;
    }
    return changes.Region();
}
