// The memory map workbook of 100 and 10,000 entries, against libxlsxwriter
// writing the same cells with the same formats directly: the cells, styles,
// merges, sizes and formula results are worked out before the clock starts,
// so the baseline times the library alone.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <xlsxwriter.h>

#include <map>
#include <string>
#include <vector>

#include "bench_tables.h"
#include "limit_reporter.h"
#include "memmap/formula_eval.h"
#include "memmap/memory_map.h"
#include "memmap/memory_map_worksheet.h"
#include "memmap/workbook_file.h"

namespace {

// One cell as the library is handed it.
struct DirectCell {
    // Picks the library call in WriteDirect and so the fields that count: a Blank has only its
    // place and format.
    enum class Kind { Blank, String, Number, FormulaNumber, FormulaString };
    lxw_row_t row = 0;
    lxw_col_t col = 0;
    Kind kind = Kind::Blank;
    std::string text;    // string, or the formula
    std::string result;  // a formula's text result
    double number = 0;   // number, or a formula's number result
    int format = -1;     // index into DirectPlan::styles, -1 for none
};

// Rows and columns count from 0, and both ends belong to the merge. The format is an index as in
// DirectCell.
struct DirectMerge {
    lxw_row_t first_row, last_row;
    lxw_col_t first_col, last_col;
    int format;
};

// Everything the workbook holds, in the form the library takes.
struct DirectPlan {
    std::vector<CellStyle> styles;  // one format each
    std::vector<std::pair<lxw_col_t, double>> widths;
    std::vector<std::pair<lxw_row_t, double>> heights;
    std::vector<DirectMerge> merges;
    std::vector<DirectCell> cells;
};

// The sheet names columns by letter and counts rows from 1, while the library counts both from 0:
// column C, row 5 becomes 2 and 4. A char holds one letter, so columns past Z have no form here.
lxw_col_t Col(char column) { return static_cast<lxw_col_t>(column - 'A'); }
lxw_row_t Row(int row) { return static_cast<lxw_row_t>(row - 1); }

// Flattens the sheet into lists that WriteDirect can walk without computing anything. Styles must
// be final before format_of first runs, because it numbers the formats by comparing style values.
DirectPlan PlanOf(std::span<const PitItem> items) {
    const std::unique_ptr<MemoryMapSheet> sheet = BuildMemoryMapSheet(items, LocalDate());
    std::map<CellKey, CellStyle> styles = ComposeCellStyles(*sheet);
    const std::map<CellKey, SheetCell> cells = WorkbookCells(*sheet);
    for (const auto& [key, cell] : cells) {
        // The lookup adds a plain style for a cell that has none, so that a date there can still
        // take a format; without one it would show as a bare serial number.
        CellStyle& style = styles[key];
        if (cell.kind == InputKind::Date && !style.number_format)
            style.number_format = "yyyy-mm-dd";
    }

    DirectPlan plan;
    std::map<CellStyle, int> index;
    auto format_of = [&](const CellKey& key) {
        const auto style = styles.find(key);
        // Plain cells get -1 and no format. Equal styles share one index: the first style gets 0,
        // a different one 1, and a repeat of the first 0 again. The size is read before push_back,
        // so it is the new style's place in the list.
        if (style == styles.end() || style->second == CellStyle{}) return -1;
        auto [it, added] = index.try_emplace(style->second, static_cast<int>(plan.styles.size()));
        if (added) plan.styles.push_back(style->second);
        return it->second;
    };

    // Where settings overlap, the later one wins for that column or row, and the maps leave a
    // single entry for each.
    std::map<char, int> widths;
    std::map<int, int> heights;
    for (const RangeSetting& s : sheet->settings) {
        for (char c = s.range.first_column; c <= s.range.last_column; ++c) {
            if (s.kind == SettingKind::ColumnWidth) widths[c] = s.value;
        }
        for (int r = s.range.first_row; r <= s.range.last_row; ++r) {
            if (s.kind == SettingKind::RowHeight) heights[r] = s.value;
        }
    }
    for (const auto& [column, width] : widths) plan.widths.emplace_back(Col(column), width);
    for (const auto& [row, height] : heights) plan.heights.emplace_back(Row(row), height);
    // A merge takes the format of its top-left cell.
    for (const SheetRange& m : sheet->merges) {
        plan.merges.push_back({Row(m.first_row), Row(m.last_row), Col(m.first_column),
                               Col(m.last_column), format_of({m.first_row, m.first_column})});
    }

    FormulaEvaluator evaluator(cells);
    // Cells with a style but no content go in as blanks, or their format would be missing from the
    // file. Plain ones are left out.
    for (const auto& [key, style] : styles) {
        if (cells.count(key) != 0 || style == CellStyle{}) continue;
        DirectCell blank;
        blank.row = Row(key.first);
        blank.col = Col(key.second);
        blank.format = format_of(key);
        plan.cells.push_back(blank);
    }
    for (const auto& [key, cell] : cells) {
        DirectCell out;
        out.row = Row(cell.row);
        out.col = Col(cell.column);
        out.format = format_of(key);
        // Set for every kind, though WriteDirect reads it only for strings and formulas.
        out.text = cell.input;
        switch (cell.kind) {
            case InputKind::Text:
                out.kind = DirectCell::Kind::String;
                break;
            case InputKind::Number:
            case InputKind::Date:
                out.kind = DirectCell::Kind::Number;
                out.number = cell.value;
                break;
            case InputKind::Formula: {
                // The library does not calculate formulas, so the result is worked out here, ahead
                // of the timed loop, and stored beside the formula. A result that is not a number
                // goes in as text.
                const CellValue result = evaluator.ValueOf(cell.column, cell.row);
                out.kind = result.kind == CellValue::Kind::Number ? DirectCell::Kind::FormulaNumber
                                                                  : DirectCell::Kind::FormulaString;
                out.number = result.number;
                out.result = result.text;
                break;
            }
        }
        plan.cells.push_back(std::move(out));
    }
    return plan;
}

bool WriteDirect(const DirectPlan& plan, const std::string& path) {
    // Zeroed options leave constant_memory off. That mode needs rows in order, and the plan lists
    // its blanks before the cells with content, so it goes back to earlier rows.
    lxw_workbook_options options{};
    lxw_workbook* workbook = workbook_new_opt(path.c_str(), &options);
    if (workbook == nullptr) return false;
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, nullptr);
    std::vector<lxw_format*> formats;
    formats.reserve(plan.styles.size());
    // Added in the order of plan.styles, so that a style's index also finds its format.
    for (const CellStyle& style : plan.styles) formats.push_back(AddCellFormat(workbook, style));
    auto format = [&](int i) { return i < 0 ? nullptr : formats[static_cast<std::size_t>(i)]; };

    for (const auto& [col, width] : plan.widths)
        worksheet_set_column(sheet, col, col, width, nullptr);
    for (const auto& [row, height] : plan.heights) worksheet_set_row(sheet, row, height, nullptr);
    // Merges go before the cells: a merge writes its whole range, and would replace content
    // already there. The cells then put their own content and format on top.
    for (const DirectMerge& m : plan.merges) {
        worksheet_merge_range(sheet, m.first_row, m.first_col, m.last_row, m.last_col, "",
                              format(m.format));
    }
    for (const DirectCell& c : plan.cells) {
        switch (c.kind) {
            case DirectCell::Kind::Blank:
                worksheet_write_blank(sheet, c.row, c.col, format(c.format));
                break;
            case DirectCell::Kind::String:
                worksheet_write_string(sheet, c.row, c.col, c.text.c_str(), format(c.format));
                break;
            case DirectCell::Kind::Number:
                worksheet_write_number(sheet, c.row, c.col, c.number, format(c.format));
                break;
            case DirectCell::Kind::FormulaNumber:
                worksheet_write_formula_num(sheet, c.row, c.col, c.text.c_str(), format(c.format),
                                            c.number);
                break;
            case DirectCell::Kind::FormulaString:
                worksheet_write_formula_str(sheet, c.row, c.col, c.text.c_str(), format(c.format),
                                            c.result.c_str());
                break;
        }
    }
    // Closing is what writes the file. It also frees the workbook with its sheet and formats, so
    // none of them may be used afterwards.
    return workbook_close(workbook) == LXW_NO_ERROR;
}

// A file that cannot be read for its size gives -1, which then shows as file_bytes.
int64_t FileSize(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

// Each size is built once, and both benchmarks get the same rows. The references stay good as more
// sizes are added, since a std::map does not move its elements.
const PitTable& Table(std::size_t entries) {
    static std::map<std::size_t, PitTable> tables;
    auto [it, added] = tables.try_emplace(entries);
    if (added) it->second = ScaledTable(entries);
    return it->second;
}

// Times the whole way from rows to file, the work that PlanOf does for the baseline included.
void MemoryMap(benchmark::State& state) {
    const PitTable& table = Table(static_cast<std::size_t>(state.range(0)));
    const std::string path = Scratch().File("map_" + std::to_string(state.range(0)) + ".xlsx");
    for (auto _ : state) {
        const MemoryMapResult result = ExportMemoryMap(path, table.Rows());
        if (!result) {
            state.SkipWithError(PhaseFailureMessage(result.errors.front()).c_str());
            break;
        }
    }
    // Taken after the loop, so it costs no measured time; set beside the baseline's counter, it
    // shows how far the two files differ in size.
    state.counters["file_bytes"] = static_cast<double>(FileSize(path));
}

void DirectLibxlsxwriter(benchmark::State& state) {
    const PitTable& table = Table(static_cast<std::size_t>(state.range(0)));
    // Made once, outside the loop, so that only WriteDirect is timed.
    const DirectPlan plan = PlanOf(table.Rows());
    const std::string path = Scratch().File("direct_" + std::to_string(state.range(0)) + ".xlsx");
    for (auto _ : state) {
        if (!WriteDirect(plan, path)) {
            state.SkipWithError("libxlsxwriter failed");
            break;
        }
    }
    state.counters["file_bytes"] = static_cast<double>(FileSize(path));
}

// Shared by both benchmarks, because the ratio limit pairs them by argument. A smoke run changes
// both alike and is still compared.
void Sizes(benchmark::internal::Benchmark* b) {
    b->Arg(BenchArg(100))->Arg(BenchArg(10'000))->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(MemoryMap)->Apply(Sizes);
BENCHMARK(DirectLibxlsxwriter)->Apply(Sizes);

// Checked for each size on CPU time: 28 ms against a baseline of 20 ms is 1.40 and meets it, 32 ms
// is 1.60 and misses.
static const bool kLimits = AddLimit(RatioLimit{"MemoryMap", "DirectLibxlsxwriter", 1.5});
