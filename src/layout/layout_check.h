// The layout check: what is wrong, or worth knowing, about a table's header
// and the block ranges of its rows. A pure function of the table (and of the
// index of it, when one is kept between checks).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/pit_records.h"
#include "layout/findings.h"
#include "layout/layout_index.h"

// At most this many findings of one code are listed one by one; the rest of
// that code are gathered in one more finding that tells their number and
// carries all their rows. Real tables never come near it; a file of random
// bytes would otherwise give millions of overlapping pairs.
inline constexpr std::size_t kMaxListedFindings = 1000;

// Checks `rows` (the partition list, in row order) and `header`. Findings
// come in report order (see FindingBefore). Builds an index of the rows
// (layout_index.h) and checks from it.
std::vector<Finding> CheckLayout(const PitHdr& header, std::span<const PitItem> rows,
                                 const DeviceCapacities& capacities = {});
// The same from an index of `rows` (with the capacities it was made with),
// in time linear in the rows: nothing is sorted.
std::vector<Finding> CheckLayout(const PitHdr& header, std::span<const PitItem> rows,
                                 const LayoutIndex& index);
