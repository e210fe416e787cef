/*
 * Produces the cell texts of the partition list and finds a longest text for each column.
 * ListCellText is the one place here that maps a column to its field, width and format;
 * ListRowTexts calls it for a whole row. LongestColumnTexts first scans all rows with plain
 * comparisons, remembering a row per column, and then has ListCellText format just those
 * candidates. The scan's measures must therefore agree with what ListCellText writes, or a column
 * could be sized from a text that is not its longest.
 */
#include "list_cells.h"

#include <optional>
#include <span>

#include "core/code_names.h"
#include "core/text_fields.h"
#include "render/utf8_cells.h"

namespace {

constexpr uint32_t kBlocksPerMb = 2048;  // 1 MB = 2048 blocks of 512 bytes

// Entries are matched to ListColumn by position alone, so a new or moved column needs the same
// change in both. A missing entry would still compile and leave an empty title with width 0 at the
// end.
const std::array<ListColumnInfo, kListColumnCount> kColumns = {{
    {u"Idx", 46},
    {u"Typ", 46},
    {u"Id", 46},
    {u"blk size", 92},
    {u"blk off", 92},
    {u"blk length", 212},
    {u"part nam", 92},
    {u"file name", 212},
    {u"delta name", 92},
    {u"dev type", 92},
    {u"fs type", 92},
    {u"part typ", 92},
}};

// The length of a code's name in a code column: its name, or "UNKNOWN".
class CodeNameLengths {
public:
    // Keeps a view of the names, so the table behind it must outlive this object.
    explicit CodeNameLengths(std::span<const std::u16string_view> names) : m_names(names) {}
    std::size_t operator()(uint32_t code) const {
        // The bound and the fallback mirror AppendCodeName in utf8_cells.cpp: with five names,
        // code 4 has the last name's length and code 5 has 7, for "UNKNOWN".
        return code < m_names.size() ? m_names[code].size()
                                     : std::u16string_view(u"UNKNOWN").size();
    }

private:
    std::span<const std::u16string_view> m_names;
};

// A name that fills its field has no zero byte, so the size check ends the loop and the whole
// field counts. The result is a count of bytes, which equals the text's length because each byte
// becomes one character.
std::size_t NameLength(const NameField& field) {
    std::size_t length = 0;
    while (length < field.size() && field[length] != 0) ++length;
    return length;
}

}  // namespace

std::u16string FormatNumberCell(int width, uint32_t value, bool block_count, NumberFormat format) {
    std::string text;
    AppendNumberCell(text, width, value, block_count, format);
    return std::u16string(text.begin(), text.end());  // ASCII
}

const std::array<ListColumnInfo, kListColumnCount>& ListColumns() { return kColumns; }

// Just the block length passes true for `block_count`, so it alone gets the MB figure: 4096 blocks
// in decimal give "    4096 (   2.00MB)". A column outside the enum's range gives an empty text.
std::u16string ListCellText(const PitItem& item, std::size_t row, int column, NumberFormat format) {
    switch (column) {
        case kColIdx:
            return FormatNumberCell(3, static_cast<uint32_t>(row), false, format);
        case kColType:
            return GetImageTypeName(item.image_type);
        case kColId:
            return FormatNumberCell(3, item.partition_id, false, format);
        case kColBlkSize:
            return FormatNumberCell(8, item.blksize, false, format);
        case kColBlkOffset:
            return FormatNumberCell(8, item.offset, false, format);
        case kColBlkLength:
            return FormatNumberCell(8, item.blklen, true, format);
        case kColPartName:
            return NameFieldToText(item.partname);
        case kColFileName:
            return NameFieldToText(item.partfile);
        case kColDeltaName:
            return NameFieldToText(item.deltaname);
        case kColDevType:
            return GetDevTypeName(item.device_type);
        case kColFsType:
            return GetFsTypeName(item.fs_type);
        case kColPartType:
            return GetPartTypeName(item.part_type);
        default:
            return {};
    }
}

std::array<std::u16string, kListColumnCount> ListRowTexts(const PitItem& item, std::size_t row,
                                                          NumberFormat format) {
    std::array<std::u16string, kListColumnCount> texts;
    for (int c = 0; c < kListColumnCount; ++c) texts[c] = ListCellText(item, row, c, format);
    return texts;
}

std::array<std::u16string, kListColumnCount> LongestColumnTexts(const PitTable& table,
                                                                NumberFormat format) {
    std::array<std::u16string, kListColumnCount> longest;
    const std::size_t count = table.RowCount();
    if (count == 0) return longest;

    // A number's text never gets shorter as the number grows, so the largest
    // value of a column has its longest text. The block length has two forms
    // in hexadecimal MB (whole MB, or ".?"), so the largest of each is tried.
    // Names and code names are measured without writing them.
    struct Longest {
        // Starting at length 0 and row 0 is right even if every name in a column is empty: row 0
        // then stands for the column, and its text is empty too. Of equal lengths the first row
        // stays.
        std::size_t length = 0;
        std::size_t row = 0;
        void Take(std::size_t text_length, std::size_t at) {
            if (text_length > length) length = text_length, row = at;
        }
    };
    struct Largest {
        uint32_t value = 0;
        // Tells "nothing taken yet" from a largest value of 0. Without it a column of zeros would
        // name no row, and an empty group of block lengths could not be recognised.
        std::optional<std::size_t> row;
        void Take(uint32_t v, std::size_t at) {
            if (!row || v > value) value = v, row = at;
        }
    };
    Largest id, blk_size, blk_offset, whole_mb_length, part_mb_length;
    std::array<Longest, kListColumnCount> named{};
    const CodeNameLengths image_type(ImageTypeNames()), dev_type(DevTypeNames()),
        fs_type(FsTypeNames()), part_type(PartTypeNames());
    for (std::size_t row = 0; row < count; ++row) {
        const PitItem& item = table.Row(row);
        id.Take(item.partition_id, row);
        blk_size.Take(item.blksize, row);
        blk_offset.Take(item.offset, row);
        (item.blklen % kBlocksPerMb == 0 ? whole_mb_length : part_mb_length).Take(item.blklen, row);
        named[kColType].Take(image_type(item.image_type), row);
        named[kColDevType].Take(dev_type(item.device_type), row);
        named[kColFsType].Take(fs_type(item.fs_type), row);
        named[kColPartType].Take(part_type(item.part_type), row);
        named[kColPartName].Take(NameLength(item.partname), row);
        named[kColFileName].Take(NameLength(item.partfile), row);
        named[kColDeltaName].Take(NameLength(item.deltaname), row);
    }

    auto text = [&table, format](std::size_t row, int column) {
        return ListCellText(table.Row(row), row, column, format);
    };
    // Row numbers grow with the row, so the last row has the longest index. The three dereferences
    // below it rely on the early return for an empty table: with at least one row, each of these
    // maxima has taken a value.
    longest[kColIdx] = text(count - 1, kColIdx);
    longest[kColId] = text(*id.row, kColId);
    longest[kColBlkSize] = text(*blk_size.row, kColBlkSize);
    longest[kColBlkOffset] = text(*blk_offset.row, kColBlkOffset);
    for (const Largest& length : {whole_mb_length, part_mb_length}) {
        // A group stays empty when all block lengths are whole MB, or none are.
        if (!length.row) continue;
        std::u16string candidate = text(*length.row, kColBlkLength);
        if (candidate.size() > longest[kColBlkLength].size())
            longest[kColBlkLength] = std::move(candidate);
    }
    for (int column : {kColType, kColPartName, kColFileName, kColDeltaName, kColDevType, kColFsType,
                       kColPartType})
        longest[column] = text(named[column].row, column);
    return longest;
}
