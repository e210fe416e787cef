// What the layout check keeps of a table between two checks: each row's
// block range, id, name hash and faults of its own in a compact key, and the
// rows sorted by block range per device, by partition_id and by name hash.
// A check from an index sorts nothing and reads a row only to name it in a
// message. An edit of a few rows updates the index without a sort: the
// window checks a table of 100,000 rows again after a cell edit in a few
// milliseconds, and the index stays equal to one built anew from the table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "core/pit_records.h"

// Sizes of devices in blocks of 512 bytes, by device_type code. Ranges are
// checked against the end of a device only when its size is given here.
using DeviceCapacities = std::map<uint32_t, uint64_t>;

// Faults a row has on its own, whatever the other rows are (RowKey::faults).
enum RowFault : uint16_t {
    kFaultBeyond32Bit = 1 << 0,   // its range ends past block 2^32 - 1
    kFaultBeyondDevice = 1 << 1,  // its range ends past its device's capacity
    kFaultEmptyName = 1 << 2,     // partname is empty
    kFaultUnterminated = 1 << 3,  // a name field has no zero byte
    kFaultUnknownCode = 1 << 4,   // device_type, part_type or fs_type has no name
    kFaultZeroLength = 1 << 5,    // blklen is 0
};

// A row as the check sees it without its names.
struct RowKey {
    uint32_t device = 0;
    uint32_t offset = 0;
    uint32_t blklen = 0;
    uint32_t id = 0;
    uint32_t name_hash = 0;  // 32 bits of a hash of partname; 0 when it is empty
    uint16_t faults = 0;     // RowFault bits
    bool named = false;      // partname is not empty

    bool operator==(const RowKey&) const = default;
};

// A row's blocks [start, End()) on its device. Rows are held in 32 bits, so
// that the lists a million rows take are sorted with half the memory moved;
// a table of 2^32 rows would not fit in memory in the first place.
struct IndexedRange {
    uint32_t device = 0;
    uint32_t start = 0;
    uint32_t length = 0;
    uint32_t row = 0;

    uint64_t End() const { return uint64_t{start} + length; }
    bool operator==(const IndexedRange&) const = default;
};

// A row and the value it is sorted by.
struct IndexedKey {
    uint32_t key = 0;
    uint32_t row = 0;

    bool operator==(const IndexedKey&) const = default;
};

// Blocks that a 32-bit block number reaches: 0 to 2^32 - 1.
inline constexpr uint64_t kAddressableBlocks = uint64_t{1} << 32;

// True when a name field holds a zero byte (its text ends inside the field).
bool HasZeroByte(const NameField& field);

// True when `name` (as GetDevTypeName, GetPartTypeName or GetFsTypeName give
// it) says its code has no name.
bool IsUnnamedCode(const std::u16string& name);

// The most rows an index holds.
inline constexpr std::size_t kMaxIndexedRows = UINT32_MAX;

class LayoutIndex {
public:
    LayoutIndex() = default;
    explicit LayoutIndex(std::span<const PitItem> rows, DeviceCapacities capacities = {});

    // Updates for a change of the table, given as it is after the change.
    // Rows first..last (inclusive) changed in place:
    void ChangeRows(std::span<const PitItem> rows, std::size_t first, std::size_t last);
    // `count` rows were inserted at `at`:
    void InsertRows(std::span<const PitItem> rows, std::size_t at, std::size_t count);
    // `count` rows from `first` on were removed:
    void RemoveRows(std::span<const PitItem> rows, std::size_t first, std::size_t count);

    std::size_t RowCount() const { return m_keys.size(); }
    const DeviceCapacities& Capacities() const { return m_capacities; }
    // By row.
    const std::vector<RowKey>& Keys() const { return m_keys; }
    // The rows of at least one block, by device, then first block, then row.
    const std::vector<IndexedRange>& Ranges() const { return m_ranges; }
    // The same rows by device, then end, then row: with Ranges(), every
    // offset and end of a device in order, as the layout map splits it.
    const std::vector<IndexedRange>& Ends() const { return m_ends; }
    // Every row by partition_id, then row.
    const std::vector<IndexedKey>& Ids() const { return m_ids; }
    // The rows with a name by name hash, then row.
    const std::vector<IndexedKey>& Names() const { return m_names; }

    bool operator==(const LayoutIndex&) const = default;

private:
    void Rebuild(std::span<const PitItem> rows);
    // Takes rows [first, end) out of the sorted lists, as their keys say.
    void Unlist(std::size_t first, std::size_t end);
    // Puts rows [first, end) into the sorted lists, as their keys say.
    void List(std::size_t first, std::size_t end);
    // Adds `delta` to every listed row at or after `from`.
    void Renumber(std::size_t from, std::ptrdiff_t delta);

    DeviceCapacities m_capacities;
    std::vector<RowKey> m_keys;
    std::vector<IndexedRange> m_ranges;
    std::vector<IndexedRange> m_ends;
    std::vector<IndexedKey> m_ids;
    std::vector<IndexedKey> m_names;
};
