#include "layout_check.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "core/code_names.h"
#include "core/radix_sort.h"
#include "layout/finding_text.h"

namespace {

// Blocks that a 32-bit block number reaches: 0 to 2^32 - 1.
constexpr uint64_t kAddressableBlocks = uint64_t{1} << 32;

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
        // Rows of findings in row order come sorted already.
        if (!std::is_sorted(m_unlistedRows.begin(), m_unlistedRows.end())) {
            RadixSortByKey(m_unlistedRows, [](std::size_t row) { return uint64_t{row}; });
        }
        m_unlistedRows.erase(std::unique(m_unlistedRows.begin(), m_unlistedRows.end()),
                             m_unlistedRows.end());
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

bool HasZeroByte(const NameField& field) {
    return std::memchr(field.data(), 0, field.size()) != nullptr;
}

// "a, b and c"
std::u16string JoinAnd(const std::vector<std::u16string>& parts) {
    std::u16string text;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) text += i + 1 == parts.size() ? u" and " : u", ";
        text += parts[i];
    }
    return text;
}

// Whether a code of one field has no name. A table uses few codes of each
// field, so the answers are kept by code, a slot for each of the last 64
// codes seen, instead of naming the code again for every row.
class UnnamedCodes {
public:
    explicit UnnamedCodes(std::u16string (*name_of)(uint32_t)) : m_nameOf(name_of) {}

    bool Unnamed(uint32_t code) {
        Answer& answer = m_answers[code % m_answers.size()];
        if (!answer.known || answer.code != code) {
            const std::u16string name = m_nameOf(code);
            answer = {true, code, name == u"UNKNOWN" || name == u"UKNOWN"};
        }
        return answer.unnamed;
    }
    std::u16string Name(uint32_t code) const { return m_nameOf(code); }

private:
    struct Answer {
        bool known = false;
        uint32_t code = 0;
        bool unnamed = false;
    };
    std::u16string (*m_nameOf)(uint32_t);
    std::array<Answer, 64> m_answers{};
};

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

void CheckEachRow(std::span<const PitItem> rows, const DeviceCapacities& capacities,
                  std::vector<Finding>& out) {
    CodeFindings beyond_32_bit(FindingCode::Beyond32Bit, out);
    CodeFindings beyond_device(FindingCode::BeyondDevice, out);
    CodeFindings empty_name(FindingCode::EmptyName, out);
    CodeFindings unterminated(FindingCode::UnterminatedName, out);
    CodeFindings unknown_code(FindingCode::UnknownCode, out);
    CodeFindings zero_length(FindingCode::ZeroLength, out);
    CodeFindings out_of_order(FindingCode::OutOfOrder, out);
    LastRowOfDevice last_row_of_device;
    UnnamedCodes device_names(GetDevTypeName);
    UnnamedCodes part_names(GetPartTypeName);
    UnnamedCodes fs_names(GetFsTypeName);

    for (std::size_t row = 0; row < rows.size(); ++row) {
        const PitItem& item = rows[row];
        const uint64_t end = uint64_t{item.offset} + item.blklen;

        if (end > kAddressableBlocks) {
            beyond_32_bit.Add({row}, [&] {
                return RowName(rows, row) + u" runs from block " + Number(item.offset) + u" over " +
                       BlocksText(item.blklen) + u": its last " +
                       BlocksText(end - kAddressableBlocks) + u" lie past block " +
                       Number(kAddressableBlocks - 1) + u", the last that 32 bits address";
            });
        }
        if (item.blklen > 0) {
            const auto capacity = capacities.find(item.device_type);
            if (capacity != capacities.end() && end > capacity->second) {
                beyond_device.Add({row}, [&] {
                    return RowName(rows, row) + u" runs to block " + Number(end - 1) + u", " +
                           BlocksText(end - capacity->second) + u" past the end of " +
                           DeviceText(item.device_type) + u" (" + BlocksText(capacity->second) +
                           u")";
                });
            }
        }
        if (item.partname[0] == 0) {
            empty_name.Add({row}, [&] {
                return u"row " + Number(row) + u" (partition id " + Number(item.partition_id) +
                       u") has an empty name";
            });
        }
        std::vector<std::u16string> full_fields;
        if (!HasZeroByte(item.partname)) full_fields.push_back(u"partname");
        if (!HasZeroByte(item.partfile)) full_fields.push_back(u"partfile");
        if (!HasZeroByte(item.deltaname)) full_fields.push_back(u"deltaname");
        if (!full_fields.empty()) {
            unterminated.Add({row}, [&] {
                return RowName(rows, row) + u": " + JoinAnd(full_fields) +
                       (full_fields.size() == 1 ? u" fills its" : u" fill their") +
                       u" 32 bytes with no zero byte";
            });
        }
        std::vector<std::u16string> unnamed;
        const auto note_code = [&](std::u16string_view field, uint32_t code, UnnamedCodes& names) {
            if (names.Unnamed(code)) {
                unnamed.push_back(std::u16string(field) + u" " + Number(code) + u" (\"" +
                                  names.Name(code) + u"\")");
            }
        };
        note_code(u"device_type", item.device_type, device_names);
        note_code(u"part_type", item.part_type, part_names);
        note_code(u"fs_type", item.fs_type, fs_names);
        if (!unnamed.empty()) {
            unknown_code.Add({row}, [&] {
                return RowName(rows, row) + u" has " +
                       (unnamed.size() == 1 ? u"a code" : u"codes") + u" without a name: " +
                       JoinAnd(unnamed);
            });
        }
        if (item.blklen == 0) {
            zero_length.Add({row}, [&] {
                return RowName(rows, row) + u" has a length of 0 blocks: it takes no space";
            });
        }
        if (const std::optional<std::size_t> last = last_row_of_device.Exchange(item.device_type, row)) {
            const std::size_t before = *last;
            if (item.offset < rows[before].offset) {
                out_of_order.Add({before, row}, [&] {
                    return RowName(rows, row) + u" starts at block " + Number(item.offset) +
                           u", before " + RowName(rows, before) + u" at block " +
                           Number(rows[before].offset) + u" on " + DeviceText(item.device_type) +
                           u": row order is not block order";
                });
            }
        }
    }
}

// ---- Rows that share a value ----

// A row and the value it is grouped by.
template <typename Key>
struct Keyed {
    Key key;
    std::size_t row;
    bool operator<(const Keyed& other) const {
        return key != other.key ? key < other.key : row < other.row;
    }
};

// Groups of two or more rows with equal keys, each ascending, ordered by
// their first row.
// `keyed` in row order.
template <typename Key>
std::vector<std::vector<std::size_t>> SharedKeyGroups(std::vector<Keyed<Key>> keyed) {
    if constexpr (std::is_unsigned_v<Key>) {
        // Stable, so rows of one key stay in row order.
        RadixSortByKey(keyed, [](const Keyed<Key>& k) { return uint64_t{k.key}; }, sizeof(Key));
    } else {
        std::sort(keyed.begin(), keyed.end());
    }
    std::vector<std::vector<std::size_t>> groups;
    for (std::size_t i = 0; i < keyed.size();) {
        std::size_t j = i + 1;
        while (j < keyed.size() && keyed[j].key == keyed[i].key) ++j;
        if (j - i > 1) {
            std::vector<std::size_t>& group = groups.emplace_back();
            for (std::size_t k = i; k < j; ++k) group.push_back(keyed[k].row);
        }
        i = j;
    }
    std::sort(groups.begin(), groups.end(),
              [](const auto& a, const auto& b) { return a.front() < b.front(); });
    return groups;
}

// The name as bytes, up to its first zero byte.
std::string_view NameBytes(const NameField& field) {
    const auto* bytes = reinterpret_cast<const char*>(field.data());
    const auto end = std::find(field.begin(), field.end(), uint8_t{0});
    return std::string_view(bytes, static_cast<std::size_t>(end - field.begin()));
}

// Groups of two or more rows with the same non-empty name. Rows are sorted by
// 32 bits of a hash of their name, which keeps the sort in one small block of
// memory and four passes; rows whose hashes agree are then told apart by
// their names.
std::vector<std::vector<std::size_t>> SharedNameGroups(std::span<const PitItem> rows) {
    std::vector<Keyed<uint32_t>> hashed;
    hashed.reserve(rows.size());
    for (std::size_t row = 0; row < rows.size(); ++row) {
        const std::string_view name = NameBytes(rows[row].partname);
        if (name.empty()) continue;
        const uint64_t hash = std::hash<std::string_view>{}(name);
        hashed.push_back({static_cast<uint32_t>(hash ^ (hash >> 32)), row});
    }
    std::vector<std::vector<std::size_t>> groups;
    for (auto& same_hash : SharedKeyGroups(std::move(hashed))) {
        std::vector<Keyed<std::string_view>> named;
        for (const std::size_t row : same_hash) {
            named.push_back({NameBytes(rows[row].partname), row});
        }
        auto split = SharedKeyGroups(std::move(named));
        std::move(split.begin(), split.end(), std::back_inserter(groups));
    }
    std::sort(groups.begin(), groups.end(),
              [](const auto& a, const auto& b) { return a.front() < b.front(); });
    return groups;
}

void CheckDuplicates(std::span<const PitItem> rows, std::vector<Finding>& out) {
    std::vector<Keyed<uint32_t>> ids;
    ids.reserve(rows.size());
    for (std::size_t row = 0; row < rows.size(); ++row) {
        ids.push_back({rows[row].partition_id, row});
    }
    CodeFindings duplicate_id(FindingCode::DuplicateId, out);
    for (const auto& group : SharedKeyGroups(std::move(ids))) {
        duplicate_id.Add(group, [&] {
            return u"partition id " + Number(rows[group.front()].partition_id) +
                   u" is carried by " + Number(group.size()) + u" rows: " +
                   RowListText(group, [&](std::size_t row) { return RowName(rows, row); });
        });
    }

    CodeFindings duplicate_name(FindingCode::DuplicateName, out);
    for (const auto& group : SharedNameGroups(rows)) {
        duplicate_name.Add(group, [&] {
            return u"the name " + QuotedName(rows[group.front()].partname) + u" is carried by " +
                   Number(group.size()) + u" rows: " +
                   RowListText(group, [](std::size_t row) { return Number(row); });
        });
    }
}

// ---- Block ranges on each device ----

struct Range {
    uint32_t device;
    uint64_t start;
    uint64_t end;  // one past the last block
    std::size_t row;
};

// Sorted by device, then by first block, then by row.
std::vector<Range> RangesByDevice(std::span<const PitItem> rows) {
    std::vector<Range> ranges;
    ranges.reserve(rows.size());
    for (std::size_t row = 0; row < rows.size(); ++row) {
        const PitItem& item = rows[row];
        if (item.blklen == 0) continue;  // takes no blocks
        ranges.push_back({item.device_type, item.offset, uint64_t{item.offset} + item.blklen, row});
    }
    // Stable: ranges of one device and first block stay in row order.
    RadixSortByKey(ranges, [](const Range& r) { return uint64_t{r.device} << 32 | r.start; });
    return ranges;
}

// Unused blocks between ranges that follow each other in block order.
void FindGaps(std::span<const PitItem> rows, std::span<const Range> device_ranges,
              CodeFindings& gaps) {
    uint64_t reached = device_ranges.front().end;  // the furthest end so far
    std::size_t reached_by = device_ranges.front().row;
    for (const Range& range : device_ranges.subspan(1)) {
        if (range.start > reached) {
            const uint64_t unused = range.start - reached;
            const std::size_t before = reached_by;
            gaps.Add({std::min(before, range.row), std::max(before, range.row)}, [&] {
                return BlocksText(unused) + u" unused on " + DeviceText(range.device) +
                       u", blocks " + Number(reached) + u" to " + Number(range.start - 1) +
                       u", between " + RowName(rows, before) + u" and " + RowName(rows, range.row);
            });
        }
        if (range.end > reached) {
            reached = range.end;
            reached_by = range.row;
        }
    }
}

// Every pair of ranges that share a block: a sweep in block order that keeps
// the ranges still open in a heap by their end. Time O(n log n) plus the
// pairs listed; pairs past the listing limit are only counted.
void FindOverlaps(std::span<const PitItem> rows, std::span<const Range> device_ranges,
                  CodeFindings& overlaps) {
    // A min-heap of the open ranges (indices into device_ranges) by their end.
    const auto ends_later = [&](std::size_t a, std::size_t b) {
        return device_ranges[a].end > device_ranges[b].end;
    };
    std::vector<std::size_t> open;
    uint64_t unlisted = 0;
    std::vector<bool> overlapping(device_ranges.size(), false);
    for (std::size_t i = 0; i < device_ranges.size(); ++i) {
        const Range& range = device_ranges[i];
        while (!open.empty() && device_ranges[open.front()].end <= range.start) {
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
            const Range& other = device_ranges[open[k]];
            const uint64_t shared_end = std::min(range.end, other.end);
            const std::size_t first = std::min(other.row, range.row);
            const std::size_t second = std::max(other.row, range.row);
            overlaps.Add({first, second}, [&] {
                return RowName(rows, first) + u" and " + RowName(rows, second) + u" share " +
                       BlocksText(shared_end - range.start) + u" on " + DeviceText(range.device) +
                       u": blocks " + Number(range.start) + u" to " + Number(shared_end - 1);
            });
        }
        open.push_back(i);
        std::push_heap(open.begin(), open.end(), ends_later);
        // A range is also overlapped when the next one starts before it ends.
        if (i + 1 < device_ranges.size() && device_ranges[i + 1].start < range.end) {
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

void CheckRanges(std::span<const PitItem> rows, std::vector<Finding>& out) {
    const std::vector<Range> ranges = RangesByDevice(rows);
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
                                 const DeviceCapacities& capacities) {
    std::vector<Finding> findings;
    CheckHeader(header, rows.size(), findings);
    CheckEachRow(rows, capacities, findings);
    CheckDuplicates(rows, findings);
    CheckRanges(rows, findings);
    std::stable_sort(findings.begin(), findings.end(), FindingBefore);
    return findings;
}
