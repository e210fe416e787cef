// The layout check: what is wrong, or worth knowing, about a table's header
// and the block ranges of its rows. A pure function of the table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "core/pit_records.h"
#include "layout/findings.h"

// Sizes of devices in blocks of 512 bytes, by device_type code. Ranges are
// checked against the end of a device only when its size is given here.
using DeviceCapacities = std::map<uint32_t, uint64_t>;

// At most this many findings of one code are listed one by one; the rest of
// that code are gathered in one more finding that tells their number and
// carries all their rows. Real tables never come near it; a file of random
// bytes would otherwise give millions of overlapping pairs.
inline constexpr std::size_t kMaxListedFindings = 1000;

// Checks `rows` (the partition list, in row order) and `header`. Findings
// come in report order (see FindingBefore). Takes O(n log n) time in the
// number of rows: ranges are sorted once per device.
std::vector<Finding> CheckLayout(const PitHdr& header, std::span<const PitItem> rows,
                                 const DeviceCapacities& capacities = {});
