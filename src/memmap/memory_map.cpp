#include "memory_map.h"

#include "memory_map_export.h"

std::string MemoryMapFileName(const std::string& path) {
    const auto slash = path.rfind('/');
    const std::size_t name_start = slash == std::string::npos ? 0 : slash + 1;
    if (name_start == path.size()) return path;  // a folder, not a file name
    const auto dot = path.rfind('.');
    // A dot that starts the name (".map") does not start an extension.
    if (dot != std::string::npos && dot > name_start) return path;
    return path + ".xlsx";
}

MemoryMapResult ExportMemoryMap(const std::string& path, std::span<const PitItem> items) {
    MemoryMapResult result;
    result.message = RunMemoryMapExport(MemoryMapFileName(path), items, LocalDate());
    result.ok = result.message.empty();
    return result;
}
