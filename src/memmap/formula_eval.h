// Computes the results of the sheet's formulas, so the workbook can carry
// them for viewers that show stored results without recalculating. It knows
// what the memory map uses: numbers, single-letter cell references, + - * /,
// unary minus, parentheses and DEC2HEX.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>

#include "memory_map_sheet.h"

struct CellValue {
    enum class Kind { Number, Text, Error };
    Kind kind = Kind::Number;
    double number = 0;
    std::string text;  // the text, or the error ("#VALUE!", "#NUM!", "#DIV/0!", "#NAME?")

    static CellValue Num(double n) { return {Kind::Number, n, {}}; }
    static CellValue Str(std::string t) { return {Kind::Text, 0, std::move(t)}; }
    static CellValue Err(std::string e) { return {Kind::Error, 0, std::move(e)}; }
};

class FormulaEvaluator {
public:
    explicit FormulaEvaluator(const std::map<CellKey, SheetCell>& cells) : m_cells(cells) {}

    // The value of a cell: empty cells are 0, formulas are computed (once).
    CellValue ValueOf(char column, int row);

    // The value of a formula text ("=..."), its references read from the cells.
    CellValue Evaluate(std::string_view formula);

private:
    const std::map<CellKey, SheetCell>& m_cells;
    std::map<CellKey, CellValue> m_done;
    std::set<CellKey> m_busy;  // formulas being computed, to stop circular references
};
