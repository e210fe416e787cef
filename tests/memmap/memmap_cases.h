// Entries shared by the memory map tests.
#pragma once

#include <string>
#include <vector>

#include "memmap/memory_map.h"
#include "memmap/memory_map_worksheet.h"
#include "pit_fixtures.h"

namespace memmap_cases {

inline const ExportDate kDate{2024, 5, 9};

// The messages of a run's failed phases, one after the other; empty on success.
inline std::string Messages(const MemoryMapResult& result) {
    std::string text;
    for (const SheetError& error : result.errors) text += PhaseFailureMessage(error);
    return text;
}

inline PitItem Item(const char* name, uint32_t offset, uint32_t blklen, const char* file) {
    PitItem item;
    item.partname = fixtures::Name(name);
    item.offset = offset;
    item.blklen = blklen;
    item.partfile = fixtures::Name(file);
    item.blksize = 4096;  // never shown: the sheet's sector size is its own cell
    return item;
}

// Four entries: two share the largest offset (2^31, which a signed
// comparison would take as the smallest), one starts just below it, one
// length is 2^31 or more, one file name is empty.
inline std::vector<PitItem> FourEntries() {
    return {Item("BOOT", 0x22, 4096, "boot.img"), Item("BIG", 0x80000000u, 0x90000000u, "big.img"),
            Item("TWIN", 0x80000000u, 8, ""), Item("LOW", 0x7FFFFFFF, 1, "low.bin")};
}

}  // namespace memmap_cases
