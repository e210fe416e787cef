/*
 * Covers the PIT format from single bytes to whole files: the codec's field offsets, then reading
 * and writing files, then loading a table under limits. ReadFile wraps the reader, which fills in
 * a header and hands over records one at a time, so tests can compare both with what was written.
 * Failure cases start from a sentinel header to show that a refused file changes nothing in it.
 * Much of the rest is about the header's count, which may disagree with the number of records the
 * file really has.
 */
#include "core/pit_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/pit_codec.h"
#include "pit_fixtures.h"
#include "test_dir.h"

namespace {

struct ReadOutcome {
    FileResult result;
    PitHdr header;
    std::vector<PitItem> items;
};

// The header starts as `before`, so a caller can tell whether a failed read has touched it.
ReadOutcome ReadFile(const std::string& path, const PitHdr& before = {}) {
    ReadOutcome out{{}, before, {}};
    out.result = ReadPitFile(path, out.header, [&](const PitItem& it) { out.items.push_back(it); });
    return out;
}

PitHdr Sentinel() {
    PitHdr h;
    h.magic = 0xDEADBEEF;
    h.count = 77;
    h.ap_vendor = fixtures::Short("KEEPME");
    h.opt = 5;
    return h;
}

TEST(PitCodec, FieldsAreLittleEndianAtTheirOffsets) {
    // The numbers have four different bytes each, so a swapped byte order cannot pass unseen:
    // 0xA1B2C3D4 must put D4 at offset 24 and A1 at 27.
    PitHdr h;
    h.magic = PIT_MAGIC;
    h.count = 0x01020304;
    h.ap_vendor = fixtures::Short("ABCDEFGH");
    h.project_name = fixtures::Short("PROJ");
    h.opt = 0xA1B2C3D4;
    PitItem it;
    it.image_type = 1;
    it.offset = 0x11223344;
    it.partname = fixtures::Name("BOOT");
    it.deltaname = fixtures::Name("d");
    const std::vector<uint8_t> bytes = EncodePitFile(h, std::vector<PitItem>{it});
    ASSERT_EQ(bytes.size(), 28u + 132u);
    EXPECT_EQ(bytes[0], 0x76);
    EXPECT_EQ(bytes[3], 0x12);
    EXPECT_EQ(bytes[4], 0x04);
    EXPECT_EQ(bytes[8], 'A');
    EXPECT_EQ(bytes[16], 'P');
    EXPECT_EQ(bytes[24], 0xD4);
    EXPECT_EQ(bytes[27], 0xA1);
    EXPECT_EQ(bytes[28], 1);
    // Record offsets count from the end of the 28-byte header, so this field is at byte 48 of the
    // file.
    EXPECT_EQ(bytes[28 + 20], 0x44);
    EXPECT_EQ(bytes[28 + 36], 'B');
    EXPECT_EQ(bytes[28 + 100], 'd');
    EXPECT_EQ(DecodePitHdr(std::span<const uint8_t, 28>(bytes.data(), 28)), h);
    EXPECT_EQ(DecodePitItem(std::span<const uint8_t, 132>(bytes.data() + 28, 132)), it);
}

TEST(PitFile, WriteThenReadGivesTheSameTable) {
    TestDir dir;
    const PitTable table = fixtures::TypicalEmmcTable();
    const std::string path = dir.File("t.pit");
    ASSERT_TRUE(WritePitFile(path, WriteMode::Create, table.Header(), table.Rows()));
    EXPECT_EQ(ReadBytes(path).size(), 28 + 132 * table.RowCount());
    const ReadOutcome read = ReadFile(path);
    ASSERT_TRUE(read.result) << read.result.reason;
    EXPECT_EQ(read.header, table.Header());
    EXPECT_EQ(read.items, table.Rows());
}

TEST(PitFile, DroppedImageTypesNeverReachTheReceiverAndCountIsKept) {
    TestDir dir;
    const fixtures::OddTable odd = fixtures::OddCasesTable();
    const std::string path = dir.File("odd.pit");
    WriteBytes(path, fixtures::FileBytes(odd.header, odd.records));
    const ReadOutcome read = ReadFile(path);
    ASSERT_TRUE(read.result);
    // The count stays that of the file, even though fewer records were handed over.
    EXPECT_EQ(read.header.count, odd.records.size());
    EXPECT_EQ(read.items, odd.kept);
    // Makes sure the fixture does hold records to drop; without any, the test would prove nothing.
    EXPECT_LT(read.items.size(), odd.records.size());
}

TEST(PitFile, CountDecidesHowManyRecordsAreRead) {
    TestDir dir;
    const PitTable table = fixtures::TypicalEmmcTable();
    const std::vector<PitItem>& rows = table.Rows();
    struct Case {
        const char* name;
        uint32_t count;
        std::size_t records_in_file;
        std::size_t extra_bytes;
        std::size_t expected;
    };
    // The smaller of the count and the whole records present wins: 131 extra bytes are one short
    // of a fifth record, so four are read. A count with the top bit set is taken as negative and
    // reads nothing, while 0x7FFFFFFF, the largest positive one, reads all six.
    const Case cases[] = {
        {"count 0", 0, 5, 0, 0},
        {"exact", 5, 5, 0, 5},
        {"trailing bytes ignored", 3, 5, 77, 3},
        {"file ends before count", 9, 4, 0, 4},
        {"partial last record dropped", 9, 4, 131, 4},
        {"huge count", 0x7FFFFFFF, 6, 10, 6},
        {"count with the sign bit reads nothing", 0x80000000, 5, 0, 0},
        {"count all ones reads nothing", 0xFFFFFFFF, 5, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PitHdr h = table.Header();
        h.count = c.count;
        // The typical table needs at least six rows, the most a case asks for.
        std::vector<PitItem> records(rows.begin(), rows.begin() + c.records_in_file);
        std::vector<uint8_t> bytes = fixtures::FileBytes(h, records);
        bytes.insert(bytes.end(), c.extra_bytes, 0x00);  // zero bytes would be AP records
        const std::string path = dir.File("c.pit");
        WriteBytes(path, bytes);
        const ReadOutcome read = ReadFile(path);
        ASSERT_TRUE(read.result) << read.result.reason;
        EXPECT_EQ(read.header, h);
        ASSERT_EQ(read.items.size(), c.expected);
        EXPECT_TRUE(std::equal(read.items.begin(), read.items.end(), rows.begin()));

        // The same bytes parsed from memory must give the same header and number of records as the
        // file did.
        PitHdr from_memory;
        std::size_t memory_items = 0;
        ASSERT_TRUE(ParsePitBytes(bytes, from_memory, [&](const PitItem&) { ++memory_items; }));
        EXPECT_EQ(from_memory, h);
        EXPECT_EQ(memory_items, c.expected);
    }
}

TEST(PitFile, FilesShorterThanTheHeaderAreRefusedAndLeaveTheHeaderUntouched) {
    TestDir dir;
    const std::vector<uint8_t> full =
        fixtures::FileBytes(fixtures::TypicalEmmcTable().Header(), {});
    // Stops at 27 bytes, because 28 make a complete header, which is a valid file without records.
    for (std::size_t size = 0; size < 28; ++size) {
        SCOPED_TRACE(size);
        const std::string path = dir.File("short.pit");
        WriteBytes(path, std::vector<uint8_t>(full.begin(), full.begin() + size));
        const ReadOutcome read = ReadFile(path, Sentinel());
        EXPECT_FALSE(read.result);
        // Finding the text at position 0 means that the reason starts with it.
        EXPECT_EQ(read.result.reason.rfind("not a PIT file: ", 0), 0u) << read.result.reason;
        EXPECT_EQ(read.header, Sentinel());
        EXPECT_TRUE(read.items.empty());
    }
}

TEST(PitFile, UnreadableTargetsFailWithTheSystemReason) {
    TestDir dir;
    struct Case {
        std::string path;
        std::string reason;
    };
    const Case cases[] = {
        {dir.File("missing.pit"), "No such file or directory"},
        {dir.Path().string(), "Is a directory"},
        {"/dev/null", "not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const ReadOutcome read = ReadFile(c.path, Sentinel());
        EXPECT_FALSE(read.result);
        EXPECT_EQ(read.result.reason, c.reason);
        EXPECT_EQ(read.header, Sentinel());
    }
}

TEST(PitFile, ReplaceOverALongerFileLeavesExactlyTheNewContent) {
    TestDir dir;
    const std::string path = dir.File("long.pit");
    // Much longer than the new content, so a file overwritten in place without being cut would
    // keep a tail of 0xAB.
    WriteBytes(path, std::vector<uint8_t>(100000, 0xAB));
    const PitTable table = fixtures::TypicalEmmcTable();
    ASSERT_TRUE(WritePitFile(path, WriteMode::Replace, table.Header(), table.Rows()));
    EXPECT_EQ(ReadBytes(path), EncodePitFile(table.Header(), table.Rows()));
}

TEST(PitFile, WriteKeepsTheHeaderAsGiven) {
    TestDir dir;
    const std::string path = dir.File("h.pit");
    PitHdr h = fixtures::TypicalEmmcTable().Header();
    h.count = 1000;  // more than written: the caller decides what count says
    ASSERT_TRUE(WritePitFile(path, WriteMode::Create, h, {}));
    EXPECT_EQ(ReadBytes(path), fixtures::FileBytes(h, {}));
}

// A file of `records` zeroed records (image type 0, so all kept) whose header
// claims `count`; sparse, so a huge one costs no disk.
std::string SparsePit(const TestDir& dir, const std::string& name, uint32_t count,
                      std::size_t records) {
    const std::string path = dir.File(name);
    PitHdr header;
    header.count = count;
    WriteBytes(path, fixtures::FileBytes(header, {}));
    // Growing a file fills it with zeros. For 3,000,000 records it measures 28 + 3,000,000 * 132 =
    // 396,000,028 bytes.
    std::filesystem::resize_file(path, kPitHdrSize + records * kPitItemSize);
    return path;
}

TEST(PitFile, AReadForTheWindowIsBoundedAndCanBeStopped) {
    TestDir dir;
    // Counted and bounded by the file's size, before any record is read.
    const std::string huge = SparsePit(dir, "huge.pit", 0x7FFFFFFF, 3'000'000);
    std::size_t records = 0;
    ASSERT_TRUE(CountPitRecords(huge, records));
    EXPECT_EQ(records, 3'000'000u);
    PitTable table;
    TableReadControl control;
    control.max_records = 2'000'000;
    int calls = 0;
    // Counts the calls and lets the read go on. The count must stay 0, as the refusal comes before
    // the first chunk.
    control.progress = [&](std::size_t) { return ++calls > 0; };
    const FileResult refused = ReadPitTable(huge, table, control);
    EXPECT_FALSE(refused);
    EXPECT_EQ(refused.reason,
              "the file holds 3000000 entries, more than the 2000000 that can be shown; varn_pit "
              "reads any number");
    EXPECT_EQ(calls, 0);

    // Progress after each chunk of 4096 records; false stops the read.
    const std::string small = SparsePit(dir, "small.pit", 10000, 10000);
    std::vector<std::size_t> seen;
    control.progress = [&](std::size_t read) {
        seen.push_back(read);
        return true;
    };
    ASSERT_TRUE(ReadPitTable(small, table, control));
    // Two full chunks and a last one of 1808 records; the callback gets the running total, not the
    // size of the chunk.
    EXPECT_EQ(seen, (std::vector<std::size_t>{4096, 8192, 10000}));
    EXPECT_EQ(table.RowCount(), 10000u);
    // Returns false on the second call, at 8192, so the read is cancelled with records still to
    // come.
    control.progress = [](std::size_t read) { return read < 8192; };
    EXPECT_EQ(ReadPitTable(small, table, control).reason, kReadCancelled);
}

// A failed load empties the old rows but keeps the old header, so a caller who needs the rows must
// save them first.
TEST(PitFile, ReadPitTableClearsRowsEvenWhenTheLoadFails) {
    TestDir dir;
    PitTable table = fixtures::TypicalEmmcTable();
    const PitHdr before = table.Header();
    EXPECT_FALSE(ReadPitTable(dir.File("missing.pit"), table));
    EXPECT_EQ(table.RowCount(), 0u);
    EXPECT_EQ(table.Header(), before);
}

}  // namespace

namespace {

// Ties the stored sample file to the fixture: a change to TypicalEmmcTable needs the sample
// written anew, or this fails.
TEST(SampleFile, HoldsTheGeneratorsTypicalTable) {
    PitTable read;
    ASSERT_TRUE(ReadPitTable(VARN_SAMPLE_PIT, read));
    const PitTable expected = fixtures::TypicalEmmcTable();
    EXPECT_EQ(read.Header(), expected.Header());
    EXPECT_EQ(read.Rows(), expected.Rows());
}

}  // namespace
