#include "layout_check.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "core/code_names.h"
#include "layout/finding_text.h"

namespace {

// Rows named one by one in a message about many rows; the finding still
// carries every row.
constexpr std::size_t kMaxNamedRows = 10;

// ---- Message text ----

std::u16string Ascii(std::string_view ascii) { return std::u16string(ascii.begin(), ascii.end()); }

std::u16string Number(uint64_t value) { return Ascii(std::to_string(value)); }

std::u16string Hex8(uint32_t value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%08x", value);
    return Ascii(buffer);
}

// "4 blocks (0.00 MB)": a block is 512 bytes, a MB 2048 blocks.
std::u16string BlocksText(uint64_t blocks) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%llu %s (%.2f MB)",
                  static_cast<unsigned long long>(blocks), blocks == 1 ? "block" : "blocks",
                  static_cast<double>(blocks) / 2048.0);
    return Ascii(buffer);
}

// "eMMC", or "device_type 9" for a code without a name.
std::u16string DeviceText(uint32_t device_type) {
    std::u16string name = GetDevTypeName(device_type);
    if (name == u"UNKNOWN") return u"device_type " + Number(device_type);
    return name;
}

// "\"A\" (row 2), \"B\" (row 7)" or "rows 2, 7", with at most kMaxNamedRows
// named and the number of the others after them.
template <typename NameOne>
std::u16string RowListText(const std::vector<std::size_t>& group, NameOne name_one) {
    std::u16string text;
    const std::size_t named = std::min(group.size(), kMaxNamedRows);
    for (std::size_t i = 0; i < named; ++i) {
        if (i > 0) text += u", ";
        text += name_one(group[i]);
    }
    if (named < group.size()) text += u" and " + Number(group.size() - named) + u" more";
    return text;
}

// ---- Findings of one code ----

// Lists the first kMaxListedFindings findings of one code; counts the rest
// and gathers their rows into one closing finding.
class CodeFindings {
public:
    CodeFindings(FindingCode code, std::vector<Finding>& out) : m_code(code), m_out(out) {}
    CodeFindings(const CodeFindings&) = delete;
    CodeFindings& operator=(const CodeFindings&) = delete;
    ~CodeFindings() { Close(); }

    bool Full() const { return m_listed >= kMaxListedFindings; }

    // `rows` ascending; `message` is called only for a finding that is listed,
    // and the rows of one that is not are copied into no list of their own.
    template <typename MakeMessage>
    void Add(std::initializer_list<std::size_t> rows, MakeMessage message) {
        if (Full()) {
            ++m_unlisted;
            m_unlistedRows.insert(m_unlistedRows.end(), rows.begin(), rows.end());
            return;
        }
        m_out.push_back(Finding{SeverityOf(m_code), m_code, rows, message()});
        ++m_listed;
    }
    template <typename MakeMessage>
    void Add(const std::vector<std::size_t>& rows, MakeMessage message) {
        if (Full()) {
            ++m_unlisted;
            m_unlistedRows.insert(m_unlistedRows.end(), rows.begin(), rows.end());
            return;
        }
        m_out.push_back(Finding{SeverityOf(m_code), m_code, rows, message()});
        ++m_listed;
    }

    // Findings counted elsewhere and not listed; `rows` covers them and
    // `rows_text` says which rows they are.
    void AddUnlisted(uint64_t count, std::vector<std::size_t> rows, std::u16string rows_text) {
        m_unlisted += count;
        m_unlistedRows.insert(m_unlistedRows.end(), rows.begin(), rows.end());
        m_rowsText = std::move(rows_text);
    }

private:
    void Close() {
        if (m_unlisted == 0) return;
        // Rows of findings in row order come sorted already; others (the
        // rows of overlaps, in block order) are put in order by marking them.
        if (std::is_sorted(m_unlistedRows.begin(), m_unlistedRows.end())) {
            m_unlistedRows.erase(std::unique(m_unlistedRows.begin(), m_unlistedRows.end()),
                                 m_unlistedRows.end());
        } else {
            const std::size_t last =
                *std::max_element(m_unlistedRows.begin(), m_unlistedRows.end());
            std::vector<bool> marked(last + 1, false);
            for (const std::size_t row : m_unlistedRows) marked[row] = true;
            m_unlistedRows.clear();
            for (std::size_t row = 0; row <= last; ++row) {
                if (marked[row]) m_unlistedRows.push_back(row);
            }
        }
        std::u16string message = u"and " + Number(m_unlisted) + u" more " +
                                 Ascii(FindingCodeName(m_code)) +
                                 u" findings, not listed one by one; " + m_rowsText;
        m_out.push_back(
            Finding{SeverityOf(m_code), m_code, std::move(m_unlistedRows), std::move(message)});
    }

    FindingCode m_code;
    std::vector<Finding>& m_out;
    std::size_t m_listed = 0;
    uint64_t m_unlisted = 0;
    std::vector<std::size_t> m_unlistedRows;
    std::u16string m_rowsText = u"their rows are given here";
};

// ---- Header ----

void CheckHeader(const PitHdr& header, std::size_t row_count, std::vector<Finding>& out) {
    if (header.magic != PIT_MAGIC) {
        CodeFindings(FindingCode::BadMagic, out).Add({}, [&] {
            return u"the header's magic is " + Hex8(header.magic) + u", not " + Hex8(PIT_MAGIC);
        });
    }
    if (header.count != row_count) {
        CodeFindings(FindingCode::CountMismatch, out).Add({}, [&] {
            return u"the header's count is " + Number(header.count) + u" but the table has " +
                   Number(row_count) + (row_count == 1 ? u" row" : u" rows");
        });
    }
}

// ---- Each row on its own ----

// "a, b and c"
std::u16string JoinAnd(const std::vector<std::u16string>& parts) {
    std::u16string text;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) text += i + 1 == parts.size() ? u" and " : u", ";
        text += parts[i];
    }
    return text;
}

// "device_type 9 (\"UNKNOWN\")" for each code of `item` without a name.
std::vector<std::u16string> UnnamedCodeTexts(const PitItem& item) {
    std::vector<std::u16string> unnamed;
    const auto note_code = [&](std::u16string_view field, uint32_t code,
                               std::u16string (*name_of)(uint32_t)) {
        const std::u16string name = name_of(code);
        if (IsUnnamedCode(name))
            unnamed.push_back(std::u16string(field) + u" " + Number(code) + u" (\"" + name +
                              u"\")");
    };
    note_code(u"device_type", item.device_type, GetDevTypeName);
    note_code(u"part_type", item.part_type, GetPartTypeName);
    note_code(u"fs_type", item.fs_type, GetFsTypeName);
    return unnamed;
}

// The last row seen of each device. A row mostly follows one of its own
// device, whose entry is kept at hand instead of looked up again.
class LastRowOfDevice {
public:
    // The last row of `device` before this one, if any; `row` becomes its last.
    std::optional<std::size_t> Exchange(uint32_t device, std::size_t row) {
        if (m_last == nullptr || m_device != device) {
            const auto [entry, first] = m_rows.try_emplace(device, row);
            m_device = device;
            m_last = &entry->second;
            if (first) return std::nullopt;
        }
        return std::exchange(*m_last, row);
    }

private:
    std::unordered_map<uint32_t, std::size_t> m_rows;  // nodes stay where they are
    uint32_t m_device = 0;
    std::size_t* m_last = nullptr;  // the entry of m_device
};

// Each row's faults of its own come from the index; only the rows of a
// listed finding are read, to name them.
void CheckEachRow(std::span<const PitItem> rows, const LayoutIndex& index,
                  std::vector<Finding>& out) {
    CodeFindings beyond_32_bit(FindingCode::Beyond32Bit, out);
    CodeFindings beyond_device(FindingCode::BeyondDevice, out);
    CodeFindings empty_name(FindingCode::EmptyName, out);
    CodeFindings unterminated(FindingCode::UnterminatedName, out);
    CodeFindings unknown_code(FindingCode::UnknownCode, out);
    CodeFindings zero_length(FindingCode::ZeroLength, out);
    CodeFindings out_of_order(FindingCode::OutOfOrder, out);
    LastRowOfDevice last_row_of_device;
    const std::vector<RowKey>& keys = index.Keys();

    for (std::size_t row = 0; row < keys.size(); ++row) {
        const RowKey& key = keys[row];
        if (key.faults != 0) {
            const PitItem& item = rows[row];
            const uint64_t end = uint64_t{item.offset} + item.blklen;
            if (key.faults & kFaultBeyond32Bit) {
                beyond_32_bit.Add({row}, [&] {
                    return RowName(rows, row) + u" runs from block " + Number(item.offset) +
                           u" over " + BlocksText(item.blklen) + u": its last " +
                           BlocksText(end - kAddressableBlocks) + u" lie past block " +
                           Number(kAddressableBlocks - 1) + u", the last that 32 bits address";
                });
            }
            if (key.faults & kFaultBeyondDevice) {
                beyond_device.Add({row}, [&] {
                    const uint64_t capacity = index.Capacities().at(item.device_type);
                    return RowName(rows, row) + u" runs to block " + Number(end - 1) + u", " +
                           BlocksText(end - capacity) + u" past the end of " +
                           DeviceText(item.device_type) + u" (" + BlocksText(capacity) + u")";
                });
            }
            if (key.faults & kFaultEmptyName) {
                empty_name.Add({row}, [&] {
                    return u"row " + Number(row) + u" (partition id " + Number(item.partition_id) +
                           u") has an empty name";
                });
            }
            if (key.faults & kFaultUnterminated) {
                unterminated.Add({row}, [&] {
                    std::vector<std::u16string> full_fields;
                    if (!HasZeroByte(item.partname)) full_fields.push_back(u"partname");
                    if (!HasZeroByte(item.partfile)) full_fields.push_back(u"partfile");
                    if (!HasZeroByte(item.deltaname)) full_fields.push_back(u"deltaname");
                    return RowName(rows, row) + u": " + JoinAnd(full_fields) +
                           (full_fields.size() == 1 ? u" fills its" : u" fill their") +
                           u" 32 bytes with no zero byte";
                });
            }
            if (key.faults & kFaultUnknownCode) {
                unknown_code.Add({row}, [&] {
                    const std::vector<std::u16string> unnamed = UnnamedCodeTexts(item);
                    return RowName(rows, row) + u" has " +
                           (unnamed.size() == 1 ? u"a code" : u"codes") + u" without a name: " +
                           JoinAnd(unnamed);
                });
            }
            if (key.faults & kFaultZeroLength) {
                zero_length.Add({row}, [&] {
                    return RowName(rows, row) + u" has a length of 0 blocks: it takes no space";
                });
            }
        }
        if (const std::optional<std::size_t> last = last_row_of_device.Exchange(key.device, row)) {
            const std::size_t before = *last;
            if (key.offset < keys[before].offset) {
                out_of_order.Add({before, row}, [&] {
                    return RowName(rows, row) + u" starts at block " + Number(key.offset) +
                           u", before " + RowName(rows, before) + u" at block " +
                           Number(keys[before].offset) + u" on " + DeviceText(key.device) +
                           u": row order is not block order";
                });
            }
        }
    }
}

// ---- Rows that share a value ----

// Appends to `groups` the rows of each run of two or more entries of
// `sorted` whose `key_of` agree, in the entries' order.
template <typename Entry, typename KeyOf, typename RowOf>
void AddSharedRuns(std::span<const Entry> sorted, KeyOf key_of, RowOf row_of,
                   std::vector<std::vector<std::size_t>>& groups) {
    for (std::size_t i = 0; i < sorted.size();) {
        std::size_t j = i + 1;
        while (j < sorted.size() && key_of(sorted[j]) == key_of(sorted[i])) ++j;
        if (j - i > 1) {
            std::vector<std::size_t>& group = groups.emplace_back();
            for (std::size_t k = i; k < j; ++k) group.push_back(row_of(sorted[k]));
        }
        i = j;
    }
}

void SortByFirstRow(std::vector<std::vector<std::size_t>>& groups) {
    std::sort(groups.begin(), groups.end(),
              [](const auto& a, const auto& b) { return a.front() < b.front(); });
}

// Groups of two or more entries of `sorted` (by key, then row) with equal
// keys: the rows of each ascending, the groups ordered by their first row.
std::vector<std::vector<std::size_t>> SharedKeyGroups(std::span<const IndexedKey> sorted) {
    std::vector<std::vector<std::size_t>> groups;
    AddSharedRuns(
        sorted, [](const IndexedKey& k) { return k.key; },
        [](const IndexedKey& k) { return std::size_t{k.row}; }, groups);
    SortByFirstRow(groups);
    return groups;
}

// The name as bytes, up to its first zero byte.
std::string_view NameBytes(const NameField& field) {
    const auto* bytes = reinterpret_cast<const char*>(field.data());
    const auto end = std::find(field.begin(), field.end(), uint8_t{0});
    return std::string_view(bytes, static_cast<std::size_t>(end - field.begin()));
}

// Groups of two or more rows with the same non-empty name. The index holds
// the rows by 32 bits of a hash of their name; rows whose hashes agree are
// told apart by their names.
std::vector<std::vector<std::size_t>> SharedNameGroups(std::span<const PitItem> rows,
                                                       const LayoutIndex& index) {
    std::vector<std::vector<std::size_t>> groups;
    for (const auto& same_hash : SharedKeyGroups(index.Names())) {
        std::vector<std::pair<std::string_view, std::size_t>> named;
        for (const std::size_t row : same_hash)
            named.emplace_back(NameBytes(rows[row].partname), row);
        std::sort(named.begin(), named.end());
        AddSharedRuns(
            std::span<const std::pair<std::string_view, std::size_t>>(named),
            [](const auto& n) { return n.first; }, [](const auto& n) { return n.second; }, groups);
    }
    SortByFirstRow(groups);
    return groups;
}

void CheckDuplicates(std::span<const PitItem> rows, const LayoutIndex& index,
                     std::vector<Finding>& out) {
    CodeFindings duplicate_id(FindingCode::DuplicateId, out);
    for (const auto& group : SharedKeyGroups(index.Ids())) {
        duplicate_id.Add(group, [&] {
            return u"partition id " + Number(rows[group.front()].partition_id) +
                   u" is carried by " + Number(group.size()) + u" rows: " +
                   RowListText(group, [&](std::size_t row) { return RowName(rows, row); });
        });
    }

    CodeFindings duplicate_name(FindingCode::DuplicateName, out);
    for (const auto& group : SharedNameGroups(rows, index)) {
        duplicate_name.Add(group, [&] {
            return u"the name " + QuotedName(rows[group.front()].partname) + u" is carried by " +
                   Number(group.size()) + u" rows: " +
                   RowListText(group, [](std::size_t row) { return Number(row); });
        });
    }
}

// ---- Block ranges on each device ----

using Range = IndexedRange;

// Unused blocks between ranges that follow each other in block order.
void FindGaps(std::span<const PitItem> rows, std::span<const Range> device_ranges,
              CodeFindings& gaps) {
    uint64_t reached = device_ranges.front().End();  // the furthest end so far
    std::size_t reached_by = device_ranges.front().row;
    for (const Range& range : device_ranges.subspan(1)) {
        if (range.start > reached) {
            const uint64_t unused = range.start - reached;
            const std::size_t before = reached_by;
            gaps.Add({std::min<std::size_t>(before, range.row),
                      std::max<std::size_t>(before, range.row)},
                     [&] {
                         return BlocksText(unused) + u" unused on " + DeviceText(range.device) +
                                u", blocks " + Number(reached) + u" to " + Number(range.start - 1) +
                                u", between " + RowName(rows, before) + u" and " +
                                RowName(rows, range.row);
                     });
        }
        if (range.End() > reached) {
            reached = range.End();
            reached_by = range.row;
        }
    }
}

// Every pair of ranges that share a block: a sweep in block order that keeps
// the ranges still open in a heap by their end. Time O(n log n) plus the
// pairs listed; pairs past the listing limit are only counted.
void FindOverlaps(std::span<const PitItem> rows, std::span<const Range> device_ranges,
                  CodeFindings& overlaps) {
    // A min-heap of the open ranges by their end, each with its index into
    // device_ranges; the end is kept beside it so the heap reads no range.
    struct Open {
        uint64_t end;
        std::size_t index;
    };
    const auto ends_later = [](const Open& a, const Open& b) { return a.end > b.end; };
    std::vector<Open> open;
    uint64_t unlisted = 0;
    std::vector<bool> overlapping(device_ranges.size(), false);
    for (std::size_t i = 0; i < device_ranges.size(); ++i) {
        const Range& range = device_ranges[i];
        while (!open.empty() && open.front().end <= range.start) {
            std::pop_heap(open.begin(), open.end(), ends_later);
            open.pop_back();
        }
        // Every range still open started no later than this one and ends after
        // its first block: they share blocks from this one's start.
        if (!open.empty()) overlapping[i] = true;
        for (std::size_t k = 0; k < open.size(); ++k) {
            if (overlaps.Full()) {
                unlisted += open.size() - k;
                break;
            }
            const Range& other = device_ranges[open[k].index];
            const uint64_t shared_end = std::min(range.End(), other.End());
            const std::size_t first = std::min(other.row, range.row);
            const std::size_t second = std::max(other.row, range.row);
            overlaps.Add({first, second}, [&] {
                return RowName(rows, first) + u" and " + RowName(rows, second) + u" share " +
                       BlocksText(shared_end - range.start) + u" on " + DeviceText(range.device) +
                       u": blocks " + Number(range.start) + u" to " + Number(shared_end - 1);
            });
        }
        open.push_back({range.End(), i});
        std::push_heap(open.begin(), open.end(), ends_later);
        // A range is also overlapped when the next one starts before it ends.
        if (i + 1 < device_ranges.size() && device_ranges[i + 1].start < range.End()) {
            overlapping[i] = true;
        }
    }
    if (unlisted > 0) {
        std::vector<std::size_t> involved;
        for (std::size_t i = 0; i < device_ranges.size(); ++i) {
            if (overlapping[i]) involved.push_back(device_ranges[i].row);
        }
        overlaps.AddUnlisted(unlisted, std::move(involved),
                             u"the rows given are all rows that overlap another");
    }
}

void CheckRanges(std::span<const PitItem> rows, const LayoutIndex& index,
                 std::vector<Finding>& out) {
    const std::vector<Range>& ranges = index.Ranges();
    CodeFindings overlaps(FindingCode::Overlap, out);
    CodeFindings gaps(FindingCode::Gap, out);
    for (std::size_t begin = 0; begin < ranges.size();) {
        std::size_t end = begin + 1;
        while (end < ranges.size() && ranges[end].device == ranges[begin].device) ++end;
        const std::span<const Range> device_ranges(ranges.data() + begin, end - begin);
        FindOverlaps(rows, device_ranges, overlaps);
        FindGaps(rows, device_ranges, gaps);
        begin = end;
    }
}

}  // namespace

std::vector<Finding> CheckLayout(const PitHdr& header, std::span<const PitItem> rows,
                                 const LayoutIndex& index) {
    std::vector<Finding> findings;
    CheckHeader(header, rows.size(), findings);
    CheckEachRow(rows, index, findings);
    CheckDuplicates(rows, index, findings);
    CheckRanges(rows, index, findings);
    std::stable_sort(findings.begin(), findings.end(), FindingBefore);
    return findings;
}

std::vector<Finding> CheckLayout(const PitHdr& header, std::span<const PitItem> rows,
                                 const DeviceCapacities& capacities) {
    return CheckLayout(header, rows, LayoutIndex(rows, capacities));
}
