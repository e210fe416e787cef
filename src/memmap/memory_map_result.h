// The outcome of a memory map run, as values: each failed phase with the
// workbook library's error number and text. The window and the command line
// turn them into messages.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The phases of a run.
enum class SheetPhase {
    Start,  // a new workbook with one empty sheet
    Write,  // the cell and range operations, then the save
    Close,  // the workbook is closed
};

// A failed phase: libxlsxwriter's error number and its text.
struct SheetError {
    SheetPhase phase = SheetPhase::Write;
    uint32_t code = 0;
    std::string text;
    // The cause in plain words, for the command line: the system's reason when
    // a file could not be made or written ("No such file or directory"), else
    // the library's text.
    std::string reason;

    bool operator==(const SheetError&) const = default;
};

// The failed phases of a run, in order; none on success.
struct MemoryMapResult {
    std::vector<SheetError> errors;

    explicit operator bool() const { return errors.empty(); }
};

// The message of a failed phase, UTF-8: "Excel Init fail\r\nError 0x%08X;
// (%s)\r\n" for the start and closing phases, "Excel write fail\r\n..." for
// the write phase.
std::string PhaseFailureMessage(const SheetError& error);
