// The spreadsheet as the memory map export drives it: a run has a start
// phase (a new workbook with one empty sheet), a write phase (cell and range
// operations, then the save) and a closing phase. The operations fill a
// MemoryMapSheet; the save writes it as an .xlsx file with libxlsxwriter.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "memory_map_result.h"
#include "memory_map_sheet.h"

// A range as an operation reached it: the address text as handed over and
// the cells it covers ("F7:F6" covers F6:F7). `valid` is false when the
// address was refused.
struct RangeRef {
    std::string address;
    SheetRange cells;
    bool valid = false;
};

class SpreadsheetDriver {
public:
    SpreadsheetDriver();
    ~SpreadsheetDriver();
    SpreadsheetDriver(const SpreadsheetDriver&) = delete;
    SpreadsheetDriver& operator=(const SpreadsheetDriver&) = delete;

    // Start phase: a new workbook whose first sheet is empty. The write
    // phase follows.
    bool Start();

    // Write phase. The first failing operation is kept as the error, and
    // every operation after it does nothing and returns false, so building
    // ends at that operation. Operations before Start fail with
    // LXW_ERROR_NULL_PARAMETER_IGNORED.
    RangeRef CellRange(char column, int row);
    RangeRef RangeByAddress(std::string_view address);
    // The text as typed input: "=..." a formula, digits a number, Y-M-D a date.
    bool WriteCellText(char column, int row, std::string_view text);
    // The text kept as text, whatever it looks like (names from the table).
    bool WriteCellPlainText(char column, int row, std::string_view text);
    // The unsigned decimal text of the value, as typed input.
    bool WriteCellInt(char column, int row, uint32_t value);
    bool SetNumberFormat(const RangeRef& range, std::string_view format);
    bool SetHorizontalAlignment(const RangeRef& range, int alignment);
    bool SetRangeFont(const RangeRef& range, std::string_view name, bool bold, int size,
                      uint32_t colour);
    bool SetRangeFill(const RangeRef& range, uint32_t colour);
    bool SetColumnWidth(const RangeRef& range, int width);
    bool SetRowHeight(const RangeRef& range, int height);
    bool SetBorderWeight(const RangeRef& range, int border_index, int weight);
    bool MergeRange(const RangeRef& range);
    // Writes the sheet to `path` atomically (temporary file beside it, then
    // rename); on failure no file is left and an old file stays as it was.
    bool SaveAs(const std::string& path);

    // Closing phase: the workbook is closed without saving.
    bool Close();

    bool Failed() const { return m_failed; }
    // The first failed operation, with the phase it belongs to.
    const SheetError& Error() const { return m_error; }
    void ClearError();

    // The sheet built so far (null before Start and after Close).
    const MemoryMapSheet* Sheet() const { return m_sheet.get(); }
    // Takes the sheet out of the driver (for callers that keep the model).
    std::unique_ptr<MemoryMapSheet> TakeSheet() { return std::move(m_sheet); }

private:
    friend MemoryMapResult RunSpreadsheet(const std::string& path,
                                          const std::function<void(SpreadsheetDriver&)>& build);

    bool Fail(uint32_t code, std::string text = {}, std::string reason = {});
    bool Ready();
    bool AddSetting(const RangeRef& range, RangeSetting setting);
    bool PutCell(char column, int row, std::string_view text, bool typed);

    std::unique_ptr<MemoryMapSheet> m_sheet;
    SheetPhase m_phase = SheetPhase::Start;
    bool m_failed = false;
    SheetError m_error;
};

// One run: Start, then `build` and SaveAs(path) in the write phase, then
// Close. Returns the phases that failed, in order; none on success. A failed
// start ends the run.
MemoryMapResult RunSpreadsheet(const std::string& path,
                               const std::function<void(SpreadsheetDriver&)>& build);
