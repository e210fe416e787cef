#include "list_cells.h"

#include "core/code_names.h"
#include "core/format_text.h"
#include "core/text_fields.h"

namespace {

constexpr uint32_t kBlocksPerMb = 2048;  // 1 MB = 2048 blocks of 512 bytes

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

}  // namespace

std::u16string FormatNumberCell(int width, uint32_t value, bool block_count, NumberFormat format) {
    const unsigned v = value;
    if (!block_count || !format.mb) {
        return format.hex ? FormatWide("%*x", width, v) : FormatWide("%*u", width, v);
    }
    if (format.hex) {
        const unsigned whole_mb = v / kBlocksPerMb;
        return v % kBlocksPerMb == 0 ? FormatWide("%*x (%6x MB)", width, v, whole_mb)
                                     : FormatWide("%*x (%4x.? MB)", width, v, whole_mb);
    }
    // The size is right-aligned so that "MB" ends in the same place as long as
    // the figure with its "MB" has at most 9 characters.
    const double mb = static_cast<double>(uint64_t{v} * 512) / 1048576.0;
    return FormatWide("%*u (%7.2fMB)", width, v, mb);
}

const std::array<ListColumnInfo, kListColumnCount>& ListColumns() { return kColumns; }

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
