// The records of one partition table: the 28-byte header, the 132-byte entry,
// and the table as the viewer holds it (header plus ordered rows).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

inline constexpr uint32_t PIT_MAGIC = 0x12349876;

inline constexpr std::size_t kPitHdrSize = 28;
inline constexpr std::size_t kPitItemSize = 132;
inline constexpr std::size_t kShortFieldSize = 8;
inline constexpr std::size_t kNameFieldSize = 32;

using ShortField = std::array<uint8_t, kShortFieldSize>;  // 8-byte header text
using NameField = std::array<uint8_t, kNameFieldSize>;    // 32-byte name, zero-ended or full

// The file header. Field order and sizes are those of the file; the file is
// little-endian and is decoded field by field (see pit_codec.h).
struct PitHdr {
    uint32_t magic = 0;
    uint32_t count = 0;  // records that follow the header in the file
    ShortField ap_vendor{};
    ShortField project_name{};
    uint32_t opt = 0;

    bool operator==(const PitHdr&) const = default;
};
static_assert(sizeof(PitHdr) == kPitHdrSize, "PitHdr must match the file layout");

// One partition entry.
struct PitItem {
    uint32_t image_type = 0;  // 0 = AP, 1 = CP; other values are dropped by the loaders
    uint32_t device_type = 0;
    uint32_t partition_id = 0;
    uint32_t part_type = 0;
    uint32_t fs_type = 0;
    uint32_t offset = 0;  // first block
    uint32_t blklen = 0;  // length in blocks of 512 bytes
    uint32_t blksize = 0;
    uint32_t filesize = 0;
    NameField partname{};
    NameField partfile{};
    NameField deltaname{};

    bool operator==(const PitItem&) const = default;
};
static_assert(sizeof(PitItem) == kPitItemSize, "PitItem must match the file layout");

// True for the image types the loaders keep (AP and CP).
inline bool IsKeptImageType(uint32_t image_type) { return image_type == 0 || image_type == 1; }

// The loaded table: one header and the rows in order. The header is only
// replaced whole and its count is never recomputed from the rows: it says
// what the file said, and a save writes the number of rows instead.
class PitTable {
public:
    const PitHdr& Header() const { return m_header; }
    void SetHeader(const PitHdr& header) { m_header = header; }

    void AppendRow(const PitItem& item) { m_rows.push_back(item); }
    void ClearRows() { m_rows.clear(); }
    void SetRow(std::size_t i, const PitItem& item) { m_rows[i] = item; }
    // Inserts `items` before row `at` (at the end when `at` is the row count).
    void InsertRows(std::size_t at, std::span<const PitItem> items) {
        m_rows.insert(m_rows.begin() + static_cast<std::ptrdiff_t>(at), items.begin(), items.end());
    }
    void RemoveRows(std::size_t first, std::size_t count) {
        const auto begin = m_rows.begin() + static_cast<std::ptrdiff_t>(first);
        m_rows.erase(begin, begin + static_cast<std::ptrdiff_t>(count));
    }

    std::size_t RowCount() const { return m_rows.size(); }
    const PitItem& Row(std::size_t i) const { return m_rows[i]; }
    const std::vector<PitItem>& Rows() const { return m_rows; }

    void Reserve(std::size_t rows) { m_rows.reserve(rows); }

private:
    PitHdr m_header{};
    std::vector<PitItem> m_rows;
};
