#include "table_diff.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <unordered_map>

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
    CompareText(changes, PitField::Partname, NameBytes(a.partname), NameBytes(b.partname));
    CompareText(changes, PitField::Partfile, NameBytes(a.partfile), NameBytes(b.partfile));
    CompareText(changes, PitField::Deltaname, NameBytes(a.deltaname), NameBytes(b.deltaname));
    return changes;
}

// The rows of A waiting for a partner, per key, in row order.
struct Waiting {
    std::unordered_map<std::string, std::deque<std::size_t>> by_name;
    std::unordered_map<uint32_t, std::deque<std::size_t>> by_id;  // rows without a name
};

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

    Waiting waiting;
    for (std::size_t row = 0; row < a.RowCount(); ++row) {
        std::string name = NameBytes(a.Row(row).partname);
        if (name.empty()) {
            waiting.by_id[a.Row(row).partition_id].push_back(row);
        } else {
            waiting.by_name[std::move(name)].push_back(row);
        }
    }
    std::vector<bool> paired_a(a.RowCount(), false);
    for (std::size_t row = 0; row < b.RowCount(); ++row) {
        const std::string name = NameBytes(b.Row(row).partname);
        std::deque<std::size_t>* queue = nullptr;
        if (name.empty()) {
            const auto found = waiting.by_id.find(b.Row(row).partition_id);
            if (found != waiting.by_id.end()) queue = &found->second;
        } else {
            const auto found = waiting.by_name.find(name);
            if (found != waiting.by_name.end()) queue = &found->second;
        }
        if (queue == nullptr || queue->empty()) {
            diff.added.push_back(row);
            continue;
        }
        const std::size_t a_row = queue->front();
        queue->pop_front();
        paired_a[a_row] = true;
        diff.pairs.push_back(RowPair{a_row, row, false, CompareItems(a.Row(a_row), b.Row(row))});
    }
    for (std::size_t row = 0; row < a.RowCount(); ++row) {
        if (!paired_a[row]) diff.removed.push_back(row);
    }
    std::sort(diff.pairs.begin(), diff.pairs.end(),
              [](const RowPair& x, const RowPair& y) { return x.a_row < y.a_row; });
    MarkMoved(diff.pairs);
    return diff;
}
