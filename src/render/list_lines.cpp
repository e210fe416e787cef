/*
 * Writes each row of the table as one TAB-separated line straight into the output's UTF-8 buffer,
 * without a temporary UTF-16 string per cell. The widths, flags and column order repeat those of
 * ListCellText, so a change there has to be made here as well. Passing on the last partial chunk
 * is left to the caller's Finish.
 */
#include "list_lines.h"

#include "render/utf8_cells.h"

void WriteListLines(const PitTable& table, NumberFormat format, RowOutput& out) {
    for (std::size_t row = 0; row < table.RowCount() && out.Ok(); ++row) {
        const PitItem& item = table.Row(row);
        std::string& text = out.Text();
        AppendNumberCell(text, 3, static_cast<uint32_t>(row), false, format);
        text += '\t';
        AppendImageTypeName(text, item.image_type);
        text += '\t';
        AppendNumberCell(text, 3, item.partition_id, false, format);
        text += '\t';
        AppendNumberCell(text, 8, item.blksize, false, format);
        text += '\t';
        AppendNumberCell(text, 8, item.offset, false, format);
        text += '\t';
        AppendNumberCell(text, 8, item.blklen, true, format);
        text += '\t';
        AppendNameField(text, item.partname);
        text += '\t';
        AppendNameField(text, item.partfile);
        text += '\t';
        AppendNameField(text, item.deltaname);
        text += '\t';
        AppendDevTypeName(text, item.device_type);
        text += '\t';
        AppendFsTypeName(text, item.fs_type);
        text += '\t';
        AppendPartTypeName(text, item.part_type);
        text += '\n';
        // May empty the buffer behind `text`, so it comes after the line is complete.
        out.EndRow();
    }
}
