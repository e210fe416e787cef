// The memory map export for the window and the command line: the entries of
// the partition list written as a sector-map workbook (.xlsx).
#pragma once

#include <span>
#include <string>

#include "core/pit_records.h"
#include "memory_map_result.h"

// The day of an export, written to B3.
struct ExportDate {
    int year = 1970;
    int month = 1;
    int day = 1;
};
ExportDate LocalDate();

// The name the workbook is written under: `path` with ".xlsx" added when its
// file name has no extension.
std::string MemoryMapFileName(const std::string& path);

// Writes the memory map of `items` (list order) to MemoryMapFileName(path),
// dated today. The file is written atomically: a temporary file beside the
// target is renamed over it, so a failure leaves no new file and an old file
// unchanged. The caller asks before overwriting.
MemoryMapResult ExportMemoryMap(const std::string& path, std::span<const PitItem> items);

// One export of `items` to `path` (used as given) with the given date.
MemoryMapResult RunMemoryMapExport(const std::string& path, std::span<const PitItem> items,
                                   const ExportDate& date);
