// The memory map worksheet: the fixed column table, the exporter that holds
// the entries of one export, and the two steps that build the sheet through
// the spreadsheet driver.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/pit_records.h"
#include "memory_map.h"
#include "memory_map_sheet.h"
#include "spreadsheet_driver.h"

struct MemoryMapColumn {
    char letter;
    std::string_view title;  // two-line titles hold " \n"
    int width;               // in characters of the standard font
};

// The ten titled columns B to K, in order.
const std::array<MemoryMapColumn, 10>& MemoryMapColumns();

// The exporter: the entries of one export in list order and the column count
// that the header step sets and the body step reads.
struct MemoryMapExport {
    std::vector<PitItem> entries;
    int32_t column_count = 0;
};

// Writes B3 with the date and the title row; sets the column count.
void WriteMemoryMapHeader(SpreadsheetDriver& driver, MemoryMapExport& exporter,
                          const ExportDate& date);

// Writes the entry rows, their formats, the border box and the totals block.
void WriteMemoryMapBody(SpreadsheetDriver& driver, MemoryMapExport& exporter);

// The sheet of `items` as the two steps build it (no file is written).
std::unique_ptr<MemoryMapSheet> BuildMemoryMapSheet(std::span<const PitItem> items,
                                                    const ExportDate& date);
