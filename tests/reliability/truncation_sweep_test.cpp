// Every prefix of a good PIT file, from 0 bytes to the whole, read as a file
// and from memory: below the 28-byte header the read is refused and the
// caller's header is untouched; from there on the reader gives exactly the
// kept records among the first min(count, whole records present), and its
// memory never grows with `count` beyond the file's size.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <vector>

#include "allocation_meter.h"
#include "core/pit_file.h"
#include "pit_fixtures.h"
#include "test_dir.h"

namespace {

// Room for the failure text of a refused file; everything else a read
// allocates must fit in the file's own size.
constexpr std::size_t kReasonBytes = 128;

PitHdr Sentinel() {
    PitHdr h;
    h.magic = 0xDEADBEEF;
    h.count = 99;
    h.project_name = fixtures::Short("UNTOUCH");
    return h;
}

struct Read {
    FileResult result;
    PitHdr header = Sentinel();
    std::vector<PitItem> items;
    std::size_t allocated = 0;
};

TEST(TruncationSweep, EveryPrefixGivesTheWholeRecordsItHoldsAndNoMore) {
    // Eight records of the odd table, one of them of a dropped image type.
    const fixtures::OddTable odd = fixtures::OddCasesTable();
    const std::vector<PitItem> records(odd.records.begin(), odd.records.begin() + 8);
    ASSERT_FALSE(IsKeptImageType(records[4].image_type));

    const struct {
        const char* name;
        uint32_t count;
        std::size_t records_wanted;
    } cases[] = {
        {"count equals the records", 8, 8},
        {"count below the records", 3, 3},
        {"count 0", 0, 0},
        {"huge count", 0x7FFFFFFF, 8},
        {"count with the sign bit", 0x80000000, 0},
        {"count all ones", 0xFFFFFFFF, 0},
    };
    TestDir dir;
    const std::string path = dir.File("prefix.pit");
    for (const auto& c : cases) {
        PitHdr header = odd.header;
        header.count = c.count;
        const std::vector<uint8_t> whole = fixtures::FileBytes(header, records);
        WriteBytes(path, whole);
        for (std::size_t size = whole.size() + 1; size-- > 0;) {
            SCOPED_TRACE(testing::Message() << c.name << ", first " << size << " bytes");
            const std::vector<uint8_t> prefix(whole.begin(), whole.begin() + size);
            std::filesystem::resize_file(path, size);

            Read file;
            Read memory;
            const PitItemReceiver to_file = [&](const PitItem& it) { file.items.push_back(it); };
            const PitItemReceiver to_memory = [&](const PitItem& it) {
                memory.items.push_back(it);
            };
            file.items.reserve(records.size());
            memory.items.reserve(records.size());
            {
                AllocationMeter meter;
                file.result = ReadPitFile(path, file.header, to_file);
                file.allocated = meter.Bytes();
            }
            {
                AllocationMeter meter;
                memory.result = ParsePitBytes(prefix, memory.header, to_memory);
                memory.allocated = meter.Bytes();
            }

            for (const Read* read : {&file, &memory}) {
                if (size < kPitHdrSize) {
                    EXPECT_FALSE(read->result);
                    EXPECT_FALSE(read->result.reason.empty());
                    EXPECT_EQ(read->header, Sentinel());
                    EXPECT_TRUE(read->items.empty());
                    continue;
                }
                ASSERT_TRUE(read->result) << read->result.reason;
                EXPECT_EQ(read->header, header);
                const std::size_t present = (size - kPitHdrSize) / kPitItemSize;
                std::vector<PitItem> expected;
                for (std::size_t i = 0; i < std::min(c.records_wanted, present); ++i) {
                    if (IsKeptImageType(records[i].image_type)) expected.push_back(records[i]);
                }
                EXPECT_EQ(read->items, expected);
            }
            EXPECT_LE(file.allocated, size + kReasonBytes);
            EXPECT_LE(memory.allocated, kReasonBytes);
        }
    }
}

// The file reader reads records in chunks of 4096: prefixes around the chunk
// boundaries of a file of more than two chunks give the same as reading the
// bytes from memory.
TEST(TruncationSweep, PrefixesAroundTheReadersChunksOfALargeFile) {
    TestDir dir;
    std::mt19937 rng(11);
    const PitTable table = fixtures::RandomTable(rng, 8200);
    PitHdr header = table.Header();
    header.count = 0x7FFFFFFF;
    const std::vector<uint8_t> whole = fixtures::FileBytes(header, table.Rows());
    const std::string path = dir.File("large.pit");
    const std::size_t chunk = 4096 * kPitItemSize;
    for (const std::size_t size :
         {kPitHdrSize + chunk - 1, kPitHdrSize + chunk, kPitHdrSize + chunk + 1,
          kPitHdrSize + chunk + kPitItemSize, kPitHdrSize + 2 * chunk + 5, whole.size()}) {
        SCOPED_TRACE(size);
        const std::vector<uint8_t> prefix(whole.begin(), whole.begin() + size);
        WriteBytes(path, prefix);
        std::vector<PitItem> items;
        items.reserve(table.RowCount());
        const PitItemReceiver receiver = [&](const PitItem& it) { items.push_back(it); };
        PitHdr read_header;
        FileResult result;
        std::size_t allocated = 0;
        {
            AllocationMeter meter;
            result = ReadPitFile(path, read_header, receiver);
            allocated = meter.Bytes();
        }
        ASSERT_TRUE(result) << result.reason;
        const std::size_t present = (size - kPitHdrSize) / kPitItemSize;
        ASSERT_EQ(items.size(), present);
        EXPECT_TRUE(std::equal(items.begin(), items.end(), table.Rows().begin()));
        EXPECT_LE(allocated, size);
    }
}

}  // namespace
