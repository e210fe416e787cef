#include "layout_index.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <iterator>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "core/code_names.h"
#include "core/radix_sort.h"

namespace {

// Up to this many rows are taken out of or put into the sorted lists one by
// one (a search and a move of memory each); more are merged in one pass.
constexpr std::size_t kRowsOneByOne = 8;

// An update of more than this share of the rows builds the index anew.
constexpr std::size_t kRebuildShare = 8;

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
            answer = {true, code, IsUnnamedCode(name)};
        }
        return answer.unnamed;
    }

private:
    struct Answer {
        bool known = false;
        uint32_t code = 0;
        bool unnamed = false;
    };
    std::u16string (*m_nameOf)(uint32_t);
    std::array<Answer, 64> m_answers{};
};

class KeyMaker {
public:
    explicit KeyMaker(const DeviceCapacities& capacities) : m_capacities(capacities) {}

    RowKey operator()(const PitItem& item) {
        RowKey key;
        key.device = item.device_type;
        key.offset = item.offset;
        key.blklen = item.blklen;
        key.id = item.partition_id;
        const uint64_t end = uint64_t{item.offset} + item.blklen;
        if (end > kAddressableBlocks) key.faults |= kFaultBeyond32Bit;
        if (item.blklen > 0) {
            const auto capacity = m_capacities.find(item.device_type);
            if (capacity != m_capacities.end() && end > capacity->second)
                key.faults |= kFaultBeyondDevice;
        } else {
            key.faults |= kFaultZeroLength;
        }
        const auto* name = reinterpret_cast<const char*>(item.partname.data());
        const std::string_view name_bytes(name, strnlen(name, item.partname.size()));
        if (name_bytes.empty()) {
            key.faults |= kFaultEmptyName;
        } else {
            const uint64_t hash = std::hash<std::string_view>{}(name_bytes);
            key.name_hash = static_cast<uint32_t>(hash ^ (hash >> 32));
            key.named = true;
        }
        if (!HasZeroByte(item.partname) || !HasZeroByte(item.partfile) ||
            !HasZeroByte(item.deltaname)) {
            key.faults |= kFaultUnterminated;
        }
        if (m_devices.Unnamed(item.device_type) || m_parts.Unnamed(item.part_type) ||
            m_fileSystems.Unnamed(item.fs_type)) {
            key.faults |= kFaultUnknownCode;
        }
        return key;
    }

private:
    const DeviceCapacities& m_capacities;
    UnnamedCodes m_devices{GetDevTypeName};
    UnnamedCodes m_parts{GetPartTypeName};
    UnnamedCodes m_fileSystems{GetFsTypeName};
};

bool RangeBefore(const IndexedRange& a, const IndexedRange& b) {
    if (a.device != b.device) return a.device < b.device;
    if (a.start != b.start) return a.start < b.start;
    return a.row < b.row;
}

bool EndBefore(const IndexedRange& a, const IndexedRange& b) {
    if (a.device != b.device) return a.device < b.device;
    if (a.End() != b.End()) return a.End() < b.End();
    return a.row < b.row;
}

bool KeyBefore(const IndexedKey& a, const IndexedKey& b) {
    return a.key != b.key ? a.key < b.key : a.row < b.row;
}

IndexedRange RangeOf(const RowKey& key, std::size_t row) {
    return {key.device, key.offset, key.blklen, static_cast<uint32_t>(row)};
}

IndexedKey KeyOf(uint32_t key, std::size_t row) { return {key, static_cast<uint32_t>(row)}; }

// The sorted lists of an index, or the entries of some rows for them.
struct Lists {
    std::vector<IndexedRange>& ranges;  // by start
    std::vector<IndexedRange>& ends;    // by end
    std::vector<IndexedKey>& ids;
    std::vector<IndexedKey>& names;
};

// Calls `visit(list, entry, before)` for each entry the row `key` describes
// has in the lists: its range by start and by end (when it has blocks), its
// id, its name hash (when it has a name).
template <typename Visit>
void ForEachEntry(const RowKey& key, std::size_t row, const Lists& lists, Visit visit) {
    auto& [ranges, ends, ids, names] = lists;
    if (key.blklen > 0) {
        visit(ranges, RangeOf(key, row), RangeBefore);
        visit(ends, RangeOf(key, row), EndBefore);
    }
    visit(ids, KeyOf(key.id, row), KeyBefore);
    if (key.named) visit(names, KeyOf(key.name_hash, row), KeyBefore);
}

const auto kAppend = [](auto& list, const auto& entry, auto) { list.push_back(entry); };

// Takes `entry` (which `list` holds) out of `list`, sorted by `before`.
template <typename T, typename Before>
void EraseOne(std::vector<T>& list, const T& entry, Before before) {
    const auto at = std::lower_bound(list.begin(), list.end(), entry, before);
    if (at != list.end() && *at == entry) list.erase(at);
}

template <typename T, typename Before>
void InsertOne(std::vector<T>& list, const T& entry, Before before) {
    list.insert(std::upper_bound(list.begin(), list.end(), entry, before), entry);
}

// Puts `after` in the place of `entry` (which `list` holds), moving only the
// entries between its old place and its new one: a row whose length changed
// keeps its place, and one that moved a little moves a little in the list.
template <typename T, typename Before>
void ReplaceOne(std::vector<T>& list, const T& entry, const T& after, Before before) {
    auto at = std::lower_bound(list.begin(), list.end(), entry, before);
    if (at == list.end() || !(*at == entry)) return;
    *at = after;
    if (at != list.begin() && before(after, *std::prev(at))) {
        const auto to = std::upper_bound(list.begin(), at, after, before);
        std::rotate(to, at, std::next(at));
    } else if (std::next(at) != list.end() && before(*std::next(at), after)) {
        const auto to = std::lower_bound(std::next(at), list.end(), after, before);
        std::rotate(at, std::next(at), to);
    }
}

// Sorts `list`, made in row order, by its entries' keys (`key_bytes` of
// them); a list in order already is left as it is.
template <typename T, typename Before, typename KeyOf>
void SortUnlessSorted(std::vector<T>& list, Before before, KeyOf key_of,
                      std::size_t key_bytes = 8) {
    if (!std::is_sorted(list.begin(), list.end(), before)) RadixSortByKey(list, key_of, key_bytes);
}

// Merges `added` (in any order) into `list`, both sorted by `before`.
template <typename T, typename Before>
void MergeIn(std::vector<T>& list, std::vector<T> added, Before before) {
    if (added.empty()) return;
    std::sort(added.begin(), added.end(), before);
    std::vector<T> merged;
    merged.reserve(list.size() + added.size());
    std::merge(list.begin(), list.end(), added.begin(), added.end(), std::back_inserter(merged),
               before);
    list.swap(merged);
}

}  // namespace

bool HasZeroByte(const NameField& field) {
    return std::memchr(field.data(), 0, field.size()) != nullptr;
}

bool IsUnnamedCode(const std::u16string& name) { return name == u"UNKNOWN" || name == u"UKNOWN"; }

LayoutIndex::LayoutIndex(std::span<const PitItem> rows, DeviceCapacities capacities)
    : m_capacities(std::move(capacities)) {
    Rebuild(rows);
}

void LayoutIndex::Rebuild(std::span<const PitItem> rows) {
    // Such a table takes more memory than any machine has: as much as running out.
    if (rows.size() > kMaxIndexedRows) throw std::bad_alloc();
    KeyMaker make_key(m_capacities);
    m_keys.resize(rows.size());
    for (std::size_t row = 0; row < rows.size(); ++row) m_keys[row] = make_key(rows[row]);
    for (auto* list : {&m_ranges, &m_ends}) {
        list->clear();
        list->reserve(rows.size());
    }
    for (auto* list : {&m_ids, &m_names}) {
        list->clear();
        list->reserve(rows.size());
    }
    for (std::size_t row = 0; row < m_keys.size(); ++row)
        ForEachEntry(m_keys[row], row, Lists{m_ranges, m_ends, m_ids, m_names}, kAppend);
    // Stable: entries of one key stay in row order. Most tables list their
    // partitions in block order, and ids in row order: those need no sort.
    SortUnlessSorted(m_ranges, RangeBefore,
                     [](const IndexedRange& r) { return uint64_t{r.device} << 32 | r.start; });
    // A device and an end take 65 bits: sorted by the end (33 bits), then
    // stably by the device, which costs no pass when there is one device.
    if (!std::is_sorted(m_ends.begin(), m_ends.end(), EndBefore)) {
        RadixSortByKey(m_ends, [](const IndexedRange& r) { return r.End(); }, 5);
        RadixSortByKey(m_ends, [](const IndexedRange& r) { return uint64_t{r.device}; }, 4);
    }
    const auto key_of = [](const IndexedKey& k) { return uint64_t{k.key}; };
    SortUnlessSorted(m_ids, KeyBefore, key_of, 4);
    SortUnlessSorted(m_names, KeyBefore, key_of, 4);
}

void LayoutIndex::Unlist(std::size_t first, std::size_t end) {
    if (end - first <= kRowsOneByOne) {
        for (std::size_t row = first; row < end; ++row) {
            ForEachEntry(
                m_keys[row], row, Lists{m_ranges, m_ends, m_ids, m_names},
                [](auto& list, const auto& entry, auto before) { EraseOne(list, entry, before); });
        }
        return;
    }
    const auto in_rows = [&](const auto& entry) { return entry.row >= first && entry.row < end; };
    std::erase_if(m_ranges, in_rows);
    std::erase_if(m_ends, in_rows);
    std::erase_if(m_ids, in_rows);
    std::erase_if(m_names, in_rows);
}

void LayoutIndex::List(std::size_t first, std::size_t end) {
    if (end - first <= kRowsOneByOne) {
        for (std::size_t row = first; row < end; ++row) {
            ForEachEntry(
                m_keys[row], row, Lists{m_ranges, m_ends, m_ids, m_names},
                [](auto& list, const auto& entry, auto before) { InsertOne(list, entry, before); });
        }
        return;
    }
    std::vector<IndexedRange> ranges;
    std::vector<IndexedRange> ends;
    std::vector<IndexedKey> ids;
    std::vector<IndexedKey> names;
    for (std::size_t row = first; row < end; ++row)
        ForEachEntry(m_keys[row], row, {ranges, ends, ids, names}, kAppend);
    MergeIn(m_ranges, std::move(ranges), RangeBefore);
    MergeIn(m_ends, std::move(ends), EndBefore);
    MergeIn(m_ids, std::move(ids), KeyBefore);
    MergeIn(m_names, std::move(names), KeyBefore);
}

void LayoutIndex::Renumber(std::size_t from, std::ptrdiff_t delta) {
    // Rows keep their order among themselves, so the lists stay sorted.
    const auto shift = [&](auto& list) {
        for (auto& entry : list) {
            if (entry.row >= from)
                entry.row = static_cast<uint32_t>(static_cast<std::ptrdiff_t>(entry.row) + delta);
        }
    };
    shift(m_ranges);
    shift(m_ends);
    shift(m_ids);
    shift(m_names);
}

void LayoutIndex::ChangeRows(std::span<const PitItem> rows, std::size_t first, std::size_t last) {
    const std::size_t end = last + 1;
    if (rows.size() != m_keys.size() || first > last || end > rows.size() ||
        (end - first) * kRebuildShare > rows.size()) {
        Rebuild(rows);
        return;
    }
    KeyMaker make_key(m_capacities);
    if (end - first == 1) {
        // A cell edit: each list entry of the row moves to its new place.
        const RowKey old_key = m_keys[first];
        const RowKey& key = m_keys[first] = make_key(rows[first]);
        for (const auto& [list, before] : {std::pair{&m_ranges, &RangeBefore},
                                           std::pair{&m_ends, &EndBefore}}) {
            if (old_key.blklen > 0 && key.blklen > 0) {
                ReplaceOne(*list, RangeOf(old_key, first), RangeOf(key, first), before);
            } else if (old_key.blklen > 0) {
                EraseOne(*list, RangeOf(old_key, first), before);
            } else if (key.blklen > 0) {
                InsertOne(*list, RangeOf(key, first), before);
            }
        }
        ReplaceOne(m_ids, KeyOf(old_key.id, first), KeyOf(key.id, first), KeyBefore);
        if (old_key.named && key.named) {
            ReplaceOne(m_names, KeyOf(old_key.name_hash, first), KeyOf(key.name_hash, first),
                       KeyBefore);
        } else if (old_key.named) {
            EraseOne(m_names, KeyOf(old_key.name_hash, first), KeyBefore);
        } else if (key.named) {
            InsertOne(m_names, KeyOf(key.name_hash, first), KeyBefore);
        }
        return;
    }
    Unlist(first, end);
    for (std::size_t row = first; row < end; ++row) m_keys[row] = make_key(rows[row]);
    List(first, end);
}

void LayoutIndex::InsertRows(std::span<const PitItem> rows, std::size_t at, std::size_t count) {
    if (rows.size() != m_keys.size() + count || at > m_keys.size() ||
        count * kRebuildShare > rows.size()) {
        Rebuild(rows);
        return;
    }
    Renumber(at, static_cast<std::ptrdiff_t>(count));
    KeyMaker make_key(m_capacities);
    std::vector<RowKey> added(count);
    for (std::size_t i = 0; i < count; ++i) added[i] = make_key(rows[at + i]);
    m_keys.insert(m_keys.begin() + static_cast<std::ptrdiff_t>(at), added.begin(), added.end());
    List(at, at + count);
}

void LayoutIndex::RemoveRows(std::span<const PitItem> rows, std::size_t first, std::size_t count) {
    if (first + count > m_keys.size() || rows.size() + count != m_keys.size() ||
        count * kRebuildShare > m_keys.size()) {
        Rebuild(rows);
        return;
    }
    Unlist(first, first + count);
    m_keys.erase(m_keys.begin() + static_cast<std::ptrdiff_t>(first),
                 m_keys.begin() + static_cast<std::ptrdiff_t>(first + count));
    Renumber(first + count, -static_cast<std::ptrdiff_t>(count));
}
