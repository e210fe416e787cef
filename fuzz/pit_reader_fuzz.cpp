// The PIT reader on arbitrary bytes, in memory (ParsePitBytes) and as a file
// (ReadPitFile). Both must refuse anything shorter than the header, leave the
// caller's header untouched then, and otherwise hand on exactly the kept
// records among the first min(count, whole records present), byte for byte.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/pit_codec.h"
#include "core/pit_file.h"
#include "fuzz_check.h"
#include "memory_file.h"

namespace {

struct Outcome {
    FileResult result;
    PitHdr header;
    std::vector<PitItem> items;
};

PitHdr Sentinel() {
    PitHdr h;
    h.magic = 0xDEADBEEF;
    h.count = 0x5A5A5A5A;
    h.opt = 0xC0FFEE;
    return h;
}

uint32_t LittleEndian32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// The records a reader must keep, as the raw 132-byte slices of the input.
std::vector<std::span<const uint8_t>> ExpectedRecords(std::span<const uint8_t> bytes) {
    const uint32_t count = LittleEndian32(bytes.data() + 4);
    const std::size_t wanted = count < 0x80000000u ? count : 0;  // signed 32-bit count
    const std::size_t whole = (bytes.size() - kPitHdrSize) / kPitItemSize;
    std::vector<std::span<const uint8_t>> records;
    for (std::size_t i = 0; i < std::min(wanted, whole); ++i) {
        const auto record = bytes.subspan(kPitHdrSize + i * kPitItemSize, kPitItemSize);
        if (LittleEndian32(record.data()) <= 1) records.push_back(record);
    }
    return records;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::span<const uint8_t> bytes(data, size);

    Outcome memory{{}, Sentinel(), {}};
    memory.result = ParsePitBytes(bytes, memory.header,
                                  [&](const PitItem& item) { memory.items.push_back(item); });
    Outcome file{{}, Sentinel(), {}};
    file.result = ReadPitFile(MemoryFile(bytes), file.header,
                              [&](const PitItem& item) { file.items.push_back(item); });

    FUZZ_CHECK(file.result.ok == memory.result.ok);
    FUZZ_CHECK(file.result.reason == memory.result.reason);
    FUZZ_CHECK(file.header == memory.header);
    FUZZ_CHECK(file.items == memory.items);

    if (size < kPitHdrSize) {
        FUZZ_CHECK(!memory.result && !memory.result.reason.empty());
        FUZZ_CHECK(memory.header == Sentinel());
        FUZZ_CHECK(memory.items.empty());
        return 0;
    }
    FUZZ_CHECK(memory.result && memory.result.reason.empty());
    std::array<uint8_t, kPitHdrSize> header_bytes{};
    EncodePitHdr(memory.header, header_bytes);
    FUZZ_CHECK(std::equal(header_bytes.begin(), header_bytes.end(), data));

    const auto expected = ExpectedRecords(bytes);
    FUZZ_CHECK(memory.items.size() == expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        std::array<uint8_t, kPitItemSize> item_bytes{};
        EncodePitItem(memory.items[i], item_bytes);
        FUZZ_CHECK(std::equal(item_bytes.begin(), item_bytes.end(), expected[i].begin()));
    }
    return 0;
}
