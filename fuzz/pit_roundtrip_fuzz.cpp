// Round trip of a table through its PIT file: a table built from the input
// (header and records taken as they stand, `count` set to the number of
// entries as a save does) is encoded, read back as a file, and must give the
// same header and every kept entry, in order, unchanged.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/pit_codec.h"
#include "core/pit_file.h"
#include "fuzz_check.h"
#include "memory_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    std::array<uint8_t, kPitHdrSize> head{};
    std::copy_n(data, std::min(size, kPitHdrSize), head.begin());
    PitHdr header = DecodePitHdr(head);

    std::vector<PitItem> items;
    for (std::size_t at = kPitHdrSize; at + kPitItemSize <= size; at += kPitItemSize) {
        items.push_back(
            DecodePitItem(std::span<const uint8_t, kPitItemSize>(data + at, kPitItemSize)));
    }
    header.count = static_cast<uint32_t>(items.size());
    std::vector<PitItem> kept;
    std::copy_if(items.begin(), items.end(), std::back_inserter(kept),
                 [](const PitItem& item) { return IsKeptImageType(item.image_type); });

    const std::vector<uint8_t> bytes = EncodePitFile(header, items);
    FUZZ_CHECK(bytes.size() == kPitHdrSize + kPitItemSize * items.size());

    PitTable table;
    const FileResult read = ReadPitTable(MemoryFile(bytes), table);
    FUZZ_CHECK(read.ok);
    FUZZ_CHECK(table.Header() == header);
    FUZZ_CHECK(table.Rows() == kept);

    return 0;
}
