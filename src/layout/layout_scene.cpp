#include "layout_scene.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <unordered_map>
#include <utility>

#include "core/code_names.h"
#include "core/text_fields.h"
#include "core/radix_sort.h"
#include "layout/layout_index.h"

namespace {

constexpr double kBlocksPerMb = 2048.0;  // blocks of 512 bytes

// Ranges of a strip from which the scale's thresholds are put in order in
// linear time (ThresholdOrder); below, by the comparison sort whose order of
// equal thresholds the saved pictures were drawn with.
constexpr std::size_t kRadixFrom = 4096;

template <typename... Args>
std::u16string Format(const char* format, Args... args) {
    char buffer[160];
    const int n = std::snprintf(buffer, sizeof buffer, format, args...);
    const std::size_t length = n < 0 ? 0 : std::min<std::size_t>(n, sizeof buffer - 1);
    return std::u16string(buffer, buffer + length);
}

std::u16string Number(uint64_t value) {
    return Format("%llu", static_cast<unsigned long long>(value));
}

std::u16string Megabytes(uint64_t blocks) {
    return Format("%.2f MB", static_cast<double>(blocks) / kBlocksPerMb);
}

// "\"SYSTEM\" (row 16)", named as the layout check names rows: the name in
// quotes, control characters as \xNN, a quote or backslash after a backslash.
std::u16string RowName(const PitTable& table, std::size_t row) {
    std::u16string text = u"\"";
    for (const uint8_t b : table.Row(row).partname) {
        if (b == 0) break;
        if (b < 0x20 || (b >= 0x7F && b < 0xA0)) {
            text += Format("\\x%02x", b);
        } else {
            if (b == '"' || b == '\\') text.push_back(u'\\');
            text.push_back(static_cast<char16_t>(b));
        }
    }
    return text + u"\" (row " + Number(row) + u")";
}

// "A (row 1), B (row 2) and C (row 3)"; more than four end in "and N more".
std::u16string RowNames(const PitTable& table, const std::vector<std::size_t>& rows) {
    std::u16string text;
    const std::size_t listed = NamedOf(rows.size());
    for (std::size_t i = 0; i < listed; ++i) {
        if (i > 0) text += i + 1 == rows.size() ? u" and " : u", ";
        text += RowName(table, rows[i]);
    }
    if (listed < rows.size()) text += u" and " + Number(rows.size() - listed) + u" more";
    return text;
}

std::u16string BlocksSpan(uint64_t first, uint64_t end) {
    return u"blocks " + Number(first) + u" to " + Number(end - 1) + u" (" + Number(end - first) +
           u" blocks, " + Megabytes(end - first) + u")";
}

std::u16string OverlapText(const PitTable& table, const MapItem& item) {
    return RowNames(table, item.rows) + u" share " + BlocksSpan(item.first_block, item.end_block);
}

// "1 px = 4.2 MB", or in blocks when a pixel holds less than a tenth of a MB.
std::u16string ScaleText(double pixels_per_block) {
    if (pixels_per_block <= 0) return u"";
    const double blocks = 1.0 / pixels_per_block;
    if (blocks / kBlocksPerMb >= 0.1) return Format("1 px = %.3g MB", blocks / kBlocksPerMb);
    return Format("1 px = %.3g blocks", blocks);
}

std::u16string Counted(std::size_t n, const char16_t* one, const char16_t* many) {
    return Number(n) + u" " + (n == 1 ? one : many);
}

// A range as FitScale weighs it: its blocks and the least pixels it takes.
struct RangeWidth {
    uint64_t blocks = 0;
    double least = 0;
};

// The ranges in order of rising threshold least / blocks, equal thresholds
// in order of range. A range's minimum is that of a partition or of a gap, so
// `least` holds two values at most: the ranges of each value are put in
// order by falling blocks, and the two lists merged.
std::vector<RangeWidth> ThresholdOrder(const std::vector<uint64_t>& blocks,
                                       const std::vector<double>& least) {
    const std::size_t n = blocks.size();
    std::vector<RangeWidth> order;
    order.reserve(n);
    const double one = least.front();
    const auto other = std::find_if(least.begin(), least.end(), [&](double l) { return l != one; });
    const double two = other == least.end() ? one : *other;
    if (std::any_of(least.begin(), least.end(), [&](double l) { return l != one && l != two; })) {
        // Any minimums: a positive double sorts as its bit pattern.
        VisitByKey(
            n,
            [&](std::size_t i) {
                return std::bit_cast<uint64_t>(least[i] / static_cast<double>(blocks[i]));
            },
            [&](uint64_t, std::size_t i) {
                order.push_back({blocks[i], least[i]});
            });
        return order;
    }
    const uint64_t most = *std::max_element(blocks.begin(), blocks.end());
    struct Threshold {
        double threshold;
        std::size_t range;
        uint64_t blocks;
        bool operator<(const Threshold& other) const {
            return threshold != other.threshold ? threshold < other.threshold : range < other.range;
        }
    };
    std::vector<Threshold> ones, twos;
    VisitByKey(
        n, [&](std::size_t i) { return most - blocks[i]; },
        [&](uint64_t key, std::size_t i) {
            const uint64_t b = most - key;
            const bool first = least[i] == one;
            (first ? ones : twos).push_back({(first ? one : two) / static_cast<double>(b), i, b});
        });
    // Each list rises already: merged by threshold, then by range.
    std::size_t a = 0, b = 0;
    while (a < ones.size() && b < twos.size()) {
        if (ones[a] < twos[b])
            order.push_back({ones[a++].blocks, one});
        else
            order.push_back({twos[b++].blocks, two});
    }
    for (; a < ones.size(); ++a) order.push_back({ones[a].blocks, one});
    for (; b < twos.size(); ++b) order.push_back({twos[b].blocks, two});
    return order;
}

// FitScale for many ranges whose minimums take at most two values, without
// putting the ranges in order. In order of threshold from the highest down,
// ranges take their minimum until the first whose share at the scale left
// reaches its minimum; from there on, every range takes its share (one that
// does leaves a larger scale to those below it). So that first range is
// found as a selection finds an element: the ranges are split around a
// pivot threshold, the pivot's ranges are tried with those above at their
// minimum, and the search goes on above the pivot if they take their share,
// below it if not. Ranges of equal threshold are decided together, as the
// walk would decide them one after the other. The minimums are summed by
// counting each value's ranges, so that the sum does not depend on the order
// the ranges are met in. None when the minimums take more values, or when
// the pivots split the ranges so badly that sorting them is faster.
std::optional<double> FitScaleBySelection(const std::vector<uint64_t>& blocks,
                                          const std::vector<double>& least, double width) {
    const std::size_t n = blocks.size();
    const double one = least.front();
    const auto other = std::find_if(least.begin(), least.end(), [&](double l) { return l != one; });
    const double two = other == least.end() ? one : *other;
    struct Range {
        double threshold;
        uint64_t blocks;
        bool second;  // its minimum is `two`
    };
    std::vector<Range> ranges(n);
    for (std::size_t i = 0; i < n; ++i) {
        const bool second = least[i] != one;
        if (second && least[i] != two) return std::nullopt;
        ranges[i] = {least[i] / static_cast<double>(blocks[i]), blocks[i], second};
    }
    // Ranges known to lie above the part searched (at their minimum), and the
    // blocks of those known to lie below it (at their share).
    std::size_t above_one = 0, above_two = 0;
    uint64_t below_blocks = 0;
    std::optional<double> found;
    std::size_t first = 0, end = n;
    // Each split leaves at most three quarters of the part as a rule; far
    // more splits mean pivots that split badly.
    std::size_t splits_left = 4 * static_cast<std::size_t>(std::bit_width(n)) + 16;
    while (first < end) {
        if (splits_left-- == 0) return std::nullopt;
        const double a = ranges[first].threshold;
        const double b = ranges[first + (end - first) / 2].threshold;
        const double c = ranges[end - 1].threshold;
        const double pivot = std::max(std::min(a, b), std::min(std::max(a, b), c));
        // Three parts: below the pivot, equal to it, above it.
        std::size_t lt = first, i = first, gt = end;
        uint64_t lower_blocks = 0, equal_blocks = 0;
        std::size_t upper_one = 0, upper_two = 0, equal_one = 0, equal_two = 0;
        while (i < gt) {
            const Range r = ranges[i];
            if (r.threshold < pivot) {
                lower_blocks += r.blocks;
                std::swap(ranges[lt++], ranges[i++]);
            } else if (r.threshold > pivot) {
                ++(r.second ? upper_two : upper_one);
                std::swap(ranges[i], ranges[--gt]);
            } else {
                equal_blocks += r.blocks;
                ++(r.second ? equal_two : equal_one);
                ++i;
            }
        }
        const double fixed = static_cast<double>(above_one + upper_one) * one +
                             static_cast<double>(above_two + upper_two) * two;
        const double shared = static_cast<double>(below_blocks + lower_blocks + equal_blocks);
        const double scale = (width - fixed) / shared;
        const Range& tried = ranges[lt];
        if (scale * static_cast<double>(tried.blocks) >= (tried.second ? two : one)) {
            found = scale;  // the pivot's ranges take their share: look above them
            below_blocks += lower_blocks + equal_blocks;
            first = gt;
        } else {
            above_one += upper_one + equal_one;
            above_two += upper_two + equal_two;
            end = lt;
        }
    }
    return found.value_or(0);  // none takes its share: every range at its minimum
}

// Pixels per block for ranges of `blocks` blocks drawn at least `least`
// pixels wide, so that all of them fill `width`: the ranges whose minimum
// is larger than their share keep their minimum, the rest share what is left
// in proportion to their blocks.
double FitScale(const std::vector<uint64_t>& blocks, const std::vector<double>& least,
                double width) {
    const std::size_t n = blocks.size();
    if (n == 0) return 0;
    if (n >= kRadixFrom) {
        if (const std::optional<double> scale = FitScaleBySelection(blocks, least, width))
            return *scale;
    }
    // A range takes its share once the scale passes least / blocks.
    std::vector<RangeWidth> order;
    if (n < kRadixFrom) {
        std::vector<std::size_t> index(n);
        for (std::size_t i = 0; i < n; ++i) index[i] = i;
        std::sort(index.begin(), index.end(), [&](std::size_t a, std::size_t b) {
            return least[a] / static_cast<double>(blocks[a]) <
                   least[b] / static_cast<double>(blocks[b]);
        });
        order.reserve(n);
        for (const std::size_t i : index) order.push_back({blocks[i], least[i]});
    } else {
        order = ThresholdOrder(blocks, least);
    }
    double shared_blocks = 0;
    for (const uint64_t b : blocks) shared_blocks += static_cast<double>(b);
    double fixed = 0;
    // Try the ranges in order of threshold: the k with the lowest thresholds
    // take their share, the others their minimum.
    for (std::size_t k = n; k > 0; --k) {
        const double scale = (width - fixed) / shared_blocks;
        const RangeWidth& last = order[k - 1];
        if (scale * static_cast<double>(last.blocks) >= last.least) return scale;
        fixed += last.least;
        shared_blocks -= static_cast<double>(last.blocks);
    }
    return 0;  // every range at its minimum
}

// The pixel columns of one lane that blocks drawn later cover, for a walk
// from the last block to the first: a block all of whose columns are covered
// would be painted over entirely. `next` finds the first column at or after
// a column that is still open (with path halving).
class Cover {
public:
    Cover(double left, double width)
        : m_left(static_cast<long>(std::floor(left))),
          m_next(static_cast<std::size_t>(std::max(0.0, std::ceil(width))) + 3) {
        for (std::size_t i = 0; i < m_next.size(); ++i) m_next[i] = i;
    }

    // True when every column of `rect` is covered already; then covers them.
    // Edges fall on whole pixels as the painter draws them, a block at least
    // one pixel wide.
    bool Covered(const MapRect& rect) {
        const double left = std::round(rect.x);
        const double right = std::max(left + 1, std::round(rect.x + rect.width));
        const std::size_t first = Index(static_cast<long>(left));
        const std::size_t end = Index(static_cast<long>(right));
        bool covered = true;
        for (std::size_t x = Open(first); x < end; x = Open(x + 1)) {
            covered = false;
            m_next[x] = x + 1;
        }
        return covered;
    }

private:
    // Columns outside the bar fall on its ends.
    std::size_t Index(long x) const {
        const long i = std::clamp(x - m_left, 0L, static_cast<long>(m_next.size()) - 1);
        return static_cast<std::size_t>(i);
    }
    std::size_t Open(std::size_t x) {
        if (x >= m_next.size() - 1) return m_next.size() - 1;
        while (m_next[x] != x) {
            m_next[x] = m_next[m_next[x]];
            x = m_next[x];
        }
        return x;
    }

    long m_left;
    std::vector<std::size_t> m_next;
};

// Puts `values`, distinct and below `limit`, in ascending order. An overlap
// of a large table lists most of its rows, often in order already: those
// are left as they are or put in order with one bit per value.
void SortDistinct(std::vector<std::size_t>& values, std::size_t limit) {
    if (std::is_sorted(values.begin(), values.end())) return;
    if (values.size() < limit / 64) {
        std::sort(values.begin(), values.end());
        return;
    }
    std::vector<uint64_t> present((limit + 63) / 64, 0);
    for (const std::size_t v : values) present[v / 64] |= uint64_t{1} << (v % 64);
    values.clear();
    for (std::size_t word = 0; word < present.size(); ++word) {
        for (uint64_t bits = present[word]; bits != 0; bits &= bits - 1)
            values.push_back(word * 64 + static_cast<std::size_t>(std::countr_zero(bits)));
    }
}

uint64_t EndOf(const PitItem& item) { return uint64_t{item.offset} + item.blklen; }

// The rows of one device, split by kind, with their blocks: the table is
// read once, in row order.
struct DeviceRows {
    std::vector<std::size_t> ranged;  // blklen > 0
    std::vector<uint64_t> first;      // of each ranged row: its offset
    std::vector<uint64_t> end;        // and its end
    std::vector<std::size_t> zero;    // blklen == 0
    std::vector<uint64_t> zero_at;    // of each zero-length row: its offset

    void Reserve(std::size_t rows) {
        ranged.reserve(rows);
        first.reserve(rows);
        end.reserve(rows);
    }
    void Add(std::size_t row, const PitItem& item) {
        if (item.blklen == 0) {
            zero.push_back(row);
            zero_at.push_back(item.offset);
            return;
        }
        ranged.push_back(row);
        first.push_back(item.offset);
        end.push_back(EndOf(item));
    }
};

// A device's ranges in order from a layout index: by start and by end, and
// each row's place among the device's rows of at least one block.
struct SortedRanges {
    std::span<const IndexedRange> starts;
    std::span<const IndexedRange> ends;
    const std::vector<uint32_t>* place = nullptr;  // by row
};

// Calls `visit(block, who)` for each offset and end of the device's rows in
// order of block: `who` is 2k for the offset of rows.ranged[k], 2k + 1 for its
// end, and 2 * ranged + j for the offset of rows.zero[j]; at one block in
// order of `who`. From `sorted` when given, else sorted here.
template <typename Visit>
void VisitBounds(const DeviceRows& rows, const std::optional<SortedRanges>& sorted, Visit visit) {
    const std::size_t ranged_count = rows.ranged.size();
    if (!sorted) {
        const auto block_of_event = [&](std::size_t who) {
            if (who >= 2 * ranged_count) return rows.zero_at[who - 2 * ranged_count];
            return who % 2 == 0 ? rows.first[who / 2] : rows.end[who / 2];
        };
        VisitByKey(2 * ranged_count + rows.zero.size(), block_of_event, visit);
        return;
    }
    // Three lists in order merged: the offsets and the ends of the ranged rows
    // (at one block in row order, as k rises with the row) and the offsets of
    // the zero-length rows, which come after them.
    std::vector<std::size_t> zero_order;
    zero_order.reserve(rows.zero.size());
    VisitByKey(
        rows.zero.size(), [&](std::size_t j) { return rows.zero_at[j]; },
        [&](uint64_t, std::size_t j) { zero_order.push_back(j); });
    const std::vector<uint32_t>& place = *sorted->place;
    auto start = sorted->starts.begin();
    auto end = sorted->ends.begin();
    auto zero = zero_order.begin();
    constexpr uint64_t kNone = UINT64_MAX;
    while (true) {
        const uint64_t s = start != sorted->starts.end() ? start->start : kNone;
        const uint64_t e = end != sorted->ends.end() ? end->End() : kNone;
        const uint64_t z = zero != zero_order.end() ? rows.zero_at[*zero] : kNone;
        const uint64_t block = std::min(std::min(s, e), z);
        if (block == kNone) return;
        if (s == block && (e != block || start->row < end->row)) {
            visit(block, 2 * std::size_t{place[start->row]});
            ++start;
        } else if (e == block) {
            visit(block, 2 * std::size_t{place[end->row]} + 1);
            ++end;
        } else {
            visit(block, 2 * ranged_count + *zero);
            ++zero;
        }
    }
}

// The ranges of `device` in `index`, whose rows `place` numbers among the
// device's ranged rows; none when they are not the ranged rows of `rows` (an
// index of another table).
std::optional<SortedRanges> SortedRangesOf(const LayoutIndex& index, uint32_t device,
                                           const DeviceRows& rows,
                                           const std::vector<uint32_t>& place) {
    const IndexedRange of_device{device, 0, 0, 0};
    const auto segment = [&](const std::vector<IndexedRange>& list) {
        const auto [first, last] = std::equal_range(
            list.begin(), list.end(), of_device,
            [](const IndexedRange& a, const IndexedRange& b) { return a.device < b.device; });
        return std::span<const IndexedRange>(first, last);
    };
    SortedRanges sorted{segment(index.Ranges()), segment(index.Ends()), &place};
    if (sorted.starts.size() != rows.ranged.size() || sorted.ends.size() != rows.ranged.size())
        return std::nullopt;
    return sorted;
}

MapStrip BuildStrip(uint32_t device, const DeviceRows& rows,
                    const std::optional<SortedRanges>& sorted, const MapMetrics& m, double y) {
    MapStrip strip;
    strip.device_type = device;

    // Every offset and end splits the device into elementary ranges, each used
    // by the same partitions throughout. Each offset and end is put in order
    // once with what it belongs to, so its bound's index is known without a
    // search: event 2k is the offset of rows.ranged[k], 2k + 1 its end, and
    // 2 * ranged + j the offset of rows.zero[j]. Ties go by `who`, so the
    // offsets of ranged rows come in (offset, row) order: the lanes' order.
    const std::size_t ranged_count = rows.ranged.size();
    const std::vector<uint64_t>& first_of = rows.first;
    const std::vector<uint64_t>& end_of = rows.end;
    const std::size_t event_count = 2 * ranged_count + rows.zero.size();
    std::vector<uint64_t> bounds;
    bounds.reserve(event_count);
    // By event: the index of its bound. Held in 32 bits, as a table of 2^31
    // rows would not fit in memory.
    std::vector<uint32_t> bound_of(event_count);
    // The ranged rows (as k) by offset, then by row: the order lanes are given in.
    std::vector<uint32_t> by_offset;
    by_offset.reserve(ranged_count);

    // Which partitions use each elementary range: a sweep over the events in
    // order. `users` counts the rows over each range. An overlap is a run of
    // ranges of two users or more: its rows are the one row (if any) that
    // was over the range before the run and still is, and every row that
    // starts within the run. That one row is found without a list of the
    // rows over each range: while one row is, the exclusive or of the rows
    // (as k) over the range is that row.
    std::vector<std::size_t> users;
    users.reserve(event_count);
    std::vector<MapItem> overlaps;
    std::vector<std::pair<std::size_t, std::size_t>> overlap_span;  // bounds of each overlap
    std::size_t active = 0;      // rows over the range from the last bound
    std::size_t active_xor = 0;  // those rows (as k), or-ed exclusively
    std::size_t before_xor = 0;  // the same over the range before the last bound
    std::vector<std::size_t> started;  // the rows (as k) starting at the last bound
    // All events at the last bound are in: the range from it to `next` is used
    // by the active rows.
    const auto close_range = [&](uint64_t next) {
        const std::size_t i = bounds.size() - 1;
        users.push_back(active);
        if (active >= 2) {
            if (i == 0 || users[i - 1] < 2) {
                MapItem overlap;
                overlap.kind = MapItemKind::Overlap;
                overlap.first_block = bounds[i];
                overlap.rows = started;
                // A row over the range before that did not end at this bound.
                if (active - started.size() == 1) overlap.rows.push_back(before_xor);
                overlaps.push_back(std::move(overlap));
                overlap_span.push_back({i, i + 1});
            } else {
                // Each row starts once: those starting now are not listed yet.
                std::vector<std::size_t>& listed = overlaps.back().rows;
                listed.insert(listed.end(), started.begin(), started.end());
            }
            overlaps.back().end_block = next;
            overlap_span.back().second = i + 1;
        }
        before_xor = active_xor;
        started.clear();
    };
    VisitBounds(rows, sorted, [&](uint64_t block, std::size_t who) {
        if (bounds.empty() || bounds.back() != block) {
            if (!bounds.empty()) close_range(block);
            bounds.push_back(block);
        }
        bound_of[who] = static_cast<uint32_t>(bounds.size() - 1);
        if (who >= 2 * ranged_count) return;  // a zero-length row uses no range
        const std::size_t k = who / 2;
        active_xor ^= k;
        if (who % 2 == 0) {
            by_offset.push_back(static_cast<uint32_t>(k));
            ++active;
            started.push_back(k);
        } else {
            --active;
        }
    });
    const std::size_t ranges = bounds.size() - 1;
    strip.first_block = bounds.front();
    strip.end_block = bounds.back();
    for (MapItem& overlap : overlaps) {
        SortDistinct(overlap.rows, ranged_count);
        for (std::size_t& k : overlap.rows) k = rows.ranged[k];  // ascending as k is
    }

    // Widths: each elementary range its share, but never below its minimum;
    // the minimums together take at most half of the bar.
    strip.bar.x = m.margin;
    strip.bar.width = std::max(0.0, m.width - 2 * m.margin);
    std::vector<uint64_t> blocks(ranges);
    std::vector<double> least(ranges);
    double least_total = 0;
    for (std::size_t i = 0; i < ranges; ++i) {
        blocks[i] = bounds[i + 1] - bounds[i];
        least[i] = users[i] > 0 ? m.min_block : m.min_gap;
        least_total += least[i];
    }
    if (least_total > strip.bar.width / 2) {
        const double shrink = strip.bar.width / 2 / least_total;
        for (double& l : least) l *= shrink;
    }
    strip.pixels_per_block = FitScale(blocks, least, strip.bar.width);
    std::vector<double> xs(bounds.size(), strip.bar.x);
    for (std::size_t i = 0; i < ranges; ++i) {
        const double share = static_cast<double>(blocks[i]) * strip.pixels_per_block;
        if (least[i] > share) strip.widened = true;
        xs[i + 1] = xs[i] + std::max(least[i], share);
    }

    // Lanes: each partition in the first lane free at its offset. The ranges
    // in order from an index are read in that order, not by row.
    std::vector<uint64_t> lane_end;
    std::vector<uint32_t> lane_of(ranged_count, 0);  // by k; no more lanes than rows
    for (std::size_t i = 0; i < by_offset.size(); ++i) {
        const std::size_t k = by_offset[i];
        const uint64_t first = sorted ? uint64_t{sorted->starts[i].start} : first_of[k];
        const uint64_t end = sorted ? sorted->starts[i].End() : end_of[k];
        std::size_t lane = 0;
        while (lane < lane_end.size() && lane_end[lane] > first) ++lane;
        if (lane == lane_end.size() && lane_end.size() < m.max_lanes) lane_end.push_back(0);
        if (lane == lane_end.size()) --lane;  // no lane free: the last one is shared
        lane_end[lane] = std::max(lane_end[lane], end);
        lane_of[k] = static_cast<uint32_t>(lane);
    }
    strip.lanes = std::max<std::size_t>(1, lane_end.size());

    // Vertical layout: caption, lanes, notes.
    strip.rect = {0, y, m.width, 0};
    strip.bar.y = y + m.caption_height;
    strip.bar.height = static_cast<double>(strip.lanes) * m.lane_height +
                       static_cast<double>(strip.lanes - 1) * m.lane_gap;
    // The rectangle over the bounds `first` to `end` (indices into bounds).
    const auto across = [&](std::size_t first, std::size_t end) {
        return MapRect{xs[first], strip.bar.y, xs[end] - xs[first], strip.bar.height};
    };

    // Items in drawing order.
    strip.items.reserve(ranges + overlaps.size() + rows.zero.size());
    std::size_t gaps = 0;
    std::size_t gap_start = 0;
    for (std::size_t i = 0; i < ranges; ++i) {
        if (users[i] > 0) continue;
        if (i > 0 && users[i - 1] == 0) {  // a marker split the gap: one gap all the same
            MapItem& gap = strip.items.back();
            gap.end_block = bounds[i + 1];
            gap.rect = across(gap_start, i + 1);
            continue;
        }
        MapItem gap;
        gap.kind = MapItemKind::Gap;
        gap.first_block = bounds[i];
        gap.end_block = bounds[i + 1];
        gap.rect = across(i, i + 1);
        gap_start = i;
        strip.items.push_back(std::move(gap));
        ++gaps;
    }
    const auto block_of = [&](std::size_t k) {
        MapRect rect = across(bound_of[2 * k], bound_of[2 * k + 1]);
        rect.y += static_cast<double>(lane_of[k]) * (m.lane_height + m.lane_gap);
        rect.height = m.lane_height;
        return rect;
    };
    // Partitions painted over entirely by later ones of their lane (blocks of
    // one lane share their top and height): a walk from the last to the first.
    std::vector<bool> hidden(ranged_count, false);
    {
        std::vector<Cover> lanes(strip.lanes, Cover(strip.bar.x, strip.bar.width));
        for (std::size_t k = ranged_count; k-- > 0;) {
            const std::size_t lane = std::min<std::size_t>(lane_of[k], lanes.size() - 1);
            hidden[k] = lanes[lane].Covered(block_of(k));
        }
    }
    for (std::size_t k = 0; k < ranged_count; ++k) {
        if (hidden[k]) continue;
        MapItem item;
        item.kind = MapItemKind::Partition;
        item.first_block = first_of[k];
        item.end_block = end_of[k];
        item.lane = lane_of[k];
        item.row = rows.ranged[k];
        item.shaded = k % 2 == 1;
        item.rect = block_of(k);
        strip.items.push_back(std::move(item));
    }
    for (std::size_t i = 0; i < ranges; ++i) {
        if (users[i] > 0) strip.used_blocks += blocks[i];
    }
    for (std::size_t o = 0; o < overlaps.size(); ++o)
        overlaps[o].rect = across(overlap_span[o].first, overlap_span[o].second);
    const std::size_t overlap_count = overlaps.size();
    std::move(overlaps.begin(), overlaps.end(), std::back_inserter(strip.items));
    // Zero-length rows at one offset share a marker: in order of offset, and
    // at one offset of row.
    const std::size_t first_marker = strip.items.size();
    VisitByKey(
        rows.zero.size(), [&](std::size_t j) { return rows.zero_at[j]; },
        [&](uint64_t offset, std::size_t j) {
            if (strip.items.size() == first_marker || strip.items.back().first_block != offset) {
                const std::size_t bound = bound_of[2 * ranged_count + j];
                MapItem item;
                item.kind = MapItemKind::ZeroLength;
                item.first_block = offset;
                item.end_block = offset;
                item.rect = across(bound, bound);
                strip.items.push_back(std::move(item));
            }
            strip.items.back().rows.push_back(rows.zero[j]);
        });

    strip.rect.height = m.caption_height + strip.bar.height;  // the notes come later

    std::u16string caption =
        GetDevTypeName(device) + u": " +
        Counted(rows.ranged.size() + rows.zero.size(), u"partition", u"partitions");
    if (strip.end_block > strip.first_block) {
        caption += u", blocks " + Number(strip.first_block) + u" to " +
                   Number(strip.end_block - 1) + u" (" + Megabytes(strip.used_blocks) + u" used)";
    }
    if (gaps > 0) caption += u", " + Counted(gaps, u"gap", u"gaps");
    if (overlap_count > 0) caption += u", " + Counted(overlap_count, u"overlap", u"overlaps");
    if (strip.pixels_per_block > 0) {
        caption += u"; " + ScaleText(strip.pixels_per_block);
        if (strip.widened) caption += u", small ones drawn wider";
    }
    strip.caption = std::move(caption);
    return strip;
}

}  // namespace

LayoutScene BuildLayoutScene(const PitTable& table, const MapMetrics& metrics,
                             std::span<const Finding> findings, const LayoutIndex* index) {
    if (index != nullptr && index->RowCount() != table.RowCount()) index = nullptr;
    // With an index: each row's place among its device's ranged rows.
    std::vector<uint32_t> place_of_row(index != nullptr ? table.RowCount() : 0);
    // Rows of one device mostly follow each other: the device's place is
    // looked up only when it changes from the row before.
    std::vector<std::pair<uint32_t, DeviceRows>> devices;
    std::unordered_map<uint32_t, std::size_t> place;  // by device type
    std::size_t current = 0;
    for (std::size_t row = 0; row < table.RowCount(); ++row) {
        const PitItem& item = table.Row(row);
        if (current == devices.size() || devices[current].first != item.device_type) {
            const auto [at, added] = place.try_emplace(item.device_type, devices.size());
            current = at->second;
            if (added) {
                devices.push_back({item.device_type, {}});
                // Most tables keep (nearly) all rows on one device.
                if (current == 0) devices[0].second.Reserve(table.RowCount() - row);
            }
        }
        DeviceRows& device_rows = devices[current].second;
        if (index != nullptr) place_of_row[row] = static_cast<uint32_t>(device_rows.ranged.size());
        device_rows.Add(row, item);
    }
    std::sort(devices.begin(), devices.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    LayoutScene scene;
    scene.metrics = metrics;
    scene.width = metrics.width;
    if (devices.empty()) scene.empty_text = u"no partitions";
    // Each strip's top without the notes above it; SetSceneNotes moves them.
    double y = metrics.margin;
    std::size_t more_devices = 0, more_partitions = 0;
    for (const auto& [device, rows] : devices) {
        if (scene.strips.size() == metrics.max_strips) {
            ++more_devices;
            more_partitions += rows.ranged.size() + rows.zero.size();
            continue;
        }
        std::optional<SortedRanges> sorted;
        if (index != nullptr) sorted = SortedRangesOf(*index, device, rows, place_of_row);
        scene.strips.push_back(BuildStrip(device, rows, sorted, metrics, y));
        y += scene.strips.back().rect.height + metrics.strip_gap;
    }
    if (more_devices > 0) {
        scene.more_text = Counted(more_devices, u"more device", u"more devices") + u" with " +
                          Counted(more_partitions, u"partition", u"partitions") + u", not drawn";
    }
    // The notes, the strips' places below each other and the scene's height.
    SetSceneNotes(scene, table, findings);
    return scene;
}

void SetSceneNotes(LayoutScene& scene, const PitTable& table, std::span<const Finding> findings) {
    const MapMetrics& m = scene.metrics;
    std::unordered_map<uint32_t, MapStrip*> by_device;
    for (MapStrip& strip : scene.strips) {
        strip.notes.clear();
        by_device.emplace(strip.device_type, &strip);
    }
    for (const Finding& finding : findings) {
        if (finding.severity != Severity::Error || finding.rows.empty() ||
            finding.rows.front() >= table.RowCount()) {
            continue;
        }
        const auto strip = by_device.find(table.Row(finding.rows.front()).device_type);
        if (strip == by_device.end()) continue;
        const std::string_view code = FindingCodeName(finding.code);
        strip->second->notes.push_back(std::u16string(code.begin(), code.end()) + u": " +
                                       finding.message);
    }
    // Each strip as tall as its notes make it, and the strips below it moved.
    double y = m.margin;
    for (MapStrip& strip : scene.strips) {
        if (strip.notes.size() > m.max_notes) {
            const std::size_t more = strip.notes.size() - (m.max_notes - 1);
            strip.notes.resize(m.max_notes - 1);
            strip.notes.push_back(u"and " + Counted(more, u"more error", u"more errors"));
        }
        if (const double shift = y - strip.rect.y; shift != 0) {
            strip.rect.y += shift;
            strip.bar.y += shift;
            for (MapItem& item : strip.items) item.rect.y += shift;
        }
        strip.rect.height = m.caption_height + strip.bar.height +
                            static_cast<double>(strip.notes.size()) * m.note_height;
        y += strip.rect.height + m.strip_gap;
    }
    if (!scene.more_text.empty()) {
        scene.more_y = y;
        y += m.caption_height + m.strip_gap;
    }
    if (scene.strips.empty()) {
        if (!scene.empty_text.empty()) y += m.caption_height;
    } else {
        y -= m.strip_gap;
    }
    scene.height = y + m.margin;
}

std::vector<const MapItem*> ItemsAt(const LayoutScene& scene, double x, double y,
                                    double marker_reach) {
    std::vector<const MapItem*> hits;
    for (const MapStrip& strip : scene.strips) {
        const MapRect& bar = strip.bar;
        if (y < bar.y || y >= bar.y + bar.height || x < bar.x - marker_reach ||
            x > bar.x + bar.width + marker_reach) {
            continue;
        }
        for (auto item = strip.items.rbegin(); item != strip.items.rend(); ++item) {
            const MapRect& r = item->rect;
            const bool hit = item->kind == MapItemKind::ZeroLength
                                 ? y >= r.y && y < r.y + r.height && x >= r.x - marker_reach &&
                                       x <= r.x + marker_reach
                                 : r.Contains(x, y);
            if (hit) hits.push_back(&*item);
        }
    }
    return hits;
}

std::optional<std::size_t> RowAt(const LayoutScene& scene, double x, double y) {
    for (const MapItem* item : ItemsAt(scene, x, y)) {
        if (item->kind == MapItemKind::Partition || item->kind == MapItemKind::ZeroLength) {
            return RowsOf(*item).front();
        }
    }
    return std::nullopt;
}

const MapItem* ItemOfRow(const LayoutScene& scene, std::size_t row) {
    for (const MapStrip& strip : scene.strips) {
        for (const MapItem& item : strip.items) {
            if ((item.kind == MapItemKind::Partition || item.kind == MapItemKind::ZeroLength) &&
                std::ranges::binary_search(RowsOf(item), row)) {
                return &item;
            }
        }
    }
    return nullptr;
}

std::span<const std::size_t> RowsOf(const MapItem& item) {
    if (item.kind == MapItemKind::Partition) return {&item.row, 1};
    return item.rows;
}

std::size_t NamedOf(std::size_t count) {
    constexpr std::size_t kMostNamed = 4;
    return count > kMostNamed ? kMostNamed - 1 : count;
}

std::u16string PartitionLabel(const PitTable& table, std::size_t row) {
    const PitItem& item = table.Row(row);
    std::u16string label = NameFieldToText(item.partname);
    if (label.empty()) label = u"id " + Number(item.partition_id);
    return label;
}

std::u16string DescribeItem(const MapItem& item, const PitTable& table) {
    switch (item.kind) {
        case MapItemKind::Gap:
            return u"unused: " + BlocksSpan(item.first_block, item.end_block);
        case MapItemKind::Overlap:
            return u"overlap: " + OverlapText(table, item);
        case MapItemKind::Partition:
        case MapItemKind::ZeroLength:
            break;
    }
    // A marker of many rows names a few of them, as an overlap does: the
    // tooltip or spoken description of thousands of rows would help no one.
    const std::span<const std::size_t> rows = RowsOf(item);
    const std::size_t described = NamedOf(rows.size());
    std::u16string text;
    for (std::size_t i = 0; i < described; ++i) {
        const PitItem& entry = table.Row(rows[i]);
        if (!text.empty()) text += u"\n";
        text += RowName(table, rows[i]) + u"\noffset " + Number(entry.offset) + u" (" +
                Megabytes(entry.offset) + u")\nlength " + Number(entry.blklen) + u" blocks\nsize " +
                Megabytes(entry.blklen);
    }
    if (described < rows.size())
        text += u"\nand " + Number(rows.size() - described) + u" more at this offset";
    return text;
}
