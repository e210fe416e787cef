/*
 * Turns a step into a target block by flattening the scene's partitions and markers into one
 * sorted list, then either moving one place along it or searching it lane by lane. The list is
 * built anew for each step, so nothing is kept between calls. The focus is found in it by address,
 * so the pointer must come from this same scene, with its items still in place.
 */
#include "layout/map_walk.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// Gaps and overlap bands are left out, so the focus cannot land on them.
bool IsBlock(const MapItem& item) {
    return item.kind == MapItemKind::Partition || item.kind == MapItemKind::ZeroLength;
}

double Centre(const MapItem& item) { return item.rect.x + item.rect.width / 2; }

struct Block {
    const MapItem* item;
    std::size_t strip;
};

// Every block, strip by strip, each strip's from left to right (top lane
// first where two start at the same place).
std::vector<Block> WalkOrder(const LayoutScene& scene) {
    std::vector<Block> blocks;
    for (std::size_t s = 0; s < scene.strips.size(); ++s) {
        const std::size_t first = blocks.size();
        for (const MapItem& item : scene.strips[s].items)
            if (IsBlock(item)) blocks.push_back({&item, s});
        // Only the part from `first` on is sorted, which keeps the strips in scene order. Blocks
        // equal in both place and lane stay in drawing order.
        std::stable_sort(blocks.begin() + static_cast<std::ptrdiff_t>(first), blocks.end(),
                         [](const Block& a, const Block& b) {
                             if (a.item->rect.x != b.item->rect.x)
                                 return a.item->rect.x < b.item->rect.x;
                             return a.item->lane < b.item->lane;
                         });
    }
    return blocks;
}

// The block of `strip`'s lane `lane` nearest to `x` (its centre).
const MapItem* NearestInLane(const std::vector<Block>& blocks, std::size_t strip, std::size_t lane,
                             double x) {
    const MapItem* nearest = nullptr;
    double distance = std::numeric_limits<double>::infinity();
    for (const Block& block : blocks) {
        if (block.strip != strip || block.item->lane != lane) continue;
        const MapRect& r = block.item->rect;
        // Zero when `x` lies on the block.
        const double d = x < r.x ? r.x - x : (x > r.x + r.width ? x - (r.x + r.width) : 0);
        // At equal distance the nearer centre wins: for x = 50, blocks at 10 to 40 and 60 to 70
        // are both 10 away, but their centres, 25 and 65, decide for the second. A full tie keeps
        // the earlier block. The infinite start means `nearest` is set before a tie reads it.
        if (d < distance || (d == distance && std::abs(Centre(*block.item) - x) <
                                                  std::abs(Centre(*nearest) - x))) {
            distance = d;
            nearest = block.item;
        }
    }
    return nearest;
}

// At least one, so that callers can subtract 1 for the last lane without wrapping round.
std::size_t LanesOf(const LayoutScene& scene, std::size_t strip) {
    return std::max<std::size_t>(1, scene.strips[strip].lanes);
}

}  // namespace

const MapItem* StepOnMap(const LayoutScene& scene, const MapItem* from, MapStep step) {
    const std::vector<Block> blocks = WalkOrder(scene);
    if (blocks.empty()) return nullptr;
    const auto at = std::find_if(blocks.begin(), blocks.end(),
                                 [&](const Block& block) { return block.item == from; });
    // Answered before `at` is checked, so Last works without a focus too.
    if (step == MapStep::Last) return blocks.back().item;
    // Past this line `from` is a block of the list, so both `at` and `from` can be dereferenced.
    if (at == blocks.end() || step == MapStep::First) return blocks.front().item;
    switch (step) {
        case MapStep::Next:
            return std::next(at) != blocks.end() ? std::next(at)->item : from;
        case MapStep::Previous:
            return at != blocks.begin() ? std::prev(at)->item : from;
        case MapStep::Up:
        case MapStep::Down:
            break;
        case MapStep::First:
        case MapStep::Last:
            return from;
    }
    // Lane by lane, then strip by strip, up to the first lane that has a
    // block: the nearest there.
    const double x = Centre(*from);
    std::size_t strip = at->strip;
    // Clamped so that the walk starts on a lane the strip has.
    std::size_t lane = std::min(from->lane, LanesOf(scene, strip) - 1);
    while (true) {
        if (step == MapStep::Up) {
            if (lane > 0) {
                --lane;
            } else if (strip > 0) {
                --strip;
                // A strip entered from below is searched from its bottom lane up.
                lane = LanesOf(scene, strip) - 1;
            } else {
                return from;
            }
        } else {
            if (lane + 1 < LanesOf(scene, strip)) {
                ++lane;
            } else if (strip + 1 < scene.strips.size()) {
                ++strip;
                lane = 0;
            } else {
                return from;
            }
        }
        // Lanes without a block are passed over. Each round moves one lane in the same direction,
        // so the loop ends at a block or at the map's edge.
        if (const MapItem* nearest = NearestInLane(blocks, strip, lane, x)) return nearest;
    }
}
