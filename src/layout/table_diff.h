// The differences between two partition tables A and B: the header fields that
// differ, the partitions of both paired up with the fields that differ, and
// the partitions that only one of them holds.
//
// Partitions are paired by name (the name's bytes up to its first zero byte);
// partitions without a name are paired by partition_id. When a key occurs
// more than once, its k-th row in A pairs with its k-th row in B. A renamed
// partition is one removed and one added: flashing goes by name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/pit_records.h"

// The fields of the header and of a partition entry, in file order.
enum class PitField {
    Magic,
    Count,
    ApVendor,
    ProjectName,
    Opt,
    ImageType,
    DeviceType,
    PartitionId,
    PartType,
    FsType,
    Offset,
    Blklen,
    Blksize,
    Filesize,
    Partname,
    Partfile,
    Deltaname,
};

// How a field's value reads.
enum class FieldKind {
    Number,  // an unsigned 32-bit value
    Blocks,  // a count of 512-byte blocks: also said in MB
    Code,    // a coded value with a name (image_type, device_type, part_type, fs_type)
    Text,    // bytes, each one character of ISO-8859-1
};

// The field's name as the table's documents write it ("blklen", "ap_vendor").
std::string_view FieldName(PitField field);
FieldKind KindOf(PitField field);

// One field whose value differs between A and B. Text fields hold their bytes
// (names up to the first zero byte, header texts every non-zero byte).
struct FieldChange {
    PitField field = PitField::Magic;
    uint32_t a = 0;
    uint32_t b = 0;
    std::string a_text;
    std::string b_text;
};

// A partition found in both tables.
struct RowPair {
    std::size_t a_row = 0;  // row of A's partition list
    std::size_t b_row = 0;  // row of B's partition list
    bool moved = false;     // its order among the paired partitions is not the same
    std::vector<FieldChange> changes;

    bool Differs() const { return moved || !changes.empty(); }
};

struct TableDiff {
    std::vector<FieldChange> header;
    std::vector<RowPair> pairs;        // every pair, in A's row order
    std::vector<std::size_t> removed;  // rows of A with no partner in B, ascending
    std::vector<std::size_t> added;    // rows of B with no partner in A, ascending

    bool Same() const;
    std::size_t ChangedPairs() const;  // pairs with at least one field that differs
    std::size_t MovedPairs() const;
};

// Compares A with B. Linear in the rows but for the order check (n log n).
//
// A pair is `moved` when it lies outside a longest run of pairs whose rows
// ascend in both tables: rows added or removed before a partition shift it
// without moving it, and swapping two rows marks one of them.
TableDiff CompareTables(const PitTable& a, const PitTable& b);

// The name field's bytes up to its first zero byte; the key of the pairing.
std::string NameBytes(const NameField& field);
