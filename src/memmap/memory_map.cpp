/*
 * Turns a list of partition entries into a workbook file. ExportMemoryMap settles the file name
 * and today's date; RunMemoryMapExport copies the entries into its own exporter and writes the
 * header, then the body, through the driver that RunSpreadsheet hands to the callback.
 */
#include "memory_map.h"

#include <ctime>

#include "memory_map_worksheet.h"
#include "spreadsheet_driver.h"

ExportDate LocalDate() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_year counts from 1900 and tm_mon from 0.
    return ExportDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

std::string MemoryMapFileName(const std::string& path) {
    const auto slash = path.rfind('/');
    const std::size_t name_start = slash == std::string::npos ? 0 : slash + 1;
    if (name_start == path.size()) return path;  // a folder, not a file name
    // A dot in a folder name lies before name_start, so "a.b/map" still becomes "a.b/map.xlsx".
    const auto dot = path.rfind('.');
    // A dot that starts the name (".map") does not start an extension.
    if (dot != std::string::npos && dot > name_start) return path;
    return path + ".xlsx";
}

MemoryMapResult ExportMemoryMap(const std::string& path, std::span<const PitItem> items) {
    return RunMemoryMapExport(MemoryMapFileName(path), items, LocalDate());
}

MemoryMapResult RunMemoryMapExport(const std::string& path, std::span<const PitItem> items,
                                   const ExportDate& date) {
    MemoryMapExport exporter;
    exporter.entries.assign(items.begin(), items.end());
    return RunSpreadsheet(path, [&](SpreadsheetDriver& driver) {
        WriteMemoryMapHeader(driver, exporter, date);
        WriteMemoryMapBody(driver, exporter);
    });
}
