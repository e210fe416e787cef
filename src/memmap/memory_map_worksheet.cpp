/*
 * Builds a partition table sheet with the date in B3, titles in row 5, entries from row 7 and a
 * totals block below them. BuildMemoryMapSheet copies the items into an exporter, starts a driver,
 * then runs the header step and the body step in that order, because the body reads the column
 * count that the header stores. Sizes and totals are written as formulas, so they follow when an
 * offset, a length or the sector size is edited. Neither step checks the results of its driver
 * calls: the first failure turns the later ones into no-ops, and the loops test Failed() just to
 * stop early.
 */
#include "memory_map_worksheet.h"

#include "core/format_text.h"
#include "core/text_codec.h"
#include "core/text_fields.h"

namespace {

// Colours in the spreadsheet's order, R + 256 G + 65536 B.
constexpr uint32_t kBlack = 0;
constexpr uint32_t kWhite = 16777215;
constexpr uint32_t kTitleFill = 1121053;
// 65535 is 255 + 256 * 255 with no blue part, which is yellow.
constexpr uint32_t kNameFill = 65535;
constexpr uint32_t kLabelFill = 14536083;
constexpr uint32_t kValueFill = 16707288;

constexpr const char* kDateFont = "맑은 고딕";
constexpr const char* kLabelFont = "돋움";
constexpr const char* kNumberFont = "돋움체";
constexpr int kFontSize = 10;

constexpr int kTitleRow = 5;
// Row 6 stays empty between titles and entries. The body also spells this start out as 7 in its
// ranges and as n + 6 for the last row, so these must change together.
constexpr int kFirstEntryRow = 7;
constexpr int kEntryRowHeight = 16;

std::string Address(char c1, int r1, char c2, int r2) {
    return FormatText("%c%d:%c%d", c1, r1, c2, r2);
}

std::string NameText(const NameField& field) { return ToUtf8(NameFieldToText(field)); }

}  // namespace

const std::array<MemoryMapColumn, 10>& MemoryMapColumns() {
    static const std::array<MemoryMapColumn, 10> kColumns{{
        {'B', "partition name", 20},
        {'C', "Order", 8},
        {'D', "dev", 8},
        {'E', "Typ", 8},
        {'F', "first sector \nnumber(HEX)", 11},
        {'G', "first sector \nnumber", 11},
        {'H', "number of \nsectors", 11},
        {'I', "size(MB)", 8},
        {'J', "Read only", 8},
        {'K', "description", 20},
    }};
    return kColumns;
}

void WriteMemoryMapHeader(SpreadsheetDriver& driver, MemoryMapExport& exporter,
                          const ExportDate& date) {
    driver.WriteCellText('B', 3, FormatText("%d-%d-%d", date.year, date.month, date.day));
    const RangeRef date_cell = driver.CellRange('B', 3);
    driver.SetNumberFormat(date_cell, "yyyy-mm-dd");
    driver.SetRangeFont(date_cell, kDateFont, true, kFontSize, kBlack);
    driver.SetHorizontalAlignment(date_cell, kAlignLeft);

    const auto& columns = MemoryMapColumns();
    exporter.column_count = static_cast<int32_t>(columns.size());
    for (int32_t k = 0; k < exporter.column_count && !driver.Failed(); ++k) {
        // The letter comes from the index, not from the table's own letter field, so the table
        // must stay in column order without gaps: k = 0 is B and k = 9 is K.
        const char letter = static_cast<char>('B' + k);
        const MemoryMapColumn& column = columns[static_cast<std::size_t>(k)];
        driver.WriteCellText(letter, kTitleRow, column.title);
        const RangeRef title = driver.CellRange(letter, kTitleRow);
        driver.SetRangeFill(title, kTitleFill);
        driver.SetRangeFont(title, kLabelFont, true, kFontSize, kWhite);
        driver.SetColumnWidth(title, column.width);
    }
}

void WriteMemoryMapBody(SpreadsheetDriver& driver, MemoryMapExport& exporter) {
    const int n = static_cast<int>(exporter.entries.size());
    // With 3 entries the rows are 7 to 9, so last is 9, the totals start at row 11 and the sector
    // size is in row 12, which is sizes_row.
    const int last = n + 6;  // the last entry row; 6 when there is no entry
    const int sizes_row = n + 9;
    uint32_t largest = 0;
    std::size_t largest_index = 0;
    for (std::size_t i = 0; i < exporter.entries.size() && !driver.Failed(); ++i) {
        const PitItem& item = exporter.entries[i];
        const int r = static_cast<int>(i) + kFirstEntryRow;
        // Plain text keeps a name that starts with "=" or consists of digits from being read as a
        // formula or a number.
        driver.WriteCellPlainText('B', r, NameText(item.partname));
        // The hexadecimal column is computed from G in the same row and padded to 8 digits, so
        // only G holds the offset itself.
        driver.WriteCellText('F', r, FormatText("=DEC2HEX(%c%d,8)", 'G', r));
        driver.WriteCellInt('G', r, item.offset);
        // The partition that starts last ends the used area; a tie keeps the
        // first of them.
        if (largest < item.offset) {
            // Offsets 0, 8192 and 1024 leave index 1 here. If all offsets are 0 the index stays 0,
            // the first entry.
            largest = item.offset;
            largest_index = i;
        }
        driver.WriteCellInt('H', r, item.blklen);
        // Sectors times the sector size in column D of the totals block, shown in MB. The row is
        // known before that block is written because it depends on n alone.
        driver.WriteCellText('I', r, FormatText("=%c%d*%c%d/1024/1024", 'H', r, 'D', sizes_row));
        driver.WriteCellPlainText('K', r, NameText(item.partfile));
    }

    // Ten columns give 'A' + 10, which is K. Without the header step the count would be 0 and the
    // ranges below would end at column A.
    const char last_column = static_cast<char>('A' + exporter.column_count);
    auto range = [&](char c1, int r1, char c2, int r2) {
        return driver.RangeByAddress(Address(c1, r1, c2, r2));
    };
    // DEC2HEX returns text, which a spreadsheet aligns left by default. With no entries this
    // address is "F7:F6", which is read as rows 6 to 7.
    driver.SetHorizontalAlignment(range('F', 7, 'F', last), kAlignRight);
    const RangeRef names = range('B', 7, 'B', last);
    driver.SetRangeFont(names, kLabelFont, true, kFontSize, kBlack);
    driver.SetRangeFill(names, kNameFill);
    driver.SetRangeFont(range('C', 7, last_column, last), kNumberFont, false, kFontSize, kBlack);
    driver.SetNumberFormat(range('G', 7, 'H', last), "#,##0");
    driver.SetNumberFormat(range('I', 7, 'I', last), "#,##0.0");

    const RangeRef box = range('B', kTitleRow, last_column, last);
    driver.SetBorderWeight(box, kEdgeLeft, kBorderMedium);
    driver.SetBorderWeight(box, kEdgeTop, kBorderMedium);
    driver.SetBorderWeight(box, kEdgeRight, kBorderMedium);
    driver.SetBorderWeight(box, kEdgeBottom, kBorderMedium);
    // The inside weights touch only sides between cells of the box, so they leave the medium
    // outline set above intact.
    driver.SetBorderWeight(box, kInsideHorizontal, kBorderThin);
    driver.SetBorderWeight(box, kInsideVertical, kBorderThin);

    driver.SetRowHeight(range('B', 7, last_column, last), kEntryRowHeight);

    // The total is the start plus the length of the partition that starts last, not a sum of
    // lengths, so gaps between partitions count too. With index 1 this is row 8 and the formula is
    // "=G8+H8".
    const int m = static_cast<int>(largest_index) + kFirstEntryRow;
    const int t = n + 8;  // first row of the totals block
    driver.WriteCellText('B', t, "Total");
    driver.WriteCellText('D', t, FormatText("=%c%d+%c%d", 'G', m, 'H', m));
    driver.WriteCellText('E', t, "sectors");
    driver.WriteCellText('B', t + 1, "Sector Size");
    // Typed input turns these digits into a number, which the size formulas of the entries and the
    // total size below multiply by.
    driver.WriteCellText('D', t + 1, "512");
    driver.WriteCellText('E', t + 1, "bytes");
    driver.WriteCellText('B', t + 2, "Total Size");
    driver.WriteCellText('D', t + 2, FormatText("=%c%d*%c%d", 'D', t, 'D', t + 1));
    driver.WriteCellText('E', t + 2, "bytes");
    driver.WriteCellText('D', t + 3, FormatText("=%c%d/1024/1024/1024", 'D', t + 2));
    driver.WriteCellText('E', t + 3, "GB");

    // The values sit in D although C is the top left cell of each merge. The workbook writer
    // copies the value to C and keeps the one in D, so formulas that refer to D still find it.
    for (int row = t; row <= t + 3; ++row) driver.MergeRange(range('C', row, 'D', row));

    const RangeRef labels = range('B', t, 'B', t + 3);
    driver.SetRangeFont(labels, kLabelFont, true, kFontSize, kWhite);
    driver.SetRangeFill(labels, kLabelFill);
    const RangeRef values = range('C', t, 'D', t + 3);
    driver.SetRangeFont(values, kLabelFont, true, kFontSize, kBlack);
    driver.SetRangeFill(values, kValueFill);
    driver.SetRangeFont(range('E', t, 'E', t + 3), kLabelFont, false, kFontSize, kBlack);
    driver.SetNumberFormat(range('C', t, 'D', t + 2), "#,##0");
    driver.SetNumberFormat(range('C', t + 3, 'D', t + 3), "#,##0.0");
}

std::unique_ptr<MemoryMapSheet> BuildMemoryMapSheet(std::span<const PitItem> items,
                                                    const ExportDate& date) {
    MemoryMapExport exporter;
    exporter.entries.assign(items.begin(), items.end());
    SpreadsheetDriver driver;
    driver.Start();
    WriteMemoryMapHeader(driver, exporter, date);
    WriteMemoryMapBody(driver, exporter);
    return driver.TakeSheet();
}
