/*
 * Lays out chosen rows as a fixed-width table with a ruled heading, in UTF-8. Cells are appended
 * directly to the output, and names and codes are padded afterwards by the number of characters
 * just written. Padding fills short cells but nothing is cut, so an overlong cell pushes the rest
 * of its line to the right.
 */
#include "text_table.h"

#include "render/utf8_cells.h"

namespace {

constexpr std::string_view kRule =
    "===================================================================================="
    "================================================================================"
    "================================\r\n";
// The headings are placed by blanks counted by eye, not computed, so a change to a cell width
// needs this text adjusted too.
constexpr std::string_view kTitle =
    "     idx A/C   part id  blk size  blk offs  blk leng              partname            "
    "              filename                          deltaname                         dev "
    "type  fs type   parttype\r\n";

// Width of every number cell of the table.
constexpr int kNumberWidth = 8;

void AppendNameCell(std::string& out, const NameField& field) {
    // The argument is evaluated first, so the name is written before its blanks. AppendNameField
    // counts characters, not UTF-8 bytes: a name of one byte 0xe9 takes two bytes of output but
    // still gets 31 blanks.
    AppendBlanks(out, 32 - static_cast<long>(AppendNameField(out, field)));
}

template <typename AppendName>
void AppendCodeCell(std::string& out, AppendName append_name, uint32_t code) {
    // The cast keeps the subtraction signed: "UNKNOWN" leaves one blank, and a name longer than 8
    // gives a negative count that AppendBlanks ignores, where an unsigned one would wrap to a huge
    // number.
    AppendBlanks(out, 8 - static_cast<long>(append_name(out, code)));
}

// The cells parted by ", ".
void AppendRowLine(std::string& out, const PitItem& item, std::size_t row, NumberFormat format) {
    AppendNumberCell(out, kNumberWidth, static_cast<uint32_t>(row), false, format);
    out += ", ";
    AppendImageTypeName(out, item.image_type);
    out += ", ";
    AppendNumberCell(out, kNumberWidth, item.partition_id, false, format);
    out += ", ";
    AppendNumberCell(out, kNumberWidth, item.blksize, false, format);
    out += ", ";
    AppendNumberCell(out, kNumberWidth, item.offset, false, format);
    out += ", ";
    AppendNumberCell(out, kNumberWidth, item.blklen, true, format);
    out += ", ";
    AppendNameCell(out, item.partname);
    out += ", ";
    AppendNameCell(out, item.partfile);
    out += ", ";
    AppendNameCell(out, item.deltaname);
    out += ", ";
    AppendCodeCell(out, AppendDevTypeName, item.device_type);
    out += ", ";
    AppendCodeCell(out, AppendFsTypeName, item.fs_type);
    out += ", ";
    AppendCodeCell(out, AppendPartTypeName, item.part_type);
    out += "\r\n";
}

}  // namespace

void WriteTextTable(const PitTable& table, std::span<const std::size_t> rows, NumberFormat format,
                    RowOutput& out) {
    out.Text() += kRule;
    out.Text() += kTitle;
    out.Text() += kRule;
    // The three heading lines count as one row, so a chunk does not end between them.
    out.EndRow();
    for (std::size_t i = 0; i < rows.size() && out.Ok(); ++i) {
        AppendRowLine(out.Text(), table.Row(rows[i]), rows[i], format);
        out.EndRow();
    }
}

std::string MakeTextTable(const PitTable& table, std::span<const std::size_t> rows,
                          NumberFormat format) {
    std::string text;
    // An estimate of one rule's length per line, with three more for the heading; the string still
    // grows if lines run longer.
    text.reserve(kRule.size() * (rows.size() + 3));
    RowOutput out(text);
    WriteTextTable(table, rows, format, out);
    return text;
}
