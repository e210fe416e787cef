// The memory map sheet as the header and body steps build it: cells, range
// settings in order, merges, and the cell formats those settings compose.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "memmap/memory_map_worksheet.h"
#include "memmap/workbook_file.h"
#include "memmap_cases.h"

namespace {

using memmap_cases::FourEntries;
using memmap_cases::Item;
using memmap_cases::kDate;

// One expected cell of a BodyCase table. It is compared in the string form that BodyCells gives
// the real cells, so a failed test prints readable rows instead of raw structs.
struct CellRow {
    const char* address;
    const char* input;
    InputKind kind;
};

std::string Address(const SheetCell& cell) { return cell.column + std::to_string(cell.row); }

// The cells of rows 6 and below, as "address|input|kind".
std::vector<std::string> BodyCells(const MemoryMapSheet& sheet) {
    // The expected tables run row by row and, inside a row, by column letter. The vectors are
    // compared element by element, so the iteration order of sheet.cells is part of the check and
    // nothing is sorted here.
    std::vector<std::string> out;
    for (const auto& [key, cell] : sheet.cells) {
        // Rows 1 to 5 hold the date and the titles, which HeaderWritesDateAndTitleRow checks on
        // its own.
        if (cell.row <= 5) continue;
        // The kind goes in as its enumerator's number. This keeps the text "512" and the number
        // 512 apart, since their address and input alone would look the same.
        out.push_back(Address(cell) + '|' + cell.input + '|' +
                      std::to_string(static_cast<int>(cell.kind)));
    }
    return out;
}

// Must join the fields exactly as BodyCells does: the same separator, the same order and the kind
// as a number. A change to one of the two functions without the other fails every body case.
std::vector<std::string> Expected(const std::vector<CellRow>& rows) {
    std::vector<std::string> out;
    for (const CellRow& row : rows) {
        out.push_back(std::string(row.address) + '|' + row.input + '|' +
                      std::to_string(static_cast<int>(row.kind)));
    }
    return out;
}

// Renders the settings from index `from` to the end. A `from` at or past the end gives an empty
// list rather than an error, so the body test first asserts that the header's settings are there.
std::vector<std::string> Describe(const std::vector<RangeSetting>& settings, std::size_t from) {
    std::vector<std::string> out;
    for (std::size_t i = from; i < settings.size(); ++i)
        out.push_back(DescribeSetting(settings[i]));
    return out;
}

// Short names that keep the cell tables below to one narrow line per cell.
constexpr auto T = InputKind::Text;
constexpr auto N = InputKind::Number;
constexpr auto F = InputKind::Formula;

// The date cell B3 takes three settings (number format, font, alignment) and each of the ten
// titles B5 to K5 takes three (fill, font, width), 33 in all. The body's first setting therefore
// has index 33. A setting added to the header step has to be counted here too, or the body tests
// compare from the wrong place.
constexpr std::size_t kHeaderSettings = 3 + 10 * 3;

}  // namespace

TEST(MemoryMapSheet, HeaderWritesDateAndTitleRow) {
    // The header does not depend on the entries, so an empty list is enough to check it.
    const auto sheet = BuildMemoryMapSheet({}, kDate);
    ASSERT_TRUE(sheet);
    const SheetCell* date = sheet->Cell('B', 3);
    ASSERT_NE(date, nullptr);
    EXPECT_EQ(date->input, "2024-5-9");  // no leading zeros; the number format shows them
    EXPECT_EQ(date->kind, InputKind::Date);
    EXPECT_EQ(date->value, 45421);  // the spreadsheet's serial number of 2024-05-09

    // Titles of columns B to K from left to right. The line feeds belong to the text and are
    // compared with it.
    const std::vector<std::string> titles = {"partition name",
                                             "Order",
                                             "dev",
                                             "Typ",
                                             "first sector \nnumber(HEX)",
                                             "first sector \nnumber",
                                             "number of \nsectors",
                                             "size(MB)",
                                             "Read only",
                                             "description"};
    for (std::size_t k = 0; k < titles.size(); ++k) {
        // Title k stands in column 'B' + k: k = 0 is B and k = 9 is K. The sum has the type of k,
        // hence the cast back to char.
        const SheetCell* title = sheet->Cell(static_cast<char>('B' + k), 5);
        ASSERT_NE(title, nullptr) << k;
        EXPECT_EQ(title->input, titles[k]);
        EXPECT_EQ(title->kind, InputKind::Text);
    }
    // The title row ends at B and K: the cells just outside it must not exist at all, which is
    // stricter than being empty.
    EXPECT_EQ(sheet->Cell('A', 5), nullptr);
    EXPECT_EQ(sheet->Cell('L', 5), nullptr);

    // The order matters as well as the content, because the cell formats are composed from this
    // list. Colours are the sheet's own values, not RGB; ColourValuesAreConvertedToRgb shows the
    // conversion of both colours used here.
    const std::vector<std::string> header = {
        "B3 number format yyyy-mm-dd",
        "B3 font 맑은 고딕 bold 10 0",
        "B3 align -4131",
        "B5 fill 1121053",
        "B5 font 돋움 bold 10 16777215",
        "B5 width 20",
        "C5 fill 1121053",
        "C5 font 돋움 bold 10 16777215",
        "C5 width 8",
        "D5 fill 1121053",
        "D5 font 돋움 bold 10 16777215",
        "D5 width 8",
        "E5 fill 1121053",
        "E5 font 돋움 bold 10 16777215",
        "E5 width 8",
        "F5 fill 1121053",
        "F5 font 돋움 bold 10 16777215",
        "F5 width 11",
        "G5 fill 1121053",
        "G5 font 돋움 bold 10 16777215",
        "G5 width 11",
        "H5 fill 1121053",
        "H5 font 돋움 bold 10 16777215",
        "H5 width 11",
        "I5 fill 1121053",
        "I5 font 돋움 bold 10 16777215",
        "I5 width 8",
        "J5 fill 1121053",
        "J5 font 돋움 bold 10 16777215",
        "J5 width 8",
        "K5 fill 1121053",
        "K5 font 돋움 bold 10 16777215",
        "K5 width 20",
    };
    // This holds the body's settings too, since the sheet is built in one go. Only the leading
    // part, as long as `header`, is compared.
    const std::vector<std::string> got = Describe(sheet->settings, 0);
    // Has to be an assertion that stops the test: with fewer settings, begin() + header.size()
    // below would run past the end of the vector.
    ASSERT_GE(got.size(), header.size());
    EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + header.size()), header);
}

// One list of entries and all that the body step should make of it. The label becomes the last
// part of the test's name, so it must be unique and made of letters, digits or underscores.
struct BodyCase {
    const char* label;
    std::vector<PitItem> items;
    std::vector<CellRow> cells;
    std::vector<std::string> settings;  // after the header's
    // Compared in the order in which the merges were made, like the settings.
    std::vector<SheetRange> merges;
};

class MemoryMapBody : public testing::TestWithParam<BodyCase> {};

// Cells, settings and merges are separate expectations, so one run reports a mismatch in each of
// them. Only a sheet that was not built, or one with too few settings, stops the case early.
TEST_P(MemoryMapBody, CellsSettingsAndMergesInOrder) {
    const BodyCase& c = GetParam();
    const auto sheet = BuildMemoryMapSheet(c.items, kDate);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(BodyCells(*sheet), Expected(c.cells));
    ASSERT_GE(sheet->settings.size(), kHeaderSettings);
    // Starts after the header's 33 settings and runs to the end, so an extra setting at the tail
    // fails as surely as a missing one.
    EXPECT_EQ(Describe(sheet->settings, kHeaderSettings), c.settings);
    EXPECT_EQ(sheet->merges, c.merges);
}

// With n entries, the entries fill rows 7 to n + 6, row n + 7 stays blank and the totals take rows
// n + 8 to n + 11. For n = 4 that is rows 7 to 10 and 12 to 15, and the size formulas read the
// sector size from D13, which is row n + 9. An empty list still gets its totals, in rows 8 to 11.
// An empty file name leaves no cell in K, as row 9 of the last case shows.
INSTANTIATE_TEST_SUITE_P(
    Entries, MemoryMapBody,
    testing::Values(
        BodyCase{"none",
                 {},
                 {{"B8", "Total", T},
                  {"D8", "=G7+H7", F},
                  {"E8", "sectors", T},
                  {"B9", "Sector Size", T},
                  {"D9", "512", N},
                  {"E9", "bytes", T},
                  {"B10", "Total Size", T},
                  {"D10", "=D8*D9", F},
                  {"E10", "bytes", T},
                  {"D11", "=D10/1024/1024/1024", F},
                  {"E11", "GB", T}},
                 {"F7:F6 align -4152",
                  "B7:B6 font 돋움 bold 10 0",
                  "B7:B6 fill 65535",
                  "C7:K6 font 돋움체 regular 10 0",
                  "G7:H6 number format #,##0",
                  "I7:I6 number format #,##0.0",
                  "B5:K6 border 7 -4138",
                  "B5:K6 border 8 -4138",
                  "B5:K6 border 10 -4138",
                  "B5:K6 border 9 -4138",
                  "B5:K6 border 12 2",
                  "B5:K6 border 11 2",
                  "B7:K6 height 16",
                  "B8:B11 font 돋움 bold 10 16777215",
                  "B8:B11 fill 14536083",
                  "C8:D11 font 돋움 bold 10 0",
                  "C8:D11 fill 16707288",
                  "E8:E11 font 돋움 regular 10 0",
                  "C8:D10 number format #,##0",
                  "C11:D11 number format #,##0.0"},
                 {{'C', 8, 'D', 8}, {'C', 9, 'D', 9}, {'C', 10, 'D', 10}, {'C', 11, 'D', 11}}},
        BodyCase{"one",
                 {Item("EFS", 0x2844, 20480, "efs.img")},
                 {{"B7", "EFS", T},
                  {"F7", "=DEC2HEX(G7,8)", F},
                  {"G7", "10308", N},
                  {"H7", "20480", N},
                  {"I7", "=H7*D10/1024/1024", F},
                  {"K7", "efs.img", T},
                  {"B9", "Total", T},
                  {"D9", "=G7+H7", F},
                  {"E9", "sectors", T},
                  {"B10", "Sector Size", T},
                  {"D10", "512", N},
                  {"E10", "bytes", T},
                  {"B11", "Total Size", T},
                  {"D11", "=D9*D10", F},
                  {"E11", "bytes", T},
                  {"D12", "=D11/1024/1024/1024", F},
                  {"E12", "GB", T}},
                 {"F7:F7 align -4152",
                  "B7:B7 font 돋움 bold 10 0",
                  "B7:B7 fill 65535",
                  "C7:K7 font 돋움체 regular 10 0",
                  "G7:H7 number format #,##0",
                  "I7:I7 number format #,##0.0",
                  "B5:K7 border 7 -4138",
                  "B5:K7 border 8 -4138",
                  "B5:K7 border 10 -4138",
                  "B5:K7 border 9 -4138",
                  "B5:K7 border 12 2",
                  "B5:K7 border 11 2",
                  "B7:K7 height 16",
                  "B9:B12 font 돋움 bold 10 16777215",
                  "B9:B12 fill 14536083",
                  "C9:D12 font 돋움 bold 10 0",
                  "C9:D12 fill 16707288",
                  "E9:E12 font 돋움 regular 10 0",
                  "C9:D11 number format #,##0",
                  "C12:D12 number format #,##0.0"},
                 {{'C', 9, 'D', 9}, {'C', 10, 'D', 10}, {'C', 11, 'D', 11}, {'C', 12, 'D', 12}}},
        BodyCase{"four",
                 FourEntries(),
                 {{"B7", "BOOT", T},
                  {"F7", "=DEC2HEX(G7,8)", F},
                  {"G7", "34", N},
                  {"H7", "4096", N},
                  {"I7", "=H7*D13/1024/1024", F},
                  {"K7", "boot.img", T},
                  {"B8", "BIG", T},
                  {"F8", "=DEC2HEX(G8,8)", F},
                  {"G8", "2147483648", N},
                  {"H8", "2415919104", N},
                  {"I8", "=H8*D13/1024/1024", F},
                  {"K8", "big.img", T},
                  {"B9", "TWIN", T},
                  {"F9", "=DEC2HEX(G9,8)", F},
                  {"G9", "2147483648", N},
                  {"H9", "8", N},
                  {"I9", "=H9*D13/1024/1024", F},
                  {"B10", "LOW", T},
                  {"F10", "=DEC2HEX(G10,8)", F},
                  {"G10", "2147483647", N},
                  {"H10", "1", N},
                  {"I10", "=H10*D13/1024/1024", F},
                  {"K10", "low.bin", T},
                  {"B12", "Total", T},
                  {"D12", "=G8+H8", F},
                  {"E12", "sectors", T},
                  {"B13", "Sector Size", T},
                  {"D13", "512", N},
                  {"E13", "bytes", T},
                  {"B14", "Total Size", T},
                  {"D14", "=D12*D13", F},
                  {"E14", "bytes", T},
                  {"D15", "=D14/1024/1024/1024", F},
                  {"E15", "GB", T}},
                 {"F7:F10 align -4152",
                  "B7:B10 font 돋움 bold 10 0",
                  "B7:B10 fill 65535",
                  "C7:K10 font 돋움체 regular 10 0",
                  "G7:H10 number format #,##0",
                  "I7:I10 number format #,##0.0",
                  "B5:K10 border 7 -4138",
                  "B5:K10 border 8 -4138",
                  "B5:K10 border 10 -4138",
                  "B5:K10 border 9 -4138",
                  "B5:K10 border 12 2",
                  "B5:K10 border 11 2",
                  "B7:K10 height 16",
                  "B12:B15 font 돋움 bold 10 16777215",
                  "B12:B15 fill 14536083",
                  "C12:D15 font 돋움 bold 10 0",
                  "C12:D15 fill 16707288",
                  "E12:E15 font 돋움 regular 10 0",
                  "C12:D14 number format #,##0",
                  "C15:D15 number format #,##0.0"},
                 {{'C', 12, 'D', 12}, {'C', 13, 'D', 13}, {'C', 14, 'D', 14}, {'C', 15, 'D', 15}}}),
    [](const testing::TestParamInfo<BodyCase>& info) { return std::string(info.param.label); });

// The empty list's ranges are handed over with a last row of 6 and cover
// rows 6 and 7, as a spreadsheet reads "F7:F6".
TEST(MemoryMapSheet, ReversedRangesOfTheEmptyListCoverRowsSixAndSeven) {
    const auto sheet = BuildMemoryMapSheet({}, kDate);
    ASSERT_TRUE(sheet);
    // The body's first setting, the alignment of column F. The address keeps the text as it was
    // handed over, while the range has its rows in ascending order.
    const RangeSetting& align = sheet->settings[kHeaderSettings];
    EXPECT_EQ(align.address, "F7:F6");
    EXPECT_EQ(align.range, (SheetRange{'F', 6, 'F', 7}));
    // Six settings further on comes the first border of the box. It starts at row 5, so a last row
    // of 6 does not reverse it, and the box ends at row 6 while the column ranges reach row 7.
    const RangeSetting& box = sheet->settings[kHeaderSettings + 6];
    EXPECT_EQ(box.address, "B5:K6");
    EXPECT_EQ(box.range, (SheetRange{'B', 5, 'K', 6}));
}

// The totals formula names the row of the first entry with the largest
// offset, compared unsigned.
TEST(MemoryMapSheet, TotalSectorsFollowTheLargestOffset) {
    // Only the offsets vary, since the choice of the row depends on nothing else. The total is the
    // formula expected in column D of the "Total" row.
    struct Case {
        const char* label;
        std::vector<uint32_t> offsets;
        const char* total;
    };
    // Entry i stands in row 7 + i. In {5, 9, 1, 9} the largest offset first appears at index 1, so
    // the formula reads row 8; the equal offset in row 10 must not replace it. With all offsets
    // zero, the first entry still has to be chosen.
    const Case cases[] = {
        {"all zero", {0, 0, 0}, "=G7+H7"},
        {"tie keeps the first", {5, 9, 1, 9}, "=G8+H8"},
        {"tie in rows 7 and 9", {9, 3, 9}, "=G7+H7"},
        {"2^31 beats 2^31 - 1", {0x7FFFFFFF, 0x80000000u}, "=G8+H8"},
        {"largest value", {0xFFFFFFFFu, 0x80000000u, 0xFFFFFFFFu}, "=G7+H7"},
        {"last entry", {1, 2, 3, 4, 5}, "=G11+H11"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<PitItem> items;
        for (uint32_t offset : c.offsets) items.push_back(Item("P", offset, 1, "p"));
        const auto sheet = BuildMemoryMapSheet(items, kDate);
        ASSERT_TRUE(sheet);
        // The "Total" row is the entry count plus 8: three entries fill rows 7 to 9, row 10 stays
        // blank and the total is in D11.
        const SheetCell* total = sheet->Cell('D', static_cast<int>(items.size()) + 8);
        ASSERT_NE(total, nullptr);
        EXPECT_EQ(total->input, c.total);
    }
}

// Names go to the sheet as text, whatever they look like, and never past
// their 32 bytes.
TEST(MemoryMapSheet, NamesStayText) {
    // The first four would become a formula, a number, a date and a negative number if they were
    // read as typed input. The last has exactly 32 characters, the whole length of the field.
    const char* names[] = {"=HYPERLINK(\"x\")", "1234", "2024-5-9", "-7",
                           "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345"};
    std::vector<PitItem> items;
    for (const char* name : names) items.push_back(Item(name, 0, 0, name));
    // Built empty and then filled byte by byte, so that the byte above 0x7F reaches the field
    // unchanged, whatever the encoding of this source file.
    PitItem latin = Item("", 0, 0, "");
    latin.partname[0] = 0xC4;  // Latin-1 'Ä'
    latin.partname[1] = 'x';
    items.push_back(latin);
    PitItem full = Item("", 0, 0, "");
    // With no zero byte to end the name, the reader has to stop at the size of the array. Reading
    // on would pick up the bytes of the next field.
    full.partname.fill('n');  // 32 bytes with no zero byte
    items.push_back(full);

    const auto sheet = BuildMemoryMapSheet(items, kDate);
    ASSERT_TRUE(sheet);
    for (std::size_t i = 0; i < std::size(names); ++i) {
        SCOPED_TRACE(names[i]);
        // Each name was given as both the partition name (B) and the file name (K), so both
        // columns have to keep it as text.
        for (char column : {'B', 'K'}) {
            const SheetCell* cell = sheet->Cell(column, static_cast<int>(i) + 7);
            ASSERT_NE(cell, nullptr);
            EXPECT_EQ(cell->input, names[i]);
            EXPECT_EQ(cell->kind, InputKind::Text);
        }
    }
    // The five names take rows 7 to 11, so this entry is in row 12 and the next in row 13. The
    // Latin-1 byte 0xC4 has to arrive as the two UTF-8 bytes C3 84.
    EXPECT_EQ(sheet->Cell('B', 12)->input, "\xC3\x84x");
    EXPECT_EQ(sheet->Cell('B', 13)->input, std::string(32, 'n'));
}

// Every cell's format is composed from the settings that cover it; the
// border box has medium outer edges and thin lines inside.
TEST(MemoryMapSheet, ComposedCellStyles) {
    // One entry puts the table's last row at 7 and the totals in rows 9 to 12. The border box is
    // therefore B5:K7, and the rows used below depend on that.
    const auto sheet = BuildMemoryMapSheet(std::vector<PitItem>{Item("A", 1, 2, "a")}, kDate);
    ASSERT_TRUE(sheet);
    const auto styles = ComposeCellStyles(*sheet);
    constexpr int M = kBorderMedium;
    constexpr int t = kBorderThin;
    struct Case {
        char column;
        int row;
        std::array<int, 4> borders;  // left, top, right, bottom
    };
    // B5 and K5 are the box's upper corners, B7 and K7 its lower ones. E7 lies on the bottom edge,
    // and F6 is inside, with thin lines all round although the cell holds nothing. The totals in
    // row 9 are outside the box and get no border.
    const Case boxes[] = {
        {'B', 5, {M, M, t, t}}, {'K', 5, {t, M, M, t}}, {'F', 6, {t, t, t, t}},
        {'B', 7, {M, t, t, M}}, {'K', 7, {t, t, M, M}}, {'E', 7, {t, t, t, M}},
        {'B', 9, {0, 0, 0, 0}}, {'C', 9, {0, 0, 0, 0}},
    };
    for (const Case& c : boxes) {
        SCOPED_TRACE(std::string(1, c.column) + std::to_string(c.row));
        // The map's key is row first, then column, the reverse of the order in Case. Checking the
        // count first gives a clear failure where at() would throw.
        ASSERT_EQ(styles.count({c.row, c.column}), 1u);
        EXPECT_EQ(styles.at({c.row, c.column}).borders, c.borders);
    }
    // A5 and L6 touch the box from outside. No setting covers them, so they must have no entry,
    // not even one with default values.
    EXPECT_EQ(styles.count({5, 'A'}), 0u);
    EXPECT_EQ(styles.count({6, 'L'}), 0u);

    const CellStyle& name = styles.at({7, 'B'});
    EXPECT_EQ(name.font_name, "돋움");
    EXPECT_EQ(name.bold, true);
    EXPECT_EQ(name.fill, 65535u);
    // F7 draws on two settings: the alignment of column F alone and the font of C7:K7. Both have
    // to show up in the one style.
    const CellStyle& hex = styles.at({7, 'F'});
    EXPECT_EQ(hex.alignment, kAlignRight);
    EXPECT_EQ(hex.font_name, "돋움체");
    EXPECT_EQ(hex.bold, false);
    EXPECT_EQ(styles.at({7, 'G'}).number_format, "#,##0");
    EXPECT_EQ(styles.at({7, 'I'}).number_format, "#,##0.0");
    // The title fill of K5 stays under the box's border settings.
    EXPECT_EQ(styles.at({5, 'K'}).fill, 1121053u);
    EXPECT_EQ(styles.at({5, 'K'}).font_colour, 16777215u);
    // The totals values: the later number format of the last row wins.
    EXPECT_EQ(styles.at({11, 'D'}).number_format, "#,##0");
    // With one entry, D11 lies in C9:D11 and C12 in C12:D12, so the byte total shows no decimals
    // and the total in GB shows one.
    EXPECT_EQ(styles.at({12, 'C'}).number_format, "#,##0.0");
    EXPECT_EQ(styles.at({12, 'C'}).fill, 16707288u);
    EXPECT_EQ(styles.at({9, 'B'}).font_colour, 16777215u);
    EXPECT_EQ(styles.at({9, 'B'}).fill, 14536083u);
    EXPECT_EQ(styles.at({9, 'E'}).bold, false);
}

// A merged C:D shows what its first cell holds, so the totals go to C as
// well as to D, which the formulas read.
TEST(MemoryMapSheet, MergedTotalsShowTheirValue) {
    // Four entries put the totals in rows 12 to 15, which the loop below walks through.
    const auto sheet = BuildMemoryMapSheet(FourEntries(), kDate);
    ASSERT_TRUE(sheet);
    const auto cells = WorkbookCells(*sheet);
    for (int row = 12; row <= 15; ++row) {
        SCOPED_TRACE(row);
        ASSERT_EQ(cells.count({row, 'C'}), 1u);
        ASSERT_EQ(cells.count({row, 'D'}), 1u);
        EXPECT_EQ(cells.at({row, 'C'}).input, cells.at({row, 'D'}).input);
        EXPECT_EQ(cells.at({row, 'C'}).kind, cells.at({row, 'D'}).kind);
    }
    // One added cell in C for each of the four merged rows and nothing else. The sheet itself
    // keeps its totals in D alone.
    EXPECT_EQ(cells.size(), sheet->cells.size() + 4);
}

// The sheet's colour has red in its lowest byte and blue in its highest, so the conversion swaps
// the two. 1121053 is 0x111B1D and becomes 0x1D1B11; 65535 is 0x00FFFF and becomes 0xFFFF00,
// yellow. Black and white are the same either way, so the other four cases are the ones that prove
// the swap.
TEST(MemoryMapSheet, ColourValuesAreConvertedToRgb) {
    const std::pair<uint32_t, uint32_t> cases[] = {
        {0, 0x000000},     {16777215, 0xFFFFFF}, {1121053, 0x1D1B11},
        {65535, 0xFFFF00}, {14536083, 0x93CDDD}, {16707288, 0xD8EEFE},
    };
    for (const auto& [sheet_colour, rgb] : cases) {
        EXPECT_EQ(SheetColourToRgb(sheet_colour), rgb) << sheet_colour;
    }
}
