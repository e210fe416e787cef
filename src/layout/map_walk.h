// The keyboard's walk over the layout map's blocks: the partitions and the
// zero-length markers, each standing for rows of the list. Along a device's
// strip the blocks go left to right (lane by lane where they start at the
// same place), then on to the next strip; up and down go to the nearest block
// of the lane above or below, and past the first or last lane to the strip
// before or after.
#pragma once

#include <cstddef>
#include <optional>

#include "layout/layout_scene.h"

enum class MapStep {
    Next,      // the block to the right (the next strip's first after the last)
    Previous,  // the block to the left
    Up,        // the nearest block of the lane above, or of the strip above
    Down,      // the nearest block of the lane below, or of the strip below
    First,     // the map's first block
    Last,      // the map's last block
};

// The block the focus goes to from `from` (an item of `scene`, or none: the
// first block for any step but Last). `from` itself when the step leads
// nowhere (the last block's Next); none when the scene has no block.
const MapItem* StepOnMap(const LayoutScene& scene, const MapItem* from, MapStep step);
