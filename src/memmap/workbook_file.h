// The save step: a MemoryMapSheet written as an .xlsx workbook with
// libxlsxwriter, each cell with the format that the range settings covering
// it compose, and each formula with its computed result.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>

#include "memory_map_result.h"
#include "memory_map_sheet.h"

// The look of one cell, composed from every range setting that covers it;
// a later setting replaces an earlier one on the same property.
struct CellStyle {
    std::optional<std::string> number_format;
    std::optional<int> alignment;
    std::optional<std::string> font_name;
    std::optional<bool> bold;
    std::optional<int> font_size;
    std::optional<uint32_t> font_colour;  // R + 256 G + 65536 B
    std::optional<uint32_t> fill;         // R + 256 G + 65536 B
    std::array<int, 4> borders{};         // left, top, right, bottom weight; 0 = none

    auto operator<=>(const CellStyle&) const = default;
    bool operator==(const CellStyle&) const = default;
};

// The style of every cell that a cell setting (number format, alignment,
// font, fill, border) covers.
std::map<CellKey, CellStyle> ComposeCellStyles(const MemoryMapSheet& sheet);

// The cells as the workbook stores them: the sheet's cells, and for every
// merge whose first cell is empty the content of the merge's first non-empty
// cell in that first cell too, because a spreadsheet shows only the first
// cell of a merge while formulas may read the others.
std::map<CellKey, SheetCell> WorkbookCells(const MemoryMapSheet& sheet);

struct lxw_workbook;
struct lxw_format;

// A new format of `workbook` that gives a cell the look of `style`; null when
// the library cannot allocate it.
lxw_format* AddCellFormat(lxw_workbook* workbook, const CellStyle& style);

// Writes the workbook to `path` through a temporary file beside it that is
// renamed over `path`; on failure no file is left behind and an existing
// file keeps its content. On failure the result holds the error of the
// failing step (write phase).
MemoryMapResult WriteWorkbookFile(const MemoryMapSheet& sheet, const std::string& path);
