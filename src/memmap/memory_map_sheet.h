// The memory map worksheet as data: every cell as the text handed to it and
// how a spreadsheet reads that text, every range setting in the order
// applied, and the merged ranges. The driver fills it; the workbook writer
// turns it into an .xlsx file.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// How a spreadsheet reads a text typed into a cell.
enum class InputKind {
    Text,     // anything else, kept as typed
    Number,   // decimal digits with an optional sign and fraction
    Date,     // year-month-day, such as 2024-5-9
    Formula,  // begins with "="
};

// Reads `text` as a spreadsheet reads typed input. For numbers and dates
// `value` receives the number, or the date's serial number (days since
// 1899-12-30, with the spreadsheet's phantom 1900-02-29).
InputKind ReadTypedInput(std::string_view text, double& value);

// A rectangle of cells with single-letter columns. Always normalised: the
// first column and row are not after the last ones.
struct SheetRange {
    char first_column = 'A';
    int first_row = 1;
    char last_column = 'A';
    int last_row = 1;

    bool operator==(const SheetRange&) const = default;

    bool Contains(char column, int row) const {
        return column >= first_column && column <= last_column && row >= first_row &&
               row <= last_row;
    }
    bool IsSingleCell() const { return first_column == last_column && first_row == last_row; }
};

// Parses "%c%d" or "%c%d:%c%d" (column letters A to Z, rows from 1) and
// orders the corners as a spreadsheet does: "F7:F6" is F6:F7.
std::optional<SheetRange> ParseRangeAddress(std::string_view address);

// One written cell.
struct SheetCell {
    char column = 'A';
    int row = 1;
    std::string input;  // the text handed to the cell, UTF-8
    InputKind kind = InputKind::Text;
    double value = 0;  // the number, or the date's serial number
};

// Cells are ordered by row, then column.
using CellKey = std::pair<int, char>;

enum class SettingKind {
    NumberFormat,         // text: the format in the spreadsheet's notation
    HorizontalAlignment,  // value: spreadsheet constant (-4131 left, -4152 right)
    Font,                 // text: name; bold, size, colour
    Fill,                 // colour
    ColumnWidth,          // value: width in characters of the standard font
    RowHeight,            // value: height in points
    BorderWeight,         // border_index (7 to 12), value: weight constant
};

// Spreadsheet constants handed to the range operations.
inline constexpr int kAlignLeft = -4131;
inline constexpr int kAlignRight = -4152;
inline constexpr int kAlignCenter = -4108;
inline constexpr int kAlignGeneral = 1;
inline constexpr int kBorderHairline = 1;
inline constexpr int kBorderThin = 2;
inline constexpr int kBorderMedium = -4138;
inline constexpr int kBorderThick = 4;
inline constexpr int kEdgeLeft = 7;
inline constexpr int kEdgeTop = 8;
inline constexpr int kEdgeBottom = 9;
inline constexpr int kEdgeRight = 10;
inline constexpr int kInsideVertical = 11;
inline constexpr int kInsideHorizontal = 12;

// One setting applied to a range.
struct RangeSetting {
    std::string address;  // the address text as handed over ("F7:F6")
    SheetRange range;     // the cells it covers
    SettingKind kind = SettingKind::NumberFormat;
    std::string text;
    int value = 0;
    int border_index = 0;
    bool bold = false;
    int size = 0;
    uint32_t colour = 0;  // R + 256 G + 65536 B

    bool operator==(const RangeSetting&) const = default;
};

// A one-line description of a setting, such as "B3 font 돋움 bold 10 0",
// "B5:K6 border 7 -4138" or "F7:F6 align -4152", for logs and tests.
std::string DescribeSetting(const RangeSetting& setting);

// Colour value in the spreadsheet's order (red in the low byte) as 0xRRGGBB.
uint32_t SheetColourToRgb(uint32_t colour);

struct MemoryMapSheet {
    std::map<CellKey, SheetCell> cells;
    std::vector<RangeSetting> settings;  // in the order applied
    std::vector<SheetRange> merges;      // in the order merged

    const SheetCell* Cell(char column, int row) const {
        const auto it = cells.find({row, column});
        return it == cells.end() ? nullptr : &it->second;
    }
};
