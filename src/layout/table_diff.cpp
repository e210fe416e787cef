#include "table_diff.h"

#include <algorithm>
#include <cstdint>
#include <functional>

namespace {

struct FieldInfo {
    std::string_view name;
    FieldKind kind;
};

// Indexed by PitField.
constexpr FieldInfo kFields[] = {
    {"magic", FieldKind::Number},     {"count", FieldKind::Number},
    {"ap_vendor", FieldKind::Text},   {"project_name", FieldKind::Text},
    {"opt", FieldKind::Number},       {"image_type", FieldKind::Code},
    {"device_type", FieldKind::Code}, {"partition_id", FieldKind::Number},
    {"part_type", FieldKind::Code},   {"fs_type", FieldKind::Code},
    {"offset", FieldKind::Blocks},    {"blklen", FieldKind::Blocks},
    {"blksize", FieldKind::Number},   {"filesize", FieldKind::Number},
    {"partname", FieldKind::Text},    {"partfile", FieldKind::Text},
    {"deltaname", FieldKind::Text},
};
static_assert(std::size(kFields) == static_cast<std::size_t>(PitField::Deltaname) + 1);

// A header text as the header line shows it: every non-zero byte.
std::string ShortBytes(const ShortField& field) {
    std::string bytes;
    for (const uint8_t b : field) {
        if (b != 0) bytes += static_cast<char>(b);
    }
    return bytes;
}

void CompareNumber(std::vector<FieldChange>& changes, PitField field, uint32_t a, uint32_t b) {
    if (a != b) changes.push_back(FieldChange{field, a, b, {}, {}});
}

void CompareText(std::vector<FieldChange>& changes, PitField field, std::string a, std::string b) {
    if (a != b) changes.push_back(FieldChange{field, 0, 0, std::move(a), std::move(b)});
}

// The name's bytes up to its first zero byte.
std::string_view NameView(const NameField& field) {
    const auto end = std::find(field.begin(), field.end(), uint8_t{0});
    return {reinterpret_cast<const char*>(field.data()), static_cast<std::size_t>(end - field.begin())};
}

// Names are compared in place; their bytes are copied only for a change.
void CompareName(std::vector<FieldChange>& changes, PitField field, const NameField& a,
                 const NameField& b) {
    const std::string_view a_name = NameView(a);
    const std::string_view b_name = NameView(b);
    if (a_name != b_name) {
        changes.push_back(FieldChange{field, 0, 0, std::string(a_name), std::string(b_name)});
    }
}

std::vector<FieldChange> CompareHeaders(const PitHdr& a, const PitHdr& b) {
    std::vector<FieldChange> changes;
    CompareNumber(changes, PitField::Magic, a.magic, b.magic);
    CompareNumber(changes, PitField::Count, a.count, b.count);
    CompareText(changes, PitField::ApVendor, ShortBytes(a.ap_vendor), ShortBytes(b.ap_vendor));
    CompareText(changes, PitField::ProjectName, ShortBytes(a.project_name),
                ShortBytes(b.project_name));
    CompareNumber(changes, PitField::Opt, a.opt, b.opt);
    return changes;
}

std::vector<FieldChange> CompareItems(const PitItem& a, const PitItem& b) {
    std::vector<FieldChange> changes;
    CompareNumber(changes, PitField::ImageType, a.image_type, b.image_type);
    CompareNumber(changes, PitField::DeviceType, a.device_type, b.device_type);
    CompareNumber(changes, PitField::PartitionId, a.partition_id, b.partition_id);
    CompareNumber(changes, PitField::PartType, a.part_type, b.part_type);
    CompareNumber(changes, PitField::FsType, a.fs_type, b.fs_type);
    CompareNumber(changes, PitField::Offset, a.offset, b.offset);
    CompareNumber(changes, PitField::Blklen, a.blklen, b.blklen);
    CompareNumber(changes, PitField::Blksize, a.blksize, b.blksize);
    CompareNumber(changes, PitField::Filesize, a.filesize, b.filesize);
    CompareName(changes, PitField::Partname, a.partname, b.partname);
    CompareName(changes, PitField::Partfile, a.partfile, b.partfile);
    CompareName(changes, PitField::Deltaname, a.deltaname, b.deltaname);
    return changes;
}

// The pairing key of a row: its name, or its partition_id when it has none.
// Rows are sorted by a hash of the key first, so that a sort of a million
// rows compares 8-byte numbers and reaches into the rows only where two
// hashes are equal.
struct KeyedRow {
    uint64_t hash;
    uint32_t row_low;   // the row number, split so that the entry stays 16 bytes
    uint32_t row_high;

    std::size_t Row() const { return (std::size_t{row_high} << 32) | row_low; }
};

uint64_t KeyHash(const PitItem& item) {
    const std::string_view name = NameView(item.partname);
    if (name.empty()) {
        // Unnamed rows hash their id into the odd numbers, named ones into the even.
        return (uint64_t{item.partition_id} * 0x9E3779B97F4A7C15ull) | 1;
    }
    return std::hash<std::string_view>{}(name) & ~uint64_t{1};
}

// The order of keys with equal hashes: unnamed before named, then by id or name.
int CompareKeys(const PitItem& x, const PitItem& y) {
    const std::string_view x_name = NameView(x.partname);
    const std::string_view y_name = NameView(y.partname);
    if (x_name.empty() != y_name.empty()) return x_name.empty() ? -1 : 1;
    if (x_name.empty()) {
        return x.partition_id < y.partition_id ? -1 : (x.partition_id > y.partition_id ? 1 : 0);
    }
    return x_name.compare(y_name);
}

// The rows of `table` ordered by key, rows of one key in row order.
std::vector<KeyedRow> RowsByKey(const PitTable& table) {
    std::vector<KeyedRow> keyed(table.RowCount());
    for (std::size_t row = 0; row < keyed.size(); ++row) {
        keyed[row] = {KeyHash(table.Row(row)), static_cast<uint32_t>(row),
                      static_cast<uint32_t>(uint64_t{row} >> 32)};
    }
    std::sort(keyed.begin(), keyed.end(), [&](const KeyedRow& x, const KeyedRow& y) {
        if (x.hash != y.hash) return x.hash < y.hash;
        if (const int order = CompareKeys(table.Row(x.Row()), table.Row(y.Row())); order != 0) {
            return order < 0;
        }
        return x.Row() < y.Row();
    });
    return keyed;
}

// Marks the pairs (in A's order) outside one longest strictly ascending run
// of B rows. Patience sorting: tails[k] is the pair ending the best run of
// length k + 1 found so far.
void MarkMoved(std::vector<RowPair>& pairs) {
    std::vector<std::size_t> tails;
    std::vector<std::size_t> before(pairs.size(), SIZE_MAX);
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const auto place = std::lower_bound(
            tails.begin(), tails.end(), pairs[i].b_row,
            [&](std::size_t pair, std::size_t b_row) { return pairs[pair].b_row < b_row; });
        if (place != tails.begin()) before[i] = *(place - 1);
        if (place == tails.end()) {
            tails.push_back(i);
        } else {
            *place = i;
        }
    }
    for (RowPair& pair : pairs) pair.moved = true;
    for (std::size_t i = tails.empty() ? SIZE_MAX : tails.back(); i != SIZE_MAX; i = before[i]) {
        pairs[i].moved = false;
    }
}

}  // namespace

std::string_view FieldName(PitField field) { return kFields[static_cast<std::size_t>(field)].name; }

FieldKind KindOf(PitField field) { return kFields[static_cast<std::size_t>(field)].kind; }

std::string NameBytes(const NameField& field) {
    const auto end = std::find(field.begin(), field.end(), uint8_t{0});
    return std::string(field.begin(), end);
}

bool TableDiff::Same() const {
    return header.empty() && removed.empty() && added.empty() &&
           std::none_of(pairs.begin(), pairs.end(), [](const RowPair& p) { return p.Differs(); });
}

std::size_t TableDiff::ChangedPairs() const {
    return static_cast<std::size_t>(std::count_if(
        pairs.begin(), pairs.end(), [](const RowPair& p) { return !p.changes.empty(); }));
}

std::size_t TableDiff::MovedPairs() const {
    return static_cast<std::size_t>(
        std::count_if(pairs.begin(), pairs.end(), [](const RowPair& p) { return p.moved; }));
}

TableDiff CompareTables(const PitTable& a, const PitTable& b) {
    TableDiff diff;
    diff.header = CompareHeaders(a.Header(), b.Header());

    // Both tables' rows by key: a walk through the two lists side by side
    // pairs the k-th row of a key in A with its k-th row in B.
    const std::vector<KeyedRow> a_keys = RowsByKey(a);
    const std::vector<KeyedRow> b_keys = RowsByKey(b);
    const auto order = [&](const KeyedRow& x, const KeyedRow& y) {
        if (x.hash != y.hash) return x.hash < y.hash ? -1 : 1;
        return CompareKeys(a.Row(x.Row()), b.Row(y.Row()));
    };
    // The partner in B of each row of A, or SIZE_MAX.
    std::vector<std::size_t> partner(a.RowCount(), SIZE_MAX);
    std::vector<bool> paired_b(b.RowCount(), false);
    std::size_t pairs = 0;
    // The rows come in hash order, all over the tables: the rows a few steps
    // ahead are fetched early, so that comparing keys rarely waits for memory.
    constexpr std::size_t kAhead = 16;
    for (std::size_t i = 0, j = 0; i < a_keys.size() && j < b_keys.size();) {
        if (i + kAhead < a_keys.size()) __builtin_prefetch(&a.Row(a_keys[i + kAhead].Row()));
        if (j + kAhead < b_keys.size()) __builtin_prefetch(&b.Row(b_keys[j + kAhead].Row()));
        const int o = order(a_keys[i], b_keys[j]);
        if (o < 0) {
            ++i;
        } else if (o > 0) {
            ++j;
        } else {
            partner[a_keys[i].Row()] = b_keys[j].Row();
            paired_b[b_keys[j].Row()] = true;
            ++pairs;
            ++i;
            ++j;
        }
    }
    diff.pairs.reserve(pairs);
    for (std::size_t row = 0; row < a.RowCount(); ++row) {
        if (partner[row] == SIZE_MAX) {
            diff.removed.push_back(row);
            continue;
        }
        diff.pairs.push_back(
            RowPair{row, partner[row], false, CompareItems(a.Row(row), b.Row(partner[row]))});
    }
    for (std::size_t row = 0; row < b.RowCount(); ++row) {
        if (!paired_b[row]) diff.added.push_back(row);
    }
    MarkMoved(diff.pairs);
    return diff;
}
