/*
 * Records cell inputs, range settings and merges in a MemoryMapSheet and hands that model to the
 * workbook writer when saving. Start must come first, since the other operations need the sheet it
 * creates. Addresses are parsed into a RangeRef, which the setters check and store with their
 * values. The first error is sticky: it is stamped with the current phase and blocks further work
 * until ClearError. RunSpreadsheet uses this to run start, write and close as separate phases and
 * to collect one error from each that fails.
 */
#include "spreadsheet_driver.h"

#include <xlsxwriter.h>

#include <new>

#include "core/format_text.h"
#include "workbook_file.h"

namespace {

constexpr std::size_t kMaxCellText = 32767;  // the longest text a cell holds

// General is accepted too; the workbook writer sets no alignment for it, so it can undo an earlier
// setting on the same cells.
bool IsKnownAlignment(int alignment) {
    return alignment == kAlignLeft || alignment == kAlignRight || alignment == kAlignCenter ||
           alignment == kAlignGeneral;
}

// The workbook writer draws no border for a weight it does not know, so refusing it here turns a
// missing line into an error.
bool IsKnownWeight(int weight) {
    return weight == kBorderHairline || weight == kBorderThin || weight == kBorderMedium ||
           weight == kBorderThick;
}

// Bounds are inclusive, so ranges that share one cell overlap. C11:D11 and C12:D12 do not, because
// row 11 is above row 12.
bool Overlaps(const SheetRange& a, const SheetRange& b) {
    return a.first_column <= b.last_column && b.first_column <= a.last_column &&
           a.first_row <= b.last_row && b.first_row <= a.last_row;
}

}  // namespace

SpreadsheetDriver::SpreadsheetDriver() = default;
SpreadsheetDriver::~SpreadsheetDriver() = default;

// Keeps only the first failure and returns false in either case, so callers can return its result
// directly. An empty text becomes the library's message for the code, and an empty reason repeats
// the text, which is why the text is set first.
bool SpreadsheetDriver::Fail(uint32_t code, std::string text, std::string reason) {
    if (m_failed) return false;
    m_failed = true;
    m_error.phase = m_phase;
    m_error.code = code;
    m_error.text = text.empty() ? lxw_strerror(static_cast<lxw_error>(code)) : std::move(text);
    m_error.reason = reason.empty() ? m_error.text : std::move(reason);
    return false;
}

// Drops the error but keeps the sheet and the phase, so work can go on with what was built.
void SpreadsheetDriver::ClearError() {
    m_failed = false;
    m_error = {};
}

// An earlier failure is tested first so that it stays the reported one. A missing sheet, before
// Start or after Close or TakeSheet, is an error of its own.
bool SpreadsheetDriver::Ready() {
    if (m_failed) return false;
    if (!m_sheet) return Fail(LXW_ERROR_NULL_PARAMETER_IGNORED);
    return true;
}

bool SpreadsheetDriver::Start() {
    if (m_failed) return false;
    // Set before the allocation, so that running out of memory there is reported against the start
    // phase. Calling Start again replaces the sheet with an empty one.
    m_phase = SheetPhase::Start;
    m_sheet = std::make_unique<MemoryMapSheet>();
    m_phase = SheetPhase::Write;
    return true;
}

RangeRef SpreadsheetDriver::CellRange(char column, int row) {
    return RangeByAddress(FormatText("%c%d", column, row));
}

RangeRef SpreadsheetDriver::RangeByAddress(std::string_view address) {
    RangeRef range;
    // The address is kept even when it is refused; only `valid` tells whether the cells can be
    // used.
    range.address = address;
    if (!Ready()) return range;
    const auto cells = ParseRangeAddress(address);
    if (!cells) {
        Fail(LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE);
        return range;
    }
    range.cells = *cells;
    range.valid = true;
    return range;
}

bool SpreadsheetDriver::PutCell(char column, int row, std::string_view text, bool typed) {
    // Building the range checks the position and the driver's state in one go, before the sheet is
    // touched.
    const RangeRef range = CellRange(column, row);
    if (!range.valid) return false;
    if (text.size() > kMaxCellText) return Fail(LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED);
    // Row comes before column, so the map runs through the sheet row by row, the order in which
    // the workbook writer walks cells and styles side by side.
    const CellKey key{row, column};
    if (text.empty()) {
        // An empty value leaves the cell empty, as in a spreadsheet.
        m_sheet->cells.erase(key);
        return true;
    }
    SheetCell cell;
    cell.column = column;
    cell.row = row;
    cell.input = text;
    cell.kind = typed ? ReadTypedInput(text, cell.value) : InputKind::Text;
    // A second write to the same cell replaces the first.
    m_sheet->cells[key] = std::move(cell);
    return true;
}

bool SpreadsheetDriver::WriteCellText(char column, int row, std::string_view text) {
    return PutCell(column, row, text, true);
}

bool SpreadsheetDriver::WriteCellPlainText(char column, int row, std::string_view text) {
    return PutCell(column, row, text, false);
}

bool SpreadsheetDriver::WriteCellInt(char column, int row, uint32_t value) {
    // The conversion is unsigned, so 4294967295 stays positive, and typed input makes the digits a
    // number.
    return WriteCellText(column, row, std::to_string(value));
}

// The common end of the setters: it fills in the range and appends. Settings are not merged or
// replaced, because the writer applies them in list order and a later one overrides an earlier one
// on shared cells.
bool SpreadsheetDriver::AddSetting(const RangeRef& range, RangeSetting setting) {
    if (!Ready()) return false;
    if (!range.valid) return Fail(LXW_ERROR_NULL_PARAMETER_IGNORED);
    setting.address = range.address;
    setting.range = range.cells;
    m_sheet->settings.push_back(std::move(setting));
    return true;
}

bool SpreadsheetDriver::SetNumberFormat(const RangeRef& range, std::string_view format) {
    if (!Ready()) return false;
    if (format.size() > 255) return Fail(LXW_ERROR_255_STRING_LENGTH_EXCEEDED);
    RangeSetting s;
    s.kind = SettingKind::NumberFormat;
    s.text = format;
    return AddSetting(range, std::move(s));
}

bool SpreadsheetDriver::SetHorizontalAlignment(const RangeRef& range, int alignment) {
    if (!Ready()) return false;
    if (!IsKnownAlignment(alignment)) return Fail(LXW_ERROR_PARAMETER_VALIDATION);
    RangeSetting s;
    s.kind = SettingKind::HorizontalAlignment;
    s.value = alignment;
    return AddSetting(range, std::move(s));
}

bool SpreadsheetDriver::SetRangeFont(const RangeRef& range, std::string_view name, bool bold,
                                     int size, uint32_t colour) {
    if (!Ready()) return false;
    if (name.size() > 128) return Fail(LXW_ERROR_128_STRING_LENGTH_EXCEEDED);
    // 0xFFFFFF is the largest value of three colour bytes, 255 + 256 * 255 + 65536 * 255.
    if (size < 1 || size > 409 || colour > 0xFFFFFF) return Fail(LXW_ERROR_PARAMETER_VALIDATION);
    RangeSetting s;
    s.kind = SettingKind::Font;
    s.text = name;
    s.bold = bold;
    s.size = size;
    s.colour = colour;
    return AddSetting(range, std::move(s));
}

bool SpreadsheetDriver::SetRangeFill(const RangeRef& range, uint32_t colour) {
    if (!Ready()) return false;
    if (colour > 0xFFFFFF) return Fail(LXW_ERROR_PARAMETER_VALIDATION);
    RangeSetting s;
    s.kind = SettingKind::Fill;
    s.colour = colour;
    return AddSetting(range, std::move(s));
}

bool SpreadsheetDriver::SetColumnWidth(const RangeRef& range, int width) {
    if (!Ready()) return false;
    if (width < 0 || width > 255) return Fail(LXW_ERROR_PARAMETER_VALIDATION);
    RangeSetting s;
    s.kind = SettingKind::ColumnWidth;
    // The range may be a single cell, such as a title; the writer applies the width to each whole
    // column the range touches.
    s.value = width;
    return AddSetting(range, std::move(s));
}

bool SpreadsheetDriver::SetRowHeight(const RangeRef& range, int height) {
    if (!Ready()) return false;
    if (height < 0 || height > 409) return Fail(LXW_ERROR_PARAMETER_VALIDATION);
    RangeSetting s;
    s.kind = SettingKind::RowHeight;
    s.value = height;
    return AddSetting(range, std::move(s));
}

bool SpreadsheetDriver::SetBorderWeight(const RangeRef& range, int border_index, int weight) {
    if (!Ready()) return false;
    // The two comparisons rely on kEdgeLeft being the lowest and kInsideHorizontal the highest of
    // the border indexes.
    if (border_index < kEdgeLeft || border_index > kInsideHorizontal || !IsKnownWeight(weight)) {
        return Fail(LXW_ERROR_PARAMETER_VALIDATION);
    }
    RangeSetting s;
    s.kind = SettingKind::BorderWeight;
    s.border_index = border_index;
    s.value = weight;
    return AddSetting(range, std::move(s));
}

bool SpreadsheetDriver::MergeRange(const RangeRef& range) {
    if (!Ready()) return false;
    if (!range.valid) return Fail(LXW_ERROR_NULL_PARAMETER_IGNORED);
    // Merging one cell changes nothing, as in a spreadsheet.
    if (range.cells.IsSingleCell()) return true;
    for (const SheetRange& merged : m_sheet->merges) {
        if (Overlaps(merged, range.cells)) return Fail(LXW_ERROR_PARAMETER_VALIDATION);
    }
    // Only the range is recorded. Cell contents stay where they were written, and the writer
    // brings a value to the top left cell.
    m_sheet->merges.push_back(range.cells);
    return true;
}

bool SpreadsheetDriver::SaveAs(const std::string& path) {
    if (!Ready()) return false;
    const MemoryMapResult saved = WriteWorkbookFile(*m_sheet, path);
    if (!saved) {
        // Passes on the writer's first error; Fail stamps it with this driver's phase.
        return Fail(saved.errors.front().code, saved.errors.front().text,
                    saved.errors.front().reason);
    }
    return true;
}

bool SpreadsheetDriver::Close() {
    // Set before the check, so that a failure here counts as one of the closing phase.
    m_phase = SheetPhase::Close;
    if (!Ready()) return false;
    m_sheet.reset();
    return true;
}

MemoryMapResult RunSpreadsheet(const std::string& path,
                               const std::function<void(SpreadsheetDriver&)>& build) {
    SpreadsheetDriver driver;
    MemoryMapResult result;
    // Out of memory is the one way a phase fails by itself; it is reported as
    // that phase's failure, never thrown past the run.
    auto phase = [&](auto&& step) {
        try {
            step();
        } catch (const std::bad_alloc&) {
            // The sheet built so far goes first, so that there is memory
            // for the report.
            if (driver.m_sheet) *driver.m_sheet = MemoryMapSheet{};
            // Fail keeps an existing error, so that one is cleared first to let the memory failure
            // be the one reported.
            driver.ClearError();
            driver.Fail(LXW_ERROR_MEMORY_MALLOC_FAILED);
        }
        if (driver.Failed()) result.errors.push_back(driver.Error());
        // Each phase starts without an error, so closing still runs after a failed write.
        driver.ClearError();
    };
    phase([&] { driver.Start(); });
    if (!result) return result;

    phase([&] {
        build(driver);
        // After a failed build this does nothing, so a partly built sheet is not saved.
        driver.SaveAs(path);
    });
    phase([&] { driver.Close(); });
    return result;
}
