// The memory map export for the window and the command line: the entries of
// the partition list written as a sector-map workbook (.xlsx).
#pragma once

#include <span>
#include <string>

#include "core/pit_records.h"

struct MemoryMapResult {
    bool ok = false;
    // On failure, the text of each failed phase, UTF-8:
    // "Excel Init fail\r\nError 0x%08X; (%s)\r\n" (start or closing) or
    // "Excel write fail\r\nError 0x%08X; (%s)\r\n" (building or saving), with
    // libxlsxwriter's error number and text.
    std::string message;

    explicit operator bool() const { return ok; }
};

// The name the workbook is written under: `path` with ".xlsx" added when its
// file name has no extension.
std::string MemoryMapFileName(const std::string& path);

// Writes the memory map of `items` (list order) to MemoryMapFileName(path),
// dated today. The file is written atomically: a temporary file beside the
// target is renamed over it, so a failure leaves no new file and an old file
// unchanged. The caller asks before overwriting.
MemoryMapResult ExportMemoryMap(const std::string& path, std::span<const PitItem> items);
