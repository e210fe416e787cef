// The layout check on the table of arbitrary PIT bytes: every finding is well
// formed and in report order, and for small tables the overlapping pairs and
// the unused blocks agree with a count made pair by pair.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/pit_file.h"
#include "core/text_codec.h"
#include "fuzz_check.h"
#include "layout/layout_check.h"

namespace {

// Blocks that no range uses between ranges of one device, merged in order.
uint64_t UnusedBlocks(const std::vector<PitItem>& rows) {
    std::vector<std::pair<uint32_t, std::pair<uint64_t, uint64_t>>> ranges;
    for (const PitItem& item : rows) {
        if (item.blklen > 0) {
            ranges.push_back(
                {item.device_type, {item.offset, uint64_t{item.offset} + item.blklen}});
        }
    }
    std::sort(ranges.begin(), ranges.end());
    uint64_t unused = 0;
    for (std::size_t i = 1; i < ranges.size(); ++i) {
        if (ranges[i].first != ranges[i - 1].first) continue;
        uint64_t reached = 0;
        for (std::size_t j = 0; j < i; ++j) {
            if (ranges[j].first == ranges[i].first)
                reached = std::max(reached, ranges[j].second.second);
        }
        if (ranges[i].second.first > reached) unused += ranges[i].second.first - reached;
    }
    return unused;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    PitHdr header;
    std::vector<PitItem> rows;
    if (!ParsePitBytes({data, size}, header, [&](const PitItem& item) { rows.push_back(item); })) {
        return 0;
    }
    // A capacity for the device of the first row, from its filesize field.
    DeviceCapacities capacities;
    if (!rows.empty()) capacities[rows[0].device_type] = rows[0].filesize;
    const std::vector<Finding> findings = CheckLayout(header, rows, capacities);

    std::set<std::pair<std::size_t, std::size_t>> pairs;
    uint64_t unused = 0;
    for (std::size_t i = 0; i < findings.size(); ++i) {
        const Finding& f = findings[i];
        FUZZ_CHECK(f.severity == SeverityOf(f.code));
        FUZZ_CHECK(!f.message.empty());
        FUZZ_CHECK(f.message.find(u'\n') == std::u16string::npos);
        FUZZ_CHECK(std::is_sorted(f.rows.begin(), f.rows.end()));
        FUZZ_CHECK(std::adjacent_find(f.rows.begin(), f.rows.end()) == f.rows.end());
        FUZZ_CHECK(f.rows.empty() || f.rows.back() < rows.size());
        if (i > 0) FUZZ_CHECK(!FindingBefore(f, findings[i - 1]));
        if (f.code == FindingCode::Overlap && f.rows.size() == 2) {
            pairs.insert({f.rows[0], f.rows[1]});
        }
        if (f.code == FindingCode::Gap) unused += std::stoull(ToUtf8(f.message));
    }
    std::set<std::pair<std::size_t, std::size_t>> expected;
    for (std::size_t a = 0; a < rows.size(); ++a) {
        for (std::size_t b = a + 1; b < rows.size(); ++b) {
            const PitItem& x = rows[a];
            const PitItem& y = rows[b];
            if (x.device_type == y.device_type && x.blklen > 0 && y.blklen > 0 &&
                x.offset < uint64_t{y.offset} + y.blklen &&
                y.offset < uint64_t{x.offset} + x.blklen) {
                expected.insert({a, b});
            }
        }
    }
    if (expected.size() <= kMaxListedFindings) FUZZ_CHECK(pairs == expected);
    if (findings.size() < kMaxListedFindings) FUZZ_CHECK(unused == UnusedBlocks(rows));
    return 0;
}
