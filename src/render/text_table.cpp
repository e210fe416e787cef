#include "text_table.h"

#include "core/code_names.h"
#include "core/text_fields.h"

namespace {

constexpr std::u16string_view kRule =
    u"===================================================================================="
    u"================================================================================"
    u"================================\r\n";
constexpr std::u16string_view kTitle =
    u"     idx A/C   part id  blk size  blk offs  blk leng              partname            "
    u"              filename                          deltaname                         dev "
    u"type  fs type   parttype\r\n";

// Width of every number cell of the table.
constexpr int kNumberWidth = 8;

void AppendRowLine(std::u16string& text, const PitItem& item, std::size_t row,
                   NumberFormat format) {
    const auto number = [&](uint32_t value, bool block_count) {
        return FormatNumberCell(kNumberWidth, value, block_count, format);
    };
    const std::u16string cells[] = {
        number(static_cast<uint32_t>(row), false),
        GetImageTypeName(item.image_type),
        number(item.partition_id, false),
        number(item.blksize, false),
        number(item.offset, false),
        number(item.blklen, true),
        PadRight(NameFieldToText(item.partname), 32),
        PadRight(NameFieldToText(item.partfile), 32),
        PadRight(NameFieldToText(item.deltaname), 32),
        PadRight(GetDevTypeName(item.device_type), 8),
        PadRight(GetFsTypeName(item.fs_type), 8),
        PadRight(GetPartTypeName(item.part_type), 8),
    };
    bool first = true;
    for (const std::u16string& cell : cells) {
        if (!first) text += u", ";
        text += cell;
        first = false;
    }
    text += u"\r\n";
}

}  // namespace

std::u16string MakeTextTable(const PitTable& table, std::span<const std::size_t> rows,
                             NumberFormat format) {
    std::u16string text;
    text.reserve((kRule.size() + 2) * (rows.size() + 3));
    text += kRule;
    text += kTitle;
    text += kRule;
    for (const std::size_t row : rows) AppendRowLine(text, table.Row(row), row, format);
    return text;
}
