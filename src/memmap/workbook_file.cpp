#include "workbook_file.h"

#include <unistd.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <array>
#include <vector>

#include "core/atomic_file.h"
#include "formula_eval.h"

namespace {

enum Edge { kLeft, kTop, kRight, kBottom };

constexpr const char* kDateFormat = "yyyy-mm-dd";  // what typing a date gives an unformatted cell

bool IsCellSetting(SettingKind kind) {
    return kind != SettingKind::ColumnWidth && kind != SettingKind::RowHeight;
}

void ApplyBorder(CellStyle& style, const SheetRange& range, char column, int row, int index,
                 int weight) {
    const bool first_column = column == range.first_column;
    const bool last_column = column == range.last_column;
    const bool first_row = row == range.first_row;
    const bool last_row = row == range.last_row;
    switch (index) {
        case kEdgeLeft:
            if (first_column) style.borders[kLeft] = weight;
            break;
        case kEdgeTop:
            if (first_row) style.borders[kTop] = weight;
            break;
        case kEdgeBottom:
            if (last_row) style.borders[kBottom] = weight;
            break;
        case kEdgeRight:
            if (last_column) style.borders[kRight] = weight;
            break;
        case kInsideVertical:
            if (!first_column) style.borders[kLeft] = weight;
            if (!last_column) style.borders[kRight] = weight;
            break;
        case kInsideHorizontal:
            if (!first_row) style.borders[kTop] = weight;
            if (!last_row) style.borders[kBottom] = weight;
            break;
        default:
            break;
    }
}

void ApplySetting(CellStyle& style, const RangeSetting& s, char column, int row) {
    switch (s.kind) {
        case SettingKind::NumberFormat:
            style.number_format = s.text;
            break;
        case SettingKind::HorizontalAlignment:
            style.alignment = s.value;
            break;
        case SettingKind::Font:
            style.bold = s.bold;
            style.font_colour = s.colour;
            style.font_name = s.text;
            style.font_size = s.size;
            break;
        case SettingKind::Fill:
            style.fill = s.colour;
            break;
        case SettingKind::BorderWeight:
            ApplyBorder(style, s.range, column, row, s.border_index, s.value);
            break;
        case SettingKind::ColumnWidth:
        case SettingKind::RowHeight:
            break;
    }
}

// libxlsxwriter reads colour 0 as "unset"; black has its own value.
lxw_color_t LxwColour(uint32_t colour) {
    const uint32_t rgb = SheetColourToRgb(colour);
    return rgb == 0 ? static_cast<lxw_color_t>(LXW_COLOR_BLACK) : rgb;
}

uint8_t LxwBorder(int weight) {
    switch (weight) {
        case kBorderHairline:
            return LXW_BORDER_HAIR;
        case kBorderThin:
            return LXW_BORDER_THIN;
        case kBorderMedium:
            return LXW_BORDER_MEDIUM;
        case kBorderThick:
            return LXW_BORDER_THICK;
        default:
            return LXW_BORDER_NONE;
    }
}

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// The workbook format reads "_xHHHH_" in a text as the character U+HHHH, and
// libxlsxwriter writes such a sequence unchanged, so a name that holds one
// would come back changed. Its underscore is written as "_x005F_" instead.
std::string EscapeCharacterCodes(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool code = text.compare(i, 2, "_x") == 0 && i + 6 < text.size() &&
                          IsHexDigit(text[i + 2]) && IsHexDigit(text[i + 3]) &&
                          IsHexDigit(text[i + 4]) && IsHexDigit(text[i + 5]) && text[i + 6] == '_';
        out += code ? "_x005F_" : std::string(1, text[i]);
    }
    return out;
}

lxw_col_t Col(char column) { return static_cast<lxw_col_t>(column - 'A'); }
lxw_row_t Row(int row) { return static_cast<lxw_row_t>(row - 1); }

// Calls visit(key, style) for every cell that a cell setting covers, in key
// order (row, then column), with the style composed from the settings that
// cover it in the order they were applied. Each style is built once, without
// keeping the styles of the whole sheet.
template <class Visit>
void ForEachCellStyle(const MemoryMapSheet& sheet, const Visit& visit) {
    std::vector<const RangeSetting*> settings;
    int first_row = 0;
    int last_row = -1;
    char first_column = 'Z';
    char last_column = 'A';
    for (const RangeSetting& s : sheet.settings) {
        if (!IsCellSetting(s.kind)) continue;
        if (settings.empty() || s.range.first_row < first_row) first_row = s.range.first_row;
        last_row = std::max(last_row, s.range.last_row);
        first_column = std::min(first_column, s.range.first_column);
        last_column = std::max(last_column, s.range.last_column);
        settings.push_back(&s);
    }
    std::vector<const RangeSetting*> in_row;
    for (int r = first_row; r <= last_row; ++r) {
        in_row.clear();
        for (const RangeSetting* s : settings) {
            if (r >= s->range.first_row && r <= s->range.last_row) in_row.push_back(s);
        }
        if (in_row.empty()) continue;
        for (char c = first_column; c <= last_column; ++c) {
            CellStyle style;
            bool covered = false;
            for (const RangeSetting* s : in_row) {
                if (c < s->range.first_column || c > s->range.last_column) continue;
                ApplySetting(style, *s, c, r);
                covered = true;
            }
            if (covered) visit(CellKey{r, c}, style);
        }
    }
}

// The style of one cell: the cell settings that cover it, in order.
CellStyle StyleAt(const MemoryMapSheet& sheet, const CellKey& key) {
    CellStyle style;
    for (const RangeSetting& s : sheet.settings) {
        if (IsCellSetting(s.kind) && s.range.Contains(key.second, key.first)) {
            ApplySetting(style, s, key.second, key.first);
        }
    }
    return style;
}

// Puts the sheet into the worksheet; returns the first error.
lxw_error FillWorksheet(lxw_workbook* workbook, lxw_worksheet* worksheet,
                        const MemoryMapSheet& sheet) {
    const std::map<CellKey, SheetCell> cells = WorkbookCells(sheet);
    // A date typed into a cell without a number format shows as a date.
    auto apply_date_rule = [](const SheetCell& cell, CellStyle& style) {
        if (cell.kind == InputKind::Date && !style.number_format) style.number_format = kDateFormat;
    };

    lxw_error error = LXW_NO_ERROR;
    auto keep = [&error](lxw_error result) {
        if (error == LXW_NO_ERROR) error = result;
    };

    // One format per distinct style. The cells of a column mostly repeat the
    // style of the cell above, so the last style of each column is tried
    // before the map of all styles.
    const CellStyle plain{};
    std::map<CellStyle, lxw_format*> formats;
    std::array<std::pair<const CellStyle*, lxw_format*>, 26> last_in_column{};
    auto format_for = [&](char column, const CellStyle& style) -> lxw_format* {
        if (style == plain) return nullptr;
        auto& last = last_in_column[static_cast<std::size_t>(column - 'A')];
        if (last.first != nullptr && *last.first == style) return last.second;
        auto [it, added] = formats.try_emplace(style, nullptr);
        if (added) it->second = AddCellFormat(workbook, style);
        if (it->second == nullptr) keep(LXW_ERROR_MEMORY_MALLOC_FAILED);
        last = {&it->first, it->second};
        return it->second;
    };
    auto format_of = [&](const CellKey& key) -> lxw_format* {
        CellStyle style = StyleAt(sheet, key);
        if (const auto cell = cells.find(key); cell != cells.end()) {
            apply_date_rule(cell->second, style);
        }
        return format_for(key.second, style);
    };

    // Widths and heights belong to whole columns and rows; the last setting wins.
    std::map<char, int> widths;
    std::map<int, int> heights;
    for (const RangeSetting& s : sheet.settings) {
        if (s.kind == SettingKind::ColumnWidth) {
            for (char c = s.range.first_column; c <= s.range.last_column; ++c) widths[c] = s.value;
        } else if (s.kind == SettingKind::RowHeight) {
            for (int r = s.range.first_row; r <= s.range.last_row; ++r) heights[r] = s.value;
        }
    }
    for (const auto& [column, width] : widths) {
        keep(worksheet_set_column(worksheet, Col(column), Col(column), width, nullptr));
    }
    for (const auto& [row, height] : heights) {
        keep(worksheet_set_row(worksheet, Row(row), height, nullptr));
    }

    // Merges first: a merge writes its own blank cells, which the cells
    // written below then replace with their content and format.
    for (const SheetRange& merge : sheet.merges) {
        keep(worksheet_merge_range(worksheet, Row(merge.first_row), Col(merge.first_column),
                                   Row(merge.last_row), Col(merge.last_column), "",
                                   format_of({merge.first_row, merge.first_column})));
    }

    // Styled cells without content are written blank, then the cells with
    // their content. The styles are composed on the way, in key order, and
    // the cells (also in key order) are walked beside them.
    FormulaEvaluator evaluator(cells);
    auto cell_at = cells.begin();
    ForEachCellStyle(sheet, [&](const CellKey& key, CellStyle& style) {
        while (cell_at != cells.end() && cell_at->first < key) ++cell_at;
        if ((cell_at != cells.end() && cell_at->first == key) || style == plain) return;
        keep(worksheet_write_blank(worksheet, Row(key.first), Col(key.second),
                                   format_for(key.second, style)));
    });

    auto write_cell = [&](const SheetCell& cell, lxw_format* format) {
        const lxw_row_t row = Row(cell.row);
        const lxw_col_t col = Col(cell.column);
        switch (cell.kind) {
            case InputKind::Text:
                keep(worksheet_write_string(worksheet, row, col,
                                            EscapeCharacterCodes(cell.input).c_str(), format));
                break;
            case InputKind::Number:
            case InputKind::Date:
                keep(worksheet_write_number(worksheet, row, col, cell.value, format));
                break;
            case InputKind::Formula: {
                const CellValue result = evaluator.ValueOf(cell.column, cell.row);
                if (result.kind == CellValue::Kind::Number) {
                    keep(worksheet_write_formula_num(worksheet, row, col, cell.input.c_str(),
                                                     format, result.number));
                } else {
                    keep(worksheet_write_formula_str(worksheet, row, col, cell.input.c_str(),
                                                     format, result.text.c_str()));
                }
                break;
            }
        }
    };
    // Cells before `key` (all that are left with none) have no style setting.
    auto next_cell = cells.begin();
    auto write_cells_before = [&](const CellKey* key) {
        for (; next_cell != cells.end() && (key == nullptr || next_cell->first < *key);
             ++next_cell) {
            CellStyle style;
            apply_date_rule(next_cell->second, style);
            write_cell(next_cell->second, format_for(next_cell->first.second, style));
        }
    };
    ForEachCellStyle(sheet, [&](const CellKey& key, CellStyle& style) {
        write_cells_before(&key);
        if (next_cell == cells.end() || next_cell->first != key) return;
        apply_date_rule(next_cell->second, style);
        write_cell(next_cell->second, format_for(key.second, style));
        ++next_cell;
    });
    write_cells_before(nullptr);
    return error;
}

SheetError FileError(const std::string& reason) {
    std::string text = lxw_strerror(LXW_ERROR_CREATING_XLSX_FILE);
    if (!reason.empty()) text += " (" + reason + ")";
    return SheetError{LXW_ERROR_CREATING_XLSX_FILE, text};
}

SheetError LibraryError(lxw_error error) {
    return SheetError{static_cast<uint32_t>(error), lxw_strerror(error)};
}

}  // namespace

lxw_format* AddCellFormat(lxw_workbook* workbook, const CellStyle& style) {
    lxw_format* format = workbook_add_format(workbook);
    if (format == nullptr) return nullptr;
    if (style.number_format) format_set_num_format(format, style.number_format->c_str());
    if (style.alignment == kAlignLeft) format_set_align(format, LXW_ALIGN_LEFT);
    if (style.alignment == kAlignRight) format_set_align(format, LXW_ALIGN_RIGHT);
    if (style.alignment == kAlignCenter) format_set_align(format, LXW_ALIGN_CENTER);
    if (style.font_name) format_set_font_name(format, style.font_name->c_str());
    if (style.bold.value_or(false)) format_set_bold(format);
    if (style.font_size) format_set_font_size(format, *style.font_size);
    if (style.font_colour) format_set_font_color(format, LxwColour(*style.font_colour));
    if (style.fill) {
        format_set_pattern(format, LXW_PATTERN_SOLID);
        format_set_bg_color(format, LxwColour(*style.fill));
    }
    format_set_left(format, LxwBorder(style.borders[kLeft]));
    format_set_top(format, LxwBorder(style.borders[kTop]));
    format_set_right(format, LxwBorder(style.borders[kRight]));
    format_set_bottom(format, LxwBorder(style.borders[kBottom]));
    return format;
}

std::map<CellKey, CellStyle> ComposeCellStyles(const MemoryMapSheet& sheet) {
    std::map<CellKey, CellStyle> styles;
    ForEachCellStyle(sheet, [&styles](const CellKey& key, CellStyle& style) {
        styles.emplace_hint(styles.end(), key, std::move(style));
    });
    return styles;
}

std::map<CellKey, SheetCell> WorkbookCells(const MemoryMapSheet& sheet) {
    std::map<CellKey, SheetCell> cells = sheet.cells;
    for (const SheetRange& merge : sheet.merges) {
        const CellKey anchor{merge.first_row, merge.first_column};
        if (cells.count(anchor) != 0) continue;
        for (const auto& [key, cell] : sheet.cells) {
            if (!merge.Contains(cell.column, cell.row)) continue;
            SheetCell copy = cell;
            copy.column = merge.first_column;
            copy.row = merge.first_row;
            cells[anchor] = copy;
            break;
        }
    }
    return cells;
}

std::optional<SheetError> WriteWorkbookFile(const MemoryMapSheet& sheet, const std::string& path) {
    std::string temp_path;
    if (FileResult made = CreateTempFileBeside(path, temp_path); !made) {
        return FileError(made.reason);
    }
    lxw_workbook_options options{};
    lxw_workbook* workbook = workbook_new_opt(temp_path.c_str(), &options);
    if (workbook == nullptr) {
        unlink(temp_path.c_str());
        return LibraryError(LXW_ERROR_MEMORY_MALLOC_FAILED);
    }
    lxw_error error = LXW_ERROR_MEMORY_MALLOC_FAILED;
    if (lxw_worksheet* worksheet = workbook_add_worksheet(workbook, nullptr)) {
        error = FillWorksheet(workbook, worksheet, sheet);
    }
    // Closing writes the file and frees the workbook, also after an error.
    const lxw_error closed = workbook_close(workbook);
    if (error == LXW_NO_ERROR) error = closed;
    if (error != LXW_NO_ERROR) {
        unlink(temp_path.c_str());
        return LibraryError(error);
    }
    if (FileResult committed = CommitTempFile(temp_path, path, WriteMode::Replace); !committed) {
        return FileError(committed.reason);
    }
    return std::nullopt;
}
